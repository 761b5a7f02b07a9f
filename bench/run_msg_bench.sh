#!/usr/bin/env bash
# Runs the message benchmarks of libtq, of rpcgen's codecs over libtirpc
# (built from the same generated wire description) and of their floors (a
# hand-written encoder of the same bytes; the same allocations and frees as
# libtq's decoder, without decoding) in rounds, alternating the three, pinned
# to one CPU (CPU, default 1), so that load from elsewhere falls on all. Prints
# per case the median times and the medians of the per-round ratios: vs peer
# (peer time / libtq time, above 1: libtq is faster) and vs floor (libtq time
# / floor time). REPS rounds (default 7).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${BUILD:-build-bench}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTQ_TESTS=OFF >/dev/null
cmake --build "$build" -j 8 --target bench_messages peer_msg_peer floor_msg_floor >/dev/null
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
pin=()
if command -v taskset >/dev/null; then pin=(taskset -c "${CPU:-1}"); fi
for ((r = 0; r < ${REPS:-7}; ++r)); do
    for side in bench_messages peer_msg_peer floor_msg_floor; do
        "${pin[@]}" "$build/bench/$side" --benchmark_format=json >"$out/$side.$r.json"
    done
done
python3 bench/compare.py "$out" bench_messages peer_msg_peer floor_msg_floor
