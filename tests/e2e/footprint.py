#!/usr/bin/env python3
"""The program's memory once a user has been everywhere: linked and unlocked, the panel opened on
every tab (chat, alerts, positions, wallet, settings) and closed again, then left alone for
SETTLE seconds. Prints the proportional set size (PSS) of its process tree beside a bare
WebKitGTK page's after the same wait, and their ratio; then the tree's idle CPU over IDLE seconds
awake (she blinks, bobs and walks) and asleep (locked with her PIN: she sleeps with the padlock).

  footprint.py --app ZUZU_TEST_APP --service ZUZU_DEVSERVICE --watcher SNI_WATCHER --out DIR --bare BARE_WEBKIT

Run it inside `scripts/with-desktop --wm`. Figures are printed, never asserted.
"""

import argparse
import os
import subprocess
import sys
import tempfile
import time

import desktop
from access_journeys import character, view
from journey import link_and_unlock
from soak import descendants, memory_kib, tree_of
from world import App, World, add_world_arguments
from zuzu_screen import centre

TABS = ("chat", "alerts", "positions", "wallet", "settings")
SETTLE = float(os.environ.get("ZUZU_BENCH_SETTLE", 30))
IDLE = float(os.environ.get("ZUZU_BENCH_IDLE", 60))
TICK = os.sysconf("SC_CLK_TCK")


def cpu_percent(pids, seconds):
    """The share of one core the processes used over the next `seconds`."""
    def ticks():
        total = 0
        for pid in pids:
            try:
                with open(f"/proc/{pid}/stat") as f:
                    fields = f.read().rsplit(")", 1)[1].split()
                total += int(fields[11]) + int(fields[12])
            except OSError:
                pass
        return total
    before, t0 = ticks(), time.monotonic()
    time.sleep(seconds)
    return (ticks() - before) / TICK / (time.monotonic() - t0) * 100


def pss_mib(pids):
    return sum(memory_kib(pid)[0] for pid in pids) / 1024


def every_view(app, out):
    """Opens the panel by clicking her, shows each tab in turn, and closes it again."""
    desktop.move(5, 5)
    time.sleep(0.5)
    win = desktop.geometry(desktop.main_window())
    x, y = centre(character(desktop.screenshot(out / ".probe.png"), win))
    desktop.click(x, y)
    desktop.wait_until("the panel", lambda: view(app), 10, 0.2)
    for tab in TABS:
        app.session.js("document.querySelector(`[data-tab=\"${a[0]}\"]`).click(); return 1", tab)
        desktop.wait_until(f"the {tab} tab", lambda: view(app) == tab, 10, 0.2)
        time.sleep(1.5)  # its first load, drawn
    desktop.key("Escape")
    desktop.wait_until("the panel to close", lambda: view(app) is None, 10, 0.2)


def bare_pss(binary):
    env = dict(os.environ, XDG_CONFIG_HOME=tempfile.mkdtemp())
    proc = subprocess.Popen([binary], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        desktop.wait_until("the bare page", lambda: desktop.find_windows("^bare$"), 30, 0.1)
        time.sleep(SETTLE)
        return pss_mib([proc.pid, *descendants(proc.pid)])
    finally:
        proc.terminate()
        proc.wait()


def main():
    parser = argparse.ArgumentParser()
    add_world_arguments(parser)
    parser.add_argument("--bare", required=True)
    args = parser.parse_args()
    world = World(args.app, args.service, args.watcher, args.out)
    app = App(world, "footprint")
    try:
        app.start_driven()
        link_and_unlock(app, world.service)
        every_view(app, world.out)
        time.sleep(SETTLE)
        procs = tree_of(world.driver().proc.pid)
        zuzu = pss_mib(procs)
        awake = cpu_percent(procs, IDLE)
        app.session.js("window.__zuzu.invoke('lock_now'); return 1")
        time.sleep(2)
        asleep = cpu_percent(procs, IDLE)
    finally:
        app.stop()
        world.close()
    bare = bare_pss(args.bare)
    print(f"zuzu with every view built  PSS {zuzu:7.1f} MiB ({', '.join(sorted(set(procs.values())))})")
    print(f"bare webkit                 PSS {bare:7.1f} MiB")
    print(f"ratio                       PSS {zuzu / bare:.2f}")
    print(f"zuzu idle CPU awake {awake:5.2f} %   asleep (locked) {asleep:5.2f} %  of a core, over {IDLE:.0f} s each")
    return 0


if __name__ == "__main__":
    sys.exit(main())
