#!/usr/bin/env bash
# Decimating 1,024 marked curved patches at 101 x 101 points on one core, against numpy's
# vectorised float32 Coons grids of the same mesh file (morph/tests/meshcoons.py): prints both
# times and the ratio numpy/ours (the goal is at least 3).
#   bench/meshdecimate-vs-numpy.sh [build dir]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
bin=${1:-$here/../build}/bench/meshdecimate_bench
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
pin=(taskset -c 0)
command -v taskset >/dev/null || pin=()
peer=$("${pin[@]}" /usr/bin/python3 "$here/../morph/tests/meshcoons.py" bench "$dir/lattice.mesh" 32 101 101)
ours=$("${pin[@]}" "$bin" "$dir/lattice.mesh" 101 101 3)
seconds=$(echo "$ours" | sed -E 's/.*: ([0-9.]+) s/\1/')
echo "ours: $ours"
echo "numpy float32: $peer s"
awk -v a="$peer" -v b="$seconds" 'BEGIN { printf "ratio numpy/ours: %.2f\n", a / b }'
