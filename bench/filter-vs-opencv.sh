#!/usr/bin/env bash
# The filter engine's direct convolution with an 11 x 11 kernel (build/bench/filter_bench)
# against OpenCV's filter2D (replicated borders, the same weights) on as many threads
# (cv2.setNumThreads), at 720x486 and 2048x1556, 8 and 12 bits (OpenCV on 16-bit words), on
# one processor and on all (those of --cores; 1, 2 and all without it). Each pair runs back to
# back --runs times; rows as bench/pairs.sh says (ours/peer, below 1 ours is faster).
#   bench/filter-vs-opencv.sh [--cores LIST] [--runs N] [--quick] [build dir]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
. "$here/pairs.sh"
bin=${1:-$here/../build}/bench/filter_bench
[ -x "$bin" ] || { echo "missing $bin (cmake --build build --target filter_bench)" >&2; exit 1; }
/usr/bin/python3 -c 'import cv2, numpy' 2>/dev/null ||
  { echo "missing python3-opencv (scripts/install-deps)" >&2; exit 1; }
sizes=(720x486 2048x1556)
[ "$quick" = 1 ] && { sizes=(2048x1556); runs=${runs:-3}; }
runs=${runs:-5}
for size in "${sizes[@]}"; do
  w=${size%x*} h=${size#*x}
  for bits in 8 12; do
    for procs in "${counts[@]}"; do
      pin_procs "$procs"
      # The benchmark's 0 is every processor it may run on (the pinned ones); the peer is given
      # as many threads.
      arg=$procs; [ "$procs" = 1 ] || [ "$procs" = 2 ] || arg=0
      for _ in $(seq "$runs"); do
        o=$(gbench_ms "$bin" "Direct/w:$w/h:$h/bits:$bits/procs:$arg/")
        p=$("${pin[@]}" /usr/bin/python3 - "$w" "$h" "$bits" "$procs" <<'PY'
import sys, time, math
import numpy as np, cv2
w, h, bits, procs = map(int, sys.argv[1:])
cv2.setNumThreads(procs)
i = np.arange(w * h * 3, dtype=np.uint64)
v = ((i * 2654435761) >> 13) & 0xFF
frame = v.astype(np.uint8).reshape(h, w, 3)
if bits == 12:
    frame = (frame.astype(np.uint16) & 0xFF) << 4
k = np.array([[2 if (a * 7 + b * 3) % 5 - 1 == 0 else (a + b) % 3 - 1 for a in range(11)]
              for b in range(11)], np.float32)
best = math.inf
for _ in range(5):
    t0 = time.perf_counter()
    cv2.filter2D(frame, -1, np.flip(k), borderType=cv2.BORDER_REPLICATE)
    best = min(best, time.perf_counter() - t0)
print("%.3f" % (best * 1000))
PY
)
        echo "$o $p $(load)"
      done | pair_rows "filter 11x11 $size $bits-bit, $procs procs" "cv2.filter2D"
    done
  done
done
pin_to "$cores"
