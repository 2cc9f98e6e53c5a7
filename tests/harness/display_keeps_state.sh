#!/usr/bin/env bash
# The display that ./dev test starts keeps running as it is while no client is connected.
#
# An X server resets by default when its last client leaves, and a client that connects during
# the reset is dropped: a test that started just as the one before it ended could not open the
# display, now and then, when the tests ran one at a time. So ./dev test starts Xvfb with
# -noreset. A reset also deletes the root window's properties, which shows it: this check sets
# one, lets its own connection be the last to leave (unless other tests are connected at the
# time: then it passes either way), and reads it back.
set -euo pipefail

fail() { echo "FAIL: $*" >&2; exit 1; }
[[ -n ${DISPLAY:-} ]] || fail "no X display; run the tests through ./dev test"

name=_DEV_TEST_DISPLAY_KEPT value="kept by $$"
xprop -root -f "$name" 8s -set "$name" "$value" || fail "cannot set a property of the root window"
# A pause, not a limit: the server resets (if it does) right after the last client left.
sleep 1
got=$(xprop -root "$name") || fail "cannot open the display again after the last client left"
xprop -root -remove "$name"
[[ $got == *"\"$value\""* ]] || fail "the display reset when its last client left (root window property now: $got)"
echo "the display kept its state after its last client left"
