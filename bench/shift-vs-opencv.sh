#!/usr/bin/env bash
# The 2-D fractional shift of a 2048x1556 RGB frame against OpenCV's affine warp with its 8-tap
# Lanczos interpolation (cv2.warpAffine, INTER_LANCZOS4), both on one thread, at 8 and 12 bits
# (OpenCV on 16-bit words). Each round times shift_bench and then OpenCV on the same kind of
# frame, each the best of its own repeats; the rounds alternate so that the machine's load falls
# on both alike. Prints both times per round and the median ratio (ours / OpenCV: below 1 is
# faster), with the load average.
#   bench/shift-vs-opencv.sh [rounds] [build directory]
set -euo pipefail
rounds=${1:-5}
build=${2:-$(cd "$(dirname "$0")/.." && pwd)/build}
bench=$build/bench/shift_bench
[ -x "$bench" ] || { echo "missing $bench (cmake --build build --target shift_bench)" >&2; exit 1; }
/usr/bin/python3 -c 'import cv2, numpy' 2>/dev/null ||
  { echo "missing python3-opencv (scripts/install-deps)" >&2; exit 1; }
for bits in 8 12; do
  ratios=()
  for round in $(seq "$rounds"); do
    ours=$("$bench" --benchmark_filter="Shift2d/bits:$bits/" --benchmark_repetitions=3 \
             --benchmark_format=json 2>/dev/null |
           /usr/bin/python3 -c 'import json, sys
runs = [b["real_time"] for b in json.load(sys.stdin)["benchmarks"] if b.get("run_type") == "iteration"]
print("%.2f" % min(runs))')
    theirs=$(/usr/bin/python3 - "$bits" <<'PY'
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
print("%.2f" % (best * 1000))
PY
)
    ratio=$(awk -v a="$ours" -v b="$theirs" 'BEGIN { printf "%.3f", a / b }')
    ratios+=("$ratio")
    echo "bits $bits round $round: ours $ours ms, OpenCV $theirs ms, ratio $ratio"
  done
  median=$(printf '%s\n' "${ratios[@]}" | sort -n | awk '{ a[NR] = $1 } END { print a[int((NR + 1) / 2)] }')
  echo "2048x1556 RGB at $bits bits, one thread: median ratio ours/OpenCV $median, load $(cut -d' ' -f1 /proc/loadavg)"
done
