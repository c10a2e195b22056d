"""What the journeys run against: the substitute service, the program, its tray and the session's
notifications, all inside the private desktop that scripts/with-desktop --wm made."""
import json
import os
import re
import shutil
import ssl
import subprocess
import threading
import time
import urllib.request
from pathlib import Path

import desktop
from webdriver import Driver


class Service:
    """zuzu-devservice on a free loopback port, with its control API."""

    def __init__(self, binary, work):
        self.certs = work / "certs"
        self.certs.mkdir(parents=True, exist_ok=True)
        self.log_path = work / "devservice.log"
        self.log = open(self.log_path, "w")
        self.proc = subprocess.Popen([binary, "--port", "0", "--cert-dir", str(self.certs)],
                                     stdout=self.log, stderr=subprocess.STDOUT)
        line = desktop.wait_until("the substitute service", lambda: re.search(
            r"^listening (\S+)", self.log_path.read_text(), re.M), 15)
        self.origin = line.group(1)
        self.ca = str(self.certs / "ca.pem")
        self.tls = ssl.create_default_context(cafile=self.ca)

    def call(self, method, path, body=None):
        data = None if body is None else json.dumps(body).encode()
        req = urllib.request.Request(self.origin + path, data=data, method=method,
                                     headers={"Content-Type": "application/json"})
        with urllib.request.urlopen(req, context=self.tls, timeout=20) as answer:
            text = answer.read()
            return json.loads(text) if text else None

    def requests(self, path_part=""):
        return [r for r in self.call("GET", "/__dev/requests") if path_part in r["path"]]

    def close(self):
        self.proc.terminate()
        self.proc.wait(5)
        self.log.close()


class Tray:
    """The tray item as a StatusNotifier host sees it: its D-Bus menu."""

    def __init__(self, watcher_log):
        self.watcher_log = watcher_log

    def _item(self):
        lines = [l.split() for l in self.watcher_log.read_text().splitlines() if l.startswith("item ")]
        return lines[-1][1:3] if lines else None

    def _menu(self):
        bus, path = desktop.wait_until("the tray item", self._item, 10)
        props = desktop.sh("gdbus", "call", "--session", "--dest", bus, "--object-path", path,
                           "--method", "org.freedesktop.DBus.Properties.Get",
                           "org.kde.StatusNotifierItem", "Menu")
        return bus, re.search(r"objectpath '([^']*)'", props).group(1)

    def layout(self):
        bus, menu = self._menu()
        return desktop.sh("gdbus", "call", "--session", "--dest", bus, "--object-path", menu,
                          "--method", "com.canonical.dbusmenu.GetLayout", "--", "0", "-1", "@as []")

    def labels(self):
        return re.findall(r"'label': <'([^']*)'>", self.layout())

    def choose(self, label):
        bus, menu = self._menu()
        item = re.search(r"\((\d+), \{[^}]*'label': <'" + re.escape(label) + "'>", self.layout())
        assert item, f"no tray item {label!r} in {self.labels()}"
        desktop.sh("gdbus", "call", "--session", "--dest", bus, "--object-path", menu,
                   "--method", "com.canonical.dbusmenu.Event", "--", item.group(1), "clicked",
                   '<"">', "0", check=False)


# Run in the page by the test program (--script): says once the page has booted.
BOOTED_REPORTER = """(function wait() {
  if (document.documentElement.dataset.booted === '1') window.webkit.messageHandlers.zuzuTest.postMessage('booted');
  else setTimeout(wait, 20);
})();
"""
BOOTED_LINE = "[zuzu-test] booted"


