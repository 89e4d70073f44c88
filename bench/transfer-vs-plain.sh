#!/usr/bin/env bash
# The transfers against their plain runs: the module's loads and saves of transfer_bench (the
# network drivers) or, with --scsi, of scsitransfer_bench (the SCSI and page-bus drivers), and
# the two plain runs of the same frames (the driver's dialogue alone; the conversion with the
# framestore write or read alone, transfer_bench's), in --runs rounds. Each round runs every
# build directory given once, in a new random order, and each run interleaves its benchmarks at
# random, so that the machine's load falls on each alike; two build directories compare a change
# with the code before it in the same run. A row a driver and build: milliseconds a frame of
# the module, the dialogue and the conversion (medians over the rounds) and the ratio of the
# slower plain run to the module (the median of the rounds' ratios; the goal is at least 0.9),
# and beside a second build its module's time over the first's (the median of the rounds'
# pairs). With --scsi, the link check too: the minimal pass-through client's rate through the
# block recorder's target over fio's on its backing file (goal at least 0.9). With --chunked,
# vtrddr_bench's chunked capture through the recorder driven as a VTR on each of its paths
# (login, SCSI raw window, page bus) against the path's driver reading alone and the conversion
# with the framestore write alone, 50 frames a run. Every kind has beside it both plain runs at
# once (transfer_bench's and scsitransfer_bench's BM_PlainSidesTogetherLoad and ...Save,
# vtrddr_bench's BM_PlainSidesTogether; no hand-off: what the two sides cost each other, the
# most a module can make of them): their time, the slower plain run over it (what the machine
# takes from the goal before any module) and the module's time over it (the module's own
# cost); with --scsi the loads' rows add the same on new frames each run, as a load's clip
# takes them (BM_PlainSidesTogetherLoadNewFrames: together-new, and the module's time over it;
# frames written again while still dirty in the page cache cost the write far less). --cores pins
# every run (and the recorder peers it starts) to those processors; --saves runs the saves
# alone, --loads the loads alone; --min-time gives each benchmark of a run that many seconds (Google Benchmark's);
# --drivers picks the network drivers by their benchmark numbers (default 234: ACCOM, WSD and
# QF; 0 and 1 are A66 and A60, whose saves go at their recorders' own pace); --frames N gives
# the SCSI and page-bus runs N frames each (8 by default, at most 100: the recorder's store),
# through scsitransfer_bench's ZINTH_BENCH_FRAMES.
#   bench/transfer-vs-plain.sh [--runs N] [--cores LIST] [--scsi | --chunked] [--saves | --loads]
#                              [--min-time S] [--frames N]
#                              [--drivers DIGITS] [build dir ...]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
runs=7 cores='' scsi=0 chunked=0 saves=0 loads=0 min_time='' drivers=234 frames=8 builds=()
while [ $# -gt 0 ]; do
  case "$1" in
    --runs) runs=$2; shift 2 ;;
    --cores) cores=$2; shift 2 ;;
    --scsi) scsi=1; shift ;;
    --chunked) chunked=1; shift ;;
    --saves) saves=1; shift ;;
    --loads) loads=1; shift ;;
    --min-time) min_time=$2; shift 2 ;;
    --drivers) drivers=$2; shift 2 ;;
    --frames) frames=$2; shift 2 ;;
    *) builds+=("$1"); shift ;;
  esac
done
[ ${#builds[@]} -gt 0 ] || builds=("$here/../build")
case "$frames" in
  '' | *[!0-9]*) echo "--frames takes a count of 1 to 100" >&2; exit 2 ;;
esac
[ "$frames" -ge 1 ] && [ "$frames" -le 100 ] || { echo "--frames takes a count of 1 to 100" >&2; exit 2; }
export ZINTH_BENCH_FRAMES=$frames
pin=()
[ -z "$cores" ] || pin=(taskset -c "$cores")
conversion='ConvertAndWrite|ReadAndConvert'
if [ $chunked = 1 ]; then
  bench=vtrddr_bench
  filter='ChunkedCapture/|PlainDriverRead/|PlainSidesTogether/|ConvertAndWrite'
elif [ $scsi = 1 ]; then
  bench=scsitransfer_bench
  filter='(ModuleLoad|ModuleSave|PlainLoad|PlainSave|PlainSidesTogether(Load|Save|LoadNewFrames))/[0-4]/|LinkReads|FioOnTheBackingFile'
  [ $saves = 0 ] || filter='(ModuleSave|PlainSave|PlainSidesTogetherSave)/[0-4]/'
  [ $loads = 0 ] || filter='(ModuleLoad|PlainLoad|PlainSidesTogetherLoad(NewFrames)?)/[0-4]/'
else
  bench=transfer_bench
  filter="(ModuleLoad|ModuleSave|PlainDialogueLoad|PlainDialogueSave|PlainSidesTogether(Load|Save))/[$drivers]/|$conversion"
  [ $saves = 0 ] || filter="(ModuleSave|PlainDialogueSave|PlainSidesTogetherSave)/[$drivers]/|ReadAndConvert"
  [ $loads = 0 ] || filter="(ModuleLoad|PlainDialogueLoad|PlainSidesTogetherLoad)/[$drivers]/|ConvertAndWrite"
fi
[ $saves = 0 ] || conversion=ReadAndConvert
[ $loads = 0 ] || conversion=ConvertAndWrite
extra=()
[ -z "$min_time" ] || extra=(--benchmark_min_time="$min_time")
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
first_load=$(cut -d' ' -f1 /proc/loadavg)
run() { # build index, round, binary, filter, suffix
  "${pin[@]}" "${builds[$1]}/bench/$3" --benchmark_filter="$4" "${extra[@]}" \
    --benchmark_enable_random_interleaving=true --benchmark_format=json \
    --benchmark_out="$out/$1.$2.$5.json" > /dev/null 2>&1 ||
    { echo "failed: ${builds[$1]}/bench/$3" >&2; exit 1; }
}
for r in $(seq "$runs"); do
  for b in $(shuf -e "${!builds[@]}"); do
    run "$b" "$r" "$bench" "$filter" main
    if [ $scsi = 1 ]; then run "$b" "$r" transfer_bench "$conversion" conversion; fi
  done
done
echo "load average: $first_load at the start, $(cut -d' ' -f1 /proc/loadavg) at the end;" \
  "${pin[*]:-unpinned}; $runs rounds$([ $scsi = 0 ] || echo "; $frames frames a SCSI run")"
python3 - "$out" "$scsi" "$chunked" "$frames" "${builds[@]}" <<'EOF'
import glob, json, os, statistics, sys
out, scsi, chunked = sys.argv[1], sys.argv[2] == "1", sys.argv[3] == "1"
scsi_frames, builds = int(sys.argv[4]), sys.argv[5:]
unit = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}
# The frames each run of a benchmark moves.
frames = lambda name: (50 if chunked else
                       scsi_frames if scsi and not ("Convert" in name or "ReadAnd" in name)
                       else 25)
