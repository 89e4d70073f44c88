#!/usr/bin/env bash
# ffmpeg's swscale converting 2048x1556 frames between packed RGB and 4:2:2 (rgb24 <-> uyvy422),
# threaded as ffmpeg sets it up, for the wall time a frame takes: compare with BM_RgbToUyvy and
# BM_UyvyToRgb of ip_bench (size:1, procs:8 and procs:0). Frames are made in memory by ffmpeg's
# colour source and dropped by its null output; the figure is the best of N runs of 200 frames
# less the best of N runs of the same chain without the conversion, over 200.
#   bench/uyvy-vs-swscale.sh [runs]
set -euo pipefail
runs=${1:-5}
source "$(dirname "$0")/best-ms.sh"
ffmpeg=/usr/bin/ffmpeg
[ -x "$ffmpeg" ] || { echo "missing $ffmpeg (scripts/install-deps)" >&2; exit 1; }
size=2048x1556
chain() { # source format, output format
  best_ms "$ffmpeg" -loglevel error -f lavfi -i "testsrc2=size=$size:rate=25,format=$1" \
    -vf "format=$2" -frames:v 200 -f null -
}
for pair in "rgb24 uyvy422" "uyvy422 rgb24"; do
  set -- $pair
  plain=$(chain "$1" "$1")
  converted=$(chain "$1" "$2")
  echo "swscale $1 -> $2 $size: $(awk -v a="$converted" -v b="$plain" 'BEGIN { printf "%.2f", (a - b) / 200 }') ms a frame (wall), load $(cut -d' ' -f1 /proc/loadavg)"
done
