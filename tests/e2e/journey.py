"""The journeys' registry and what every journey shares: numbered screenshots of its steps, and
getting the program to a PIN and a linked account."""
import desktop

JOURNEYS = []
PIN = "482615"


def journey(fn):
    """Registers a journey: fn(world, steps), run in the order the modules define them."""
    fn.desktop = "x11"
    JOURNEYS.append(fn)
    return fn


def wayland_journey(fn):
    """Registers a journey for the Wayland desktop of scripts/with-wayland."""
    journey(fn).desktop = "wayland"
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


def ensure_linked(world, app):
    """A PIN and the link for a program already started, whatever an earlier journey left in the
    keyring (it outlives each program), then the alert stream open."""
    lock = app.invoke("status")["lock"]
    if lock["setup"]:
        link_and_unlock(app, world.service)
    else:
        if lock["locked"]:
            app.invoke("unlock", {"secret": PIN})
        if not app.invoke("status")["linked"]:
            code = app.invoke("link_start")["userCode"]
            world.service.call("POST", "/__dev/link", {"userCode": code, "outcome": "approve"})
            desktop.wait_until("the link", lambda: app.invoke("status")["linked"], 20, 0.5)
    desktop.wait_until("the alert stream", lambda: world.service.call("GET", "/__dev/streams")["open"], 15, 0.3)


def wallet_first_screen(app, seconds=15):
    """What the wallet tab shows first: "pin" (its PIN screen) or "enable" (a first run's offer)."""
    return desktop.wait_until("the wallet's first screen", lambda: app.session.js("""
        if (document.querySelector('#wallet input[aria-label="PIN"]')) return 'pin';
        const b = document.querySelector('#wallet button.p');
        return b && b.innerText === 'Enable wallet controls' ? 'enable' : null;"""), seconds, 0.2)


def wait_for_wallet_pin_focus(app, seconds=5):
    desktop.wait_until("the PIN field's focus", lambda: app.session.js(
        "return document.activeElement && document.activeElement.getAttribute('aria-label') === 'PIN'"), seconds, 0.2)
