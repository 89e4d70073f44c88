#!/usr/bin/env bash
# 100 frames at 720x576 8-bit through the negative plug-in in its runner against the program's
# own negative operator writing the same clip from the same source, alternating in one process
# (build/bench/plugin_bench; goal within 1.2), the host and the runner on the processors of
# --cores (free without it), each run's medians taken --runs times, as bench/pairs.sh says;
# and the time of one call crossing into the runner and back (goal under 50 us), printed. The
# check: the plug-in's clip against the operator's, sample by sample, from the last run.
#   bench/plugin-vs-operator.sh [--cores LIST] [--runs N] [--quick] [build dir]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
. "$here/pairs.sh"
bin=${1:-$here/../build}/bench/plugin_bench
[ -x "$bin" ] || { echo "missing $bin (cmake --build build --target plugin_bench)" >&2; exit 1; }
[ "$quick" = 1 ] && runs=${runs:-3}
runs=${runs:-5}
out=$(mktemp) checked=$(mktemp)
trap 'rm -f "$out" "$checked"' EXIT
pin_to "$cores"
for _ in $(seq "$runs"); do
  "${pin[@]}" "$bin" --benchmark_filter='Interleaved|CallCrossing' --benchmark_out="$out" \
    --benchmark_out_format=json >/dev/null 2>&1 || { echo "failed: $bin" >&2; exit 1; }
  /usr/bin/python3 -c 'import json, sys
for b in json.load(open(sys.argv[1]))["benchmarks"]:
    if b["name"].startswith("BM_Interleaved"):
        print(b["plugin_ms"], b["operator_ms"], sys.argv[2])
        d, n = int(b.get("differ_samples", -1)), int(b.get("samples", 0))
        open(sys.argv[3], "w").write("not compared: a clip missing" if d < 0 else "equal" if d == 0
                                     else "differ: %d of %d samples, at most %d" % (d, n, b["differ_most"]))
    elif b["name"].startswith("BM_CallCrossing"):
        sys.stderr.write("one call crossing: %.1f us (goal 50)\n" % b["real_time"])' "$out" "$(load)" "$checked"
done > "$out.pairs"
pair_rows "negative plug-in 100 frames 720x576" "own operator" "$(cat "$checked")" < "$out.pairs"
rm -f "$out.pairs"
