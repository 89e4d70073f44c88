#!/usr/bin/env bash
# 100 frames at 720x576 8-bit through the negative plug-in in its runner against the program's
# own negative operator writing the same clip from the same source, in alternating runs of one
# process (the medians of each and of their ratio: goal within 1.2), and the time of one call
# crossing into the runner and back (goal under 50 us).
#   bench/plugin-vs-operator.sh [build directory]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../build}
bench=$build/bench/plugin_bench
[ -x "$bench" ] || { echo "missing $bench (cmake --build build --target plugin_bench)" >&2; exit 1; }
echo "load: $(cut -d' ' -f1-3 /proc/loadavg)"
out=$(mktemp)
trap 'rm -f "$out"' EXIT
"$bench" --benchmark_filter='Interleaved|CallCrossing' --benchmark_out="$out" \
  --benchmark_out_format=json >/dev/null 2>&1
/usr/bin/python3 -c 'import json, sys
for b in json.load(open(sys.argv[1]))["benchmarks"]:
    if b["name"].startswith("BM_Interleaved"):
        print("plug-in %.1f ms, operator %.1f ms per 100 frames: ratio %.2f (goal 1.2)" %
              (b["plugin_ms"], b["operator_ms"], b["ratio"]))
    elif b["name"].startswith("BM_CallCrossing"):
        print("one call crossing: %.1f us (goal 50)" % b["real_time"])' "$out"
