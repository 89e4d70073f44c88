#!/usr/bin/env bash
# The filter engine's direct convolution with an 11 x 11 kernel (build/bench/filter_bench)
# against OpenCV's filter2D (replicated borders, the same weights) on as many threads
# (cv2.setNumThreads, bench/filter_peer.py), outputs made before the runs on both sides,
# at 720x486 and 2048x1556, 8 and 12 bits (OpenCV on 16-bit words), on one processor and on all (those of --cores; 1, 2 and all without it). Each pair runs back to
# back --runs times; rows as bench/pairs.sh says (ours/peer, below 1 ours is faster), each
# checked by both sides' frames compared sample by sample.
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
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
for size in "${sizes[@]}"; do
  w=${size%x*} h=${size#*x}
  for bits in 8 12; do
    for procs in "${counts[@]}"; do
      pin_procs "$procs"
      # The benchmark's 0 is every processor it may run on (the pinned ones); the peer is given
      # as many threads.
      arg=$procs; [ "$procs" = 1 ] || [ "$procs" = 2 ] || arg=0
      # The check: both sides' frames of one more run, sample by sample.
      check() {
        ZINTH_BENCH_OUT=$tmp/ours "${pin[@]}" "$bin" --benchmark_filter="Direct/w:$w/h:$h/bits:$bits/procs:$arg/" \
          --benchmark_min_time=0.01 > /dev/null 2>&1
        ZINTH_PEER_OUT=$tmp/peer "${pin[@]}" /usr/bin/python3 "$here/filter_peer.py" "$w" "$h" "$bits" "$procs" 1 > /dev/null
        if [ "$bits" = 8 ]; then set -- u8 0; else set -- u16 4; fi
        /usr/bin/python3 "$here/rawdiff.py" "$tmp/ours" "$tmp/peer" "$@"
      }
      c=$(check)
      for _ in $(seq "$runs"); do
        o=$(gbench_ms "$bin" "Direct/w:$w/h:$h/bits:$bits/procs:$arg/")
        p=$("${pin[@]}" /usr/bin/python3 "$here/filter_peer.py" "$w" "$h" "$bits" "$procs" 5)
        echo "$o $p $(load)"
      done | pair_rows "filter 11x11 $size $bits-bit, $procs procs" "cv2.filter2D" "$c"
    done
  done
done
pin_to "$cores"
