"""The private desktop as a user meets it: the screen's pixels, X windows, pointer and keys."""
import os
import re
import signal
import subprocess
import time

from PIL import Image


def sh(*argv, check=True):
    return subprocess.run(argv, check=check, capture_output=True, text=True).stdout


def wait_until(what, predicate, seconds=10.0, step=0.1):
    """Polls `predicate` until it answers something true; fails the journey with `what`."""
    deadline = time.time() + seconds
    while True:
        value = predicate()
        if value:
            return value
        if time.time() > deadline:
            raise AssertionError(f"timed out waiting for {what}")
        time.sleep(step)


# ---- windows ------------------------------------------------------------------------------

def find_windows(name):
    out = sh("xdotool", "search", "--onlyvisible", "--name", name, check=False)
    return [int(w) for w in out.split()]


def geometry(wid):
    """(x, y, w, h) of a window's own area on the root, as the user sees it. (xwininfo, because
    xdotool misreports the place of a window that a window manager has framed.)"""
    out = sh("xwininfo", "-id", str(wid))
    value = lambda label: int(re.search(label + r":\s+(-?\d+)", out).group(1))
    return (value("Absolute upper-left X"), value("Absolute upper-left Y"), value("Width"),
            value("Height"))


def main_window(seconds=15):
    """Zuzu's own window. (GTK also names a 1 × 1 leader and the popup menus after the program:
    the largest match is the window the user sees.)"""
    wids = wait_until("Zuzu's window", lambda: find_windows("^Zuzu$"), seconds)
    return max(wids, key=lambda w: geometry(w)[2] * geometry(w)[3])


def window_titles():
    """Titles of every mapped top-level window (native menus and dialogs are windows too)."""
    out = sh("xwininfo", "-root", "-tree")
    return re.findall(r'^\s+0x[0-9a-f]+ "([^"]*)"', out, re.M)


def screen_size():
    out = sh("xdotool", "getdisplaygeometry")
    w, h = out.split()
    return int(w), int(h)


# ---- pointer and keys ---------------------------------------------------------------------

def click(x, y, button=1, repeat=1):
    args = ["xdotool", "mousemove", str(x), str(y), "click"]
    if repeat > 1:
        args += ["--repeat", str(repeat), "--delay", "80"]
    sh(*args, str(button))


def move(x, y):
    sh("xdotool", "mousemove", str(x), str(y))


def drag(x0, y0, x1, y1, steps=12):
    """Presses, moves a few pixels as a hand does before the drag is recognised, then on to the
    end in even steps, and releases."""
    sh("xdotool", "mousemove", str(x0), str(y0), "mousedown", "1")
    for dx in (2, 4, 6):
        time.sleep(0.05)
        sh("xdotool", "mousemove", str(x0 + dx), str(y0))
    x0 += 6
    for i in range(1, steps + 1):
        time.sleep(0.03)
        sh("xdotool", "mousemove", str(x0 + (x1 - x0) * i // steps), str(y0 + (y1 - y0) * i // steps))
    time.sleep(0.1)
    sh("xdotool", "mouseup", "1")


def key(*names):
    sh("xdotool", "key", *names)


def copy(text):
    """Puts a text on the desktop's clipboard as another program does."""
    subprocess.run(["xclip", "-selection", "clipboard"], input=text, text=True, check=True,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    time.sleep(0.2)


def clipboard():
    """What another program pasting now would get."""
    return sh("timeout", "5", "xclip", "-o", "-selection", "clipboard", check=False)


# ---- pixels -------------------------------------------------------------------------------

def screenshot(path):
    sh("import", "-window", "root", str(path))
    return Image.open(path).convert("RGB")


def hex_rgb(colour):
    colour = colour.lstrip("#")
    return tuple(int(colour[i:i + 2], 16) for i in (0, 2, 4))


def pixels_where(image, test, box=None):
    """[(x, y)] of the pixels inside `box` (x, y, w, h; whole screen when None) passing `test`."""
    x0, y0, w, h = box or (0, 0, image.width, image.height)
    x0, y0 = max(0, x0), max(0, y0)
    x1, y1 = min(image.width, x0 + w), min(image.height, y0 + h)
    crop = image.crop((x0, y0, x1, y1))
    data = crop.load()
    return [(x0 + x, y0 + y) for y in range(crop.height) for x in range(crop.width)
            if test(data[x, y])]


def exactly(colour):
    rgb = hex_rgb(colour)
    return lambda p: p == rgb


def near(colour, tolerance=6):
    rgb = hex_rgb(colour)
    return lambda p: all(abs(a - b) <= tolerance for a, b in zip(p, rgb))


def colourful(p, minimum=60):
    """A saturated pixel: neither grey, black nor white (emoji, the banana's yellow)."""
    return max(p) - min(p) >= minimum


def bounding_box(points):
    xs = [p[0] for p in points]
    ys = [p[1] for p in points]
    return min(xs), min(ys), max(xs) - min(xs) + 1, max(ys) - min(ys) + 1


def inside(inner, outer):
    x, y, w, h = inner
    ox, oy, ow, oh = outer
    return x >= ox and y >= oy and x + w <= ox + ow and y + h <= oy + oh


# ---- the compositing manager --------------------------------------------------------------

def _compositor_pids():
    """xcompmgr processes drawing this display."""
    display = f"DISPLAY={os.environ.get('DISPLAY', '')}".encode()
    pids = []
    for pid in sh("pgrep", "-x", "xcompmgr", check=False).split():
        try:
            if display in open(f"/proc/{pid}/environ", "rb").read().split(b"\0"):
                pids.append(int(pid))
        except OSError:
            pass
    return pids


def stop_compositor():
    for pid in _compositor_pids():
        os.kill(pid, signal.SIGTERM)
    wait_until("the compositor to stop", lambda: not _compositor_pids(), 5)
    time.sleep(0.5)


def start_compositor():
    """Starts xcompmgr again; it ends with the display."""
    subprocess.Popen(["xcompmgr", "-n"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    wait_until("the compositor", _compositor_pids, 5)
    time.sleep(0.5)
