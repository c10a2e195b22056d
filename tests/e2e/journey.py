"""The journeys' registry and what every journey shares: numbered screenshots of its steps, and
getting the program to a PIN and a linked account."""
import desktop

JOURNEYS = []
PIN = "482615"


def journey(fn):
    """Registers a journey: fn(world, steps), run in the order the modules define them."""
    JOURNEYS.append(fn)
    return fn


class Steps:
    """Numbered screenshots of one journey under OUT/<journey>/."""

    def __init__(self, out, name):
        self.dir = out / name
        self.dir.mkdir(parents=True, exist_ok=True)
        self.n = 0

    def shot(self, step):
        self.n += 1
        return desktop.screenshot(self.dir / f"{self.n:02d}-{step}.png")


def link_and_unlock(app, service):
    """A PIN set and the account linked, through the commands the page's views call."""
    app.invoke("lock_setup", {"secret": PIN, "touchId": False})
    code = app.invoke("link_start")["userCode"]
    service.call("POST", "/__dev/link", {"userCode": code, "outcome": "approve"})
    desktop.wait_until("the link", lambda: app.invoke("status")["linked"], 20, 0.5)
