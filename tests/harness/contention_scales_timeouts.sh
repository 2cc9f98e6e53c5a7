#!/usr/bin/env bash
# ./dev test scales the suite's time-outs by how crowded its processors are
# (tools/devroot/cpu_share): with three busy loops pinned beside it on one processor, the
# share measured there must come out well under the 70 % above which nothing is scaled.
set -euo pipefail

share_tool=${1:?usage: contention_scales_timeouts.sh CPU_SHARE_TOOL}
cpu=$(taskset -pc $$ | sed 's/.*: //; s/[-,].*//')
loops=()
trap 'kill "${loops[@]}" 2>/dev/null || true' EXIT
for _ in 1 2 3; do
    taskset -c "$cpu" bash -c 'while :; do :; done' &
    loops+=($!)
done
share=$(taskset -c "$cpu" "$share_tool")
echo "beside three busy loops on processor $cpu a busy thread got $share % of it"
(( share < 50 )) || { echo "FAIL: the share ($share %) does not show the three busy loops beside it" >&2; exit 1; }
