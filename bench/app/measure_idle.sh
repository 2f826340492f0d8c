#!/usr/bin/env bash
# Idle cost of the program hidden in the tray: a ten-year data folder, start minimised on
# a private Xvfb, no input for 60 s; prints the CPU share of one core and the resident
# memory. Needs the bench build (cmake --preset bench && cmake --build --preset bench).
set -euo pipefail
cd "$(dirname "$0")/../.."
seconds=${1:-60}
source tools/xvfb.sh
start_xvfb
work=$(mktemp -d)
trap 'kill $XVFB_PID 2>/dev/null || true; rm -rf "$work"' EXIT
mkdir -p "$work/data" "$work/run" "$work/config"
chmod 700 "$work/run"
NIMBREL_BENCH_FOLDER="$work/data" QT_QPA_PLATFORM=offscreen \
  build/bench/bench/app/app_bench --benchmark_filter=BM_MakeFolder >/dev/null
printf '{"schema": 1, "privacy_agreed_version": "1.3", "onboarded": true}' >"$work/data/config.json"
NIMBREL_DATA="$work/data" XDG_RUNTIME_DIR="$work/run" XDG_CONFIG_HOME="$work/config" \
  build/bench/bin/nimbrel --start-minimized &
pid=$!
sleep 5  # start-up done
ticks() { awk '{print $14 + $15}' "/proc/$pid/stat"; }
t0=$(ticks)
sleep "$seconds"
t1=$(ticks)
hz=$(getconf CLK_TCK)
rss=$(awk '/VmRSS/ {print $2}' "/proc/$pid/status")
kill -TERM "$pid"
wait "$pid" || true
awk -v a="$t0" -v b="$t1" -v hz="$hz" -v s="$seconds" -v rss="$rss" \
  'BEGIN { printf "idle CPU: %.2f %% of one core over %d s; resident memory: %.1f MB\n", (b - a) / hz / s * 100, s, rss / 1024 }'
