#!/usr/bin/env bash
# The audio kernels against their peers, each pair pinned to one processor and run back to
# back (ours, then the peer) --runs times; a row is the median of the pairs (bench/pairs.sh):
#   - a ten-minute stereo AIFF loaded (aiffload_bench) against soundfile.read(dtype='int16')
#     of the same warm file (python3-soundfile, its best of five in one child);
#   - the resampler on a minute of stereo at speeds 0.5, 0.9 and 1.5 (resampler_bench)
#     against libsamplerate's SRC_SINC_FASTEST and SRC_LINEAR and against `sox ... speed`
#     less a plain sox copy in a RAM-backed directory;
#   - the play task's work on a chunk (reverse, peaks, level; audiochunk_bench) against a
#     memcpy of it, and a minute of stereo through it against numpy doing the same.
# Then the resampler's signal-to-noise ratio of tones at 1, 5 and 10 kHz beside the peers'
# (dB, one line a tone and speed).
#   bench/audio-vs-peers.sh [--cores LIST] [--runs N] [--quick] [build dir]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
. "$here/pairs.sh"
build=${1:-$here/../build}
for b in aiffload_bench resampler_bench audiochunk_bench; do
  [ -x "$build/bench/$b" ] || { echo "missing $build/bench/$b" >&2; exit 1; }
done
[ "$quick" = 1 ] && runs=${runs:-3}
runs=${runs:-5}
first=${cores%%[,-]*}
pin_to "${first:-0}"

# ns BINARY FILTER [FIELD]: one pinned run, the median real time of three repetitions in ns
# (or of the counter FIELD).
ns() {
  local json
  json=$(mktemp)
  "${pin[@]}" "$1" --benchmark_filter="$2" --benchmark_repetitions=3 \
    --benchmark_out="$json" --benchmark_out_format=json > /dev/null 2>&1 ||
    { rm -f "$json"; echo "failed: $1 $2" >&2; exit 1; }
  /usr/bin/python3 -c 'import json, sys
unit = {"ns": 1, "us": 1e3, "ms": 1e6, "s": 1e9}
runs = [b for b in json.load(open(sys.argv[1]))["benchmarks"]
        if b.get("run_type") == "iteration" and not b.get("error_occurred")]
if not runs:
    sys.exit("no runs")
key = sys.argv[2]
v = sorted(b[key] if key else b["real_time"] * unit[b["time_unit"]] for b in runs)
print("%.3f" % v[len(v) // 2])' "$json" "${3:-}"
  rm -f "$json"
}
ms() { awk -v n="$1" 'BEGIN { printf "%.6f", n / 1e6 }'; }

pairs() { # NAME PEER OURS_BIN OURS_FILTER PEER_BIN PEER_FILTER
  for _ in $(seq "$runs"); do
    o=$(ns "$3" "$4")
    p=$(ns "$5" "$6")
    echo "$(ms "$o") $(ms "$p") $(load)"
  done | pair_rows "$1" "$2"
}

a=$build/bench/aiffload_bench r=$build/bench/resampler_bench c=$build/bench/audiochunk_bench
pairs "aiff load, 10 min stereo" "soundfile" "$a" 'BM_AiffLoad/' "$a" 'BM_SoundfileRead'
for s in 5 9 15; do
  speed=$(awk -v s="$s" 'BEGIN { printf "%.1f", s / 10 }')
  pairs "resample 1 min stereo, speed $speed" "SRC_SINC_FASTEST" "$r" "BM_Resampler/$s\$" \
    "$r" "BM_SincFastest/$s\$"
  pairs "resample 1 min stereo, speed $speed" "SRC_LINEAR" "$r" "BM_Resampler/$s\$" \
    "$r" "BM_Linear/$s\$"
  pairs "resample 1 min stereo, speed $speed" "sox speed" "$r" "BM_Resampler/$s\$" \
    "$r" "BM_SoxSpeed/$s/"
done
pairs "play chunk (reverse, peaks, level)" "memcpy" "$c" 'BM_ChunkWork$' "$c" 'BM_ChunkMemcpy$'
pairs "1 min stereo through the chunks" "numpy" "$c" 'BM_MinuteThroughChunks$' "$c" \
  'BM_MinuteNumpy'

echo
echo "signal to noise, dB: tone kHz, speed, ours, SRC_SINC_FASTEST, SRC_LINEAR, sox speed"
for s in 5 9 15; do
  for k in 1 5 10; do
    line="$k $(awk -v s="$s" 'BEGIN { printf "%.1f", s / 10 }')"
    for peer in 0 1 2 3; do
      line="$line $(printf '%.1f' "$(ns "$r" "BM_ToneSnr/$peer/$k/$s/" dB)")"
    done
    echo "$line"
  done
done
