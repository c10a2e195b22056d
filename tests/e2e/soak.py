#!/usr/bin/env python3
"""A soak of the real program: the shell and its page against the substitute service, with an
alert pushed every 200 ms, a chat call every 10 s and a lock and unlock every 30 s, for MINUTES.
A mode other than "mixed" loads one thing at a time, so that growth can be put down to it:
"alerts" (each one listed, counted and said in a bubble), "bubbles" (an alert every 10 s, so
each gets a bubble of its own after the last one left), "chats" or "locks"; the figures then also
say how much each one adds. "idle" loads nothing: she stands linked and unlocked, which is the
growth the others are to be read against.
Every minute it samples the proportional set size (PSS) of the program's process tree (the
program and its WebKit children) and saves a screenshot under DIR and at the end prints the growth per hour, fitted over the
samples from minute SETTLE on (default 1: start-up and the first page loads settle by then), for
the PSS and for the private dirty memory, which other programs on the machine do not move. Under
a load, the first minutes also fill what the page keeps up to its bounds (the last 1,000 alert ids
take 200 s at 5 alerts a second) and let the engine compile its hot code: a SETTLE of 5 leaves
that out, so the figure is the growth that goes on.

  soak.py --app ZUZU_TEST_APP --service ZUZU_DEVSERVICE --watcher SNI_WATCHER --out DIR
          [--minutes N] [--mode mixed|alerts|bubbles|chats|locks|idle] [--rate ALERTS_PER_S]
          [--settle MINUTES]

Run it inside `scripts/with-desktop --wm`. Figures are printed, never asserted; it fails only when
the program dies, stops answering or stops receiving alerts.
"""

import argparse
import sys
import threading
import time
from pathlib import Path

import desktop
from journey import PIN, link_and_unlock
from world import App, World, add_world_arguments

CHAT_EVERY_S = 10
LOCK_EVERY_S = 30
SAMPLE_EVERY_S = 60
MODES = {  # what each mode loads: alerts, chats, lock cycles
    "mixed": (True, True, True),
    "alerts": (True, False, False),
    "bubbles": (True, False, False),
    "chats": (False, True, False),
    "locks": (False, False, True),
    "idle": (False, False, False),
}


def children_by_parent():
    tree = {}
    for stat in Path("/proc").glob("[0-9]*/stat"):
        try:
            text = stat.read_text()
        except OSError:
            continue  # gone meanwhile
        # The command name may hold spaces and parentheses; the parent id follows the last ")".
        ppid = int(text[text.rindex(")") + 2:].split()[1])
        tree.setdefault(ppid, []).append(int(stat.parent.name))
    return tree


def descendants(root):
    tree = children_by_parent()
    found, todo = [], list(tree.get(root, []))
    while todo:
        pid = todo.pop()
        found.append(pid)
        todo.extend(tree.get(pid, []))
    return found


def memory_kib(pid):
    """(PSS, private dirty) of one process. PSS shares each library page among every process on
    the machine that maps it, so it drops and rises as other WebKit programs come and go. So does
    the clean private part: a library page counts as private while no other process maps it. Only
    the dirty private pages (heap, stacks, written mappings) are the process's own whatever else
    runs, and show growth alone."""
    fields = {}
    try:
        for line in Path(f"/proc/{pid}/smaps_rollup").read_text().splitlines():
            key, _, rest = line.partition(":")
            if key in ("Pss", "Private_Dirty", "Swap"):
                fields[key] = int(rest.split()[0])
    except OSError:
        pass
    return fields.get("Pss", 0), fields.get("Private_Dirty", 0) + fields.get("Swap", 0)


def tree_of(driver_pid):
    """The program and its WebKit helpers: everything the WebDriver started, less the driver."""
    procs = {}
    for pid in descendants(driver_pid):
        try:
            procs[pid] = Path(f"/proc/{pid}/comm").read_text().strip()
        except OSError:
            pass
    return procs


