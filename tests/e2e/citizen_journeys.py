"""Zuzu as a citizen of the Linux desktop: she starts at login when asked, locks with the session
(the screen locker, logind's Lock and the sleep that is about to come), and steps aside while a
fullscreen window covers her screen."""
import os
import signal
import subprocess
import time
from pathlib import Path

import desktop
from access_journeys import click_row, finish, open_panel, padlock_pixels, row_box, settings_tab, start_fresh
from journey import PIN, journey
from webdriver import Driver
from world import App
from zuzu_screen import banana, drawn_character

HERE = Path(__file__).parent
AUTOSTART = "autostart/trade.korvalle.zuzu.desktop"


class CitizenDesktop:
    """What these journeys add to the world: a private "system bus" with a logind stand-in on it
    (and a screen saver on the session bus), a configuration folder of their own, and a WebDriver
    whose program sees both."""

    def __init__(self, world):
        self.dir = world.work / "citizen"
        self.config = self.dir / "xdg-config"
        self.config.mkdir(parents=True, exist_ok=True)
        self.bus = subprocess.Popen(
            ["dbus-daemon", "--config-file", str(HERE.parent.parent / "scripts/session-bus.conf"),
             "--nofork", "--print-address=1"], stdout=subprocess.PIPE, text=True)
        self.address = self.bus.stdout.readline().strip()
        env = dict(os.environ, DBUS_SYSTEM_BUS_ADDRESS=self.address)
        self.standin_log = self.dir / "login1.log"
        log = open(self.standin_log, "w")
        self.standin = subprocess.Popen(["/usr/bin/python3", str(HERE / "login1_standin.py")], env=env,
                                        stdin=subprocess.PIPE, stdout=log, stderr=subprocess.STDOUT, text=True)
        desktop.wait_until("the logind stand-in", lambda: "ready" in self.standin_log.read_text(), 10)
        saved = dict(os.environ)
        os.environ.update(DBUS_SYSTEM_BUS_ADDRESS=self.address, XDG_CONFIG_HOME=str(self.config))
        try:
            self.driver = Driver(self.dir / "webdriver.log")
        finally:
            os.environ.clear()
            os.environ.update(saved)

    def send(self, what):
        before = self.standin_log.read_text().count("sent ")
        self.standin.stdin.write(what + "\n")
        self.standin.stdin.flush()
        desktop.wait_until(f"the stand-in to send {what}",
                           lambda: self.standin_log.read_text().count("sent ") > before, 5)

    def close(self):
        self.driver.close()
        for proc in (self.standin, self.bus):
            proc.terminate()
            try:
                proc.wait(5)
            except subprocess.TimeoutExpired:
                proc.kill()


class CitizenApp(App):
    """The program driven through the citizen desktop's WebDriver."""

    def __init__(self, world, name, citizen, binary=None):
        super().__init__(world, name)
        self.citizen = citizen
        self.binary = binary or world.app

    def start_driven(self):
        self.dir.mkdir(parents=True, exist_ok=True)
        self.session = self.citizen.driver.session(self.binary, ["--automation", *self.args()])
        desktop.wait_until("the page's bridge", lambda: self.session.js(
            "return typeof window.__zuzu === 'object' && document.readyState === 'complete'"), 15)
        return desktop.main_window()


def citizen_app(world, name, binary=None):
    if not hasattr(world, "citizen"):
        world.citizen = CitizenDesktop(world)
        closing = world.close

        def close():
            world.citizen.close()
            closing()
        world.close = close
    return CitizenApp(world, name, world.citizen, binary)


def locked(app):
    return app.invoke("lock_state")["locked"]


def unlock(app):
    app.invoke("unlock", {"secret": PIN})
    assert not locked(app)


def padlock_on_screen(steps, step, shown):
    def check():
        image = steps.shot(step)
        win = desktop.geometry(desktop.main_window())
        return (len(padlock_pixels(image, win)) > 20) == shown
    desktop.wait_until(f"the padlock to {'show' if shown else 'go'}", check, 6, 0.3)


# ---- journeys ------------------------------------------------------------------------------

def autostart_box(app):
    return app.session.js("""return [...document.querySelectorAll('#settings label.row')]
        .find((e) => e.textContent.startsWith('Start Zuzu')).querySelector('input').checked""")


def launch_entry(world, entry, steps):
    """Starts the entry as a session does, through GLib's desktop-app-info (`gio launch`), and
    stops what it started once her window shows."""
    home = world.citizen.dir / "launched"
    home.mkdir(exist_ok=True)
    env = dict(os.environ, XDG_CONFIG_HOME=str(world.citizen.config), XDG_DATA_HOME=str(home / "data"),
               XDG_CACHE_HOME=str(home / "cache"))
    with open(home / "launch.log", "w") as log:
        # (a file, not a pipe: the program inherits it and outlives gio)
        done = subprocess.run(["gio", "launch", str(entry)], env=env, stdout=log, stderr=subprocess.STDOUT, timeout=20)
    assert done.returncode == 0, (home / "launch.log").read_text()
    wid = desktop.main_window(20)
    pid = int(desktop.sh("xdotool", "getwindowpid", str(wid)))
    try:
        assert os.path.realpath(f"/proc/{pid}/exe") == os.path.realpath(world.app), pid
        desktop.wait_until("her picture", lambda: drawn_character(
            steps.shot("started-by-the-entry"), desktop.geometry(wid)), 15, 0.5)
    finally:
        os.kill(pid, signal.SIGTERM)
        desktop.wait_until("the started program to end", lambda: not os.path.exists(f"/proc/{pid}"), 10, 0.2)


