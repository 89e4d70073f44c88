#!/usr/bin/env bash
# Packing 2048x1556 RGB frames into 4:2:2 and back (BM_RgbToUyvy and BM_UyvyToRgb of
# build/bench/ip_bench, on one processor and on the --cores list's, all three pinned alike)
# against ffmpeg's swscale doing the same conversions (rgb24 <-> uyvy422) on as many threads
# (the scale filter's own threads option: it converts on one thread unless told), and the
# unpacking against OpenCV's cv::cvtColor (COLOR_YUV2RGB_UYVY, its output preallocated as
# ours is; OpenCV packs no RGB into UYVY). swscale's figure is a frame's share of 200 frames
# made by ffmpeg's colour source and dropped by its null output, less the same chain without
# the conversion. Each pair runs back to back --runs times; rows as bench/pairs.sh says
# (ours/peer, below 1 ours is faster). cv::cvtColor's frame and swscale's (ffmpeg converting
# ip_bench's own input frame, bench/swsuyvy.py) are compared with ours (each has its own matrix
# and rounding: the check says how far apart they are).
#   bench/uyvy-vs-swscale.sh [--cores LIST] [--runs N] [--quick] [build dir]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
. "$here/pairs.sh"
bin=${1:-$here/../build}/bench/ip_bench
ffmpeg=/usr/bin/ffmpeg
[ -x "$bin" ] || { echo "missing $bin (cmake --build build --target ip_bench)" >&2; exit 1; }
[ -x "$ffmpeg" ] || { echo "missing $ffmpeg (scripts/install-deps)" >&2; exit 1; }
[ "$quick" = 1 ] && runs=${runs:-3}
runs=${runs:-5}
size=2048x1556
chain() { # source format, output format, threads
  wall_ms "$ffmpeg" -loglevel error -f lavfi -i "testsrc2=size=$size:rate=25,format=$1" \
    -vf "scale=threads=$3,format=$2" -frames:v 200 -f null -
}
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
# The swscale rows' check: ffmpeg converting ip_bench's own input frame, against ours.
/usr/bin/python3 "$here/swsuyvy.py" input 2048 1556 "$tmp/in.rgb24" "$tmp/in.uyvy422"
for pair in "rgb24 uyvy422 RgbToUyvy" "uyvy422 rgb24 UyvyToRgb"; do
  set -- $pair
  for procs in "${counts[@]}"; do
    pin_procs "$procs"
    word=threads; [ "$procs" = 1 ] && word=thread
    ZINTH_BENCH_DUMP=$tmp/ours gbench_ms "$bin" "BM_$3/size:1/bits:8/procs:$procs/" > /dev/null
    "${pin[@]}" "$ffmpeg" -loglevel error -f rawvideo -pix_fmt "$1" -s "$size" -i "$tmp/in.$1" \
      -vf "scale=threads=$procs,format=$2" -f rawvideo -pix_fmt "$2" -y "$tmp/peer"
    swscheck=$(/usr/bin/python3 "$here/swsuyvy.py" compare "$2" 2048 1556 "$tmp/ours" "$tmp/peer")
    for _ in $(seq "$runs"); do
      o=$(gbench_ms "$bin" "BM_$3/size:1/bits:8/procs:$procs/")
      plain=$(chain "$1" "$1" "$procs")
      converted=$(chain "$1" "$2" "$procs")
      echo "$o $(awk -v a="$converted" -v b="$plain" 'BEGIN { printf "%.3f", (a > b ? (a - b) / 200 : 0) }') $(load)"
    done | pair_rows "$1 to $2 $size, $procs $word" "swscale" "$swscheck"
    if [ "$3" = UyvyToRgb ] && /usr/bin/python3 -c 'import cv2' 2>/dev/null; then
      dump=$(mktemp)
      ZINTH_BENCH_DUMP=$dump gbench_ms "$bin" "BM_$3/size:1/bits:8/procs:$procs/" > /dev/null
      check=$(/usr/bin/python3 "$here/cvuyvy.py" --compare 2048 1556 "$dump")
      rm -f "$dump"
      for _ in $(seq "$runs"); do
        o=$(gbench_ms "$bin" "BM_$3/size:1/bits:8/procs:$procs/")
        echo "$o $("${pin[@]}" /usr/bin/python3 "$here/cvuyvy.py" 2048 1556 "$procs" 5) $(load)"
      done | pair_rows "$1 to $2 $size, $procs $word" "cv::cvtColor" "$check"
    fi
  done
done
