#!/usr/bin/env python3
"""A short scripted tour of Zuzu for a machine without a display: starts the program, uses it
as a user would (clicks, the quick menu, a drag, a first PIN, the link, settings) and saves a numbered screenshot of each step
plus a contact sheet of them all. Run inside `scripts/with-desktop --wm` (scripts/run does).

  tour.py ZUZU_BINARY SHOTS_DIR
"""
import subprocess
import sys
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent.parent / "tests" / "e2e"))
import desktop  # noqa: E402


def main():
    app, shots = sys.argv[1], Path(sys.argv[2])
    shots.mkdir(parents=True, exist_ok=True)
    for old in shots.glob("*.png"):
        old.unlink()
    taken = []

    def shot(step, pause=1.0, pointer_away=True):
        # The part of the screen around the window: on a whole-screen picture the character
        # would be a speck.
        if pointer_away:  # no hover glow or tooltip in the picture
            desktop.move(5, 5)
        time.sleep(pause)
        path = shots / f"{len(taken) + 1:02d}-{step}.png"
        image = desktop.screenshot(path)
        x, y, w, h = desktop.geometry(desktop.main_window())
        left = min(max(0, x + w // 2 - 480), image.width - 960)
        top = min(max(0, y + h // 2 - 300), image.height - 600)
        image.crop((left, top, left + 960, top + 600)).save(path)
        taken.append(path)
        print(f"tour: {path}", flush=True)

    def character():
        image = desktop.screenshot(shots / ".probe.png")
        # the banana's own yellow: an open panel or a bubble's emoji must not pull the box aside
        points = desktop.pixels_where(image, desktop.exactly("#dbe64e"), desktop.geometry(desktop.main_window()))
        x, y, w, h = desktop.bounding_box(points)
        return x + w // 2, y + h // 2

    proc = subprocess.Popen([app])
    try:
        desktop.main_window(20)
        shot("greeting", 2.0)
        x, y = character()
        desktop.click(x, y)
        shot("click-opens-the-panel", 1.2)
        desktop.key("Escape")
        shot("escape-closes-it", 0.8)
        desktop.click(x, y, button=3)
        shot("right-click-quick-menu", 0.8, pointer_away=False)
        desktop.key("Escape")
        desktop.drag(x, y, 900, 420)
        shot("dragged-up-the-screen", 1.2)
        x, y = character()
        desktop.click(x, y, repeat=2)
        shot("double-click-opens-the-panel-below", 1.2)
        desktop.key("Escape")
        shot("back-to-the-character", 0.8)
        # First run: a PIN, then the link (the demo service approves a code by itself after 4 s).
        x, y = character()
        desktop.click(x, y)
        shot("a-click-asks-for-a-pin", 1.2)
        desktop.sh("xdotool", "type", "--delay", "60", "482615")
        desktop.key("Tab")
        desktop.sh("xdotool", "type", "--delay", "60", "482615")
        desktop.key("Return")
        shot("pin-set-connect-next", 4.0)
        desktop.key("Return")  # "Connect" has the focus
        shot("the-link-code", 2.0)
        shot("linked", 8.0)
        # Settings, from the quick menu: Open chat, Pause, Lock Zuzu, Settings…
        desktop.key("Escape")
        time.sleep(0.8)
        x, y = character()
        desktop.click(x, y, button=3)
        time.sleep(0.8)
        desktop.key("Down", "Down", "Down", "Down", "Return")
        shot("settings", 1.5)
        desktop.key("Escape")
        # The demo service sends a sample alert to an open stream now and then: Zuzu says it.
        time.sleep(1.0)
        try:
            desktop.wait_until("a demo alert", lambda: len(desktop.pixels_where(
                desktop.screenshot(shots / ".probe.png"), lambda p: min(p) > 200 and max(p) - min(p) > 8,
                desktop.geometry(desktop.main_window()))) > 3000, 40, 1.0)
            shot("a-demo-alert-in-her-voice", 1.0)
        except AssertionError:
            print("tour: no demo alert arrived within 40 s", flush=True)
        # Chat: small talk is answered by Zuzu herself.
        x, y = character()
        desktop.click(x, y, repeat=2)
        time.sleep(1.2)
        desktop.sh("xdotool", "type", "--delay", "50", "hey zuzu")
        desktop.key("Return")
        shot("chat-small-talk", 2.5)
        desktop.key("Escape")
    finally:
        proc.terminate()
        proc.wait(10)
        (shots / ".probe.png").unlink(missing_ok=True)
    sheet = shots / "contact-sheet.png"
    subprocess.run(["montage", *map(str, taken), "-tile", "3x", "-geometry", "480x300+6+6",
                    "-title", "Zuzu tour", str(sheet)], check=True)
    print(f"tour: contact sheet {sheet}", flush=True)


if __name__ == "__main__":
    main()
