#!/usr/bin/env bash
# Runs the message benchmarks of libtq and of rpcgen's codecs over libtirpc
# (built from the same generated wire description) side by side, and prints
# per case the median times and the ratio (peer time / our time: above 1
# means we are faster).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${BUILD:-build-bench}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTQ_TESTS=OFF >/dev/null
cmake --build "$build" --target bench_messages peer_msg_peer >/dev/null
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
for side in bench_messages peer_msg_peer; do
    "$build/bench/$side" --benchmark_repetitions=${REPS:-5} --benchmark_report_aggregates_only=true \
        --benchmark_format=json >"$out/$side.json"
done
python3 - "$out/bench_messages.json" "$out/peer_msg_peer.json" <<'PY'
import json, sys
def medians(path):
    runs = json.load(open(path))["benchmarks"]
    return {r["run_name"]: r["real_time"] for r in runs if r.get("aggregate_name") == "median"}
ours, peer = medians(sys.argv[1]), medians(sys.argv[2])
print(f"{'case':44} {'libtq ms':>10} {'rpcgen ms':>10} {'ratio':>7}")
for name in ours:
    theirs = peer.get(name, float("nan"))
    print(f"{name:44} {ours[name]:10.3f} {theirs:10.3f} {theirs / ours[name]:7.2f}")
PY
