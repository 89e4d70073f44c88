# Sourced by the peer scripts of bench/: the options every one of them takes, pinning, timing
# and the rows they print.
#
#   --cores LIST   run ours and the peer on these processors only (taskset's list, "0" or
#                  "0-12"), each told to use as many threads as the list names; unpinned and on
#                  every processor without it
#   --runs N       pairs per row (ours, then the peer, back to back; the row is the median of
#                  the N ratios)
#   --quick        a short smoke run: fewer pairs and sizes
#
# A row is printed as "name  peer  ours ms  peer ms  ours/peer  load  [check]" (a time ratio:
# below 1 ours is faster; the check says whether both sides' outputs are equal, or how they
# differ) and, when BENCH_ROWS names a file, appended to it tab-separated for bench/peers.

cores='' runs='' quick=0
args=()
while [ $# -gt 0 ]; do
  case "$1" in
    --cores) cores=$2; shift 2 ;;
    --cores=*) cores=${1#--cores=}; shift ;;
    --runs) runs=$2; shift 2 ;;
    --runs=*) runs=${1#--runs=}; shift ;;
    --quick) quick=1; shift ;;
    *) args+=("$1"); shift ;;
  esac
done
set -- "${args[@]+"${args[@]}"}"

# How many processors a taskset list names ("0-3,8" is 5).
cpu_count() {
  local n=0 part
  IFS=, read -ra parts <<< "$1"
  for part in "${parts[@]}"; do
    if [[ $part == *-* ]]; then n=$(( n + ${part#*-} - ${part%-*} + 1 )); else n=$(( n + 1 )); fi
  done
  echo "$n"
}

# pin_to LIST: commands run through "${pin[@]}" on those processors, $threads of them; an empty
# list leaves them free on every processor.
pin_to() {
  if [ -n "$1" ]; then
    pin=(taskset -c "$1")
    threads=$(cpu_count "$1")
  else
    pin=()
    threads=$(nproc)
  fi
  export VIPS_CONCURRENCY=$threads OMP_NUM_THREADS=$threads MAGICK_THREAD_LIMIT=$threads \
    OPENIMAGEIO_THREADS=$threads OPENCV_FOR_THREADS_NUM=$threads
}
pin_to "$cores"

median() { sort -g | awk '{ v[NR] = $1 } END { if (NR == 0) print 0; else print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
load() { cut -d' ' -f1 /proc/loadavg; }

# Milliseconds one run of the command takes, pinned; a failing command stops the script.
wall_ms() {
  local t0 t1
  t0=$(date +%s%N)
  "${pin[@]}" "$@" > /dev/null 2>&1 || { echo "failed: $*" >&2; exit 1; }
  t1=$(date +%s%N)
  awk -v d="$(( t1 - t0 ))" 'BEGIN { printf "%.3f", d / 1e6 }'
}

# row NAME PEER OURS_MS PEER_MS RATIO LOAD [CHECK]
row() {
  printf '%-34s %-16s %10.3f ms %10.3f ms %6.2f   load %s%s\n' "$1" "$2" "$3" "$4" "$5" "$6" "${7:+   $7}"
  if [ -n "${BENCH_ROWS:-}" ]; then
    printf '%s\t%s\t%s\t%s\t%s\t%s%s\n' "$1" "$2" "$3" "$4" "$5" "$6" "${7:+	$7}" >> "$BENCH_ROWS"
  fi
}

# pair_rows NAME PEER [CHECK]: reads lines "ours_ms peer_ms load" (one a pair) and prints the
# row of their medians and of the median ratio.
pair_rows() {
  local name=$1 peer=$2 check=${3:-} o p l os=() ps=() rs=() ls=()
  while read -r o p l; do
    os+=("$o"); ps+=("$p"); ls+=("$l")
    rs+=("$(awk -v o="$o" -v p="$p" 'BEGIN { printf "%.4f", (p > 0 ? o / p : 0) }')")
  done
  row "$name" "$peer" "$(printf '%s\n' "${os[@]}" | median)" "$(printf '%s\n' "${ps[@]}" | median)" \
    "$(printf '%s\n' "${rs[@]}" | median)" "$(printf '%s\n' "${ls[@]}" | median)" "$check"
}

# The processor counts a script steps through: 1 and the --cores list's, or 1, 2 and all.
if [ -n "$cores" ]; then counts=(1 "$threads"); else counts=(1 2 "$(nproc)"); fi
# pin_procs N: one processor (the list's first) for 1, else the --cores list (all without it).
pin_procs() {
  local first=${cores%%[,-]*}
  if [ "$1" = 1 ]; then pin_to "${first:-0}"; else pin_to "$cores"; fi
}

# gbench_ms BINARY FILTER [COUNTER]: one run of a Google Benchmark binary, pinned, for the one
# benchmark FILTER names: its best real time of three repetitions in milliseconds, or with
# COUNTER the median of that counter over them. The results are read from a file of their own
# (some benchmarks print notes of their own on the standard output).
gbench_ms() {
  local json
  json=$(mktemp)
  if ! "${pin[@]}" "$1" --benchmark_filter="$2" --benchmark_repetitions=3 \
      --benchmark_out="$json" --benchmark_out_format=json > /dev/null 2>&1; then
    rm -f "$json"; echo "failed: $1 $2" >&2; exit 1
  fi
  /usr/bin/python3 -c 'import json, sys
key = sys.argv[2]
unit = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}
runs = [b for b in json.load(open(sys.argv[1]))["benchmarks"]
        if b.get("run_type") == "iteration" and not b.get("error_occurred")]
if not runs:
    sys.exit("no runs")
if key:
    v = sorted(b[key] for b in runs)
    print("%.4f" % v[len(v) // 2])
else:
    print("%.4f" % min(b["real_time"] * unit[b["time_unit"]] for b in runs))' "$json" "${3:-}" ||
    { rm -f "$json"; echo "failed: $1 $2" >&2; exit 1; }
  rm -f "$json"
}
