#!/usr/bin/env bash
# Keys typed on a real X display reach a Wine window as Windows sends them,
# and winshot.exe reads the window back from the screen. xinput_probe.exe
# writes down every key message it gets; xdotool types digits, Enter, keypad
# keys, function keys, Alt+G and, on a Spanish keyboard, AltGr characters;
# winshot prints the label the probe shows and takes the window's picture,
# which must be the screen's own pixels there. Exit 77 (skipped) without
# Xvfb, xdotool, ImageMagick or a Wine prefix.
#
#   xinput-test.sh WINE XINPUT_PROBE_EXE WINSHOT_EXE
set -uo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
export WINEX_WINE=$1  # read by wine-x.sh
probe=$2 winshot=$3
# shellcheck source=tests/support/wine-x.sh
source "$here/../support/wine-x.sh"
winex_check || exit 77
winex_begin || exit 1

failed=0
fail() {
  echo "xinput-test: $*"
  failed=1
}

# Spanish keys before the probe starts: Wine reads the layout then.
spanish=1
if ! winex_keyboard es; then
  spanish=0
  echo "xinput-test: no Spanish layout in xkb's data here: the AltGr case is skipped"
fi

log="$WINEX_SCRATCH/keys.log"
title="Quorel xinput probe"
winex_start "$probe" "$(winex_winpath "$log")" "$title"
winex_wait_window "$title" 30 || exit 1

# expect_keys WHAT EXPECTED_LINE...: after the keys of a case, the probe's
# new lines hold these, in this order (up to 10 s for them to come).
seen=0
expect_keys() {
  local what=$1 i
  shift
  local -a want=("$@") got
  for ((i = 0; i < 200; i++)); do
    mapfile -t got < <(tail -n +"$((seen + 1))" "$log" 2>/dev/null)
    local next=0 line
    for line in "${got[@]}"; do
      [[ $next -lt ${#want[@]} && "$line" == "${want[next]}" ]] && next=$((next + 1))
    done
    if [[ $next -eq ${#want[@]} ]]; then
      seen=$((seen + ${#got[@]}))
      return 0
    fi
    sleep 0.05
  done
  fail "$what: expected, in order: ${want[*]}; the window got: ${got[*]:-nothing}"
  seen=$((seen + ${#got[@]}))
}

# The probe's label as winshot reads it back.
label() {
  winex_run "$winshot" --texts --title "$title" | sed -n 's/.*"class":"Static","id":100,"text":\("[^"]*"\).*/\1/p'
}

# Digits and Enter, as a scanner types a code.
winex_type 2024
winex_key Return
expect_keys digits "KEYDOWN 32" "CHAR 0032" "CHAR 0030" "CHAR 0032" "KEYDOWN 34" "CHAR 0034" "KEYDOWN 0D" "CHAR 000D"
# Every visible child window, depth first in z-order, placed relative to the
# window; the probe is the foreground window, which winshot takes by default.
texts=$(winex_run "$winshot" --texts)
expected_texts=$(cat <<'END'
{"window":{"title":"Quorel xinput probe","class":"QuorelXInputProbe","x":100,"y":80,"width":480,"height":200},"client":{"x":1,"y":1,"width":478,"height":198},"screen":{"width":1024,"height":768}}
{"depth":1,"class":"Static","id":100,"text":"2024","x":21,"y":41,"width":440,"height":40}
{"depth":1,"class":"Button","id":200,"text":"Teclas","x":21,"y":101,"width":300,"height":80}
{"depth":2,"class":"Static","id":201,"text":"Última tecla","x":31,"y":131,"width":200,"height":20}
END
)
[[ "$texts" == "$expected_texts" ]] || fail "winshot --texts printed:"$'\n'"$texts"

# The keypad (NumLock as xdotool leaves it) and the function keys; F10 is a
# system key on Windows.
winex_key KP_7 KP_Add KP_Enter
expect_keys keypad "KEYDOWN 67" "CHAR 0037" "KEYDOWN 6B" "CHAR 002B" "KEYDOWN 0D ext" "CHAR 000D"
winex_key F2 F5 F10 F12
expect_keys "function keys" "KEYDOWN 71" "KEYDOWN 74" "SYSKEYDOWN 79" "KEYDOWN 7B"
winex_key alt+g
expect_keys Alt+G "SYSKEYDOWN 12 alt" "SYSKEYDOWN 47 alt" "SYSCHAR 0067"

# AltGr on a Spanish keyboard: AltGr+2 is @, AltGr+E the euro sign.
if [[ $spanish == 1 ]]; then
  winex_key ISO_Level3_Shift+2 ISO_Level3_Shift+e
  expect_keys AltGr "CHAR 0040" "CHAR 20AC"
  [[ $(label) == '"@€"' ]] || fail "the label read back is $(label), not \"@€\""
fi

# winshot's picture is the screen's own pixels at the window's place.
placed=$(winex_run "$winshot" --png "$(winex_winpath "$WINEX_SCRATCH/probe.png")" --title "xinput pro")
[[ "$placed" == "$(head -n 1 <<<"$expected_texts")" ]] || fail "winshot placed the window as $placed"
winex_screenshot "$WINEX_SCRATCH/screen.png"
if [[ $(identify -format '%w %h' "$WINEX_SCRATCH/probe.png" 2>&1) != "480 200" ]]; then
  fail "the window's picture: $(identify "$WINEX_SCRATCH/probe.png" 2>&1)"
elif [[ $(identify -format '%w %h' "$WINEX_SCRATCH/screen.png" 2>&1) != "1024 768" ]]; then
  fail "the screen's picture: $(identify "$WINEX_SCRATCH/screen.png" 2>&1)"
else
  # More than the background: the border and the label's text are in it.
  [[ $(identify -format '%k' "$WINEX_SCRATCH/probe.png") -gt 4 ]] || fail "the window's picture is blank"
  convert "$WINEX_SCRATCH/screen.png" -crop 480x200+100+80 +repage "$WINEX_SCRATCH/screen-window.png"
  differ=$(compare -metric AE "$WINEX_SCRATCH/probe.png" "$WINEX_SCRATCH/screen-window.png" null: 2>&1)
  [[ "$differ" == 0 ]] || fail "the window's picture differs from the screen there in $differ pixels"
fi

# Without such a window winshot says so in its status.
winex_run "$winshot" --title "no window has this caption" >/dev/null 2>&1
status=$?
[[ $status == 1 ]] || fail "winshot on a missing window ended with $status, not 1"

[[ $failed == 0 ]] && echo "xinput-test: every key reached the window"
exit "$failed"
