"""Prints the benchmark cases of three sides run in rounds: libtq, the peer
(rpcgen/libtirpc) and the floor. Per case: the median times, and the medians
of the per-round ratios: peer time / libtq time (above 1: libtq is faster)
and libtq time / floor time (1: at the floor).

usage: compare.py DIR OURS PEER FLOOR   (DIR holds SIDE.ROUND.json)"""
import glob
import json
import os
import statistics
import sys


def rounds(directory, side):
    out = []
    for path in sorted(glob.glob(os.path.join(directory, side + ".*.json"))):
        runs = json.load(open(path))["benchmarks"]
        out.append({r["run_name"]: r["real_time"] for r in runs if r.get("run_type") != "aggregate"})
    return out


def main(directory, ours, peer, floor):
    sides = {s: rounds(directory, s) for s in (ours, peer, floor)}
    names = list(sides[ours][0]) if sides[ours] else []
    med = lambda xs: statistics.median(xs) if xs else float("nan")
    print(f"{'case':34} {'libtq ms':>9} {'peer ms':>9} {'floor ms':>9} {'vs peer':>8} {'vs floor':>9}")
    for name in names:
        if not any(name in r for r in sides[floor]):
            continue
        t = {s: [r[name] for r in sides[s] if name in r] for s in sides}
        vs_peer = [t[peer][i] / t[ours][i] for i in range(min(len(t[peer]), len(t[ours])))]
        vs_floor = [t[ours][i] / t[floor][i] for i in range(min(len(t[floor]), len(t[ours])))]
        print(f"{name:34} {med(t[ours]):9.3f} {med(t[peer]):9.3f} {med(t[floor]):9.3f} "
              f"{med(vs_peer):7.2f}x {med(vs_floor):8.2f}x")


if __name__ == "__main__":
    main(*sys.argv[1:5])
