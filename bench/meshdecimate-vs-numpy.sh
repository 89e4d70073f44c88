#!/usr/bin/env bash
# Decimating 1,024 marked curved patches at 101 x 101 points on one thread, against numpy's
# float32 Coons grids of the same mesh file vectorised over the patches as well as the grid
# (morph/tests/meshcoons.py, 64 patches a step), both pinned to the same processor (the first
# of --cores, else 0), back to back --runs times; a row as bench/pairs.sh says (ours/peer,
# below 1 ours is faster).
#   bench/meshdecimate-vs-numpy.sh [--cores LIST] [--runs N] [--quick] [build dir]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
. "$here/pairs.sh"
bin=${1:-$here/../build}/bench/meshdecimate_bench
[ "$quick" = 1 ] && runs=${runs:-1}
runs=${runs:-3}
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
pin_procs 1
export OPENBLAS_NUM_THREADS=1 OMP_NUM_THREADS=1 MKL_NUM_THREADS=1
for _ in $(seq "$runs"); do
  peer=$("${pin[@]}" /usr/bin/python3 "$here/../morph/tests/meshcoons.py" bench "$dir/lattice.mesh" 32 101 101)
  ours=$("${pin[@]}" "$bin" "$dir/lattice.mesh" 101 101 3 | sed -E 's/.*: ([0-9.]+) s.*/\1/')
  echo "$(awk -v s="$ours" 'BEGIN { print s * 1000 }') $(awk -v s="$peer" 'BEGIN { print s * 1000 }') $(load)"
done | pair_rows "mesh decimate 1,024 patches 101x101, 1 thread" "numpy float32" "not compared"
