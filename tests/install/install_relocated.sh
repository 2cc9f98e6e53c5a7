#!/usr/bin/env bash
# The installed tree is complete and relocatable: install the build into a temporary
# prefix, move the prefix elsewhere, then
#   - every installed executable and library resolves all its libraries, ours from inside
#     the moved prefix and none from the build tree, and carries only $ORIGIN-relative run
#     paths of its own;
#   - every desktop entry passes desktop-file-validate and names an installed program and icon;
#   - every program starts from the moved prefix and shows a frame that is not one flat colour.
#
#   install_relocated.sh BUILD_DIR RUN_PROGRAM_SH PROGRAM:TITLE:WIDTHxHEIGHT...
set -uo pipefail

build=$1 run_program=$2
shift 2
fail() { echo "FAIL: $*" >&2; exit 1; }

work=$(mktemp -d "${TMPDIR:-/tmp}/install_relocated.XXXXXX")
trap 'rm -rf "$work"' EXIT
cmake --install "$build" --prefix "$work/first" >"$work/install.log" 2>&1 \
    || fail "cmake --install failed: $(cat "$work/install.log")"
mkdir -p "$work/elsewhere"
mv "$work/first" "$work/elsewhere/prefix"
prefix=$work/elsewhere/prefix
unset LD_LIBRARY_PATH

bins=("$prefix"/bin/*)
mapfile -t libs < <(find "$prefix" -name '*.so' -type f | sort)
for want in libGloamExtension.so libQuick3DCompat.so libQuick3DExtKit.so; do
    grep -q "/$want\$" <<<"$(printf '%s\n' "${libs[@]}")" || fail "$want is not installed (found: ${libs[*]:-no library})"
done

build_real=$(readlink -f "$build")
for f in "${bins[@]}" "${libs[@]}"; do
    name=${f#"$prefix"/}
    runpath=$(readelf -d "$f" | sed -n 's/.*(\(RUNPATH\|RPATH\)).*\[\(.*\)\]/\2/p')
    IFS=: read -ra entries <<<"$runpath"
    for e in "${entries[@]}"; do
        [[ $e == '$ORIGIN'* || ( $e == /* && $e != "$build_real"* && $e != "$work"* ) ]] \
            || fail "$name has the run path entry '$e' (all: '$runpath')"
    done
    resolved=$(ldd "$f") || fail "ldd failed on $name"
    grep -q 'not found' <<<"$resolved" && fail "$name misses libraries:"$'\n'"$(grep 'not found' <<<"$resolved")"
    while read -r lib path; do
        [[ $path == "$prefix"/* ]] || fail "$name loads $lib from $path, not from the moved prefix"
    done < <(awk '/libQuick3DExtKit|libQuick3DCompat|libGloamExtension/ { print $1, $3 }' <<<"$resolved")
    grep -q "$build_real" <<<"$resolved" && fail "$name loads from the build tree:"$'\n'"$resolved"
done
# Through a variable, not a pipe: with pipefail, grep -q quitting at its first match can
# end ldd with SIGPIPE and fail the check although the line was there.
duskmere_libs=$(ldd "$prefix/bin/duskmere") || fail "ldd failed on bin/duskmere"
grep -q "libGloamExtension.so => $prefix/" <<<"$duskmere_libs" \
    || fail "duskmere does not load libGloamExtension.so from the moved prefix"

for wanted in "$@"; do
    IFS=: read -r program title size <<<"$wanted"
    [[ -x $prefix/bin/$program ]] || fail "bin/$program is not installed"
    entry=$prefix/share/applications/$program.desktop
    [[ -f $entry ]] || fail "share/applications/$program.desktop is not installed"
    out=$(desktop-file-validate "$entry" 2>&1) || fail "desktop-file-validate $program.desktop: $out"
    [[ -z $out ]] || fail "desktop-file-validate $program.desktop reports: $out"
    grep -qE "^Exec=$program( %[fFuU])?\$" "$entry" || fail "$program.desktop does not run $program"
    icon=$(sed -n 's/^Icon=//p' "$entry")
    [[ -f $prefix/share/icons/hicolor/scalable/apps/$icon.svg ]] || fail "$program.desktop names icon '$icon', which is not installed"
    "$run_program" "$prefix/bin/$program" window "$title" "$size" || fail "the installed $program did not show its window"
done
echo "ok: installed, moved to $prefix and started ${#bins[@]} programs"
