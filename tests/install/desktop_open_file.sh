#!/usr/bin/env bash
# A file manager opens a glTF scene with scenepick: the installed desktop entry declares
# the glTF media types and takes a file (%f); its Exec line, run with a file as a file
# manager runs it, opens that file, whose own names appear in the panel.
#
#   desktop_open_file.sh BUILD_DIR PROBE_PLUGIN_DIR CARRIED.glb RENAMED_SCENE_PY
#
# PROBE_PLUGIN_DIR holds generic/ with the visibletextprobe plugin, which prints the texts
# the program's window shows (see visibletextprobe.h).
set -uo pipefail

build=$1 probe=$2 carried=$3 renamed_scene=$4
fail() { echo "FAIL: $*" >&2; [[ -n ${pid:-} ]] && kill "$pid" 2>/dev/null; exit 1; }
[[ -n ${DISPLAY:-} ]] || fail "no X display; run the tests through ./dev test"
work=$(mktemp -d "${TMPDIR:-/tmp}/desktop_open_file.XXXXXX")
trap '[[ -n ${pid:-} ]] && kill "$pid" 2>/dev/null; rm -rf "$work"' EXIT

cmake --install "$build" --prefix "$work/prefix" >"$work/install.log" 2>&1 \
    || fail "cmake --install failed: $(cat "$work/install.log")"
entry=$work/prefix/share/applications/scenepick.desktop
out=$(desktop-file-validate "$entry" 2>&1) || fail "desktop-file-validate: $out"
[[ -z $out ]] || fail "desktop-file-validate reports: $out"
mime=$(sed -n 's/^MimeType=//p' "$entry")
for type in model/gltf-binary model/gltf+json; do
    [[ ";$mime" == *";$type;"* ]] || fail "the entry's MimeType ('$mime') lacks $type"
done

# A scene the carried one is not, in a folder whose name needs quoting.
mkdir -p "$work/my scenes"
file="$work/my scenes/opened scene.glb"
mapfile -t names < <(python3 "$renamed_scene" "$carried" "$file") || fail "could not write the scene to open"
(( ${#names[@]} >= 3 )) || fail "the scene to open names too little: ${names[*]}"

# The Exec line as a desktop launcher runs it (the freedesktop.org rules): the words split
# at spaces, %f replaced by the one file as one argument, the program found on PATH.
exec_line=$(sed -n 's/^Exec=//p' "$entry")
read -ra words <<<"$exec_line"
command=()
for word in "${words[@]}"; do
    if [[ $word == %f ]]; then command+=("$file"); else command+=("$word"); fi
done
[[ " ${words[*]} " == *" %f "* ]] || fail "the Exec line ('$exec_line') takes no file (%f)"

PATH=$work/prefix/bin:$PATH QT_PLUGIN_PATH=$probe QT_QPA_GENERIC_PLUGINS=visibletextprobe \
    "${command[@]}" >"$work/texts" 2>"$work/stderr" &
pid=$!
limit=$(awk -v s="${DEV_TEST_TIMEOUT_SCALE:-1}" 'BEGIN { printf "%d\n", 120 * ((s + 0 > 0) ? s : 1) }')
deadline=$(( SECONDS + limit ))
missing=("${names[@]}")
while (( ${#missing[@]} )); do
    kill -0 "$pid" 2>/dev/null || fail "scenepick ended: $(cat "$work/stderr")"
    (( SECONDS < deadline )) || break
    sleep 0.5
    still=()
    for name in "${missing[@]}"; do grep -qxF "$name" "$work/texts" || still+=("$name"); done
    missing=("${still[@]}")
done
(( ${#missing[@]} == 0 )) || fail "after $limit s the panel does not list ${missing[*]}; it shows: $(tr '\n' '|' <"$work/texts")"
grep -q '^Error: ' "$work/texts" && fail "the window shows an error: $(grep '^Error: ' "$work/texts")"
echo "ok: '$exec_line' opened the file; the panel lists ${names[*]}"
