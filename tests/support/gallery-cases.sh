# shellcheck shell=bash
# The library's dialogs through qtools-gallery, driven by real X keys and
# clicks (xdotool) on a display of the caller's, on either window kit: the
# cases of gallery-cases.tsv (tests/qTools/gui/), each in a gallery of its
# own (--open NAME --report FILE): the steps go to the dialog once the
# gallery reports it shown, and the report's last line, what the caller got
# back, is compared with the table's.
#
#   source tests/support/gallery-cases.sh
#   gallery_start() { ...start the gallery with "$@" in the background,
#                     $GALLERY_PID its process... }
#   gallery_path() { ...the report file's name as the gallery takes it... }
#   gallery_heading() / gallery_dclick()   # optional: clicks (see below)
#   gallery_cases TABLE KIT SCRATCH        # KIT: qt or win32
#
# A case's steps, one after the other in the dialog's window: xdotool key
# names (Return, alt+s, Down), type:TEXT (typed a key at a time), heading:N
# (a click on the browse's Nth heading) and dclick:N (a double click on its
# Nth line) through the caller's gallery_heading and gallery_dclick, with
# the dialog's X window as first argument; "-" for none (the dialogs that
# end by themselves). The table's second column names the kits a case
# runs on (both, qt, win32).

GALLERY_FAILED=0
GALLERY_PID=

gallery_fail() {
  echo "gallery: $*"
  GALLERY_FAILED=1
}

# The dialog: a shown window other than the gallery's own ("qTools: ...").
# Prints its X window; waits up to 30 s.
gallery_dialog() {
  local id name root
  root=$(printf '%d' "$(xwininfo -root 2>/dev/null | sed -n 's/.*Window id: \(0x[0-9a-fA-F]*\).*/\1/p')")
  for _ in $(seq 1 150); do
    for id in $(xdotool search --onlyvisible --name '' 2>/dev/null); do
      # The root window and the gallery's own are not the dialog.
      [[ "$id" == "$root" ]] && continue
      name=$(xdotool getwindowname "$id" 2>/dev/null) || continue
      [[ "$name" == qTools:* ]] && continue
      # Without a window manager, only the program's own top-level
      # windows are mapped: those with a size, not a message-only one.
      [[ $(xdotool getwindowgeometry "$id" 2>/dev/null) == *Geometry:* ]] || continue
      echo "$id"
      return 0
    done
    kill -0 "$GALLERY_PID" 2>/dev/null || return 1
    sleep 0.2
  done
  return 1
}

# One step of a case in the dialog's window $1.
gallery_step() {
  local window=$1 step=$2
  case "$step" in
    type:*) xdotool type --delay 30 -- "${step#type:}" ;;
    heading:*) gallery_heading "$window" "${step#heading:}" ;;
    dclick:*) gallery_dclick "$window" "${step#dclick:}" ;;
    *) xdotool key --delay 30 -- "$step" ;;
  esac
}

gallery_cases() {
  local table=$1 kit=$2 scratch=$3
  local name where steps expected report window step line n=0 ran=0
  while IFS=$'\t' read -r -u 3 name where steps expected; do
    [[ -z "$name" || "$name" == \#* ]] && continue
    n=$((n + 1))
    [[ "$where" == both || "$where" == "$kit" ]] || continue
    ran=$((ran + 1))
    report="$scratch/report-$n.txt"
    rm -f "$report"
    gallery_start --report "$(gallery_path "$report")" --open "$name"
    if [[ "$steps" != - ]]; then
      # Keys only once the dialog takes input: the gallery says so.
      for _ in $(seq 1 300); do
        grep -q $'\tshown: ' "$report" 2>/dev/null && break
        kill -0 "$GALLERY_PID" 2>/dev/null || break
        sleep 0.1
      done
      if ! grep -q $'\tshown: ' "$report" 2>/dev/null || ! window=$(gallery_dialog); then
        gallery_fail "$name [$steps]: no dialog came up"
        kill "$GALLERY_PID" 2>/dev/null
        wait "$GALLERY_PID" 2>/dev/null
        continue
      fi
      xdotool windowfocus --sync "$window" 2>/dev/null
      for step in $steps; do
        gallery_step "$window" "$step"
      done
    fi
    # The gallery ends once the dialog has returned and the line is written.
    for _ in $(seq 1 300); do
      kill -0 "$GALLERY_PID" 2>/dev/null || break
      sleep 0.1
    done
    if kill -0 "$GALLERY_PID" 2>/dev/null; then
      gallery_fail "$name [$steps]: the dialog did not return"
      kill "$GALLERY_PID" 2>/dev/null
      wait "$GALLERY_PID" 2>/dev/null
      continue
    fi
    wait "$GALLERY_PID" 2>/dev/null
    line=$(tr -d '\r' <"$report" 2>/dev/null | tail -n 1)
    if [[ "$line" != "$name"$'\t'"$expected" ]]; then
      gallery_fail "$name [$steps]: got \"${line#*$'\t'}\", expected \"$expected\""
    else
      echo "gallery: $name [$steps]: $expected"
    fi
  done 3<"$table"
  echo "gallery: $ran cases on $kit"
  ((ran > 0)) || gallery_fail "no case ran"
  return "$GALLERY_FAILED"
}
