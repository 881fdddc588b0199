#!/usr/bin/env bash
# Keys typed on a real X display reach a kit form under Wine with the
# virtual-key codes and characters the Linux kit gives for them (the
# expectations of tests/platform/gui/KeyMapTest.cpp): keypad digits and
# operators, function and editing keys, letters with and without Shift,
# and on a Spanish keyboard ñ and AltGr's characters. Exit 77 (skipped)
# without Xvfb, xdotool or a Wine prefix.
#
#   kit-keys-test.sh WINE KIT_KEYS_PROBE_EXE
set -uo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
export WINEX_WINE=$1
probe=$2
# shellcheck source=tests/support/wine-x.sh
source "$here/../support/wine-x.sh"
winex_check || exit 77
winex_begin || exit 1

failed=0
fail() {
  echo "kit-keys-test: $*"
  failed=1
}

spanish=1
winex_keyboard es || spanish=0
log="$WINEX_SCRATCH/keys.log"
title="Quorel kit keys"
winex_start "$probe" "$(winex_winpath "$log")" "$title"
winex_wait_window "$title" 30 || exit 1

# The form's last key, leaving out the modifiers and Num Lock, which come as
# keys of their own (xdotool turns Num Lock on and off around keypad keys).
last_key() {
  tr -d '\r' <"$log" | grep -vE '^(16|17|18|144|160|161|162|163|164|165) ' | tail -n 1
}

# typed KEY: presses the key and prints the form's line for it (waits up to
# 5 s for the line).
typed() {
  local before
  before=$(wc -l <"$log" 2>/dev/null || echo 0)
  winex_key "$1"
  for _ in $(seq 1 50); do
    (($(wc -l <"$log") > before)) && break
    sleep 0.1
  done
  last_key
}

# press KEY EXPECTED: the form's line for the key is EXPECTED ("vk hex", or
# "vk -" for no character).
press() {
  local got
  got=$(typed "$1")
  [[ "$got" == "$2" ]] || fail "$1: got \"$got\", want \"$2\""
}

# xdotool's key name, then what the kit gives: the codes and characters
# of the Linux kit's key map. The keypad with Num Lock on (xdotool sets it).
while read -r key want_vk want_ch; do
  [[ -z "$key" || "$key" == \#* ]] && continue
  press "$key" "$want_vk $want_ch"
done <<'CASES'
# digits and letters
7           55  37
a           65  61
shift+a     65  41
# the keypad
KP_7        103 37
KP_0        96  30
KP_Multiply 106 2a
KP_Add      107 2b
KP_Subtract 109 2d
KP_Decimal  110 2e
KP_Divide   111 2f
KP_Enter    13  0d
# function and editing keys
F1          112 -
F11         122 -
F12         123 -
Escape      27  1b
BackSpace   8   08
Left        37  -
Down        40  -
Delete      46  -
space       32  20
Return      13  0d
CASES

if ((spanish)); then
  # On a Spanish keyboard the character is the layout's, whatever code
  # Wine gives the key: ñ, and AltGr+2 and AltGr+E.
  for key_char in "ntilde f1" "ISO_Level3_Shift+2 40" "ISO_Level3_Shift+e 80"; do
    read -r key want_ch <<<"$key_char"
    got=$(typed "$key")
    [[ "${got#* }" == "$want_ch" ]] || fail "$key: got \"$got\", want the character $want_ch"
  done
else
  echo "kit-keys-test: no Spanish layout in xkb's data here: its cases are skipped"
fi
exit "$failed"
