#!/usr/bin/env bash
# Click to first changed frame in the real program beside the in-process BM_SectionClick,
# in one run: the program on a private X display over 1, 3 and 10 years × two owners, every
# sidebar row clicked CLICKS times (after a first visit, shown on its own), and how far the
# two figures are apart. Prints the load beside the figures: on a busy machine compare the
# ratio, not the milliseconds. Then the cloud rows (leaderboard, friends, the profile dialog
# and the notifications panel) in the program signed in against the test service, hosted by
# cloud_host on 127.0.0.1 with 500 friends and 60 notifications, beside cloud_bench (its
# ten-year store only).
# Usage: bench/app/click_frames.sh BUILD_DIR [CLICKS] [YEARS...]
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${1:?build folder, e.g. build/bench}
clicks=${2:-5}
shift $(($# < 2 ? $# : 2))
years=("$@")
[ ${#years[@]} -eq 0 ] && years=(1 3 10)
source tools/xvfb.sh
start_xvfb
out=$(mktemp -d)
trap 'rm -rf "$out"; kill $XVFB_PID 2>/dev/null || true' EXIT
for y in "${years[@]}"; do
  "$build/bench/app/click_frames" "$build/bin/nimbrel" "$y" "$clicks" >"$out/real-$y.txt"
  "$build/bench/app/click_frames" "$build/bin/nimbrel" "$y" "$clicks" "$build/bench/app/cloud_host" \
    >"$out/cloud-$y.txt"
done
filter="BM_SectionClick/section:[0-9]+/years:($(IFS='|'; echo "${years[*]}"))\$"
QT_QPA_PLATFORM=offscreen "$build/bench/ui/ui_bench" --benchmark_filter="$filter" \
  --benchmark_format=json --benchmark_out="$out/inproc.json" >/dev/null 2>&1
QT_QPA_PLATFORM=offscreen "$build/bench/cloud/cloud_bench" \
  --benchmark_filter='BM_(LeaderboardClick|FriendsClick|ProfileDialogClick|NotificationsPanelClick)/' \
  --benchmark_format=json --benchmark_out="$out/cloud.json" >/dev/null 2>&1
python3 - "$out" "${years[@]}" <<'PY'
import json, re, sys
out, years = sys.argv[1], sys.argv[2:]
names = ["overview", "journey", "leaderboard", "friends", "history", "weekly", "hours",
         "inputStats", "calibrate", "settings", "about"]
cloud_rows = {"leaderboard": "LeaderboardClick", "friends": "FriendsClick",
              "profileDialog": "ProfileDialogClick", "noticesPanel": "NotificationsPanelClick"}
real, loads = {}, []
for y, kind in [(y, k) for y in years for k in ("real", "cloud")]:
    for line in open(f"{out}/{kind}-{y}.txt"):
        if line.startswith("#"):
            loads.append(line.split("load")[-1].strip())
            continue
        f = line.split()
        if len(f) == 6:
            real[(f[0] + ("@cloud" if kind == "cloud" else ""), y)] = f[2:]
inproc = {}
for b in json.load(open(f"{out}/inproc.json"))["benchmarks"]:
    m = re.match(r"BM_SectionClick/section:(\d+)/years:(\d+)", b["name"])
    if m and b.get("run_type", "iteration") == "iteration":
        inproc[(names[int(m[1])], m[2])] = b["real_time"]
for b in json.load(open(f"{out}/cloud.json"))["benchmarks"]:
    for n, bm in cloud_rows.items():
        if b["name"].split("/")[0] == "BM_" + bm and b.get("run_type", "iteration") == "iteration":
            inproc[(n + "@cloud", "10")] = b["real_time"]
print(f"load during the real runs: {'; '.join(loads)}; after: {open('/proc/loadavg').read().split()[:3]}")
print(f"{'section':19s} {'years':>5s} {'first':>7s} {'median':>7s} {'min-max':>13s} {'in-proc':>8s} {'apart':>7s}")
for n in names + [c + "@cloud" for c in cloud_rows]:
    for y in years:
        r = real.get((n, y))
        if not r:
            continue
        first, med, lo, hi = r
        ip = inproc.get((n, y))
        apart = f"{float(med) - ip:+.1f}" if ip is not None and med != "-" else "-"
        ips = f"{ip:.1f}" if ip is not None else "-"
        print(f"{n:19s} {y:>5s} {first:>7s} {med:>7s} {lo + '-' + hi:>13s} {ips:>8s} {apart:>7s}")
PY
