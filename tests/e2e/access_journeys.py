"""The lock, setup, connect and settings views as a user meets them: the first PIN and the link,
locking and unlocking, the wait after wrong PINs, the reset of a forgotten PIN, and the settings
that reach the core or survive a restart."""
import json
import time

import desktop
from journey import PIN, journey, link_and_unlock
from world import App, BOOTED_REPORTER
from zuzu_screen import centre, wait_for_panel

PADLOCK = "#ffd400"  # the padlock's body, drawn over the character while locked
PEEL = "#dbe64e"     # the banana's own yellow: where the character is, whatever else is drawn
CAP = "#c8ff00"      # the Chartreuse Cap's green


def character(image, win):
    """The character's box: its peel's pixels (a bubble's emoji must not pull the box aside)."""
    points = desktop.pixels_where(image, desktop.exactly(PEEL), win)
    assert len(points) > 300, f"no character in the window {win} ({len(points)} pixels)"
    return desktop.bounding_box(points)


# ---- the page as the journeys read it (WebDriver) and touch it (X) -------------------------

def view(app):
    return app.session.js("""
        if (document.getElementById('panel').hidden) return null;
        const v = [...document.querySelectorAll('.view')].filter((e) => !e.hidden);
        return v.length === 1 ? v[0].id : null;""")


def text(app, css):
    return app.session.js("const e = document.querySelector(a[0]); return e ? e.textContent : null;", css)


def on_screen(app, css):
    """Where an element is on the screen: its box in the window plus the window's place."""
    r = app.session.js("""
        const e = document.querySelector(a[0]);
        if (!e) return null;
        e.scrollIntoView({block: 'nearest'});
        const b = e.getBoundingClientRect();
        return [b.x, b.y, b.width, b.height];""", css)
    assert r, f"no {css} on the page"
    wx, wy, _, _ = desktop.geometry(desktop.main_window())
    return int(wx + r[0]), int(wy + r[1]), int(r[2]), int(r[3])


def click_on(app, css):
    desktop.click(*centre(on_screen(app, css)))


def type_keys(text_to_type):
    """Types as a user does, into whatever has the keyboard focus."""
    desktop.sh("xdotool", "type", "--delay", "60", text_to_type)


def wait_for_view(app, name, seconds=10):
    return desktop.wait_until(f"the {name} view", lambda: view(app) == name, seconds, 0.2)


def wait_for_text(app, css, want, seconds=10):
    return desktop.wait_until(f"{want!r} in {css}", lambda: (text(app, css) or "").startswith(want) or None,
                              seconds, 0.2)


def open_panel(app, steps, step):
    """Clicks the character, as a user opens Zuzu; answers the screenshot with the panel."""
    desktop.move(5, 5)
    time.sleep(0.4)
    win = desktop.geometry(desktop.main_window())
    x, y = centre(character(desktop.screenshot(steps.dir / ".probe.png"), win))
    desktop.click(x, y)
    return wait_for_panel(steps, step)


def padlock_pixels(image, win):
    return desktop.pixels_where(image, desktop.exactly(PADLOCK), win)


def locked_on_screen(steps, step, locked=True):
    """The padlock shows over the character exactly while Zuzu is locked."""
    def check():
        win = desktop.geometry(desktop.main_window())
        image = steps.shot(step)
        count = len(padlock_pixels(image, win))
        return image if (count > 150) == locked else None
    desktop.move(5, 5)
    return desktop.wait_until(f"the padlock to {'show' if locked else 'go'}", check, 8, 0.4)


def unlock_by_typing(app, steps, step, secret=PIN):
    """The lock view's field has the focus: type the secret and press Return."""
    wait_for_view(app, "lock")
    type_keys(secret)
    desktop.key("Return")


def forget_the_pin(app):
    """The keyring outlives each program: a PIN left by an earlier journey is reset the way a
    user resets a forgotten one (unlinking while locked wipes the local login)."""
    if app.invoke("status")["lock"]["setup"]:
        return
    app.invoke("lock_now")
    app.invoke("unlink")
    desktop.wait_until("the reset", lambda: app.invoke("status")["lock"]["setup"], 10, 0.3)


