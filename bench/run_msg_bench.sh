#!/usr/bin/env bash
# Runs the message benchmarks of libtq, of rpcgen's codecs over libtirpc
# (built from the same generated wire description) and of their floors (a
# hand-written encoder of the same bytes; the same allocations and frees as
# libtq's decoder, without decoding) in rounds (bench/rounds.sh). Prints per
# case the median times and the medians of the per-round ratios: vs peer
# (peer time / libtq time, above 1: libtq is faster) and vs floor (libtq time
# / floor time).
set -euo pipefail
cd "$(dirname "$0")/.."
. bench/rounds.sh
run_rounds bench_messages peer_msg_peer floor_msg_floor
