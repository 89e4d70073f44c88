#!/usr/bin/env bash
# The network transfers against their plain runs: transfer_bench's module loads and saves and
# the two plain runs of the same frames (the driver's dialogue alone; the conversion with the
# framestore write or read alone), all of them interleaved at random in one run of --runs
# repetitions, so that the machine's load falls on each alike. A row a driver: the ratio of the
# slower plain run to the module (the goal is at least 0.9), of the medians and of the best
# times, with the times in milliseconds for the benchmark's frames and the load average.
#   bench/transfer-vs-plain.sh [--runs N] [build dir]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
runs=7
if [ "${1:-}" = --runs ]; then runs=$2; shift 2; fi
bin=${1:-$here/../build}/bench/transfer_bench
out=$(mktemp)
trap 'rm -f "$out"' EXIT
"$bin" --benchmark_filter='(Module|Plain).*/[234]/|ConvertAndWrite|ReadAndConvert' \
  --benchmark_repetitions="$runs" --benchmark_enable_random_interleaving=true \
  --benchmark_format=json --benchmark_out="$out" > /dev/null 2>&1
echo "load average:$(uptime | sed 's/.*average[s]*://')"
python3 - "$out" <<'EOF'
import json, statistics, sys
times = {}
for b in json.load(open(sys.argv[1]))["benchmarks"]:
    if b.get("run_type") == "iteration":
        times.setdefault(b["run_name"], []).append(b["real_time"])
names = {2: "ACCOM", 3: "WSD", 4: "QF"}
for label, pick in (("median", statistics.median), ("best", min)):
    t = {k: pick(v) for k, v in times.items()}
    for i, name in names.items():
        row = [f"{label:6} {name:5}"]
        for kind, plain in (("Load", "BM_ConvertAndWrite/real_time"),
                            ("Save", "BM_ReadAndConvert/real_time")):
            module = t[f"BM_Module{kind}/{i}/real_time"]
            dialogue = t[f"BM_PlainDialogue{kind}/{i}/real_time"]
            alone = t[plain]
            row.append(f"{kind.lower()} {max(dialogue, alone) / module:.2f} (module {module:.1f}, "
                       f"dialogue {dialogue:.1f}, conversion {alone:.1f} ms)")
        print("  ".join(row))
EOF
