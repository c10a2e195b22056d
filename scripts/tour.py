#!/usr/bin/env python3
"""A short scripted tour of Zuzu for a machine without a display: starts the program, uses it
as a user would (clicks, the quick menu, a drag, a first PIN, the link, settings, chat, the
wallet's balances, a copied token address scanned from the bubble) and saves a numbered
screenshot of each step plus a contact sheet of them all. Run inside `scripts/with-desktop --wm`
(scripts/run does).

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

    def panel():
        """The open panel's box on the screen: its fill and its tab bar's (dark or light scheme)
        inside the window."""
        image = desktop.screenshot(shots / ".probe.png")
        fills = [desktop.hex_rgb(c) for c in ("#0d1410", "#141e16", "#fbfdf6", "#f0f5e6")]
        points = desktop.pixels_where(image, lambda p: p in fills, desktop.geometry(desktop.main_window()))
        return desktop.bounding_box(points)

    def bubble_chip(label_index):
        """The centre of one of the bubble's action chips, found by their lime text."""
        image = desktop.screenshot(shots / ".probe.png")
        win = desktop.geometry(desktop.main_window())
        fill = desktop.pixels_where(image, desktop.exactly("#fffef2"), win)
        lime = desktop.pixels_where(image, desktop.near("#c8ff00", 40), desktop.bounding_box(fill))
        chips = []  # runs of lime columns, a chip's label each
        for x in sorted({p[0] for p in lime}):
            if chips and x - chips[-1][-1] <= 12:
                chips[-1].append(x)
            else:
                chips.append([x])
        ys = [p[1] for p in lime]
        xs = chips[label_index]
        return (xs[0] + xs[-1]) // 2, (min(ys) + max(ys)) // 2

    def character():
        image = desktop.screenshot(shots / ".probe.png")
        # the banana's own yellow: an open panel or a bubble's emoji must not pull the box aside
        points = desktop.pixels_where(image, desktop.exactly("#dbe64e"), desktop.geometry(desktop.main_window()))
        x, y, w, h = desktop.bounding_box(points)
        return x + w // 2, y + h // 2

    def open_settings():
        """From the quick menu: Open chat, Scan copied address, Pause, Lock Zuzu, Settings…"""
        time.sleep(0.8)
        x, y = character()
        desktop.click(x, y, button=3)
        time.sleep(0.8)
        desktop.key("Down", "Down", "Down", "Down", "Down", "Return")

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
        # Settings, from the quick menu.
        desktop.key("Escape")
        open_settings()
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
        # The wallet: its tab is the first of the four 32 px icons at the tab bar's right end.
        # Its controls are switched on once (the demo's "Telegram" approves after 4 s), then
        # every opening asks for the PIN.
        px, py, pw, _ = panel()
        desktop.click(px + pw - 3 * 32 - 16, py + 16)
        shot("wallet-controls-off", 1.5)
        desktop.key("Return")  # "Enable wallet controls" has the focus
        shot("wallet-waiting-for-telegram", 1.5)
        time.sleep(6.0)
        shot("wallet-asks-for-the-pin", 0.5)
        desktop.sh("xdotool", "type", "--delay", "60", "482615")
        desktop.key("Return")
        shot("wallet-balances", 3.0)
        desktop.key("Escape")
        # A token address copied in another program: with the clipboard preference on (the
        # first box in Settings), Zuzu offers to scan it, and scans it from her bubble.
        open_settings()
        time.sleep(1.5)
        desktop.key("space")
        shot("clipboard-watch-on", 1.0)
        desktop.key("Escape")
        time.sleep(1.0)
        desktop.sh("sh", "-c", "printf %s ZuzuB4nanaPee1Mint7x9QkR2dLwYcVfHs3tUeA1pump"
                   " | xclip -selection clipboard >/dev/null 2>&1")
        shot("a-copied-address-scan-it", 3.0)
        try:
            desktop.click(*bubble_chip(0))  # "Scan"
            shot("the-scan-result", 2.5)
        except (AssertionError, IndexError, ValueError):
            print("tour: no scan prompt in the bubble", flush=True)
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
