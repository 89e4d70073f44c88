#!/usr/bin/env bash
# The timewarp's mix of 2 at the same speed (BM_TimewarpMix2SameSpeed of
# build/bench/timewarp_bench: 60 frames from a clip into a new one) against ffmpeg's tmix filter
# with the same weights (1 2 1 over three frames) on 60 raw RGB frames of the same size, read
# from a file and written to one, on as many threads (-filter_threads). Both are per frame:
# ffmpeg's the difference between 60 frames and one, over 59, so that its start-up is left out.
# Each pair runs back to back --runs times; rows as bench/pairs.sh says (ours/peer, below 1
# ours is faster).
#   bench/timewarp-vs-ffmpeg.sh [--cores LIST] [--runs N] [--quick] [build dir]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
. "$here/pairs.sh"
bin=${1:-$here/../build}/bench/timewarp_bench
ffmpeg=/usr/bin/ffmpeg
[ -x "$bin" ] || { echo "missing $bin (cmake --build build --target timewarp_bench)" >&2; exit 1; }
[ "$quick" = 1 ] && runs=${runs:-3}
runs=${runs:-5}
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
pin_to "$cores"
w=$(gbench_ms "$bin" "BM_TimewarpMix2SameSpeed/" width)
h=$(gbench_ms "$bin" "BM_TimewarpMix2SameSpeed/" height)
size="$(printf '%.0f' "$w")x$(printf '%.0f' "$h")"
head -c $(( ${size%x*} * ${size#*x} * 3 * 60 )) /dev/urandom > "$tmp/in.rgb"
mix() { # frames
  wall_ms "$ffmpeg" -loglevel error -filter_threads "$threads" -f rawvideo -pix_fmt rgb24 \
    -s "$size" -i "$tmp/in.rgb" -vf "tmix=frames=3:weights=1 2 1" -frames:v "$1" \
    -f rawvideo -pix_fmt rgb24 -y "$tmp/out.rgb"
}
for _ in $(seq "$runs"); do
  o=$(gbench_ms "$bin" "BM_TimewarpMix2SameSpeed/")
  many=$(mix 60)
  one=$(mix 1)
  echo "$(awk -v o="$o" 'BEGIN { printf "%.3f", o / 60 }') $(awk -v a="$many" -v b="$one" 'BEGIN { printf "%.3f", (a > b ? (a - b) / 59 : 0) }') $(load)"
done | pair_rows "timewarp mix 2, $size a frame, $threads procs" "ffmpeg tmix"