def open_settings_with_a_pin(app, steps):
    """A fresh, unlinked program with a PIN set, its settings view open."""
    start_fresh(app, linked=False)
    app.invoke("lock_setup", {"secret": PIN, "touchId": False})
    open_panel(app, steps, "panel")
    settings_tab(app)
    time.sleep(0.5)


@journey
def start_at_login_is_a_settings_box(world, steps):
    app = citizen_app(world, "citizen-autostart")
    entry = world.citizen.config / AUTOSTART
    try:
        open_settings_with_a_pin(app, steps)
        steps.shot("settings-off")
        assert not entry.exists()
        click_row(app, "Start Zuzu when I log in")
        desktop.wait_until("the autostart entry", entry.exists, 5)
        steps.shot("settings-on")
        text = entry.read_text()
        program = os.path.realpath(world.app)
        assert f"\nExec={program}\n" in text, text
        assert text.startswith("[Desktop Entry]\nType=Application\n"), text
        assert subprocess.run(["desktop-file-validate", str(entry)], capture_output=True, text=True).stdout == ""
        # Switched off by the desktop's own settings (the file stays), the box reads off, and
        # ticking it writes the entry afresh.
        for name, switched_off in (
                ("hidden", text + "Hidden=true\n"),
                ("gnome-disabled", text.replace("X-GNOME-Autostart-enabled=true", "X-GNOME-Autostart-enabled=false"))):
            entry.write_text(switched_off)
            click_on_tab_again(app)
            row_box(app, "Start Zuzu when I log in")  # scrolled into sight for the picture
            steps.shot(f"switched-off-{name}")
            assert not autostart_box(app), f"the box reads on for an entry switched off ({name})"
            click_row(app, "Start Zuzu when I log in")
            desktop.wait_until("the entry written afresh", lambda: entry.read_text() == text, 5)
            assert autostart_box(app)
        # Removed by hand, the box reads it when the view is drawn again.
        entry.unlink()
        click_on_tab_again(app)
        assert not autostart_box(app)
        click_row(app, "Start Zuzu when I log in")
        desktop.wait_until("the entry again", entry.exists, 5)
        click_row(app, "Start Zuzu when I log in")
        desktop.wait_until("the entry to go", lambda: not entry.exists(), 5)
        steps.shot("settings-off-again")
        click_row(app, "Start Zuzu when I log in")
        desktop.wait_until("the entry for the launch", entry.exists, 5)
    finally:
        finish(app)
    # What the box wrote starts her, read the way a session reads it.
    try:
        launch_entry(world, entry, steps)
    finally:
        entry.unlink(missing_ok=True)


@journey
def start_at_login_refuses_a_folder_it_cannot_start_from(world, steps):
    # A "%" in the program's path: GLib and systemd look the program up by the Exec word before
    # turning "%%" back into "%", so no entry would start her from here.
    folder = world.work / "citizen" / "100% sure"
    folder.mkdir(parents=True, exist_ok=True)
    binary = folder / "zuzu-test-app"
    if not binary.exists():
        os.link(world.app, binary)  # the same file: /proc/self/exe names the path it ran from
    module = folder / "zuzu-page.so"  # the page's module goes where the program goes
    if not module.exists():
        os.link(Path(world.app).parent / "zuzu-page.so", module)
    app = citizen_app(world, "citizen-autostart-percent", str(binary))
    entry = world.citizen.config / AUTOSTART
    try:
        open_settings_with_a_pin(app, steps)
        click_row(app, "Start Zuzu when I log in")
        shown = desktop.wait_until("the refusal", lambda: app.session.js(
            "const t = document.getElementById('toast'); return t && !t.hidden ? t.innerText : null;"), 5, 0.1)
        steps.shot("refused")
        assert "Zuzu can't start at login from this folder" in shown, shown
        assert not entry.exists(), entry.read_text()
        assert not autostart_box(app)
    finally:
        finish(app)
        entry.unlink(missing_ok=True)


def click_on_tab_again(app):
    app.session.js("document.querySelector('[data-tab=\"chat\"]')?.click();")
    time.sleep(0.3)
    settings_tab(app)
    time.sleep(0.5)


