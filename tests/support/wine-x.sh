# shellcheck shell=bash
# Real X input to Wine windows, for test scripts (sourced, bash):
#
#   source tests/support/wine-x.sh
#   winex_check || exit 77            # Xvfb, xdotool, ImageMagick, a Wine prefix
#   winex_begin                       # Xvfb and a Wine prefix of the script's own; cleanup on exit
#   winex_keyboard es || echo "..."   # an X keyboard layout, before the programs start
#   winex_start PROGRAM.exe ARGS...   # in the background
#   winex_wait_window "Caption" [30]  # its window mapped and focused: $WINEX_WINDOW
#   winex_type "2024"; winex_key Return alt+g KP_Enter
#   winex_screenshot out.png          # the whole screen
#   winex_run PROGRAM.exe ARGS...     # in the foreground (winshot.exe...)
#   winex_end                         # also run by the EXIT trap
#
# The display is an Xvfb of its own (the number the server finds free,
# 1024x768x24, no window manager, no TCP), so xdotool types into exactly the
# windows the script started. Wine runs on a copy of the prefix in
# WINEPREFIX (scripts/windows-tests.sh makes it, with its settings): the run's
# other tests keep their server on the shared prefix, started without a
# display, and cleaning up here ends only this copy's server. The copy links
# drive_c's files (Wine does not write into them) and copies the registry
# and the .ini files of the Windows folder, which it rewrites.
#
# WINEX_WINE names the wine program ("wine" by default).

WINEX_WINE=${WINEX_WINE:-wine}
WINEX_XVFB_PID=
WINEX_PIDS=()
WINEX_PREFIX=
WINEX_SCRATCH=
WINEX_WINDOW=

# The tools and the prefix are there; says what is missing and fails otherwise.
winex_check() {
  local tool missing=0
  for tool in Xvfb xdotool setxkbmap import identify compare convert wineserver "$WINEX_WINE"; do
    if ! command -v "$tool" >/dev/null 2>&1; then
      echo "wine-x: $tool is missing (scripts/packages.txt lists the Debian packages)" >&2
      missing=1
    fi
  done
  if [[ -z "${WINEPREFIX:-}" || ! -f "${WINEPREFIX:-}/system.reg" ]]; then
    echo "wine-x: WINEPREFIX names no Wine prefix (scripts/windows-tests.sh makes one)" >&2
    missing=1
  fi
  return "$missing"
}

