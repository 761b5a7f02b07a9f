#!/usr/bin/env bash
# Runs the XDR benchmarks of libtq and of libtirpc side by side and prints
# the time ratio per case (peer time / our time: above 1 means we are faster),
# and our opaque payload time against one memcpy of the same bytes.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${BUILD:-build-bench}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTQ_TESTS=OFF >/dev/null
cmake --build "$build" --target bench_xdr peer_xdr_peer >/dev/null
out=$(mktemp -d)
"$build/bench/bench_xdr" --benchmark_repetitions=${REPS:-3} --benchmark_report_aggregates_only=true \
    --benchmark_format=json >"$out/tq.json"
"$build/bench/peer_xdr_peer" --benchmark_repetitions=${REPS:-3} --benchmark_report_aggregates_only=true \
    --benchmark_format=json >"$out/peer.json"
python3 - "$out/tq.json" "$out/peer.json" <<'PY'
import json, sys
def medians(path):
    runs = json.load(open(path))["benchmarks"]
    return {r["run_name"]: r["real_time"] for r in runs if r.get("aggregate_name") == "median"}
ours, peer = medians(sys.argv[1]), medians(sys.argv[2])
print(f"{'case':28} {'libtq ms':>10} {'libtirpc ms':>12} {'ratio':>7}")
for name in ours:
    if name.endswith("memcpy"):
        continue
    print(f"{name:28} {ours[name]:10.2f} {peer.get(name, float('nan')):12.2f} {peer.get(name, float('nan')) / ours[name]:7.2f}")
floor = ours.get("opaque_10MiB/memcpy")
if floor:
    for name in ("opaque_10MiB/encode", "opaque_10MiB/decode_free"):
        print(f"{name:28} {ours[name] / floor:.2f}x memcpy")
PY
rm -rf "$out"
