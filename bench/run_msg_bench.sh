#!/usr/bin/env bash
# Runs the message benchmarks of libtq and of rpcgen's codecs over libtirpc
# (built from the same generated wire description) side by side, and prints
# per case the median times and the ratio (peer time / our time: above 1
# means we are faster). The two sides run alternately, REPS times each, on
# one CPU (CPU, default 1), so that load from elsewhere falls on both.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${BUILD:-build-bench}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTQ_TESTS=OFF >/dev/null
cmake --build "$build" --target bench_messages peer_msg_peer >/dev/null
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
pin=()
if command -v taskset >/dev/null; then pin=(taskset -c "${CPU:-1}"); fi
for ((r = 0; r < ${REPS:-5}; ++r)); do
    for side in bench_messages peer_msg_peer; do
        "${pin[@]}" "$build/bench/$side" --benchmark_format=json >"$out/$side.$r.json"
    done
done
python3 - "$out" <<'PY'
import glob, json, os, statistics, sys
def medians(side):
    times = {}
    for path in glob.glob(os.path.join(sys.argv[1], side + ".*.json")):
        for r in json.load(open(path))["benchmarks"]:
            times.setdefault(r["run_name"], []).append(r["real_time"])
    return {name: statistics.median(t) for name, t in times.items()}
ours, peer = medians("bench_messages"), medians("peer_msg_peer")
print(f"{'case':44} {'libtq ms':>10} {'rpcgen ms':>10} {'ratio':>7}")
for name in sorted(ours):
    theirs = peer.get(name, float("nan"))
    print(f"{name:44} {ours[name]:10.3f} {theirs:10.3f} {theirs / ours[name]:7.2f}")
PY
