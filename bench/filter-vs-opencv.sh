#!/usr/bin/env bash
# The filter engine's direct convolution with an 11 x 11 kernel against OpenCV's filter2D
# (replicated borders, the same weights) on the same number of threads (cv2.setNumThreads), at
# 720x486 and 2048x1556, 8 and 12 bits (OpenCV on 16-bit words), on 1, 2 and all processors.
# Each line: our best time, OpenCV's best time, their ratio (ours / OpenCV: below 1 is faster),
# our speed-up over one processor, and the processors our run was given (the processor time of
# the whole process over the wall time of the timed frames, set-up left out: on a loaded machine
# a pool's workers that wake late find the rows taken, and the speed-up follows this figure, not
# the pool's size), with the load average.
#   bench/filter-vs-opencv.sh [build directory]
set -euo pipefail
build=${1:-$(cd "$(dirname "$0")/.." && pwd)/build}
bench=$build/bench/filter_bench
[ -x "$bench" ] || { echo "missing $bench (cmake --build build --target filter_bench)" >&2; exit 1; }
/usr/bin/python3 -c 'import cv2, numpy' 2>/dev/null ||
  { echo "missing python3-opencv (scripts/install-deps)" >&2; exit 1; }
all=$(nproc)
echo "load: $(cut -d' ' -f1-3 /proc/loadavg)"
printf '%-10s %4s %5s %10s %10s %7s %8s %5s\n' size bits procs ours_ms cv_ms ratio speedup cpus
for size in 720x486 2048x1556; do
  w=${size%x*} h=${size#*x}
  for bits in 8 12; do
    one=""
    for procs in 1 2 "$all"; do
      arg=$procs; [ "$procs" = "$all" ] && arg=0
      read -r ours cpus < <("$bench" --benchmark_filter="Direct/w:$w/h:$h/bits:$bits/procs:$arg/" \
               --benchmark_repetitions=3 --benchmark_format=json 2>/dev/null |
             /usr/bin/python3 -c 'import json, sys
runs = [b for b in json.load(sys.stdin)["benchmarks"] if b.get("run_type") == "iteration"]
best = min(runs, key=lambda b: b["real_time"])
print("%.2f %.2f" % (best["real_time"], best["cpus"]))')
      theirs=$(/usr/bin/python3 - "$w" "$h" "$bits" "$procs" <<'PY'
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
print("%.2f" % (best * 1000))
PY
)
      [ -z "$one" ] && one=$ours
      printf '%-10s %4s %5s %10s %10s %7.2f %8.2f %5s\n' "$size" "$bits" "$procs" "$ours" "$theirs" \
        "$(echo "$ours / $theirs" | bc -l)" "$(echo "$one / $ours" | bc -l)" "$cpus"
    done
  done
done
echo "load: $(cut -d' ' -f1-3 /proc/loadavg)"