def finish(app):
    """Stops the program and leaves no PIN in the keyring for the journeys after this one."""
    try:
        if not app.session:
            app.stop()
            app.start_driven()
        forget_the_pin(app)
    finally:
        app.stop()


def start_fresh(app, linked=True):
    app.start_driven()
    forget_the_pin(app)
    if linked:
        link_and_unlock(app, app.world.service)


# ---- journeys ------------------------------------------------------------------------------

@journey
def first_run_sets_a_pin_and_links(world, steps):
    app = App(world, "access-first-run")
    try:
        start_fresh(app, linked=False)
        open_panel(app, steps, "setup-opens")
        wait_for_view(app, "setup")
        assert text(app, "#setup h3") == "🔒 First, protect Zuzu with a PIN"
        # A PIN of four digits in a row: refused with the rule, and never sent.
        type_keys("1234")
        desktop.key("Tab")
        type_keys("1234")
        desktop.key("Return")
        wait_for_text(app, "#setup .note", "That PIN is too easy to guess — avoid 1111 or 1234-style PINs.")
        steps.shot("weak-pin-refused")
        assert app.invoke("status")["lock"]["setup"], "a refused PIN was set"
        # The user corrects both fields.
        desktop.key("shift+Tab", "ctrl+a")
        type_keys(PIN)
        desktop.key("Tab", "ctrl+a")
        type_keys(PIN)
        desktop.key("Return")
        wait_for_view(app, "connect", 30)
        assert app.session.js("return document.getElementById('toast').textContent") == \
            "PIN set! Now let's connect your account."
        steps.shot("pin-set-connect")
        # "Connect" has the focus: Return asks for a code.
        desktop.key("Return")
        code = desktop.wait_until("the link code", lambda: text(app, "#connect .code"), 15, 0.3)
        lines = app.session.js("return [...document.querySelectorAll('#connect p')].map((p) => p.textContent)")
        assert f"In Telegram: send @korvallebot  /desktop {code}" in lines, lines
        # the code is drawn big, in yellow, inside the panel (on a busy machine the screen can
        # show it a few frames after the page has it)
        codebox = on_screen(app, "#connect .code")
        yellow = lambda p: p[0] > 120 and p[1] > 90 and p[2] < 60
        desktop.wait_until("the code drawn in yellow", lambda: len(desktop.pixels_where(
            steps.shot("code-shown"), yellow, codebox)) > 100, 5, 0.5)
        world.service.call("POST", "/__dev/link", {"userCode": code, "outcome": "approve"})
        wait_for_view(app, "chat", 30)
        assert app.invoke("status")["linked"]
        assert text(app, "#toast") == "We're connected! 🍌 I'll ping you about fills, take-profits and stop-losses."
        steps.shot("linked")
        desktop.key("Escape")
        wait_for_panel(steps, "closed", shown=False)
    finally:
        finish(app)


@journey
def lock_from_the_tray_the_menu_and_the_shortcut_then_unlock(world, steps):
    app = App(world, "access-lock")
    try:
        start_fresh(app)
        locked_on_screen(steps, "unlocked", locked=False)
        # 1. the tray's item
        world.tray.choose("Lock Zuzu")
        locked_on_screen(steps, "tray-locked")
        open_panel(app, steps, "lock-view")
        unlock_by_typing(app, steps, "typed")
        wait_for_view(app, "chat", 30)
        desktop.key("Escape")
        locked_on_screen(steps, "unlocked-again", locked=False)
        # 2. the quick menu: Open chat, Scan (greyed, still a stop of the keys), Pause, Lock Zuzu
        win = desktop.geometry(desktop.main_window())
        x, y = centre(character(steps.shot("before-menu"), win))
        desktop.click(x, y, button=3)
        time.sleep(0.8)
        steps.shot("quick-menu")
        desktop.key("Down", "Down", "Down", "Down", "Return")
        locked_on_screen(steps, "menu-locked")
        assert app.invoke("status")["lock"]["locked"]
        open_panel(app, steps, "lock-view-2")
        unlock_by_typing(app, steps, "typed-2")
        wait_for_view(app, "chat", 30)
        # 3. the shortcut, with the panel open and the message field focused
        desktop.key("ctrl+l")
        wait_for_view(app, "lock")
        locked_on_screen(steps, "shortcut-locked")
        unlock_by_typing(app, steps, "typed-3")
        wait_for_view(app, "chat", 30)
        locked_on_screen(steps, "unlocked-at-last", locked=False)
    finally:
        finish(app)


