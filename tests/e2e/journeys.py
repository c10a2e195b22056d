#!/usr/bin/env python3
"""End-to-end journeys on the real program: the shell library and the embedded page as shipped,
against the substitute service on loopback, on a private desktop with a window manager and a
compositor. Driven as a user drives it (X pointer and keys; WebDriver where page elements must
be read or typed into) and checked on the screen's pixels. Every step leaves a screenshot.

  journeys.py --app ZUZU_TEST_APP --service ZUZU_DEVSERVICE --watcher SNI_WATCHER --out DIR
              [--only NAME...] [--module NAME] [--desktop x11|wayland]

Run it inside `scripts/with-desktop --wm`, or with --desktop wayland inside `scripts/with-wayland`.
"""

import argparse
import importlib
import sys
import traceback
from pathlib import Path

from journey import JOURNEYS, Steps
from world import World, add_world_arguments

# Every *_journeys.py module beside this file registers its journeys on import.
for module in sorted(Path(__file__).parent.glob("*_journeys.py")):
    importlib.import_module(module.stem)


def main():
    parser = argparse.ArgumentParser()
    add_world_arguments(parser)
    parser.add_argument("--only", nargs="*")
    parser.add_argument("--module", help="run only the journeys of NAME_journeys.py")
    parser.add_argument("--desktop", choices=("x11", "wayland"), default="x11",
                        help="the desktop it runs in: only the journeys made for it run")
    args = parser.parse_args()
    world = World(args.app, args.service, args.watcher, args.out)
    failures = 0
    try:
        for fn in JOURNEYS:
            if args.only and fn.__name__ not in args.only:
                continue
            if args.module and fn.__module__ != f"{args.module}_journeys":
                continue
            if fn.desktop != args.desktop:
                continue
            print(f"---- {fn.__name__}", flush=True)
            try:
                fn(world, Steps(world.out, fn.__name__))
                print(f"ok   {fn.__name__}", flush=True)
            except Exception:  # one journey's failure must not hide the others'
                failures += 1
                traceback.print_exc()
                print(f"FAIL {fn.__name__}", flush=True)
    finally:
        world.close()
    print(f"journeys: {failures} failure(s); screenshots under {world.out}")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
