#!/usr/bin/env bash
# A program's command line as a user types it: --help and --version answer on standard
# output and end with 0 before any window; an unknown option ends with the usage on
# standard error and a non-zero code; Qt's own options are taken by Qt, before ours.
#
#   command_line.sh EXE NAME VERSION [USAGE_ARGUMENTS]
#       NAME: the program's name; VERSION: the project's version; USAGE_ARGUMENTS: what
#       the usage line shows after "[options]" (scenepick: "[file]").
set -uo pipefail

exe=$1 name=$2 version=$3 usage_arguments=${4:-}
fail() { echo "FAIL: $*" >&2; exit 1; }
work=$(mktemp -d "${TMPDIR:-/tmp}/command_line.XXXXXX")
trap 'rm -rf "$work"' EXIT

# run ARGS...: runs the program, sets status, out and err.
run() {
    timeout 120 "$exe" "$@" >"$work/out" 2>"$work/err"
    status=$?
    out=$(cat "$work/out") err=$(cat "$work/err")
}

usage_line="Usage: $exe [options]${usage_arguments:+ $usage_arguments}"
for args in "--help" "-h" "-platform xcb -style Basic --help"; do
    read -ra argv <<<"$args"
    run "${argv[@]}"
    [[ $status == 0 ]] || fail "$name $args ended with $status: $err"
    [[ -z $err ]] || fail "$name $args wrote to standard error: $err"
    [[ $(head -n1 <<<"$out") == "$usage_line" ]] || fail "$name $args: first line '$(head -n1 <<<"$out")', expected '$usage_line'"
    for want in "--version" "--help" "-platform" "-style"; do
        grep -q -- " $want" <<<"$out" || fail "$name $args does not mention $want: $out"
    done
done

for args in "--version" "-v" "-platform xcb -style Basic -qwindowgeometry 300x200 -reverse --version"; do
    read -ra argv <<<"$args"
    run "${argv[@]}"
    [[ $status == 0 ]] || fail "$name $args ended with $status: $err"
    [[ $out == "$name $version" && -z $err ]] || fail "$name $args printed '$out' (standard error: '$err'), expected '$name $version'"
done

for args in "--no-such-option" "-q" "--version=2"; do
    read -ra argv <<<"$args"
    run "${argv[@]}"
    [[ $status != 0 && $status != 124 ]] || fail "$name $args ended with $status, expected a failure"
    [[ -z $out ]] || fail "$name $args wrote to standard output: $out"
    grep -qxF "$usage_line" <<<"$err" || fail "$name $args did not print the usage on standard error: $err"
done
echo "ok: $name answers --help and --version and refuses unknown options"
