#!/usr/bin/env bash
# Builds the RPC benchmark of libtq, its libtirpc peer and the raw-socket
# floor (Release, own build dir) and runs the four client/server pairings and
# the floor on loopback, each side in its own process. The floor ping-pongs
# the same byte counts over plain sockets with send/poll/recv. Prints calls/s,
# p50 and p99 per case and pairing, the ratio of calls/s and p99 against
# libtirpc client -> libtirpc server, and the ratio of calls/s and p99
# against the floor.
# SECONDS_PER_CASE (default 2) sets the measured time of each case; REPS
# (default 3) rounds of the five runs alternate and the median of each figure
# is shown. Server and client are pinned to CPUS (default "2 3") so that all
# runs are measured alike.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${BUILD:-build-rpc-bench}
secs=${SECONDS_PER_CASE:-2}
reps=${REPS:-3}
read -r server_cpu client_cpu <<<"${CPUS:-2 3}"
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTQ_TESTS=OFF >/dev/null
cmake --build "$build" --target bench_rpc peer_rpc_peer floor_rpc >/dev/null
ours="$build/bench/bench_rpc"
peer="$build/bench/peer_rpc_peer"
floor="$build/bench/floor_rpc"
out=$(mktemp -d)
server_pid=
cleanup() {
    [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null || true
    rm -rf "$out"
}
trap cleanup EXIT

run_pair() {  # label client server
    local label=$1 client=$2 server=$3 ports=
    taskset -c "$server_cpu" "$server" server >"$out/ports" &
    server_pid=$!
    for _ in $(seq 100); do
        ports=$(grep -m1 '^PORTS' "$out/ports" || true)
        [ -n "$ports" ] && break
        sleep 0.05
    done
    [ -n "$ports" ] || { echo "server $server did not start" >&2; exit 1; }
    set -- $ports
    timeout 300 taskset -c "$client_cpu" "$client" client 127.0.0.1 "$2" "$3" "$secs" | sed "s/^RESULT /$label /" >>"$out/results" || true
    kill "$server_pid" 2>/dev/null || true
    wait "$server_pid" 2>/dev/null || true
    server_pid=
}

for _ in $(seq "$reps"); do
    run_pair tq-tq "$ours" "$ours"
    run_pair tq-tirpc "$ours" "$peer"
    run_pair tirpc-tq "$peer" "$ours"
    run_pair tirpc-tirpc "$peer" "$peer"
    run_pair floor "$floor" "$floor"
done

python3 - "$out/results" <<'PY'
import statistics, sys
runs = {}
order = []
for line in open(sys.argv[1]):
    f = line.split()
    if len(f) < 3:
        continue
    pair, case = f[0], f[1]
    if case not in order:
        order.append(case)
    runs.setdefault((pair, case), []).append(None if f[2] == "failed" else (float(f[3]), float(f[4]), float(f[5])))
# Medians per figure; a pairing with any failed run counts as failed. The
# ratios are medians of per-round ratios: each round's runs are close in time,
# so that a load that comes and goes on the machine touches both sides alike.
rows = {k: None if None in v else tuple(statistics.median(r[i] for r in v) for i in range(3))
        for k, v in runs.items()}
pairs = [("tq-tq", "libtq -> libtq"), ("tq-tirpc", "libtq -> libtirpc"),
         ("tirpc-tq", "libtirpc -> libtq"), ("tirpc-tirpc", "libtirpc -> libtirpc"),
         ("floor", "raw sockets")]
print(f"{'case':16} {'client -> server':22} {'calls/s':>9} {'p50 us':>8} {'p99 us':>8}"
      f" {'x calls/s':>9} {'x p99':>7} {'/floor':>7} {'p99/floor':>9}")
def ratio(key, base, case, field, width):
    a, b = runs.get((key, case)), runs.get((base, case))
    if not a or not b or None in a or None in b:
        return f"{'-':>{width}}"
    n = min(len(a), len(b))
    return f"{statistics.median(a[i][field] / b[i][field] for i in range(n)):{width}.2f}"
for case in order:
    for key, label in pairs:
        r = rows.get((key, case))
        if r is None:
            print(f"{case:16} {label:22} {'failed':>9}")
            continue
        print(f"{case:16} {label:22} {r[0]:9.0f} {r[1]:8.1f} {r[2]:8.1f}"
              f" {ratio(key, 'tirpc-tirpc', case, 0, 9)} {ratio(key, 'tirpc-tirpc', case, 2, 7)}"
              f" {ratio(key, 'floor', case, 0, 7)} {ratio(key, 'floor', case, 2, 9)}")
    print()
print("x calls/s, x p99: against libtirpc -> libtirpc (calls/s above 1 is faster, p99 below 1 is better);")
print("/floor, p99/floor: calls/s and p99 against raw sockets carrying the same bytes;")
print("all ratios are medians of the per-round ratios.")
print("UDP echo carries 8 KiB: 64 KiB does not fit the 8800-byte datagram buffers of the libtirpc side.")
PY
