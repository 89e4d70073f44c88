#!/usr/bin/env bash
# Runs the timewarp benchmark and, on the same machine in the same run, ffmpeg's tmix filter with
# the weights of a mix of 2 (1 2 1 over three frames) on 60 raw RGB frames of the same size,
# read from and written to files as the timewarp reads and writes its frames.
#   bench/timewarp-vs-ffmpeg.sh <build directory>
set -euo pipefail
build=${1:-build}
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
"$build/bench/timewarp_bench" --benchmark_format=console | grep -v "^MESSAGE" | tee "$tmp/zinth.txt"
size=$(awk '/BM_TimewarpMix2SameSpeed/ {for (i = 1; i <= NF; i++) {if ($i ~ /^width=/) w = $i; if ($i ~ /^height=/) h = $i}} END {gsub("width=", "", w); gsub("height=", "", h); print int(w) "x" int(h)}' "$tmp/zinth.txt")
head -c $(( ${size%x*} * ${size#*x} * 3 * 60 )) /dev/urandom > "$tmp/in.rgb"
start=$(date +%s.%N)
/usr/bin/ffmpeg -loglevel error -f rawvideo -pix_fmt rgb24 -s "$size" -i "$tmp/in.rgb" \
  -vf "tmix=frames=3:weights=1 2 1" -f rawvideo -pix_fmt rgb24 -y "$tmp/out.rgb"
end=$(date +%s.%N)
echo "ffmpeg tmix 1 2 1, 60 frames of $size: $(echo "60 / ($end - $start)" | bc -l | cut -c1-6) fps"