@journey
def wrong_pins_make_her_wait_then_the_right_pin_opens(world, steps):
    app = App(world, "access-wrong")
    try:
        start_fresh(app)
        app.invoke("lock_now")
        open_panel(app, steps, "lock-view")
        for n in range(1, 5):
            wait_for_view(app, "lock")
            desktop.wait_until("Unlock to be enabled", lambda: not app.session.js(
                "return document.querySelector('#lock button.p').disabled"), 10, 0.2)
            type_keys("000000")
            desktop.key("Return")
            desktop.wait_until(f"wrong PIN {n}", lambda: app.invoke("status")["lock"]["fails"] == n, 20, 0.3)
        wait_for_text(app, "#lock .note", "Too many wrong PINs — wait ")
        assert app.session.js("return document.querySelector('#lock button.p').disabled")
        first = text(app, "#lock .note")
        steps.shot("waiting")
        time.sleep(2.2)
        later = text(app, "#lock .note")
        assert later != first, f"the wait is not counted down: {first!r} then {later!r}"
        wait_for_text(app, "#lock .note", "Try again.", 40)
        steps.shot("try-again")
        # the field had the focus after the last refusal
        type_keys(PIN)
        desktop.key("Return")
        wait_for_view(app, "chat", 30)
        assert app.invoke("status")["lock"]["fails"] == 0
        locked_on_screen(steps, "unlocked", locked=False)
    finally:
        finish(app)


@journey
def a_forgotten_pin_is_reset_by_unlinking(world, steps):
    app = App(world, "access-reset")
    try:
        start_fresh(app)
        app.invoke("lock_now")
        open_panel(app, steps, "lock-view")
        wait_for_view(app, "lock")
        before = len(world.service.requests("/logout"))
        click_on(app, "#lock button.danger")
        time.sleep(0.3)
        assert text(app, "#lock button.danger").startswith("Click again:"), text(app, "#lock button.danger")
        steps.shot("first-press")
        assert app.invoke("status")["linked"], "one press already unlinked"
        click_on(app, "#lock button.danger")
        wait_for_view(app, "setup", 20)
        steps.shot("reset-to-setup")
        status = app.invoke("status")
        assert status["lock"]["setup"] and not status["linked"], status
        assert len(world.service.requests("/logout")) == before + 1, "the old device was not revoked"
    finally:
        finish(app)


def settings_tab(app):
    click_on(app, '[data-tab="settings"]')
    wait_for_view(app, "settings")


def row_box(app, title):
    """The screen box of the control of the settings row whose title starts with `title`."""
    r = app.session.js("""
        const row = [...document.querySelectorAll('#settings label.row')]
          .find((e) => e.querySelector('b')?.textContent.startsWith(a[0]));
        if (!row) return null;
        const box = row.querySelector('input, select');
        box.scrollIntoView({block: 'nearest'});
        const b = box.getBoundingClientRect();
        return [b.x, b.y, b.width, b.height];""", title)
    assert r, f"no settings row {title!r}"
    wx, wy, _, _ = desktop.geometry(desktop.main_window())
    return int(wx + r[0]), int(wy + r[1]), int(r[2]), int(r[3])


def click_row(app, title):
    """Clicks the box of the settings row whose title starts with `title`."""
    desktop.click(*centre(row_box(app, title)))


def prefs_file(app):
    found = list(app.config.rglob("prefs.json"))
    return json.loads(found[0].read_text()) if found else {}


