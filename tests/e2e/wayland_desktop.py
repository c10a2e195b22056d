"""The private Wayland desktop (scripts/with-wayland) as a user meets it: the output's pixels by
grim, a pointer (a virtual pointer device: the headless seat has none of its own), and the
compositor's windows."""
import json
import subprocess
import sys
import time
from pathlib import Path

from PIL import Image

from desktop import sh, wait_until

HERE = Path(__file__).parent
OUTPUT = (0, 0, 1920, 1080)


class Pointer:
    """A virtual pointer device on the compositor's seat (a headless seat has none), moved and
    pressed as a hand does. One per journey; it goes with close()."""

    def __init__(self, log_path):
        self.log_path = log_path
        self.log = open(log_path, "w")
        self.proc = subprocess.Popen([sys.executable, str(HERE / "virtual_pointer.py"), str(OUTPUT[2]),
                                      str(OUTPUT[3])], stdin=subprocess.PIPE, stdout=self.log,
                                     stderr=subprocess.STDOUT, text=True)
        wait_until("the virtual pointer", lambda: "pointer ready" in Path(log_path).read_text(), 10)
        self.at = (0, 0)

    def _say(self, *words):
        self.proc.stdin.write(" ".join(map(str, words)) + "\n")
        self.proc.stdin.flush()
        time.sleep(0.05)

    def move(self, x, y):
        self._say("to", x, y)
        self.at = (x, y)

    def click(self, x, y, button=1):
        self.move(x, y)
        self._say("press", button)
        self._say("release", button)

    def drag(self, x0, y0, x1, y1, steps=12):
        """Presses, moves a few pixels as a hand does before the drag is recognised, then on to
        the end in even steps (relative moves, as a mouse makes), and releases."""
        self.move(x0, y0)
        self._say("press")

        def step_to(x, y):
            self._say("by", x - self.at[0], y - self.at[1])
            self.at = (x, y)
            # a hand's pace: the drag starts a moment after the press moved past its threshold
            # (the page takes the bubble away first), and takes the moves from then on
            time.sleep(0.02)
        for dx in (2, 4, 6):
            step_to(x0 + dx, y0)
        x0 += 6
        for i in range(1, steps + 1):
            step_to(x0 + (x1 - x0) * i // steps, y0 + (y1 - y0) * i // steps)
        time.sleep(0.2)
        self._say("release")

    def close(self):
        self.proc.stdin.close()
        self.proc.terminate()
        self.proc.wait(5)
        self.log.close()


def screenshot(path):
    sh("grim", str(path))
    return Image.open(path).convert("RGB")


def windows():
    """The compositor's windows (not its layer surfaces): [{name, shell, rect, border, floating}]."""
    found = []

    def walk(node, floating=False):
        if node.get("type") in ("con", "floating_con") and node.get("pid"):
            found.append({"name": node.get("name"), "shell": node.get("shell"), "rect": node["rect"],
                          "border": node.get("border"), "floating": floating})
        for child in node.get("nodes", []):
            walk(child, floating)
        for child in node.get("floating_nodes", []):
            walk(child, True)
    walk(json.loads(sh("swaymsg", "-t", "get_tree")))
    return found
