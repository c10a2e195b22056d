"""A small W3C WebDriver client for WebKitWebDriver: just what the journeys use."""
import json
import socket
import subprocess
import time
import urllib.error
import urllib.request

ELEMENT = "element-6066-11e4-a52f-4f735466cecf"


class WebDriverError(Exception):
    pass


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class Driver:
    """One WebKitWebDriver process; sessions launch the program under test through it."""

    def __init__(self, log_path):
        self.port = free_port()
        self.log = open(log_path, "w")
        self.proc = subprocess.Popen(
            ["WebKitWebDriver", f"--port={self.port}", "--host=127.0.0.1"],
            stdout=self.log, stderr=subprocess.STDOUT)
        deadline = time.time() + 10
        while time.time() < deadline:
            try:
                self.request("GET", "/status")
                return
            except (OSError, WebDriverError):
                time.sleep(0.1)
        raise WebDriverError("WebKitWebDriver did not start")

    def request(self, method, path, body=None, timeout=60):
        data = None if body is None else json.dumps(body).encode()
        req = urllib.request.Request(f"http://127.0.0.1:{self.port}{path}", data=data, method=method,
                                     headers={"Content-Type": "application/json"})
        try:
            with urllib.request.urlopen(req, timeout=timeout) as answer:
                return json.loads(answer.read() or b"{}").get("value")
        except urllib.error.HTTPError as e:
            detail = e.read().decode(errors="replace")
            raise WebDriverError(f"{method} {path}: {e.code} {detail}") from None

    def session(self, binary, args):
        caps = {"capabilities": {"alwaysMatch": {
            "webkitgtk:browserOptions": {"binary": binary, "args": args}}}}
        value = self.request("POST", "/session", caps, timeout=90)
        return Session(self, value["sessionId"])

    def close(self):
        self.proc.terminate()
        try:
            self.proc.wait(5)
        except subprocess.TimeoutExpired:
            self.proc.kill()
        self.log.close()


class Session:
    def __init__(self, driver, sid):
        self.driver = driver
        self.sid = sid

    def _call(self, method, path, body=None, timeout=60):
        return self.driver.request(method, f"/session/{self.sid}{path}", body, timeout)

    def run(self, script, *args):
        """Runs `script` (a function body) in the page; awaits a promise it returns."""
        return self._call("POST", "/execute/async", {
            "script": "const done = arguments[arguments.length - 1];"
                      f"Promise.resolve((async (...a) => {{ {script} }})(...Array.from(arguments).slice(0, -1)))"
                      ".then(v => done({ok: v === undefined ? null : v}), e => done({err: String(e && e.message || e)}));",
            "args": list(args)})

    def js(self, script, *args):
        """Like run, but raises when the script throws or its promise rejects."""
        out = self.run(script, *args)
        if "err" in out:
            raise WebDriverError(out["err"])
        return out["ok"]

    def find(self, css):
        value = self._call("POST", "/element", {"using": "css selector", "value": css})
        return value[ELEMENT]

    def type(self, css, text):
        self._call("POST", f"/element/{self.find(css)}/value", {"text": text})

    def click(self, css):
        self._call("POST", f"/element/{self.find(css)}/click", {})

    def close(self):
        try:
            self._call("DELETE", "", timeout=20)
        except (OSError, WebDriverError):
            pass
