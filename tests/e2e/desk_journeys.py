"""Zuzu on the desk around her: a bridge sent only once the native dialog says so, a transaction
opened in the browser and addresses copied to the clipboard, a notification that keeps a locked
Zuzu's secrets, and every item of her quick menu chosen with real keys."""
import os
import re
import shlex
import time

import desktop
from access_journeys import character, finish, locked_on_screen, type_keys, view
from chat_journeys import bubble_text, click_element, forget_login, open_chat, quiet_bubble, start_linked
from journey import PIN, ensure_linked, journey, wait_for_wallet_pin_focus, wallet_first_screen
from world import App
from zuzu_screen import bubble_pixels, centre, character_beside, wait_for_panel

ZUZU = "ZuzuB4nanaPee1Mint7x9QkR2dLwYcVfHs3tUeA1pump"
SOL_TX = ("5Kx9" + "bAnAnA7" * 12)[:88]  # base58: none of 0, O, I and l
BASE_TX = "0x" + "ab12" * 16
BASE_TOKEN = "0x9e1e1ba4a5b6c7d8e9f0a1b2c3d4e5f6a7b8c9d0"


# (The wallet journeys have helpers like these; importing that module here would run its
# journeys ahead of their turn.)
def js_text(app, css, index=0):
    return app.session.js("const e = document.querySelectorAll(a[0])[a[1]]; return e ? e.innerText : null;", css, index)


def into_view(app, css, index=0):
    app.session.js("document.querySelectorAll(a[0])[a[1]].scrollIntoView({block: 'center'});", css, index)
    time.sleep(0.3)


def toast(app):
    return app.session.js("const t = document.getElementById('toast'); return t && !t.hidden ? t.innerText : null;")


# ---- the wallet ----------------------------------------------------------------------------

def open_wallet(app, steps, wid):
    """The wallet tab, enabled and opened with the PIN typed as a user does."""
    open_chat(app, steps, wid)
    click_element(app, wid, '#tabs [data-tab="wallet"]')
    first = wallet_first_screen(app, 20)
    if first == "enable":
        click_element(app, wid, "#wallet button.p", 0)
        desktop.wait_until("the PIN screen", lambda: app.session.js(
            "return !!document.querySelector('#wallet input[aria-label=\"PIN\"]')"), 20, 0.2)
    wait_for_wallet_pin_focus(app)
    type_keys(PIN)
    desktop.key("Return")
    desktop.wait_until("the balances", lambda: app.session.js("return !!document.querySelector('#wallet .subtabs')"), 40, 0.2)
    time.sleep(0.5)


def bridge_dialog(steps, step):
    dialog = desktop.wait_until("the native dialog", lambda: desktop.find_windows("^Confirm bridge$"), 30)[0]
    time.sleep(0.6)
    steps.shot(step)
    return dialog


def bridge_requests(world):
    return [r["body"] for r in world.service.requests("/api/desktop/wallet/bridge")]


