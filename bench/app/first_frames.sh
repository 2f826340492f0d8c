#!/usr/bin/env bash
# The first frames of a start, each in a fresh process over one ten-year, two-owner data
# folder (made once): medians of the shell's paint after the splash floor, the longest
# stall of the event loop while the splash shows, and CPU time.
# Usage: bench/app/first_frames.sh BUILD_DIR [RUNS] [CPU_LIST]
#   CPU_LIST pins every run to those cores (taskset), e.g. 0 for one quiet core.
set -euo pipefail
build=${1:?build folder, e.g. build/bench}
runs=${2:-7}
cpus=${3:-}
bench=${APP_BENCH:-$build/bench/app/app_bench}
folder=$(mktemp -d)
trap 'rm -rf "$folder"' EXIT
NIMBREL_BENCH_FOLDER="$folder" QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen} \
  "$bench" --benchmark_filter=BM_MakeFolder >/dev/null
pin=()
[[ -n "$cpus" ]] && pin=(taskset -c "$cpus")
out=$(mktemp)
for _ in $(seq "$runs"); do
  NIMBREL_BENCH_FOLDER="$folder" QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen} \
    "${pin[@]}" "$bench" --benchmark_filter=BM_FirstFrames --benchmark_format=json \
    --benchmark_out="$out.one" >/dev/null
  cat "$out.one" >>"$out.all"
  echo >>"$out.all"
done
python3 - "$out.all" <<'PY'
import json, re, statistics, sys
text = open(sys.argv[1]).read()
runs = []
dec = json.JSONDecoder()
i = 0
while True:
    m = re.compile(r'\S').search(text, i)
    if not m: break
    obj, i = dec.raw_decode(text, m.start())
    runs += [b for b in obj["benchmarks"] if b["name"].startswith("BM_FirstFrames")]
load = open("/proc/loadavg").read().split()[:3]
print(f"{len(runs)} runs, load {' '.join(load)}")
for key in ["splash_ms", "shell_ms", "floor_gap_ms", "ui_gap_ms", "cpu_ms", "ui_cpu_ms"]:
    vals = sorted(r[key] for r in runs)
    print(f"{key:13s} median {statistics.median(vals):8.1f}   min {vals[0]:8.1f}   max {vals[-1]:8.1f}")
PY
rm -f "$out" "$out.one" "$out.all"
