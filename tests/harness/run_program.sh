#!/usr/bin/env bash
# Black-box checks of a real program executable on the current X display.
#
#   run_program.sh EXE window TITLE WIDTHxHEIGHT
#       EXE shows a visible window titled TITLE of that size (within 60 s) whose frame is
#       not of one colour (within 120 s more); the program is then ended.
#   run_program.sh EXE exit CODE [nowindow]
#       EXE ends by itself with exit status CODE (within 120 s), and with "nowindow"
#       never shows a window.
#
# Every wait ends as soon as what it waits for is there; its limit is generous and is
# multiplied by DEV_TEST_TIMEOUT_SCALE (a positive number, default 1) as the in-process
# tests' waits are (tests/harness/testtimeouts.h).
set -uo pipefail

exe=$1 mode=$2
fail() { echo "FAIL: $*" >&2; [[ -n ${pid:-} ]] && kill "$pid" 2>/dev/null; exit 1; }
[[ -n ${DISPLAY:-} ]] || fail "no X display; run the tests through ./dev test"

# scaled SECONDS: SECONDS times the scale, rounded up to whole seconds.
scaled() {
    awk -v s="${DEV_TEST_TIMEOUT_SCALE:-1}" -v t="$1" 'BEGIN {
        if (s !~ /^([0-9]+\.?[0-9]*|\.[0-9]+)$/ || s + 0 <= 0) {
            print "run_program.sh: DEV_TEST_TIMEOUT_SCALE=" s " is not a positive number; the waits are not scaled" > "/dev/stderr"
            s = 1
        }
        v = t * s; printf "%d\n", (v == int(v)) ? v : int(v) + 1 }'
}

"$exe" >"${TMPDIR:-/tmp}/run_program.$$.log" 2>&1 &
pid=$!
trap 'kill "$pid" 2>/dev/null; rm -f "${TMPDIR:-/tmp}/run_program.$$".*' EXIT

window_of() { xdotool search --onlyvisible --pid "$1" 2>/dev/null | head -n1; }

case $mode in
    window)
        title=$3 size=$4
        wid=
        limit=$(scaled 60)
        deadline=$(( SECONDS + limit ))
        while (( SECONDS < deadline )); do
            wid=$(window_of "$pid")
            [[ -n $wid ]] && break
            kill -0 "$pid" 2>/dev/null || fail "$exe ended before showing a window: $(cat "${TMPDIR:-/tmp}/run_program.$$.log")"
            sleep 0.1
        done
        [[ -n $wid ]] || fail "$exe showed no window within $limit s"
        got_title=$(xdotool getwindowname "$wid")
        [[ $got_title == "$title" ]] || fail "window title is '$got_title', expected '$title'"
        eval "$(xdotool getwindowgeometry --shell "$wid")"
        [[ "${WIDTH}x${HEIGHT}" == "$size" ]] || fail "window is ${WIDTH}x${HEIGHT}, expected $size"
        # The first frames may take a while (shader compilation on a software renderer:
        # layerforge's passes took over a minute on two cores shared with other work), as
        # long as the in-process tests allow them: look at the window until it shows more
        # than one flat colour.
        shot=${TMPDIR:-/tmp}/run_program.$$.png
        started=$SECONDS
        limit=$(scaled 120)
        deadline=$(( SECONDS + limit ))
        while :; do
            import -window "$wid" "png:$shot" || fail "could not grab the window"
            spread=$(convert "$shot" -colorspace Gray -format '%[fx:standard_deviation]' info:)
            awk -v s="$spread" 'BEGIN { exit !(s > 0.005) }' && break
            (( SECONDS < deadline )) || break
            sleep 0.5
        done
        awk -v s="$spread" 'BEGIN { exit !(s > 0.005) }' || fail "the window shows one flat colour (spread $spread) after $limit s"
        echo "ok: '$title' ${WIDTH}x${HEIGHT}, frame spread $spread after $(( SECONDS - started )) s"
        ;;
    exit)
        code=$3 nowindow=${4:-}
        limit=$(scaled 120)
        deadline=$(( SECONDS + limit ))
        while (( SECONDS < deadline )); do
            kill -0 "$pid" 2>/dev/null || break
            [[ -n $nowindow && -n $(window_of "$pid") ]] && fail "$exe showed a window"
            sleep 0.1
        done
        kill -0 "$pid" 2>/dev/null && fail "$exe still runs after $limit s"
        wait "$pid"
        status=$?
        pid=
        [[ $status == "$code" ]] || fail "exit status $status, expected $code: $(cat "${TMPDIR:-/tmp}/run_program.$$.log")"
        echo "ok: exit status $status"
        ;;
    *) fail "unknown mode $mode" ;;
esac