@journey
def the_wallet_copies_an_address_and_bridges_only_once_confirmed(world, steps):
    app, wid = start_linked(world, "desk-bridge")
    try:
        desktop.copy("")
        open_wallet(app, steps, wid)
        steps.shot("balances")

        # "Copy" puts the deposit address on the desktop's clipboard and says so on the button.
        address = js_text(app, "#wallet .addr")
        into_view(app, '#wallet button[title="Copy the address"]')
        click_element(app, wid, '#wallet button[title="Copy the address"]', 0)
        said = desktop.wait_until("the copy's answer", lambda: (lambda t: t if t != "Copy" else None)(
            js_text(app, '#wallet button[title="Copy the address"]')), 10, 0.1)
        steps.shot("copied")
        assert said == "Copied ✓", said
        assert desktop.clipboard() == address, (desktop.clipboard(), address)
        desktop.wait_until("the button to read Copy again", lambda: js_text(
            app, '#wallet button[title="Copy the address"]') == "Copy", 10, 0.2)

        # A quote, then its confirmation: declined at the native dialog, nothing is sent.
        into_view(app, "#wallet .subtabs")
        tabs = app.session.js("return [...document.querySelectorAll('#wallet .subtabs button')].map(b => b.innerText);")
        click_element(app, wid, "#wallet .subtabs button", tabs.index("Bridge"))
        desktop.wait_until("the bridge form", lambda: app.session.js(
            "return !!document.querySelector('#wallet input[aria-label=\"Amount (in the source coin)\"]')"), 10, 0.2)
        world.service.call("DELETE", "/__dev/requests")
        click_element(app, wid, '#wallet input[aria-label="Amount (in the source coin)"]', 0)
        type_keys("0.1")
        desktop.key("Return")
        desktop.wait_until("the quote", lambda: js_text(app, "#wallet .result .card button.p") == "Confirm bridge…", 30, 0.2)
        into_view(app, "#wallet .result .card button.p")
        steps.shot("quote")
        rows = app.session.js("return [...document.querySelectorAll('#wallet .result .card dt')].map(e => e.innerText);")
        assert rows[:2] == ["Send", "Receive"], rows
        quoted = bridge_requests(world)
        assert len(quoted) == 1 and quoted[0]["op"] == "quote" and quoted[0]["amount"] == 0.1, quoted

        note = lambda: js_text(app, "#wallet .result .card p.note")
        for choice in ("no", "yes"):
            into_view(app, "#wallet .result .card button.p")
            click_element(app, wid, "#wallet .result .card button.p", 0)
            dialog = bridge_dialog(steps, f"dialog-{choice}")
            if choice == "no":
                desktop.key("Return")  # the default answer declines
                desktop.wait_until("the declined note", lambda: note() == "Not sent.", 15, 0.2)
                steps.shot("declined")
                assert bridge_requests(world) == quoted, f"a declined bridge reached the service: {bridge_requests(world)}"
                assert app.session.js("return document.querySelector('#wallet .result .card button.p').disabled") is False
            else:
                x, y, w, h = desktop.geometry(dialog)
                desktop.click(x + w * 3 // 4, y + h - 16)  # "Continue"
                desktop.wait_until("the sent note", lambda: note() not in ("Not sent.", "Once sent it can't be undone; a failed bridge refunds."), 30, 0.2)
                steps.shot("sent")
                assert note() == "🌉 Bridge sent — I'll tell you when it lands.", note()
                sent = bridge_requests(world)[1:]
                assert len(sent) == 1 and sent[0]["op"] == "confirm" and sent[0]["draftId"].startswith("br_"), sent
        assert not desktop.find_windows("^Confirm bridge$"), "the dialog stayed open"
    finally:
        desktop.copy("")
        forget_login(app, world)


# ---- links and the clipboard ---------------------------------------------------------------

class OpenerApp(App):
    """The program with a stand-in for the desktop's URL opener first on its PATH: every link it
    asks the desktop to open is written to a file instead of starting a browser."""

    def start_driven(self):
        self.dir.mkdir(parents=True, exist_ok=True)
        bin_dir = self.dir / "bin"
        bin_dir.mkdir(exist_ok=True)
        self.opened = self.dir / "opened.log"
        self.opened.write_text("")
        opener = bin_dir / "xdg-open"
        # One line per start: the number of arguments, then each after a tab.
        opener.write_text("#!/bin/sh\n{ printf '%s' \"$#\"; for a; do printf '\\t%s' \"$a\"; done; printf '\\n'; } >> "
                          + shlex.quote(str(self.opened)) + "\n")
        opener.chmod(0o755)
        # WebDriver starts the program with its own environment: a wrapper puts the stand-in first.
        wrapper = self.dir / "zuzu-with-opener"
        wrapper.write_text(f"#!/bin/sh\nPATH={shlex.quote(str(bin_dir))}:\"$PATH\" exec "
                           f"{shlex.quote(os.path.abspath(self.world.app))} \"$@\"\n")
        wrapper.chmod(0o755)
        real, self.world.app = self.world.app, str(wrapper)
        try:
            return super().start_driven()
        finally:
            self.world.app = real

    def links(self):
        return [line.split("\t") for line in self.opened.read_text().splitlines()]


def fill_alert(n, chain, token, tx, ticker):
    return {"id": f"al_desk_tx_{n}", "kind": "fill", "level": "good", "title": f"🍌 Bought {ticker}",
            "body": f"0.1 SOL → 40,000 {ticker[1:]}", "at": int(time.time() * 1000), "chain": chain, "token": token,
            "ev": {"e": "buy_filled", "ticker": ticker, "spent": "0.1 SOL", "got": f"40,000 {ticker[1:]}",
                   "chain": chain, "tx": tx}}


@journey
def view_tx_opens_the_explorer_and_a_click_copies_the_ca(world, steps):
    app = OpenerApp(world, "desk-links")
    try:
        app.start_driven()
        ensure_linked(world, app)
        wid = desktop.main_window()
        desktop.copy("")
        quiet_bubble(app)
        desktop.move(5, 5)
        time.sleep(0.5)
        world.service.call("POST", "/__dev/alerts", {"alert": fill_alert(1, "solana", ZUZU, SOL_TX, "$ZUZU")})
        desktop.wait_until("the fill's links in the bubble", lambda: app.session.js(
            "const b = document.getElementById('bubble'); return !b.hasAttribute('data-gone') && !!b.querySelector('.meta button.tx');"), 20, 0.2)
        time.sleep(0.7)  # the bubble drawn
        steps.shot("fill-bubble")
        assert js_text(app, "#bubble .meta button.tx") == "View tx ↗"

        # The pointer on the bubble keeps it up while the user picks a link.
        click_element(app, wid, "#bubble .meta button.tx", 0)
        desktop.wait_until("the explorer to be opened", app.links, 10, 0.2)
        steps.shot("view-tx")
        assert app.links() == [["1", "https://solscan.io/tx/" + SOL_TX]], app.links()
        assert not toast(app), toast(app)

        # With the panel closed, the bubble itself answers the copy.
        click_element(app, wid, "#bubble .meta code.ca", 0)
        desktop.wait_until("the copy's answer", lambda: bubble_text(app) == "📋 CA copied", 10, 0.1)
        time.sleep(0.6)
        image = steps.shot("ca-copied")
        win = desktop.geometry(wid)
        drawn = bubble_pixels(image, win)
        assert len(drawn) > 2000, f"no bubble drawn ({len(drawn)} pixels)"
        character_beside(image, win, desktop.bounding_box(drawn))
        assert desktop.clipboard() == ZUZU, desktop.clipboard()

        # In the alert list too: a fill on Base opens its transaction on Base's explorer.
        quiet_bubble(app)
        badge = lambda: app.session.js("return document.getElementById('abadge').textContent")
        unread = badge()
        world.service.call("POST", "/__dev/alerts", {"alert": fill_alert(2, "base", BASE_TOKEN, BASE_TX, "$PEEL")})
        desktop.wait_until("the Base fill", lambda: badge() != unread, 20, 0.2)
        quiet_bubble(app)
        open_chat(app, steps, wid)
        click_element(app, wid, '#tabs [data-tab="alerts"]')
        desktop.wait_until("the alert list", lambda: (app.session.js(
            "return [...document.querySelectorAll('#alist .a .t')].map(e => e.innerText);") or [None])[0] == "🍌 Bought $PEEL", 15, 0.2)
        time.sleep(0.4)
        steps.shot("alert-list")
        click_element(app, wid, "#alist .a .meta button.tx", 0)
        desktop.wait_until("the second link", lambda: len(app.links()) == 2, 10, 0.2)
        assert app.links()[1] == ["1", "https://basescan.org/tx/" + BASE_TX], app.links()
        # Over the open panel, its toast answers.
        click_element(app, wid, "#alist .a .meta code.ca", 0)
        said = desktop.wait_until("the copy toast", lambda: toast(app), 10, 0.1)
        steps.shot("list-ca-copied")
        assert said == "📋 CA copied", said
        assert desktop.clipboard() == BASE_TOKEN, desktop.clipboard()
    finally:
        desktop.copy("")
        forget_login(app, world)


# ---- notifications -------------------------------------------------------------------------

def notifications(world, since=0):
    """(summary, body, all its arguments) of each Notify call the session's bus carried after
    the log's offset `since`: app name, replaced id, icon, summary, body, actions, hints. (The
    call's first line, its time stamp and addresses, is not the notification's.)"""
    calls = world.notes_log.read_text()[since:].split("method call ")[1:]
    found = []
    for call in calls:
        arguments = call.split("\n", 1)[1] if "\n" in call else ""
        texts = re.findall(r'^\s+string "(.*)"$', arguments, re.M)
        if len(texts) >= 4:
            found.append((texts[2], texts[3], arguments))
    return found


# The notification daemon's fill for a notification of normal urgency.
NOTE_FILL = "#285577"


def note_pixels(image):
    """The daemon draws its notifications in the screen's top right corner."""
    screen_w, _ = desktop.screen_size()
    return desktop.pixels_where(image, desktop.exactly(NOTE_FILL), (screen_w - 500, 0, 500, 300))


@journey
def a_locked_hidden_zuzu_notifies_without_details(world, steps):
    app, wid = start_linked(world, "desk-locked-note")
    try:
        world.tray.choose("Lock Zuzu")
        desktop.wait_until("the lock", lambda: app.invoke("lock_state")["locked"], 10, 0.3)
        world.tray.choose("Hide Zuzu")
        desktop.wait_until("the window to hide", lambda: not desktop.find_windows("^Zuzu$"), 10)
        desktop.move(5, 5)
        desktop.sh("dunstctl", "close-all")  # an earlier journey's notification may still show
        desktop.wait_until("a clear corner", lambda: not note_pixels(steps.shot("locked-and-hidden")), 10, 0.4)
        since = len(world.notes_log.read_text())
        alert = {"id": "al_desk_locked_note", "kind": "fill", "level": "good", "title": "🍌 Bought $ZUZU",
                 "body": "0.5 SOL → 121,950 ZUZU", "at": int(time.time() * 1000), "chain": "solana",
                 "token": ZUZU, "ev": {"e": "buy_filled", "ticker": "$ZUZU", "spent": "0.5 SOL",
                                       "got": "121,950 ZUZU", "tx": SOL_TX}}
        world.service.call("POST", "/__dev/alerts", {"alert": alert})
        notes = desktop.wait_until("the system notification", lambda: notifications(world, since), 20, 0.3)
        desktop.wait_until("the notification on the screen", lambda: len(note_pixels(steps.shot("notified"))) > 3000, 10, 0.4)
        assert len(notes) == 1, notes
        summary, body, call = notes[0]
        print(f"    {summary} / {body}")
        assert (summary, body) == ("🍌 A trade filled", "Unlock Zuzu for the details."), (summary, body)
        for secret in ("ZUZU", "SOL", "121,950", "0.5", ZUZU, SOL_TX):
            assert secret not in call, f"{secret!r} in the locked notification: {call}"
    finally:
        forget_login(app, world)


# ---- the quick menu ------------------------------------------------------------------------

# Its items top to bottom (the scan item stays greyed without an address on the clipboard).
QUICK_MENU = ["Open chat", "Scan copied address", "Pause", "Lock Zuzu", "Settings…", "Hide Zuzu", "Quit Zuzu"]


def open_quick_menu(steps, step, app=None):
    """Right-clicks the character; answers the menu's box on the screen once it is drawn."""
    if app and app.session:
        quiet_bubble(app)
    desktop.move(5, 5)
    time.sleep(0.6)
    win = desktop.geometry(desktop.main_window())
    x, y = centre(character(desktop.screenshot(steps.dir / ".probe.png"), win))
    before = set(desktop.find_windows("^Zuzu$"))
    desktop.click(x, y, button=3)

    def menu():
        new = [w for w in set(desktop.find_windows("^Zuzu$")) - before if desktop.geometry(w)[3] > 100]
        return desktop.geometry(new[0]) if new else None
    box = desktop.wait_until("the quick menu", menu, 10, 0.2)
    desktop.move(5, 5)  # off the menu, so no item is highlighted by the pointer
    time.sleep(0.6)
    return box, steps.shot(step)


def menu_rows(image, box):
    """The darkest ink of each text row of a menu, top to bottom: the menu's own fill is its
    commonest colour, a row is a run of lines with anything else on them (a separator's one
    line is too thin to be a row)."""
    x, y, w, h = box
    crop = image.crop((x + 4, y + 4, x + w - 4, y + h - 4))
    fill = max(crop.getcolors(crop.width * crop.height), key=lambda c: c[0])[1]
    lum = lambda p: (p[0] * 299 + p[1] * 587 + p[2] * 114) // 1000
    data = crop.load()
    rows, run = [], None
    for j in range(crop.height):
        inked = [lum(data[i, j]) for i in range(crop.width) if abs(lum(data[i, j]) - lum(fill)) > 40]
        if inked:
            run = [j, j, min(inked)] if run is None else [run[0], j, min(run[2], min(inked))]
        elif run is not None:
            rows.append(run)
            run = None
    if run is not None:
        rows.append(run)
    return [r[2] for r in rows if r[1] - r[0] >= 4]


def greyed(image, box):
    """Which of the quick menu's items are drawn greyed: their ink is far lighter than the rest's."""
    ink = menu_rows(image, box)
    assert len(ink) == len(QUICK_MENU), f"{len(ink)} rows of text in the menu {box}: {ink}"
    darkest = min(ink)
    return [label for label, value in zip(QUICK_MENU, ink) if value > darkest + 50]


def choose(label):
    """Picks an item with the arrow keys: Down walks every item from the top, greyed ones too,
    so the same keys reach the same item whatever is greyed."""
    desktop.key(*["Down"] * (QUICK_MENU.index(label) + 1), "Return")


@journey
def every_quick_menu_item_does_its_part(world, steps):
    app, wid = start_linked(world, "desk-quick-menu")
    try:
        desktop.copy("")
        box, image = open_quick_menu(steps, "menu-unlocked", app)
        assert greyed(image, box) == ["Scan copied address"], greyed(image, box)

        # Pause, and the tray's item follows; the next menu's same item resumes.
        choose("Pause")
        desktop.wait_until("the tray's Resume", lambda: "Resume" in world.tray.labels(), 10, 0.3)
        assert app.invoke("status")["paused"] is True
        open_quick_menu(steps, "menu-paused", app)
        choose("Pause")  # now "Resume"
        desktop.wait_until("the tray's Pause", lambda: "Pause" in world.tray.labels(), 10, 0.3)
        assert app.invoke("status")["paused"] is False

        # Settings… opens the panel at the settings view.
        open_quick_menu(steps, "menu-settings", app)
        choose("Settings…")
        wait_for_panel(steps, "settings-open")
        desktop.wait_until("the settings view", lambda: view(app) == "settings", 10, 0.2)
        desktop.key("Escape")
        wait_for_panel(steps, "settings-closed", shown=False)

        # Hide Zuzu hides her; the tray then offers to show her again.
        open_quick_menu(steps, "menu-hide", app)
        choose("Hide Zuzu")
        desktop.wait_until("the window to hide", lambda: not desktop.find_windows("^Zuzu$"), 10)
        steps.shot("hidden")
        desktop.wait_until("the tray's Show Zuzu", lambda: world.tray.labels()[0] == "Show Zuzu", 10, 0.3)
        world.tray.choose("Show Zuzu")
        desktop.main_window(10)
        desktop.wait_until("the tray's Hide", lambda: world.tray.labels()[0] == "Hide Zuzu", 10, 0.3)
        app.stop()

        # Started as a user starts her, then locked: the lock item is greyed, and chosen with the
        # keys it does nothing and leaves the menu open; Quit Zuzu, the same keys away as ever,
        # ends the program as a quit should.
        tray_items = lambda: world.watcher_log.read_text().count("\nitem ")
        before = tray_items()
        app.start()
        desktop.wait_until("the new program's tray item", lambda: tray_items() > before, 15, 0.2)
        world.tray.choose("Lock Zuzu")
        locked_on_screen(steps, "locked")
        box, image = open_quick_menu(steps, "menu-locked")
        assert greyed(image, box) == ["Scan copied address", "Lock Zuzu"], greyed(image, box)
        choose("Lock Zuzu")
        time.sleep(0.6)
        steps.shot("greyed-chosen")
        assert any(desktop.geometry(w) == box for w in desktop.find_windows("^Zuzu$")), \
            "the menu closed on a greyed item"
        assert app.running()
        desktop.key("Down", "Down", "Down", "Return")  # from Lock Zuzu to Quit Zuzu
        desktop.wait_until("the program to end", lambda: not app.running(), 15, 0.3)
        assert app.proc.returncode == 0, app.proc.returncode
        desktop.wait_until("its window to go", lambda: not desktop.find_windows("^Zuzu$"), 10, 0.3)
        steps.shot("quit")
    finally:
        desktop.copy("")
        finish(app)
        world.service.call("POST", "/__dev/reset")
