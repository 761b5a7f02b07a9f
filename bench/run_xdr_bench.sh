#!/usr/bin/env bash
# Runs the XDR benchmarks of libtq, of libtirpc and of their floors (a
# hand-written encoder of the same bytes; the same allocations and frees as
# libtq's decoder, without decoding) in rounds (bench/rounds.sh). Prints per
# case the median times and the medians of the per-round ratios: vs peer
# (peer time / libtq time, above 1: libtq is faster) and vs floor (libtq time
# / floor time). The opaque payload is also set against one memcpy of it.
set -euo pipefail
cd "$(dirname "$0")/.."
. bench/rounds.sh
run_rounds bench_xdr peer_xdr_peer floor_xdr_floor
python3 - "$out" <<'PY'
import glob, json, os, statistics, sys
t = {}
for path in glob.glob(os.path.join(sys.argv[1], "bench_xdr.*.json")):
    for r in json.load(open(path))["benchmarks"]:
        t.setdefault(r["run_name"], []).append(r["real_time"])
floor = statistics.median(t["opaque_10MiB/memcpy"])
for name in ("opaque_10MiB/encode", "opaque_10MiB/decode_free"):
    print(f"{name:34} {statistics.median(t[name]) / floor:.2f}x one memcpy")
PY