@journey
def she_locks_with_the_session(world, steps):
    app = citizen_app(world, "citizen-session-lock")
    citizen = world.citizen
    try:
        start_fresh(app, linked=False)
        app.invoke("lock_setup", {"secret": PIN, "touchId": False})
        desktop.wait_until("the session lookup", lambda: "call GetSessionByPID" in citizen.standin_log.read_text(), 10)
        desktop.move(5, 5)
        padlock_on_screen(steps, "unlocked", False)
        for signal in ("lock", "sleep", "screensaver"):
            citizen.send(signal)
            desktop.wait_until(f"the lock after {signal}", lambda: locked(app), 5, 0.2)
            padlock_on_screen(steps, f"locked-by-{signal}", True)
            unlock(app)
        # Only logind itself is listened to: the same signal from another peer does nothing.
        citizen.send("spoof-lock")
        time.sleep(1.5)
        assert not locked(app), "a stranger's Lock signal locked Zuzu"
        # With the sleep choice off, neither the sleep nor the screen lock closes her.
        policy = dict(app.invoke("lock_state")["policy"], onSleep=False)
        app.invoke("set_lock_policy", {"secret": PIN, "policy": policy})
        for signal in ("sleep", "lock"):
            citizen.send(signal)
        time.sleep(1.5)
        steps.shot("policy-off-still-open")
        assert not locked(app), "locked although the policy's sleep choice is off"
    finally:
        finish(app)


def fullscreen_window():
    proc = subprocess.Popen(["/usr/bin/python3", str(HERE / "fullscreen_window.py")])
    desktop.wait_until("the fullscreen window", lambda: desktop.find_windows("^fullscreen-stand-in$"), 10)
    return proc


def no_banana(image, where):
    return len(desktop.pixels_where(image, desktop.colourful, where)) < 50


def shown_when_asked(world, steps, step, win):
    desktop.wait_until("the tray's Show Zuzu", lambda: world.tray.labels()[0] == "Show Zuzu", 5, 0.3)
    world.tray.choose("Show Zuzu")
    desktop.wait_until("her on the screen at once", lambda: drawn_character(
        steps.shot(f"shown-when-{step}"), win), 3, 0.3)
    desktop.wait_until("the tray's Hide Zuzu", lambda: world.tray.labels()[0] == "Hide Zuzu", 5, 0.3)


@journey
def she_steps_aside_for_a_fullscreen_window(world, steps):
    app = citizen_app(world, "citizen-fullscreen")
    player = None
    try:
        start_fresh(app)
        desktop.wait_until("the alert stream", lambda: world.service.call("GET", "/__dev/streams")["open"], 15, 0.3)
        desktop.move(5, 5)
        time.sleep(1)
        image = steps.shot("before")
        win = desktop.geometry(desktop.main_window())
        before = banana(image, win)
        player = fullscreen_window()
        desktop.wait_until("her to step aside", lambda: no_banana(steps.shot("fullscreen"), win), 6, 0.3)
        assert not desktop.find_windows("^Zuzu$")
        # Away, an alert still reaches the user, as a system notification.
        alert = {"id": "al_e2e_fullscreen", "kind": "fill", "level": "good", "title": "🍌 Bought $PEEL",
                 "body": "0.5 SOL → 1,000 PEEL", "at": int(time.time() * 1000)}
        world.service.call("POST", "/__dev/alerts", {"alert": alert})
        desktop.wait_until("the system notification", lambda: "Bought $PEEL" in world.notes_log.read_text(), 10)
        # Away, the tray offers to show her, and asked, she comes at once, over the fullscreen window.
        shown_when_asked(world, steps, "away", win)
        player.terminate()
        player.wait(5)
        player = None
        desktop.main_window(5)
        time.sleep(1)
        image = steps.shot("back")
        win = desktop.geometry(desktop.main_window())
        after = banana(image, win)
        # the same spot; a mood may lift her picture by up to 4 px
        assert abs(after[0] - before[0]) <= 2 and abs(after[1] - before[1]) <= 4, (before, after)

        # Hidden from the tray before a fullscreen window comes, she too comes at once when asked.
        world.tray.choose("Hide Zuzu")
        desktop.wait_until("her window to go", lambda: not desktop.find_windows("^Zuzu$"), 5, 0.2)
        player = fullscreen_window()
        time.sleep(1)
        shown_when_asked(world, steps, "hidden", win)
        player.terminate()
        player.wait(5)
        player = None

        # With the choice off she is not hidden: her window stays mapped (the window manager
        # stacks the fullscreen window over it).
        app.invoke("set_desktop_prefs", {"prefs": {"autostart": False, "hideFullscreen": False}})
        player = fullscreen_window()
        time.sleep(1.5)
        steps.shot("choice-off")
        assert desktop.find_windows("^Zuzu$"), "hidden although the choice is off"
    finally:
        if player:
            player.terminate()
            player.wait(5)
        try:
            app.invoke("set_desktop_prefs", {"prefs": {"autostart": False, "hideFullscreen": True}})
        except Exception:  # the journey's own failure is the one to report
            pass
        finish(app)
