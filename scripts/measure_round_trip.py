#!/usr/bin/env python3
"""Times a trivial command's round trip from the page to the core and back in the real shell,
beside the same page timing a bare WebKitGTK echo handler. Each program prints one
"round-trip best B us mean M us" line (its least disturbed batch, and all batches); they run in
turns, five times each, and the medians of those are compared: the machine is shared, and any
single run can land beside someone's build. Usage: measure_round_trip.py SHELL_ECHO BARE_ECHO"""
import re, subprocess, sys

RUNS = 5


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
median = lambda xs: sorted(xs)[len(xs) // 2]
best = lambda runs: median([b for b, _ in runs])
mean = lambda runs: median([m for _, m in runs])
print(f"{'zuzu':12} round trip {best(shell):7.1f} µs best batch, {mean(shell):7.1f} µs all batches (medians of {RUNS} runs)")
print(f"{'bare echo':12} round trip {best(bare):7.1f} µs best batch, {mean(bare):7.1f} µs all batches")
print(f"{'ratio':12} {best(shell) / best(bare):.2f} best batch, {mean(shell) / mean(bare):.2f} all batches")
