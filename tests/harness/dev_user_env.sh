#!/usr/bin/env bash
# The user's Qt, Mesa and Vulkan-loader variables reach what ./dev starts, as a user sets
# them on ./dev's command line; nothing else of the user's environment does. It runs ./dev
# itself, so it runs from the checkout on the host (it cannot run under ./dev test):
#
#   tests/harness/dev_user_env.sh
#
#   - `./dev shell env` sees the allow-listed names and prefixes and not an unlisted name;
#   - a program started by `./dev screenshot` runs on the backend QSG_RHI_BACKEND names, as
#     its own QSG_INFO logging says;
#   - under `./dev test`, a test that runs per backend keeps its own backend although the
#     user names another one.
set -uo pipefail

top=$(cd "$(dirname "$0")/../.." && pwd)
dev=$top/dev
fail() { echo "FAIL: $*" >&2; exit 1; }
work=$(mktemp -d "${TMPDIR:-/tmp}/dev_user_env.XXXXXX")
trap 'rm -rf "$work"' EXIT

# Each allow-listed form with a value of its own, and one name that must stay out.
passed=(QSG_RHI_BACKEND=vulkan QSG_INFO=1 QT_SCALE_FACTOR=1.5 QT_SCREEN_SCALE_FACTORS=2
        "QT_LOGGING_RULES=qt.rhi.*=true" QT_QPA_PLATFORM=xcb QT_QUICK_CONTROLS_STYLE=Fusion
        LIBGL_ALWAYS_SOFTWARE=1 MESA_DEBUG=silent GALLIUM_DRIVER=llvmpipe LP_NUM_THREADS=2
        VK_LOADER_DEBUG=error)
env "${passed[@]}" DEV_USER_ENV_PROBE_UNLISTED=1 "$dev" shell env >"$work/env" 2>"$work/env.log" \
    || fail "./dev shell env failed: $(cat "$work/env.log")"
for assignment in "${passed[@]}"; do
    grep -qxF "$assignment" "$work/env" || fail "$assignment did not reach ./dev shell (it saw: $(tr '\n' ' ' <"$work/env"))"
done
grep -q '^DEV_USER_ENV_PROBE_UNLISTED=' "$work/env" && fail "an unlisted variable reached ./dev shell"

QSG_INFO=1 QSG_RHI_BACKEND=vulkan "$dev" screenshot scenepick "$work/shot.png" 1 >"$work/shot.log" 2>&1 \
    || fail "./dev screenshot failed: $(tail -n 20 "$work/shot.log")"
grep -q 'Creating QRhi with backend Vulkan' "$work/shot.log" \
    || fail "the program started by ./dev screenshot did not run on Vulkan: $(grep -i 'backend' "$work/shot.log")"

QSG_INFO=1 QSG_RHI_BACKEND=vulkan "$dev" test -R '^scenepick_root_window\.' -V >"$work/test.log" 2>&1 \
    || fail "./dev test failed: $(tail -n 40 "$work/test.log")"
for backend in OpenGL Vulkan; do
    grep -q "Creating QRhi with backend $backend" "$work/test.log" \
        || fail "no test ran on $backend: $(grep 'Creating QRhi' "$work/test.log")"
done
echo "ok: the allow-listed variables reach ./dev's programs and tests; per-backend tests keep their backend"
