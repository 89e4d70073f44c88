#!/usr/bin/env bash
# The peers of the image operators' benchmarks (build/bench/ip_bench), doing the same jobs:
#  - box blur of one 8-bit channel of 2048x1556 at radius 1 and 240: OpenCV's boxFilter (time
#    inside python, no file I/O) and oiiotool --blur with the box kernel (whole command, once);
#  - resize of a 720x576 RGB picture to 1920x1080 with the Mitchell filter: ImageMagick's convert
#    (whole command, PPM in and out).
# Prints the best of N runs in milliseconds; compare with BM_BoxFilter and
# BM_FilterZoomPalTo1080 of ip_bench.
#   bench/ip-vs-peers.sh [runs]
set -euo pipefail
runs=${1:-5}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

source "$(dirname "$0")/best-ms.sh"

if /usr/bin/python3 -c 'import cv2' 2>/dev/null; then
  for r in 1 240; do
    /usr/bin/python3 - "$r" "$runs" <<'PY'
import sys, time, cv2, numpy as np
r, runs = int(sys.argv[1]), int(sys.argv[2])
a = (np.arange(2048 * 1556, dtype=np.uint32) * 2654435761 >> 13).astype(np.uint8).reshape(1556, 2048)
best = 1e9
for _ in range(runs):
    t = time.perf_counter()
    cv2.boxFilter(a, -1, (2 * r + 1, 2 * r + 1), borderType=cv2.BORDER_CONSTANT)
    best = min(best, time.perf_counter() - t)
print(f"opencv boxFilter 2048x1556 r={r}: {best * 1000:.2f} ms")
PY
  done
else
  echo "opencv: not installed (python3-opencv)"
fi

if [ -x /usr/bin/oiiotool ] && [ -x /usr/bin/convert ]; then
  /usr/bin/convert -size 2048x1556 xc: +noise Random -colorspace gray -depth 8 "$work/film.pgm"
  # oiiotool convolves directly: its time grows with the window's area, so the large radius
  # is given one minute at most.
  for r in 1 16 240; do
    s=$((2 * r + 1))
    t0=$(date +%s%N)
    if timeout 60 /usr/bin/oiiotool "$work/film.pgm" --blur:kernel=box "${s}x${s}" -o "$work/blur.pgm" > /dev/null 2>&1; then
      echo "oiiotool --blur ${s}x${s} 2048x1556: $(( ($(date +%s%N) - t0) / 1000000 )) ms"
    else
      echo "oiiotool --blur ${s}x${s} 2048x1556: more than 60000 ms"
    fi
  done
fi

if [ -x /usr/bin/convert ]; then
  /usr/bin/convert -size 720x576 gradient:navy-orange \( -size 720x576 xc: +noise Random \) \
    -compose blend -define compose:args=30 -composite -depth 8 "$work/pal.ppm"
  echo "convert -filter Mitchell -resize 1920x1080!: $(best_ms /usr/bin/convert "$work/pal.ppm" -filter Mitchell -resize '1920x1080!' "$work/hd.ppm") ms"
fi
