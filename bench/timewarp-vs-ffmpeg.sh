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
# ffmpeg mixes the benchmark's own source frames; the check compares its 60 frames with those
# of one more render of ours, sample by sample.
ZINTH_BENCH_SRC=$tmp/in.rgb ZINTH_BENCH_OUT=$tmp/ours.rgb "${pin[@]}" "$bin" \
  --benchmark_filter="BM_TimewarpMix2SameSpeed/" > /dev/null 2>&1
mix() { # frames
  wall_ms "$ffmpeg" -loglevel error -filter_threads "$threads" -f rawvideo -pix_fmt rgb24 \
    -s "$size" -i "$tmp/in.rgb" -vf "tmix=frames=3:weights=1 2 1" -frames:v "$1" \
    -f rawvideo -pix_fmt rgb24 -y "$tmp/out.rgb"
}
mix 60 > /dev/null
# tmix mixes each frame with the two before it, ours centres the weights on the frame: ours'
# frame k is ffmpeg's k + 1 (ffmpeg's first mixes less than three frames, ours' last repeats
# the source's last), so frames 0-58 of ours are compared with 1-59 of ffmpeg's.
check=$(BENCH_HERE=$here /usr/bin/python3 - "$tmp/ours.rgb" "$tmp/out.rgb" "$(( ${size%x*} * ${size#*x} * 3 ))" <<'PY'
import sys
import numpy as np
sys.path.insert(0, __import__("os").environ["BENCH_HERE"])
from rawdiff import check
n = int(sys.argv[3])
a = np.fromfile(sys.argv[1], np.uint8).reshape(-1, n)
b = np.fromfile(sys.argv[2], np.uint8).reshape(-1, n)
a[:-1].tofile(sys.argv[1] + ".0-58")
b[1:].tofile(sys.argv[2] + ".1-59")
print(check(sys.argv[1] + ".0-58", sys.argv[2] + ".1-59", "u8") + ", frames 0-58 against ffmpeg's 1-59")
PY
)
for _ in $(seq "$runs"); do
  o=$(gbench_ms "$bin" "BM_TimewarpMix2SameSpeed/")
  many=$(mix 60)
  one=$(mix 1)
  echo "$(awk -v o="$o" 'BEGIN { printf "%.3f", o / 60 }') $(awk -v a="$many" -v b="$one" 'BEGIN { printf "%.3f", (a > b ? (a - b) / 59 : 0) }') $(load)"
done | pair_rows "timewarp mix 2, $size a frame, $threads procs" "ffmpeg tmix" "$check"
