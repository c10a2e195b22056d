#!/usr/bin/env python3
"""Starts two programs one after the other and measures each the same way: time from launch to
its window being visible (the median of several launches), RSS and PSS of its whole process tree after 30 s, and the CPU its tree
uses over the next 60 s. Prints both and their ratios, then where each one's idle CPU went: per
process and per thread (run time from the scheduler, in nanoseconds) with the wake-ups per second
that show timers and IPC. With a third program (FLOOR: a bare page showing the same idle frames),
its idle CPU is measured the same way and the app's is given as a multiple of it.
Usage: measure_shell.py APP TITLE BASE TITLE [FLOOR TITLE]; a program may carry arguments."""
import os, shlex, subprocess, sys, tempfile, time

TICK = os.sysconf("SC_CLK_TCK")
SETTLE = float(os.environ.get("ZUZU_BENCH_SETTLE", 30))  # seconds before memory is read
STARTS = int(os.environ.get("ZUZU_BENCH_STARTS", 5))  # extra launches timed to visible only
IDLE = float(os.environ.get("ZUZU_BENCH_IDLE", 60))  # seconds of CPU measured
# What the two programs are called in the figures, when they are not the app and the bare page.
APP_NAME, BASE_NAME = os.environ.get("ZUZU_BENCH_NAMES", "zuzu,bare webkit").split(",", 1)


def tree(pid):
    pids, todo = [], [pid]
    while todo:
        p = todo.pop()
        pids.append(p)
        try:
            with open(f"/proc/{p}/task/{p}/children") as f:
                todo += [int(c) for c in f.read().split()]
        except OSError:
            pass
    return pids


def memory_kib(pids):
    rss = pss = 0
    for p in pids:
        try:
            with open(f"/proc/{p}/smaps_rollup") as f:
                for line in f:
                    if line.startswith("Rss:"):
                        rss += int(line.split()[1])
                    elif line.startswith("Pss:"):
                        pss += int(line.split()[1])
        except OSError:
            pass
    return rss, pss


def cpu_ticks(pids):
    total = 0
    for p in pids:
        try:
            with open(f"/proc/{p}/stat") as f:
                fields = f.read().rsplit(")", 1)[1].split()
                total += int(fields[11]) + int(fields[12])
        except OSError:
            pass
    return total


def threads(pids):
    """(pid, tid) -> (process name, thread name, ns on a CPU, context switches) for every thread."""
    out = {}
    for p in pids:
        try:
            with open(f"/proc/{p}/comm") as f:
                pname = f.read().strip()
            tids = os.listdir(f"/proc/{p}/task")
        except OSError:
            continue
        for t in tids:
            try:
                with open(f"/proc/{p}/task/{t}/comm") as f:
                    tname = f.read().strip()
                with open(f"/proc/{p}/task/{t}/schedstat") as f:
                    ns = int(f.read().split()[0])
                switches = 0
                with open(f"/proc/{p}/task/{t}/status") as f:
                    for line in f:
                        if line.startswith(("voluntary_ctxt_switches", "nonvoluntary_ctxt_switches")):
                            switches += int(line.split()[1])
            except OSError:
                continue
            out[(p, int(t))] = (pname, tname, ns, switches)
    return out


def breakdown(before, after, seconds):
    """Per process and the busiest threads: % of a core and wake-ups per second."""
    procs, rows = {}, []
    for key, (pname, tname, ns, sw) in after.items():
        _, _, ns0, sw0 = before.get(key, (pname, tname, 0, 0))
        cpu = (ns - ns0) / 1e9 / seconds * 100
        wake = (sw - sw0) / seconds
        rows.append((cpu, wake, pname, tname))
        c, w = procs.get(pname, (0.0, 0.0))
        procs[pname] = (c + cpu, w + wake)
    lines = [f"    {name:18} {c:5.2f} %  {w:6.1f} wake-ups/s" for name, (c, w) in
             sorted(procs.items(), key=lambda kv: -kv[1][0])]
    rows.sort(reverse=True)
    lines += [f"      {p[:15]:15} / {t[:15]:15} {c:5.2f} %  {w:6.1f} wake-ups/s" for c, w, p, t in rows[:6]
              if c >= 0.005 or w >= 0.5]
    return lines


def visible(title):
    return subprocess.run(["xdotool", "search", "--onlyvisible", "--name", f"^{title}$"],
                          capture_output=True).returncode == 0


def launch(command, title, poll):
    """Starts a program with settings of its own; answers it and its time to a visible window."""
    env = dict(os.environ, XDG_CONFIG_HOME=tempfile.mkdtemp())
    start = time.monotonic()
    proc = subprocess.Popen(shlex.split(command), env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    while not visible(title) and time.monotonic() - start < 30:
        time.sleep(poll)
    return proc, time.monotonic() - start


def time_to_visible(command, title):
    """One more launch, timed to the window being visible, then ended."""
    proc, ready = launch(command, title, 0.01)
    proc.terminate()
    proc.wait()
    while visible(title):
        time.sleep(0.05)
    return ready


def measure(command, title):
    proc, ready = launch(command, title, 0.02)
    time.sleep(max(0, SETTLE - ready))
    rss, pss = memory_kib(tree(proc.pid))
    pids = tree(proc.pid)
    before, per_thread, t0 = cpu_ticks(pids), threads(pids), time.monotonic()
    time.sleep(IDLE)
    pids = tree(proc.pid)
    seconds = time.monotonic() - t0
    cpu = (cpu_ticks(pids) - before) / TICK / seconds * 100
    split = breakdown(per_thread, threads(pids), seconds)
    proc.terminate()
    proc.wait()
    return ready, rss, pss, cpu, split


app = measure(sys.argv[1], sys.argv[2])
base = measure(sys.argv[3], sys.argv[4])
# Start-up is short and the machine is shared: the two programs also start in turns a few more
# times, and each one's median launch counts.
if STARTS:
    starts = {0: [app[0]], 1: [base[0]]}
    for _ in range(STARTS):
        starts[0].append(time_to_visible(sys.argv[1], sys.argv[2]))
        starts[1].append(time_to_visible(sys.argv[3], sys.argv[4]))
    median = lambda xs: sorted(xs)[len(xs) // 2]
    app = (median(starts[0]),) + app[1:]
    base = (median(starts[1]),) + base[1:]
for name, (ready, rss, pss, cpu, _) in ((APP_NAME, app), (BASE_NAME, base)):
    print(f"{name:12} start→visible {ready*1000:7.0f} ms   RSS {rss/1024:7.1f} MiB   PSS {pss/1024:7.1f} MiB   idle CPU {cpu:5.2f} %")
ratio = lambda a, b: a / b if b else float("nan")
print(f"{'ratio':12} start {ratio(app[0], base[0]):.2f}   RSS {ratio(app[1], base[1]):.2f}   PSS {ratio(app[2], base[2]):.2f}   CPU {ratio(app[3], base[3]):.2f}")
for name, result in ((APP_NAME, app), (BASE_NAME, base)):
    print(f"idle CPU of {name} by process, then its busiest threads:")
    print("\n".join(result[4]))
if len(sys.argv) > 6:
    floor = measure(sys.argv[5], sys.argv[6])
    print(f"the same idle frames in a bare software-rendered page: idle CPU {floor[3]:5.2f} %; "
          f"{APP_NAME} uses {ratio(app[3], floor[3]):.2f}× that")
    print("idle CPU of that page by process, then its busiest threads:")
    print("\n".join(floor[4]))