class App:
    """The program under test: the shell library and the embedded page as shipped, in the test
    program that can also let a WebDriver drive the page."""

    def __init__(self, world, name):
        self.world = world
        self.dir = world.work / "apps" / name
        self.config = self.dir / "config"
        self.data = self.dir / "data"
        self.proc = None
        self.session = None
        self.log = None

    def args(self):
        return ["--origin", self.world.service.origin, "--ca", self.world.service.ca,
                "--config-dir", str(self.config)]

    def start(self):
        """Starts the program as a user does; its page keeps its storage in this app's folder.
        Answers her window once her page is up too: she shows before it, and a journey that
        pressed on her in that moment would race the page's first layout."""
        self.dir.mkdir(parents=True, exist_ok=True)
        env = dict(os.environ, XDG_DATA_HOME=str(self.data), XDG_CACHE_HOME=str(self.dir / "cache"))
        args = self.args()
        if "--script" not in args:
            script = self.dir / "booted.js"
            script.write_text(BOOTED_REPORTER)
            args = [*args, "--script", str(script)]
        log_path = self.dir / "app.log"
        seen = log_path.read_text().count(BOOTED_LINE) if log_path.exists() else 0
        self.log = open(log_path, "a")
        self.proc = subprocess.Popen([self.world.app, *args], env=env, stdout=self.log,
                                     stderr=subprocess.STDOUT)
        wid = desktop.main_window()
        desktop.wait_until("her page to be up", lambda: log_path.read_text().count(BOOTED_LINE) > seen, 15, 0.05)
        return wid

    def start_driven(self):
        """Starts the program through WebDriver, so the journey can read and type into the page.
        (Driven pages keep no storage between runs.)"""
        self.dir.mkdir(parents=True, exist_ok=True)
        self.session = self.world.driver().session(self.world.app, ["--automation", *self.args()])
        desktop.wait_until("the page's bridge", lambda: self.session.js(
            "return typeof window.__zuzu === 'object' && document.readyState === 'complete'"), 15)
        return desktop.main_window()

    def invoke(self, command, args=None):
        return self.session.js("return await window.__zuzu.invoke(a[0], a[1]);", command, args or {})

    def invoke_in_background(self, command, args=None):
        """invoke on a thread of its own, for commands that wait on a native dialog."""
        box = {}

        def run():
            box["answer"] = self.session.run(
                "return await window.__zuzu.invoke(a[0], a[1]);", command, args or {})

        thread = threading.Thread(target=run, daemon=True)
        thread.start()
        return thread, box

    def running(self):
        return self.proc is not None and self.proc.poll() is None

    def stop(self):
        if self.session:
            self.session.close()
            self.session = None
        if self.proc:
            if self.proc.poll() is None:
                self.proc.terminate()
                try:
                    self.proc.wait(10)
                except subprocess.TimeoutExpired:
                    self.proc.kill()
            self.proc = None
        if self.log:
            self.log.close()
            self.log = None
        desktop.wait_until("Zuzu's window to go", lambda: not desktop.find_windows("^Zuzu$"), 10)


def add_world_arguments(parser):
    """The programs a world runs and where it leaves its screenshots and logs."""
    for name in ("--app", "--service", "--watcher", "--out"):
        parser.add_argument(name, required=True)


class World:
    def __init__(self, app, service, watcher, out):
        self.app = app
        self.out = Path(out)
        self.work = self.out / "work"
        shutil.rmtree(self.out, ignore_errors=True)
        self.work.mkdir(parents=True)
        self.procs = []
        self._driver = None
        self.service = Service(service, self.work)
        # A tray host, so the program exports its menu over D-Bus.
        self.watcher_log = self.work / "watcher.log"
        self._spawn([watcher], self.watcher_log)
        desktop.wait_until("the tray watcher", lambda: "watcher ready" in self.watcher_log.read_text(), 10)
        self.tray = Tray(self.watcher_log)
        # The session's notification service, and a log of every notification sent to it.
        self.notes_log = self.work / "notifications.log"
        self._spawn(["dbus-monitor", "--session",
                     "type='method_call',interface='org.freedesktop.Notifications',member='Notify'"],
                    self.notes_log)
        self._spawn(["dunst"], self.work / "dunst.log")

    def _spawn(self, argv, log_path):
        log = open(log_path, "w")
        self.procs.append((subprocess.Popen(argv, stdout=log, stderr=subprocess.STDOUT), log))

    def driver(self):
        if self._driver is None:
            self._driver = Driver(self.work / "webdriver.log")
        return self._driver

    def close(self):
        if self._driver:
            self._driver.close()
        self.service.close()
        for proc, log in self.procs:
            proc.terminate()
            try:
                proc.wait(5)
            except subprocess.TimeoutExpired:
                proc.kill()
            log.close()
