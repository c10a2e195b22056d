"""What a user sees at a glance: the tab bar with every label on one row and apart from its
neighbours (the unread badge beside "Alerts"), the shortcut the lock button names, and a system
keyring that cannot be reached, said in the lock view until it answers."""
import os
import signal
import subprocess
import time
from pathlib import Path

import desktop
from access_journeys import open_panel, view, wait_for_view
from chat_journeys import forget_login, open_chat, quiet_bubble, start_linked
from journey import journey
from webdriver import Driver
from world import App

# Page colours in the dark and the light scheme.
PANEL = ("#0d1410", "#fbfdf6")    # --bg: the panel's fill
TAB_BAR = ("#141e16", "#f0f5e6")  # --bg2: the tab bar's fill
BADGE = ("#ff7b6e", "#b3261e")    # --bad: the unread badge
WARN = ("#ffc24b", "#8a5a00")     # --warn: the keyring line
ACCENT = "#c8ff00"                # --acc: a primary button ("Set PIN")
KEYRING = "can't reach your system keyring — Zuzu will keep trying"
# Label to label, the tab bar keeps at least this much of its own fill.
GAP = 5


def any_of(colours, tolerance=0):
    tests = [desktop.near(c, tolerance) if tolerance else desktop.exactly(c) for c in colours]
    return lambda p: any(t(p) for t in tests)


def panel_box(image, win):
    """The open panel's box: its fill and its tab bar's."""
    return desktop.bounding_box(desktop.pixels_where(image, any_of(PANEL + TAB_BAR), win))