@journey
def settings_reach_the_core(world, steps):
    app = App(world, "access-settings")
    try:
        start_fresh(app)
        open_panel(app, steps, "opened")
        settings_tab(app)
        shot = steps.shot("settings")
        # An unticked box reads as empty on the light panel, a ticked one as ticked.
        for title, ticked in (("Watch my clipboard", False), ("Ask every time Zuzu starts", True)):
            x, y, w, h = row_box(app, title)
            inner = desktop.pixels_where(shot, lambda p: sum(p) < 3 * 128, (x + 3, y + 3, w - 6, h - 6))
            dark = len(inner) / max(1, (w - 6) * (h - 6))
            assert (dark > 0.1) == ticked, f"{title}: {dark:.0%} of its box is dark"
        # The lock policy, behind the PIN: lock chat and positions too.
        click_row(app, "Lock chat & positions too")
        wait_for_text(app, "#settings form.policy + p", "Enter your current PIN to save.")
        click_on(app, '#settings input[placeholder="Current PIN to save"]')
        type_keys(PIN)
        desktop.key("Return")
        wait_for_text(app, "#settings form.policy + p", "✅ Saved.", 30)
        steps.shot("policy-saved")
        assert app.invoke("status")["lock"]["policy"]["gateViews"] is True
        # A new PIN: the lock then opens with it.
        new_pin = "735190"
        click_on(app, '#settings input[placeholder="Current PIN"]')
        type_keys(PIN)
        desktop.key("Tab")
        type_keys(new_pin)
        desktop.key("Tab")
        type_keys(new_pin)
        desktop.key("Return")
        wait_for_text(app, "#settings form.change .note", "✅ PIN changed.", 30)
        steps.shot("pin-changed")
        app.invoke("lock_now")
        wait_for_view(app, "lock")
        type_keys(new_pin)
        desktop.key("Return")
        wait_for_view(app, "chat", 30)
        # The two preferences reach the core and its file.
        settings_tab(app)
        click_row(app, "Watch my clipboard")
        click_row(app, "Tell me about new Tidebot calls")
        desktop.wait_until("both preferences in the core", lambda: app.invoke("status")["prefs"] ==
                           {"clipboard": True, "calls": True}, 10, 0.3)
        stored = prefs_file(app)
        assert stored.get("clipboard") is True and stored.get("calls") is True, stored
        steps.shot("prefs-on")
        # Unlink, with its two presses.
        click_on(app, "#settings button.danger")
        time.sleep(0.3)
        assert text(app, "#settings button.danger").startswith("Click again: unlink")
        steps.shot("unlink-armed")
        click_on(app, "#settings button.danger")
        desktop.wait_until("the unlink", lambda: not app.invoke("status")["linked"], 20, 0.3)
        wait_for_view(app, "connect", 10)
        steps.shot("unlinked")
        assert not app.invoke("status")["lock"]["setup"], "unlinking while unlocked lost the PIN"
    finally:
        finish(app)


class ReportingApp(App):
    """The program started plainly, as a user does, with a test script that reports where the
    page's controls are and what they hold (lines "[zuzu-test] {...}" in its log): a plain start
    has no WebDriver, and only a plain start keeps the page's storage for the next one."""

    REPORTER = """
      setInterval(() => {
        const at = (css) => { const e = document.querySelector(css);
          if (!e || !e.getClientRects().length) return null;
          const b = e.getBoundingClientRect(); return [b.x, b.y, b.width, b.height]; };
        const value = (css) => document.querySelector(css)?.value ?? null;
        const views = [...document.querySelectorAll('.view')].filter((e) => !e.hidden).map((e) => e.id);
        window.webkit.messageHandlers.zuzuTest.postMessage(JSON.stringify({
          viewBox: at('#settings'),
          view: document.getElementById('panel').hidden ? null : views[0],
          settingsTab: at('[data-tab="settings"]'),
          hatRow: at('#settings label.row:has(select[aria-label="Zuzu\\'s hat"]) b'),
          glowRow: at('#settings label.row:has(select[aria-label="Zuzu\\'s glow"]) b'),
          hat: value('#settings select[aria-label="Zuzu\\'s hat"]'),
          glow: value('#settings select[aria-label="Zuzu\\'s glow"]'),
        }));
      }, 300);"""

    def args(self):
        script = self.dir / "reporter.js"
        self.dir.mkdir(parents=True, exist_ok=True)
        script.write_text(self.REPORTER + BOOTED_REPORTER)
        return [*super().args(), "--script", str(script)]

    def report(self):
        lines = [l for l in (self.dir / "app.log").read_text().splitlines() if l.startswith("[zuzu-test] {")]
        return json.loads(lines[-1][len("[zuzu-test] "):]) if lines else {}

    def wait_report(self, what, test, seconds=10):
        return desktop.wait_until(what, lambda: (lambda r: r if test(r) else None)(self.report()), seconds, 0.3)

    def reveal(self, key):
        """Scrolls the panel's view with the mouse wheel, as a user does, until `key` shows."""
        for _ in range(20):
            r = self.wait_report(key, lambda r: r.get(key) and r.get("viewBox"))
            box, view = r[key], r["viewBox"]
            top, bottom = view[1] + 4, view[1] + view[3] - 4
            if top < box[1] and box[1] + box[3] < bottom:
                return
            wx, wy, _, _ = desktop.geometry(desktop.main_window())
            desktop.move(int(wx + view[0] + view[2] / 2), int(wy + view[1] + view[3] / 2))
            desktop.sh("xdotool", "click", "5" if box[1] > top else "4")
            time.sleep(0.5)
        raise AssertionError(f"could not scroll {key} into view")

    def click(self, key):
        r = self.wait_report(key, lambda r: r.get(key))[key]
        wx, wy, _, _ = desktop.geometry(desktop.main_window())
        desktop.click(int(wx + r[0] + r[2] / 2), int(wy + r[1] + r[3] / 2))