# Starts the display and the prefix, exports DISPLAY and WINEPREFIX, and
# sets the EXIT trap (a script with an EXIT trap of its own calls winex_end
# from it instead).
winex_begin() {
  local given=$WINEPREFIX
  WINEX_SCRATCH=$(mktemp -d "${TMPDIR:-/tmp}/wine-x.XXXXXX") || return 1
  trap winex_end EXIT
  trap 'exit 130' INT TERM

  # The server writes the display number it took on descriptor 3.
  Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset \
    3>"$WINEX_SCRATCH/display" >"$WINEX_SCRATCH/xvfb.log" 2>&1 &
  WINEX_XVFB_PID=$!
  local i
  for ((i = 0; i < 200; i++)); do
    [[ -s "$WINEX_SCRATCH/display" ]] && break
    if ! kill -0 "$WINEX_XVFB_PID" 2>/dev/null; then
      echo "wine-x: Xvfb did not start:" >&2
      cat "$WINEX_SCRATCH/xvfb.log" >&2
      return 1
    fi
    sleep 0.05
  done
  if [[ ! -s "$WINEX_SCRATCH/display" ]]; then
    echo "wine-x: Xvfb gave no display number in 10 s" >&2
    return 1
  fi
  DISPLAY=":$(head -n 1 "$WINEX_SCRATCH/display")"
  export DISPLAY
  unset WAYLAND_DISPLAY

  # The prefix's copy: beside the given one, where drive_c's files can be
  # linked rather than copied (a full copy elsewhere).
  WINEX_PREFIX=$(mktemp -d "$(dirname "$given")/wine-x-prefix.XXXXXX") || return 1
  if ! cp -al "$given/." "$WINEX_PREFIX/" 2>/dev/null; then
    rm -rf "$WINEX_PREFIX" && mkdir -p "$WINEX_PREFIX" && cp -a "$given/." "$WINEX_PREFIX/" || return 1
  fi
  local file
  for file in "$WINEX_PREFIX"/*.reg "$WINEX_PREFIX"/drive_c/windows/*.ini; do
    [[ -f "$file" ]] || continue
    rm -f "$file" && cp -p "$given/${file#"$WINEX_PREFIX"/}" "$file" || return 1
  done
  export WINEPREFIX=$WINEX_PREFIX
  export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" WINEARCH=win64
  # The server and Wine's own services started now, away from the script's
  # pipes: a service started by winex_run inside $(...) would hold it open.
  wineserver -p >/dev/null 2>&1 </dev/null
  "$WINEX_WINE" cmd.exe /c exit >/dev/null 2>&1 </dev/null
  # No window manager here: Wine must not wait for one to withdraw a window
  # it hides (it waits seconds at every hidden dialog otherwise).
  "$WINEX_WINE" reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >/dev/null 2>&1 </dev/null
  echo "wine-x: display $DISPLAY, prefix $WINEPREFIX"
}

# The X keyboard layout (es, us...) from xkb's data; fails, changing nothing,
# when the data has no such layout. Wine reads the layout when a program
# starts: set it before winex_start.
winex_keyboard() {
  local layout=$1
  [[ -f /usr/share/X11/xkb/symbols/$layout ]] || return 1
  setxkbmap -display "$DISPLAY" -layout "$layout" 2>/dev/null || return 1
  [[ $(setxkbmap -display "$DISPLAY" -query | awk '$1 == "layout:" { print $2 }') == "$layout" ]]
}

# A Linux path as Wine's Windows programs name it (drive Z: is /).
winex_winpath() {
  local path
  path=$(realpath -m "$1")
  printf 'Z:%s\n' "${path//\//\\}"
}

# A Windows program in the background (its standard output and errors in
# the scratch folder, $WINEX_SCRATCH/program-N.log); $WINEX_PID is its process.
winex_start() {
  local log="$WINEX_SCRATCH/program-${#WINEX_PIDS[@]}.log"
  "$WINEX_WINE" "$@" >"$log" 2>&1 </dev/null &
  WINEX_PID=$!
  WINEX_PIDS+=("$WINEX_PID")
}

# A Windows program in the foreground, its output on standard output.
winex_run() {
  "$WINEX_WINE" "$@" </dev/null
}

# Waits, up to SECONDS (30), for a mapped window whose title matches the
# regular expression TITLE, and gives it the keyboard (no window manager
# does). $WINEX_WINDOW is its X window.
winex_wait_window() {
  local title=$1 seconds=${2:-30}
  WINEX_WINDOW=$(timeout "$seconds" xdotool search --sync --onlyvisible --name "$title" 2>/dev/null | head -n 1)
  if [[ -z "$WINEX_WINDOW" ]]; then
    echo "wine-x: no window \"$title\" in $seconds s" >&2
    local log
    for log in "$WINEX_SCRATCH"/program-*.log; do
      [[ -s "$log" ]] && { echo "--- $log" >&2; tail -n 20 "$log" >&2; }
    done
    return 1
  fi
  winex_focus "$WINEX_WINDOW"
}

# The keyboard to an X window ($WINEX_WINDOW by default).
winex_focus() {
  xdotool windowfocus --sync "${1:-$WINEX_WINDOW}"
}

# Text typed into the focused window, a key at a time.
winex_type() {
  xdotool type --delay 30 -- "$1"
}

# Keys (xdotool's names: Return, KP_Enter, F10, alt+g, ISO_Level3_Shift+2)
# pressed one after the other in the focused window.
winex_key() {
  xdotool key --delay 30 -- "$@"
}

# The whole screen as a PNG.
winex_screenshot() {
  import -display "$DISPLAY" -window root "$1"
}

# Ends the programs started here, this prefix's server and the display.
winex_end() {
  local pid i
  for pid in "${WINEX_PIDS[@]}"; do
    kill "$pid" 2>/dev/null
  done
  if [[ -n "$WINEX_PREFIX" ]]; then
    WINEPREFIX=$WINEX_PREFIX wineserver -k >/dev/null 2>&1
    WINEPREFIX=$WINEX_PREFIX timeout 20 wineserver -w >/dev/null 2>&1
  fi
  for pid in "${WINEX_PIDS[@]}"; do
    for ((i = 0; i < 40; i++)); do
      kill -0 "$pid" 2>/dev/null || break
      sleep 0.05
    done
    kill -9 "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
  done
  WINEX_PIDS=()
  if [[ -n "$WINEX_XVFB_PID" ]]; then
    kill "$WINEX_XVFB_PID" 2>/dev/null
    wait "$WINEX_XVFB_PID" 2>/dev/null
    WINEX_XVFB_PID=
  fi
  [[ -n "$WINEX_PREFIX" ]] && rm -rf "$WINEX_PREFIX"
  [[ -n "$WINEX_SCRATCH" ]] && rm -rf "$WINEX_SCRATCH"
  WINEX_PREFIX=''
  WINEX_SCRATCH=''
  return 0
}