def growth_per_hour(samples):
    """Least-squares slope of memory over time, in MiB per hour."""
    if len(samples) < 2:
        return None
    n = len(samples)
    mean_t = sum(t for t, _ in samples) / n
    mean_m = sum(m for _, m in samples) / n
    var = sum((t - mean_t) ** 2 for t, _ in samples)
    if var == 0:
        return None
    slope = sum((t - mean_t) * (m - mean_m) for t, m in samples) / var  # KiB per second
    return slope * 3600 / 1024


class AlertPusher(threading.Thread):
    """Pushes a new alert every 200 ms on a thread of its own, so slow commands do not thin it."""

    def __init__(self, service, every_s):
        super().__init__(daemon=True)
        self.service = service
        self.every_s = every_s
        self.sent = 0
        self.delivered = 0
        self.errors = 0
        self.stop = threading.Event()

    def run(self):
        levels = ("good", "bad", "warn", "info")
        next_at = time.monotonic()
        while not self.stop.is_set():
            n = self.sent
            alert = {"id": f"al_soak_{n}", "kind": "fill", "level": levels[n % 4],
                     "title": f"🍌 Bought $ZUZU #{n}", "body": f"0.5 SOL → {121950 + n:,} ZUZU"}
            try:
                self.delivered += self.service.call("POST", "/__dev/alerts", {"alert": alert})["delivered"] > 0
            except OSError:
                self.errors += 1
            self.sent += 1
            next_at += self.every_s
            self.stop.wait(max(0.0, next_at - time.monotonic()))


