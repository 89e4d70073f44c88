#!/usr/bin/env bash
# Dabs per second against libmypaint's dab compositing, on one processor (the software GL
# rasterizes in the calling thread): batches of 64 dabs at sizes 11, 101 and 301, each dab
# setting its own GL state, in a run of dabs as the painters draw them, and libmypaint,
# alternating in one process. Prints the medians per dab and the ratios to libmypaint (goal at
# 101: not above 1).
#   bench/dab-vs-mypaint.sh [build directory]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../build}
bench=$build/bench/paintdab_bench
[ -x "$bench" ] || { echo "missing $bench (cmake --build build --target paintdab_bench)" >&2; exit 1; }
echo "load: $(cut -d' ' -f1-3 /proc/loadavg)"
out=$(mktemp)
trap 'rm -f "$out"' EXIT
LP_NUM_THREADS=0 "$bench" --benchmark_filter='DabsInterleaved' --benchmark_out="$out" \
  --benchmark_out_format=json >/dev/null 2>&1
/usr/bin/python3 -c 'import json, sys
rows = [b for b in json.load(open(sys.argv[1]))["benchmarks"] if "DabsInterleaved" in b["name"]]
if not rows:
    sys.exit("no results (libmypaint missing at build time?)")
for b in rows:
    size = b["name"].split("/")[1]
    print("size %4s: dab alone %.1f us (%.2fx), in a run %.1f us (%.2fx), libmypaint %.1f us" %
          (size, b["each_us"], b["each_ratio"], b["run_us"], b["run_ratio"], b["mypaint_us"]))' "$out"
