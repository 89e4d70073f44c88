#!/usr/bin/env bash
# The image operators of build/bench/ip_bench against peers doing the same work on as many
# threads:
#  - the box blur of one 8-bit plane of 2048x1556 into another at radius 1 and 240
#    (BM_BoxFilterMono, on the --cores list's processors) against OpenCV's boxFilter of the
#    same plane on as many threads, the time inside python; ours from one channel of an RGB frame into the same
#    channel of another (BM_BoxFilter) is a row of its own, against the same peer, which has
#    no three-channel work to do;
#  - the Mitchell resize of a 720x576 RGB picture to 1920x1080 (BM_FilterZoomPalTo1080, on 1
#    processor and on the list's) against ImageMagick's -filter Mitchell -resize on as many threads, its
#    time that of the command less that of the same command copying the picture (start-up and
#    PPM reading and writing left out).
# Rows as bench/pairs.sh says (ours/peer, below 1 ours is faster).
#   bench/ip-vs-peers.sh [--cores LIST] [--runs N] [--quick] [build dir]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
. "$here/pairs.sh"
bin=${1:-$here/../build}/bench/ip_bench
[ -x "$bin" ] || { echo "missing $bin (cmake --build build --target ip_bench)" >&2; exit 1; }
/usr/bin/python3 -c 'import cv2' 2>/dev/null || { echo "missing python3-opencv" >&2; exit 1; }
[ "$quick" = 1 ] && runs=${runs:-3}
runs=${runs:-5}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

pin_to "$cores"
for row in "BoxFilterMono:plane" "BoxFilter:RGB channel"; do
for r in 1 240; do
  for _ in $(seq "$runs"); do
    o=$(gbench_ms "$bin" "${row%%:*}/size:1/radius:$r/")
    p=$("${pin[@]}" /usr/bin/python3 - "$r" "$threads" <<'PY'
import sys, cv2, numpy as np
r = int(sys.argv[1])
cv2.setNumThreads(int(sys.argv[2]))
a = (np.arange(2048 * 1556, dtype=np.uint32) * 2654435761 >> 13).astype(np.uint8).reshape(1556, 2048)
import time
best = 1e30
for _ in range(5):
    t = time.perf_counter()
    cv2.boxFilter(a, -1, (2 * r + 1, 2 * r + 1), borderType=cv2.BORDER_CONSTANT)
    best = min(best, time.perf_counter() - t)
print("%.3f" % (best * 1000))
PY
)
    echo "$o $p $(load)"
  done | pair_rows "box blur 2048x1556 ${row#*:} r=$r, $threads threads" "cv2.boxFilter"
done
done

/usr/bin/convert -size 720x576 gradient:navy-orange \( -size 720x576 xc: +noise Random \) \
  -compose blend -define compose:args=30 -composite -depth 8 "$work/pal.ppm"
for procs in "${counts[@]}"; do
  pin_procs "$procs"
  export MAGICK_THREAD_LIMIT=$procs OMP_NUM_THREADS=$procs
  for _ in $(seq "$runs"); do
    o=$(gbench_ms "$bin" "FilterZoomPalTo1080/procs:$procs/")
    plain=$(wall_ms /usr/bin/convert "$work/pal.ppm" "$work/copy.ppm")
    resized=$(wall_ms /usr/bin/convert "$work/pal.ppm" -filter Mitchell -resize '1920x1080!' "$work/hd.ppm")
    echo "$o $(awk -v a="$resized" -v b="$plain" 'BEGIN { printf "%.3f", (a > b ? a - b : 0) }') $(load)"
  done | pair_rows "mitchell 720x576 to 1920x1080, $procs procs" "convert -resize"
done
