#!/usr/bin/env bash
# Paint dabs against libmypaint's dab compositing on one processor (the software GL rasterizes
# in the calling thread, libmypaint on its one): batches of 64 dabs at sizes 11, 101 and 301,
# alternating in one process (build/bench/paintdab_bench); a row is a dab's time, each run's
# medians taken --runs times, as bench/pairs.sh says (ours/peer, below 1 ours is faster).
# The row times the dabs as the painters draw a stroke, in a run of dabs (texturing and the
# alpha test set once for the stroke), as libmypaint's batch is one atomic section; dabs each
# setting their own GL state (a lone dab, as the colour picker draws) are printed beside it.
# Both sides draw the same dabs (a brush of libmypaint's profile at hardness 0.5, the same
# places); each row's check compares one batch's colours on both canvases.
#   bench/dab-vs-mypaint.sh [--cores LIST] [--runs N] [--quick] [build dir]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
. "$here/pairs.sh"
bin=${1:-$here/../build}/bench/paintdab_bench
[ -x "$bin" ] || { echo "missing $bin (cmake --build build --target paintdab_bench)" >&2; exit 1; }
[ "$quick" = 1 ] && runs=${runs:-3}
runs=${runs:-5}
out=$(mktemp)
trap 'rm -f "$out"' EXIT
pin_procs 1
export LP_NUM_THREADS=0 # the software GL rasterizes in the calling thread
for _ in $(seq "$runs"); do
  "${pin[@]}" "$bin" --benchmark_filter='DabsInterleaved' --benchmark_out="$out" \
    --benchmark_out_format=json >/dev/null 2>&1 || { echo "failed: $bin" >&2; exit 1; }
  /usr/bin/python3 -c 'import json, sys
for b in json.load(open(sys.argv[1]))["benchmarks"]:
    if "DabsInterleaved" in b["name"]:
        print(b["name"].split("/")[1], b["run_us"] / 1000, b["mypaint_us"] / 1000,
              b["each_us"] / 1000)' "$out"
done > "$out.rows"
# The check: one batch at the same places on both cleared canvases, the colours compared.
"${pin[@]}" "$bin" --benchmark_filter='DabCheck' --benchmark_out="$out" \
  --benchmark_out_format=json >/dev/null 2>&1 || { echo "failed: $bin DabCheck" >&2; exit 1; }
/usr/bin/python3 -c 'import json, sys
for b in json.load(open(sys.argv[1]))["benchmarks"]:
    n = b["differ_samples"]
    print(b["name"].split("/")[1], "equal" if n == 0 else
          "differ: %d samples, at most %d, mean %.3f, PSNR %.1f dB" %
          (n, b["differ_max"], b["differ_mean"], b["psnr"]))' "$out" > "$out.check"
for size in $(awk '{ print $1 }' "$out.rows" | sort -un); do
  awk -v s="$size" -v l="$(load)" '$1 == s { print $2, $3, l }' "$out.rows" |
    pair_rows "paint dab size $size, 1 proc" "libmypaint" \
      "$(awk -v s="$size" '$1 == s { $1 = ""; sub(/^ /, ""); print }' "$out.check")"
  awk -v s="$size" '$1 == s { print $4 / $3 }' "$out.rows" | median |
    awk -v s="$size" '{ printf "dabs one by one, size %s: %.2f x libmypaint\n", s, $1 }' >&2
done
rm -f "$out.rows" "$out.check"
pin_to "$cores"
