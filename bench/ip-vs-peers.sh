#!/usr/bin/env bash
# The image operators of build/bench/ip_bench against peers doing the same work on as many
# threads:
#  - the box blur of one 8-bit plane of 2048x1556 into another at radius 1 and 240
#    (BM_BoxFilterMono, on the --cores list's processors) against OpenCV's boxFilter of the
#    same plane on as many threads (bench/box_peer.py, its output made before the runs as
#    ours is), the time inside python; ours from one channel of an RGB frame into the same
#    channel of another (BM_BoxFilter) is a row of its own, against the same peer handed that
#    channel as a plane, which has no three-channel work to do;
#  - the Mitchell resize of a 720x576 RGB picture to 1920x1080 (BM_FilterZoomPalTo1080, on 1
#    processor and on the list's) against ImageMagick's -filter Mitchell -resize on as many threads, its
#    time that of the command less that of the same command copying the picture (start-up and
#    PPM reading and writing left out), ours resizing the same picture.
# Each row is checked by both sides' outputs compared sample by sample (bench/rawdiff.py).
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
for row in "BoxFilterMono:plane:plane" "BoxFilter:rgb:RGB channel"; do
  bm=${row%%:*} rest=${row#*:}
  kind=${rest%%:*} label=${rest#*:}
  for r in 1 240; do
    # The check: both sides' planes of one more run, the r pixels along the edges left out
    # (ours averages the window's pixels inside the frame, OpenCV's counts zeros beyond it).
    ZINTH_BENCH_OUT=$work/ours "${pin[@]}" "$bin" --benchmark_filter="$bm/size:1/radius:$r/" \
      --benchmark_min_time=0.01 > /dev/null 2>&1
    ZINTH_PEER_OUT=$work/peer "${pin[@]}" /usr/bin/python3 "$here/box_peer.py" "$kind" "$r" "$threads" 1 > /dev/null
    c=$(/usr/bin/python3 "$here/rawdiff.py" "$work/ours" "$work/peer" u8 0 0 "2048 1556 1 $r")
    for _ in $(seq "$runs"); do
      o=$(gbench_ms "$bin" "$bm/size:1/radius:$r/")
      p=$("${pin[@]}" /usr/bin/python3 "$here/box_peer.py" "$kind" "$r" "$threads" 5)
      echo "$o $p $(load)"
    done | pair_rows "box blur 2048x1556 $label r=$r, $threads threads" "cv2.boxFilter" "$c"
  done
done

/usr/bin/convert -size 720x576 gradient:navy-orange \( -size 720x576 xc: +noise Random \) \
  -compose blend -define compose:args=30 -composite -depth 8 "$work/pal.ppm"
/usr/bin/convert "$work/pal.ppm" -depth 8 "rgb:$work/pal.rgb"
for procs in "${counts[@]}"; do
  pin_procs "$procs"
  export MAGICK_THREAD_LIMIT=$procs OMP_NUM_THREADS=$procs
  # The check: ours resizing the same picture against ImageMagick's, 4 pixels along the edges
  # left out (where the two clamp the filter's taps differently).
  ZINTH_BENCH_IN=$work/pal.rgb ZINTH_BENCH_OUT=$work/ours.rgb "${pin[@]}" "$bin" \
    --benchmark_filter="FilterZoomPalTo1080/procs:$procs/" --benchmark_min_time=0.01 > /dev/null 2>&1
  "${pin[@]}" /usr/bin/convert "$work/pal.ppm" -filter Mitchell -resize '1920x1080!' -depth 8 "rgb:$work/peer.rgb"
  c=$(/usr/bin/python3 "$here/rawdiff.py" "$work/ours.rgb" "$work/peer.rgb" u8 0 0 "1920 1080 3 4")
  for _ in $(seq "$runs"); do
    o=$(ZINTH_BENCH_IN=$work/pal.rgb gbench_ms "$bin" "FilterZoomPalTo1080/procs:$procs/")
    plain=$(wall_ms /usr/bin/convert "$work/pal.ppm" "$work/copy.ppm")
    resized=$(wall_ms /usr/bin/convert "$work/pal.ppm" -filter Mitchell -resize '1920x1080!' "$work/hd.ppm")
    echo "$o $(awk -v a="$resized" -v b="$plain" 'BEGIN { printf "%.3f", (a > b ? a - b : 0) }') $(load)"
  done | pair_rows "mitchell 720x576 to 1920x1080, $procs procs" "convert -resize" "$c"
done
