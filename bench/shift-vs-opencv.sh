#!/usr/bin/env bash
# The 2-D fractional shift of a 2048x1556 RGB frame (build/bench/shift_bench) against OpenCV's
# affine warp with its 8-tap Lanczos interpolation (cv2.warpAffine, INTER_LANCZOS4), both on
# one thread of one processor, at 8 and 12 bits (OpenCV on 16-bit words). Each pair runs back
# to back --runs times, each side the best of its own repeats; rows as bench/pairs.sh says
# (ours/peer, below 1 ours is faster).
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
for bits in 8 12; do
  for _ in $(seq "$runs"); do
    o=$(gbench_ms "$bin" "Shift2d/bits:$bits/")
    p=$("${pin[@]}" /usr/bin/python3 - "$bits" <<'PY'
import sys, time, math
import numpy as np, cv2
cv2.setNumThreads(1)
bits = int(sys.argv[1])
W, H = 2048, 1556
y, x = np.mgrid[0:H, 0:W]
rng = np.random.default_rng(1)
planes = [0.5 + 0.4 * np.sin(x * 0.01 * (c + 1)) * np.cos(y * 0.013) for c in range(3)]
v = np.stack(planes, axis=2) * 255
v = v.astype(np.int32) ^ rng.integers(0, 8, size=v.shape, dtype=np.int32)
frame = v.astype(np.uint8) if bits == 8 else ((v * 16) << 4).astype(np.uint16)
m = np.float32([[1, 0, 1.37], [0, 1, -2.61]])
best = math.inf
for _ in range(5):
    t0 = time.perf_counter()
    cv2.warpAffine(frame, m, (W, H), flags=cv2.INTER_LANCZOS4, borderMode=cv2.BORDER_CONSTANT)
    best = min(best, time.perf_counter() - t0)
print("%.3f" % (best * 1000))
PY
)
    echo "$o $p $(load)"
  done | pair_rows "shift 2048x1556 RGB $bits-bit, 1 proc" "cv2.warpAffine"
done
pin_to "$cores"
