#!/usr/bin/env bash
# The 2048 x 1556 bicubic grid with normals (surfgrid_bench) on one worker against numpy's
# vectorised evaluation of the same patch (bench/surfgrid_peer.py, one thread: numpy runs these
# steps on one), both pinned to the same processor (the first of --cores, else 0), back to back
# --runs times; a row as bench/pairs.sh says (ours/peer, below 1 ours is faster; the goal is at
# most 0.5). Ours on all the --cores list's processors is printed beside it, with no peer.
#   bench/surfgrid-vs-numpy.sh [--cores LIST] [--runs N] [--quick] [build dir]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
. "$here/pairs.sh"
bench=${1:-$here/../build}/bench/surfgrid_bench
[ -x "$bench" ] || { echo "missing $bench (cmake --build build --target surfgrid_bench)" >&2; exit 1; }
/usr/bin/python3 -c 'import numpy' 2>/dev/null || { echo "missing python3-numpy (scripts/install-deps)" >&2; exit 1; }
[ "$quick" = 1 ] && runs=${runs:-2}
runs=${runs:-5}
export OPENBLAS_NUM_THREADS=1 OMP_NUM_THREADS=1 MKL_NUM_THREADS=1
pin_procs 1
for _ in $(seq "$runs"); do
  # The pool says its size on the console: gbench_ms reads the figures from a file.
  echo "$(gbench_ms "$bench" 'BM_Bicubic/1/') $("${pin[@]}" /usr/bin/python3 "$here/surfgrid_peer.py" 3) $(load)"
done | pair_rows "bicubic grid 2048x1556 + normals, 1 thread" "numpy" "not compared"
pin_procs "$threads"
echo "ours on $threads processors: $(gbench_ms "$bench" 'BM_Bicubic/0/') ms"