def glow_pixels(image, win):
    """Pixels of the glow's light outline around the character (only near her: a bubble beside
    her is not glow). The sprite itself has no such pale warm colour."""
    peel = character(image, win)
    near = (peel[0] - 14, peel[1] - 40, peel[2] + 28, peel[3] + 60)
    return desktop.pixels_where(image, lambda p: p[0] >= 220 and p[1] >= 215 and 150 <= p[2] <= 235, near)


@journey
def the_outfit_and_glow_survive_a_restart(world, steps):
    app = ReportingApp(world, "access-looks")
    try:
        start_fresh(app, linked=False)
        app.stop()
        app.start()
        time.sleep(1.5)
        win = desktop.geometry(desktop.main_window())
        before = steps.shot("start")
        assert len(glow_pixels(before, win)) > 100, "no glow around the character at first"
        open_panel(app, steps, "setup")
        app.wait_report("the setup view", lambda r: r.get("view") == "setup")
        type_keys(PIN)
        desktop.key("Tab")
        type_keys(PIN)
        desktop.key("Return")
        app.wait_report("the connect view", lambda r: r.get("view") == "connect", 30)
        app.click("settingsTab")
        app.wait_report("the settings view", lambda r: r.get("view") == "settings")
        # A click on a row's name focuses its drop-down; the arrow key picks the next choice.
        app.reveal("glowRow")
        # (a focused drop-down takes the next choice on the arrow key, without opening its list)
        app.click("hatRow")
        desktop.key("Down")
        app.wait_report("the cap", lambda r: r.get("hat") == "cap")
        app.click("glowRow")
        desktop.key("Down", "Down")
        app.wait_report("the glow off", lambda r: r.get("glow") == "off")
        steps.shot("dressed")
        desktop.key("Escape")
        wait_for_panel(steps, "closed", shown=False)
        time.sleep(2)  # the page's storage reaches the disk
        world.tray.choose("Quit Zuzu")
        desktop.wait_until("the program to end", lambda: not app.running(), 10)
        app.stop()

        app.start()
        time.sleep(2)
        desktop.move(5, 5)
        win = desktop.geometry(desktop.main_window())
        image = steps.shot("restarted")
        box = character(image, win)
        cap = desktop.pixels_where(image, desktop.exactly(CAP), (box[0] - 10, box[1] - 30, box[2] + 20, box[3] // 2))
        assert len(cap) > 100, f"no cap on the character after the restart ({len(cap)} pixels)"
        assert len(glow_pixels(image, win)) < 20, "the glow came back after the restart"
        # and the settings say so
        open_panel(app, steps, "lock-view")
        app.wait_report("the lock view", lambda r: r.get("view") == "lock")
        type_keys(PIN)
        desktop.key("Return")
        app.wait_report("unlocked", lambda r: r.get("view") == "connect", 30)
        app.click("settingsTab")
        seen = app.wait_report("the settings", lambda r: r.get("view") == "settings" and r.get("hat"))
        assert seen["hat"] == "cap" and seen["glow"] == "off", seen
        steps.shot("settings-after-restart")
    finally:
        finish(app)
