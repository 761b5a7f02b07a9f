# Sourced by the XDR and message benchmark scripts: builds the three sides
# (libtq, the peer, the floor) in a Release tree of their own, runs them in
# REPS rounds (default 7), alternating, pinned to one CPU (CPU, default 1), so
# that load from elsewhere falls on all three, and prints the comparison.
# usage: run_rounds OURS PEER FLOOR  (programs of build/bench); sets $out to
# the directory of the JSON results (removed on exit).
run_rounds() {
    local build=${BUILD:-build-bench}
    cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTQ_TESTS=OFF >/dev/null
    cmake --build "$build" -j 8 --target "$@" >/dev/null
    out=$(mktemp -d)
    trap 'rm -rf "$out"' EXIT
    local pin=()
    if command -v taskset >/dev/null; then pin=(taskset -c "${CPU:-1}"); fi
    for ((r = 0; r < ${REPS:-7}; ++r)); do
        for side in "$@"; do
            "${pin[@]}" "$build/bench/$side" --benchmark_format=json >"$out/$side.$r.json"
        done
    done
    python3 bench/compare.py "$out" "$@"
}
