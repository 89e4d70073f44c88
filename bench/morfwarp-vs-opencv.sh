#!/usr/bin/env bash
# The warp page's textured output frame of the warp tests' curved mesh (build/bench/
# morfwarp_bench) against OpenCV's remap (bilinear, edges repeated) through the maps of the same
# decimated grids, at 720x576 and 2048x1556, Samples 1 and 4, 8 and 12 bits. One row each:
# size samples bits ours-ms peer-ms ratio (ours/peer; the peer does one bilinear pass, ours
# loads the texture, draws, and reads every sample back). Needs an X server ($DISPLAY, or
# xvfb-run).
#   bench/morfwarp-vs-opencv.sh [--rounds N] [build dir]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
rounds=5
[ "${1:-}" = --rounds ] && { rounds=$2; shift 2; }
bin=${1:-$here/../build}/bench/morfwarp_bench
[ -x "$bin" ] || { echo "missing $bin (cmake --build build --target morfwarp_bench)" >&2; exit 1; }
/usr/bin/python3 -c 'import cv2, numpy, scipy' 2>/dev/null ||
  { echo "missing python3-opencv or python3-scipy (scripts/install-deps)" >&2; exit 1; }
ref=$here/../morph/tests/warpref.py
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
echo "size samples bits ours-ms peer-ms ratio (load $(cut -d' ' -f1 /proc/loadavg))"
for size in 720x576 2048x1556; do
  w=${size%x*} h=${size#*x}
  /usr/bin/python3 "$ref" write "$work" "$w" "$h"
  for samples in 1 4; do
    for bits in 8 12; do
      ours=$("$bin" "$work" "$w" "$h" "$samples" "$bits" "$rounds")
      peer=$(/usr/bin/python3 "$ref" remap "$work" "$w" "$h" "$rounds")
      awk -v s="$size" -v n="$samples" -v b="$bits" -v o="$ours" -v p="$peer" \
        'BEGIN { printf "%s %d %d %.2f %.2f %.2f\n", s, n, b, o * 1000, p * 1000, o / p }'
    done
  done
done