runs = {}  # (build, round) -> {name: (ms a frame, label, record)}
for path in glob.glob(os.path.join(out, "*.json")):
    b, r, _ = os.path.basename(path).split(".", 2)
    got = runs.setdefault((int(b), int(r)), {})
    for x in json.load(open(path))["benchmarks"]:
        if x.get("run_type") == "iteration" and not x.get("error_occurred"):
            name = (x["run_name"].replace("/real_time", "").replace("/manual_time", "")
                    .replace("/iterations:1", ""))
            ms = x["real_time"] * unit[x["time_unit"]]
            # A run's frames from its items (a build before --frames moves 8 whatever it asks).
            n = round(x["items_per_second"] * ms / 1e3) if x.get("items_per_second") else 0
            got[name] = (ms / (n if n > 0 else frames(name)), x.get("label", ""), x)
rounds = sorted({r for _, r in runs})
module = "BM_ChunkedCapture" if chunked else "BM_ModuleLoad"
# (a run of the saves alone has no load to name the drivers by)
indices = sorted({n.split("/")[1] for g in runs.values() for n in g
                  if n.startswith((module, module.replace("Load", "Save")))})
plain = "BM_PlainDriverRead" if chunked else "BM_PlainLoad" if scsi else "BM_PlainDialogueLoad"
kinds = (("Load", "BM_ConvertAndWrite"),) if chunked else (
    ("Load", "BM_ConvertAndWrite"), ("Save", "BM_ReadAndConvert"))
# A build directory by its last two names ("base/build"), which tell two builds apart.
name = lambda b: "/".join(os.path.normpath(b).split(os.sep)[-2:])
med = lambda v: statistics.median(v) if v else float("nan")
for i in indices:
    for kind, alone in kinds:
        base = []
        for b, build in enumerate(builds):
            m, d, c, ratio, pair, t, both, slower = [], [], [], [], [], [], [], []
            tn, bothNew = [], []
            label = ""
            for r in rounds:
                g = runs.get((b, r), {})
                mk = module.replace("Load", kind) + f"/{i}"
                dk = plain.replace("Load", kind) + f"/{i}"
                if mk not in g or dk not in g or alone not in g:
                    continue
                label = g[mk][1]
                m.append(g[mk][0]); d.append(g[dk][0]); c.append(g[alone][0])
                ratio.append(max(d[-1], c[-1]) / m[-1])
                tk = "BM_PlainSidesTogether" + ("" if chunked else kind) + f"/{i}"
                if tk in g:
                    t.append(g[tk][0])
                    both.append(m[-1] / t[-1])
                    slower.append(max(d[-1], c[-1]) / t[-1])
                nk = f"BM_PlainSidesTogetherLoadNewFrames/{i}"
                if kind == "Load" and nk in g:
                    tn.append(g[nk][0])
                    bothNew.append(m[-1] / tn[-1])
                if b == 0:
                    base.append((r, m[-1]))
                else:
                    pair += [m[-1] / bm for br, bm in base if br == r]
            if not m:
                continue
            row = (f"{label:17} {kind.lower():4} {name(build):14} "
                   f"module {med(m):6.3f}  dialogue {med(d):6.3f}  conversion {med(c):6.3f} ms "
                   f"a frame  ratio {med(ratio):.2f}")
            if both:
                row += (f"  together {med(t):6.3f}  plain/together {med(slower):.2f}"
                        f"  module/together {med(both):.2f}")
            if bothNew:
                row += f"  together-new {med(tn):6.3f}  module/together-new {med(bothNew):.2f}"
            if b > 0:
                row += f"  module/first {med(pair):.3f}"
            print(row)
if scsi and any("BM_LinkReads" in g for g in runs.values()):
    for b, build in enumerate(builds):
        link = [g["BM_LinkReads"][2]["fps"] / g["BM_FioOnTheBackingFile"][2]["fps"]
                for (bb, r), g in runs.items()
                if bb == b and "BM_LinkReads" in g and "BM_FioOnTheBackingFile" in g]
        print(f"link {name(build):14} client/fio {med(link):.2f}")
EOF
