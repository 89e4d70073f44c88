#!/usr/bin/env bash
# The 2-D fractional shift of a 2048x1556 RGB frame (build/bench/shift_bench) against OpenCV's
# affine warp with its 8-tap Lanczos interpolation (cv2.warpAffine, INTER_LANCZOS4: 8 x 8
# samples an output) and against the shift's own two separable 8-tap passes made with
# cv2.sepFilter2D (Lanczos taps: bench/shift_peer.py), all on one thread of one processor, at
# 8 and 12 bits (OpenCV on 16-bit words). Each pair runs back to back --runs times, each side
# the best of its own repeats; rows as bench/pairs.sh says
# (ours/peer, below 1 ours is faster), checked by both sides' frames compared sample by sample.
#   bench/shift-vs-opencv.sh [--cores LIST] [--runs N] [--quick] [build dir]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
. "$here/pairs.sh"
bin=${1:-$here/../build}/bench/shift_bench
[ -x "$bin" ] || { echo "missing $bin (cmake --build build --target shift_bench)" >&2; exit 1; }
/usr/bin/python3 -c 'import cv2, numpy' 2>/dev/null ||
  { echo "missing python3-opencv (scripts/install-deps)" >&2; exit 1; }
[ "$quick" = 1 ] && runs=${runs:-3}
runs=${runs:-5}
pin_procs 1
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
for bits in 8 12; do
  # The check: both sides' frames of one more run, 6 pixels from the edges left out (where the
  # shift's fill and the warp's border rule meet the picture).
  ZINTH_BENCH_OUT=$tmp/ours "${pin[@]}" "$bin" --benchmark_filter="Shift2d/bits:$bits/" \
    --benchmark_min_time=0.01 > /dev/null 2>&1
  word=u8 shift=0; [ "$bits" = 8 ] || word=u16 shift=4
  for way in warp separable; do
    ZINTH_PEER_OUT=$tmp/peer "${pin[@]}" /usr/bin/python3 "$here/shift_peer.py" "$bits" 1 "$way" > /dev/null
    c=$(/usr/bin/python3 "$here/rawdiff.py" "$tmp/ours" "$tmp/peer" "$word" "$shift" 0 "2048 1556 3 6")
    peer="cv2.warpAffine"; [ "$way" = warp ] || peer="cv2.sepFilter2D, same 8 taps"
    for _ in $(seq "$runs"); do
      o=$(gbench_ms "$bin" "Shift2d/bits:$bits/")
      p=$("${pin[@]}" /usr/bin/python3 "$here/shift_peer.py" "$bits" 5 "$way")
      echo "$o $p $(load)"
    done > "$tmp/pairs"
    pair_rows "shift 2048x1556 RGB $bits-bit, 1 proc" "$peer" "$c" < "$tmp/pairs"
  done
done
pin_to "$cores"