def tab_bar(image, panel):
    """The tab bar's box: the rows at the panel's top that are mostly the bar's fill."""
    px, py, pw, ph = panel
    fill = any_of(TAB_BAR)
    rows = [y for y in range(py, py + 60)
            if len(desktop.pixels_where(image, fill, (px, y, pw, 1))) > pw // 2]
    assert rows, f"no tab bar at the top of the panel {panel}"
    return px, rows[0], pw, rows[-1] - rows[0] + 1


def labels(image, bar):
    """The tab labels left to right: runs of columns with ink (anything but the bar's fill),
    split where more than GAP columns of plain fill lie between. Only the bar's middle rows
    count: the selected tab's underline and the rounded corners are left out."""
    bx, by, bw, bh = bar
    fill = any_of(TAB_BAR, 10)
    text_rows = (bx, by + bh // 4, bw, bh // 2)
    ink = desktop.pixels_where(image, lambda p: not fill(p), text_rows)
    runs = []
    for x in sorted({p[0] for p in ink}):
        if runs and x - runs[-1][1] <= GAP:
            runs[-1][1] = x
        else:
            runs.append([x, x])
    return [(a, b) for a, b in runs]


@journey
def the_tab_labels_sit_on_one_row_apart_and_ctrl_l_locks(world, steps):
    app, wid = start_linked(world, "polish-tabs")
    try:
        # Alerts while the panel is closed raise the unread badge.
        for n in range(2):
            world.service.call("POST", "/__dev/alerts", {"alert": {
                "id": f"al_polish_{n}", "kind": "fill", "level": "good", "title": f"🍌 Bought $ZUZU #{n}",
                "body": "1.5M $ZUZU for 0.42 SOL", "at": int(time.time() * 1000)}})
        desktop.wait_until("the badge", lambda: app.session.js(
            "return document.getElementById('abadge').textContent === '2'"), 15, 0.3)
        quiet_bubble(app)
        open_chat(app, steps, wid)
        time.sleep(0.5)
        image = steps.shot("tabs-with-the-badge")
        win = desktop.geometry(wid)
        bar = tab_bar(image, panel_box(image, win))
        image.crop((bar[0], bar[1], bar[0] + bar[2], bar[1] + bar[3])).resize(
            (bar[2] * 3, bar[3] * 3)).save(steps.dir / "tab-bar-x3.png")
        runs = labels(image, bar)
        gaps = [runs[i][0] - runs[i - 1][1] - 1 for i in range(1, len(runs))]
        print(f"    tab labels at {runs}, gaps {gaps}")
        # grip, Chat, Alerts + badge, Positions, wallet, settings, lock, close
        assert len(runs) == 8, f"{len(runs)} labels told apart in the tab bar, not 8: {runs} (gaps {gaps})"
        assert min(gaps) > GAP, gaps

        badge = desktop.pixels_where(image, any_of(BADGE), bar)
        assert len(badge) > 40, f"no badge drawn in the tab bar ({len(badge)} pixels)"
        bx, by, bw, bh = desktop.bounding_box(badge)
        alerts = runs[2]
        assert alerts[0] < bx and bx + bw - 1 <= alerts[1], f"the badge {bx, bw} is not in the Alerts label {alerts}"
        # The label's row: the ink of "Alerts" left of its badge, over the bar's whole height.
        fill = any_of(TAB_BAR, 10)
        letters = [y for _, y in desktop.pixels_where(
            image, lambda p: not fill(p), (alerts[0], bar[1] + 2, bx - 1 - alerts[0], bar[3] - 5))]
        top, bottom = min(letters), max(letters)
        middle = by + bh // 2
        assert top <= middle <= bottom, f"the badge (rows {by}..{by + bh - 1}) is not on the label's row {top}..{bottom}"
        assert by + bh <= bar[1] + bar[3], f"the badge reaches below the tab bar {bar}"

        # The lock button names the key that locks: Ctrl+L, pressed for real.
        title = app.session.js("return document.getElementById('lockbtn').title")
        assert title == "Lock Zuzu now (Ctrl+L)", title
        desktop.key("ctrl+l")
        wait_for_view(app, "lock")
        steps.shot("ctrl-l-locked")
    finally:
        forget_login(app, world)


class PrivateBus:
    """A session bus of its own, with nothing on it that keeps secrets until `start_keyring`."""

    def __init__(self, work):
        self.work = work
        self.work.mkdir(parents=True, exist_ok=True)
        conf = Path(__file__).resolve().parents[2] / "scripts" / "session-bus.conf"
        out = desktop.sh("dbus-daemon", f"--config-file={conf}", "--fork", "--print-address=1",
                         "--print-pid=1").split("\n")
        self.address, self.pid = out[0].strip(), int(out[1])
        self.keyring = None
        self.keyring_log = None

    def start_keyring(self):
        home = self.work / "home"
        home.mkdir(exist_ok=True)
        env = dict(os.environ, DBUS_SESSION_BUS_ADDRESS=self.address, HOME=str(home),
                   XDG_DATA_HOME=str(home / ".local" / "share"))
        self.keyring_log = open(self.work / "keyring.log", "w")
        self.keyring = subprocess.Popen(
            ["gnome-keyring-daemon", "--foreground", "--unlock", "--components=secrets"], env=env,
            stdin=subprocess.PIPE, stdout=self.keyring_log, stderr=subprocess.STDOUT)
        self.keyring.stdin.write(b"zuzu-test")
        self.keyring.stdin.close()

    def close(self):
        if self.keyring:
            self.keyring.terminate()
            self.keyring.wait(5)
            self.keyring_log.close()
        os.kill(self.pid, signal.SIGTERM)


class PrivateBusApp(App):
    """The program started through a WebDriver of its own, whose environment names the private
    bus: the program inherits it from there."""

    def __init__(self, world, name, driver):
        super().__init__(world, name)
        self.own_driver = driver

    def start_driven(self):
        self.dir.mkdir(parents=True, exist_ok=True)
        self.session = self.own_driver.session(self.world.app, ["--automation", *self.args()])
        desktop.wait_until("the page's bridge", lambda: self.session.js(
            "return typeof window.__zuzu === 'object' && document.readyState === 'complete'"), 15)
        return desktop.main_window()


@journey
def an_unreachable_keyring_is_said_and_setup_follows_once_it_answers(world, steps):
    bus = PrivateBus(world.work / "private-bus")
    # The program (through its own WebDriver) talks to that bus only.
    saved = os.environ["DBUS_SESSION_BUS_ADDRESS"]
    os.environ["DBUS_SESSION_BUS_ADDRESS"] = bus.address
    try:
        driver = Driver(world.work / "webdriver-private-bus.log")
    finally:
        os.environ["DBUS_SESSION_BUS_ADDRESS"] = saved
    app = PrivateBusApp(world, "polish-keyring", driver)
    try:
        app.start_driven()
        desktop.wait_until("the keyring's absence in the lock state", lambda: app.invoke("lock_state").get("keyring"), 20, 0.5)
        lock = app.invoke("lock_state")
        assert lock["keyring"] == KEYRING and lock["setup"] is False, lock
        open_panel(app, steps, "keyring-out-of-reach")
        wait_for_view(app, "lock")
        desktop.move(5, 5)  # no tooltip over the panel
        shown = app.session.js("return [...document.querySelectorAll('#lock h3, #lock p')].map(e => e.innerText)")
        assert shown == ["🔒 Zuzu is locked", KEYRING], shown
        assert app.session.js("return document.querySelectorAll('#lock input, #lock button').length") == 0
        time.sleep(0.3)
        image = steps.shot("keyring-line")
        panel = panel_box(image, desktop.geometry(desktop.main_window()))
        warn = desktop.pixels_where(image, any_of(WARN, 40), panel)
        assert len(warn) > 150, f"no keyring line drawn in its warning colour ({len(warn)} pixels)"

        # The keyring comes up: within a pass of the watchdog the page asks for the first PIN.
        bus.start_keyring()
        wait_for_view(app, "setup", 30)
        time.sleep(0.5)
        image = steps.shot("setup-once-it-answers")
        panel = panel_box(image, desktop.geometry(desktop.main_window()))
        assert app.invoke("lock_state").get("keyring") is None
        button = desktop.pixels_where(image, desktop.exactly(ACCENT), panel)
        assert len(button) > 300, f"no Set PIN button drawn ({len(button)} pixels)"
        warn = desktop.pixels_where(image, any_of(WARN, 40), panel)
        assert len(warn) < 40, f"the keyring line is still drawn ({len(warn)} pixels)"
        assert view(app) == "setup"
    finally:
        app.stop()
        driver.close()
        bus.close()
