#!/usr/bin/env python3
"""Times a trivial command's round trip from the page to the core and back in the real shell,
beside the same page timing a bare WebKitGTK echo handler. Each program prints one
"round-trip best B us mean M us" line; they run in turns, three times each, and the best of each
is compared. Usage: measure_round_trip.py SHELL_ECHO BARE_ECHO"""
import re, subprocess, sys

RUNS = 3


def run(program):
    out = subprocess.run([program], capture_output=True, text=True, timeout=120).stdout
    m = re.search(r"round-trip best ([\d.]+) us mean ([\d.]+) us", out)
    if not m:
        raise SystemExit(f"{program}: no round-trip figure in {out!r}")
    return float(m.group(1)), float(m.group(2))


shell, bare = [], []
for _ in range(RUNS):
    shell.append(run(sys.argv[1]))
    bare.append(run(sys.argv[2]))
best = lambda runs: min(b for b, _ in runs)
mean = lambda runs: sum(m for _, m in runs) / len(runs)
print(f"{'zuzu':12} round trip {best(shell):7.1f} µs best, {mean(shell):7.1f} µs mean")
print(f"{'bare echo':12} round trip {best(bare):7.1f} µs best, {mean(bare):7.1f} µs mean")
print(f"{'ratio':12} {best(shell) / best(bare):.2f} best, {mean(shell) / mean(bare):.2f} mean")
