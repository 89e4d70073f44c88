#!/usr/bin/env bash
# The 2048 x 1556 bicubic grid with normals on one worker and on all (surfgrid_bench) against
# numpy's vectorised evaluation of the same patch in one thread (bench/surfgrid_peer.py). Rounds
# alternate the two so that the machine's load falls on both alike; prints each round and the
# median ratio (ours / numpy's: below 1 is faster; the goal is at most 0.5 on one worker).
#   bench/surfgrid-vs-numpy.sh [rounds] [build directory]
set -euo pipefail
rounds=${1:-5}
here=$(cd "$(dirname "$0")" && pwd)
build=${2:-$here/../build}
bench=$build/bench/surfgrid_bench
[ -x "$bench" ] || { echo "missing $bench (cmake --build build --target surfgrid_bench)" >&2; exit 1; }
/usr/bin/python3 -c 'import numpy' 2>/dev/null || { echo "missing python3-numpy (scripts/install-deps)" >&2; exit 1; }
echo "load: $(cut -d' ' -f1-3 /proc/loadavg)"
out=$(mktemp) && trap 'rm -f "$out"' EXIT
r1=() rall=()
for round in $(seq "$rounds"); do
  # The pool says its size on the console: the figures go to a file of their own.
  "$bench" --benchmark_repetitions=3 --benchmark_out="$out" --benchmark_out_format=json >/dev/null 2>&1
  ours=$(/usr/bin/python3 -c 'import json, sys
best, procs = {}, {}
for b in json.load(sys.stdin)["benchmarks"]:
    if b.get("run_type") == "iteration":
        n = b["run_name"].split("/")[1]
        best[n] = min(best.get(n, 1e99), b["real_time"])
        procs[n] = int(b["processors"])
print(best["1"], best["0"], procs["0"])' <"$out")
  read -r one all procs <<<"$ours"
  theirs=$(OPENBLAS_NUM_THREADS=1 OMP_NUM_THREADS=1 MKL_NUM_THREADS=1 /usr/bin/python3 "$here/surfgrid_peer.py" 3)
  a=$(echo "$one / $theirs" | bc -l) b=$(echo "$all / $theirs" | bc -l)
  r1+=("$a") rall+=("$b")
  printf 'round %d: ours %.1f ms on 1, %.1f ms on %d; numpy %.1f ms; ratios %.2f and %.2f\n' \
    "$round" "$one" "$all" "$procs" "$theirs" "$a" "$b"
done
median() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
printf 'median ratio: %.2f on 1 worker, %.2f on all\n' "$(median "${r1[@]}")" "$(median "${rall[@]}")"
