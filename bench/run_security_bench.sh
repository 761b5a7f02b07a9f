#!/usr/bin/env bash
# STAT_EncryptData and STAT_DecryptData of 64 KiB blocks against the
# openssl command line in the same run: openssl speed of des-cbc (legacy
# provider) and of HMAC-MD5 over 64 KiB blocks, combined as the time of one
# pass of each over the same bytes. Ratio: our throughput / openssl's.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${BUILD:-build-bench}
secs=${SECONDS_PER_CASE:-3}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTQ_TESTS=OFF >/dev/null
cmake --build "$build" --target bench_security >/dev/null
out=$(mktemp -d)
"$build/bench/bench_security" --benchmark_repetitions=${REPS:-5} --benchmark_report_aggregates_only=true \
    --benchmark_format=json >"$out/tq.json"
openssl speed -provider legacy -provider default -evp des-cbc -bytes 65536 -seconds "$secs" -mr \
    >"$out/des.txt" 2>/dev/null
openssl speed -hmac md5 -bytes 65536 -seconds "$secs" -mr >"$out/hmac.txt" 2>/dev/null
python3 - "$out/tq.json" "$out/des.txt" "$out/hmac.txt" <<'PY'
import json, sys
def speed(path):
    # -mr lines: "+F:<n>:<name>:<bytes per second>..."
    for line in open(path):
        if line.startswith("+F:"):
            return float(line.strip().split(":")[3])
    raise SystemExit(f"no result in {path}")
runs = json.load(open(sys.argv[1]))["benchmarks"]
ours = {r["run_name"]: r["bytes_per_second"] for r in runs if r.get("aggregate_name") == "median"}
des, hmac = speed(sys.argv[2]), speed(sys.argv[3])
combined = 1 / (1 / des + 1 / hmac)
mib = 1024 * 1024
print(f"openssl des-cbc {des / mib:8.1f} MiB/s, hmac-md5 {hmac / mib:8.1f} MiB/s, both {combined / mib:8.1f} MiB/s")
print(f"{'case':20} {'libtq MiB/s':>12} {'openssl MiB/s':>14} {'ratio':>6}")
for name, rate in ours.items():
    print(f"{name:20} {rate / mib:12.1f} {combined / mib:14.1f} {rate / combined:6.2f}")
PY
rm -rf "$out"