def main():
    parser = argparse.ArgumentParser()
    add_world_arguments(parser)
    parser.add_argument("--minutes", type=float, default=30)
    parser.add_argument("--mode", choices=sorted(MODES), default="mixed")
    parser.add_argument("--rate", type=float, help="alerts per second (5; 0.1 for bubbles)")
    parser.add_argument("--settle", type=float, default=1, help="minutes left out of the fit")
    args = parser.parse_args()
    if args.rate is None:
        # a bubble stays 9 s: one alert every 10 s shows each in a bubble of its own
        args.rate = 0.1 if args.mode == "bubbles" else 5
    with_alerts, with_chats, with_locks = MODES[args.mode]
    world = World(args.app, args.service, args.watcher, args.out)
    app = App(world, "soak")
    pusher = AlertPusher(world.service, 1 / args.rate)
    try:
        app.start_driven()
        link_and_unlock(app, world.service)
        desktop.wait_until("the alert stream", lambda: world.service.call("GET", "/__dev/streams")["open"], 15, 0.3)
        driver_pid = world.driver().proc.pid
        procs = tree_of(driver_pid)
        print("soak: process tree " + ", ".join(f"{name} ({pid})" for pid, name in sorted(procs.items())), flush=True)

        if with_alerts:
            pusher.start()
        start = time.monotonic()
        end = start + args.minutes * 60
        never = float("inf")
        next_chat = start if with_chats else never
        next_lock = start + LOCK_EVERY_S if with_locks else never
        next_sample = start
        samples, private_samples, chats, locks = [], [], 0, 0
        by_process = {}  # (pid, name) -> private samples: which process grows
        while True:
            now = time.monotonic()
            if now >= next_sample:
                procs = tree_of(driver_pid)
                each = {pid: memory_kib(pid) for pid in procs}
                total = sum(pss for pss, _ in each.values())
                private = sum(own for _, own in each.values())
                minute = (now - start) / 60
                samples.append((now - start, total))
                private_samples.append((now - start, private))
                for pid, (_, own) in each.items():
                    by_process.setdefault((pid, procs[pid]), []).append((now - start, own))
                parts = " + ".join(f"{procs[pid]} {pss / 1024:.0f}/{own / 1024:.0f}"
                                   for pid, (pss, own) in sorted(each.items()))
                print(f"soak: {minute:5.1f} min  PSS {total / 1024:6.1f} MiB, private {private / 1024:6.1f} MiB"
                      f" ({parts})"
                      f"  alerts {pusher.sent} (delivered {pusher.delivered})  chats {chats}  locks {locks}",
                      flush=True)
                desktop.screenshot(Path(args.out) / f"soak-{len(samples):03d}.png")
                next_sample += SAMPLE_EVERY_S
            if now >= end:
                break
            if not app.session or not procs:
                raise RuntimeError("the program is gone")
            if now >= next_chat:
                answer = app.invoke("chat", {"messages": [{"role": "user", "text": "buy $ZUZU"}], "focus": None})
                assert isinstance(answer, dict), f"chat answered {answer!r}"
                chats += 1
                next_chat += CHAT_EVERY_S
            if now >= next_lock:
                app.invoke("lock_now")
                desktop.wait_until("the lock", lambda: app.invoke("lock_state")["locked"], 10, 0.2)
                app.invoke("unlock", {"secret": PIN})
                desktop.wait_until("the unlock", lambda: not app.invoke("lock_state")["locked"], 20, 0.2)
                locks += 1
                next_lock += LOCK_EVERY_S
            time.sleep(max(0.0, min(next_chat, next_lock, next_sample, end) - time.monotonic()))
        pusher.stop.set()
        if with_alerts:
            pusher.join(5)
        if pusher.delivered < pusher.sent * 0.9:
            raise RuntimeError(f"only {pusher.delivered} of {pusher.sent} alerts reached an open stream")
        def figure(series):
            slope = growth_per_hour(series)
            return "n/a (fewer than 3 samples)" if slope is None else f"{slope:+.1f} MiB/hour"

        def settled(series, minute=args.settle):  # a sample is taken a moment after its minute
            return [s for s in series if s[0] >= minute * 60 - 1]

        print(f"soak: {args.mode}, {args.minutes:g} min, {pusher.sent} alerts, {chats} chats, {locks} lock cycles; "
              f"at the end PSS {samples[-1][1] / 1024:.1f} MiB, private {private_samples[-1][1] / 1024:.1f} MiB; "
              f"growth from minute {args.settle:g}: PSS {figure(settled(samples))}, "
              f"private {figure(settled(private_samples))}", flush=True)
        if args.settle != 1:
            print(f"soak: private growth from minute 1: {figure(settled(private_samples, 1))}", flush=True)
        # The first minutes include the engine warming up its caches: growth that goes on
        # shows in the run's second half too.
        half = [s for s in private_samples if s[0] >= private_samples[-1][0] / 2]
        print(f"soak: private growth over the second half ({(half[-1][0] - half[0][0]) / 60:.0f} min): "
              f"{figure(half)}", flush=True)
        # Per process, the figures above print in whole MiB: a slope tells a slow grower from a flat one.
        print("soak: private growth by process: " + ", ".join(
            f"{name} {figure(settled(series))}" for (_, name), series in sorted(by_process.items())), flush=True)
        # What one of the loaded things adds to private memory, from the fitted growth (one kind
        # at a time only: in the mixed soak the kinds can't be told apart).
        fitted = settled(private_samples)
        slope = growth_per_hour(fitted)
        count = {"alerts": pusher.sent, "bubbles": pusher.sent, "chats": chats, "locks": locks}.get(args.mode)
        if slope is not None and count:
            hours = (fitted[-1][0] - fitted[0][0]) / 3600
            per_hour = count / (args.minutes / 60)
            print(f"soak: about {slope * 1024 / per_hour:+.2f} KiB private per {args.mode.rstrip('s')}"
                  f" ({count} in {args.minutes:g} min, fitted over {hours * 60:.0f} min)", flush=True)
        return 0
    finally:
        pusher.stop.set()
        app.stop()
        world.close()


if __name__ == "__main__":
    sys.exit(main())
