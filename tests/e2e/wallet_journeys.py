"""Token scans and the wallet as a user meets them: a copied address offered in the bubble and
scanned from there, the quick menu's scan item with the chain picked in the bubble, a watched
token that survives a restart, and the wallet tab opened with the PIN, its deposit QR code read
back from the screen, a withdrawal sent only once the native dialog is confirmed, and the
relock after two idle minutes."""
import json
import tempfile
import time
from pathlib import Path

import desktop
from access_journeys import ReportingApp, finish, open_panel, type_keys
from chat_journeys import bubble_text, click_element, forget_login, open_chat, quiet_bubble, start_linked
from journey import PIN, journey, link_and_unlock, wait_for_wallet_pin_focus, wallet_first_screen
from zuzu_screen import alert_bubble_pixels, banana, bubble_pixels, centre, character_beside, wait_for_panel

# The substitute service's sample tokens: $ZUZU green on Solana, $PEEL on Base and Ethereum.
ZUZU = "ZuzuB4nanaPee1Mint7x9QkR2dLwYcVfHs3tUeA1pump"
PEEL = "0x9e1e1ba4a5b6c7d8e9f0a1b2c3d4e5f6a7b8c9d0"
# The clipboard is polled every 1.5 s; the core's answer and the bubble's drawing come on top.
PROMPT_SECONDS = 1.5 + 0.5
WATCHING = "👁 Watching $ZUZU on Solana for 24 h — I'll tell you if it moves 25% or turns red."


def wait_bubble(app, what, starts, seconds=15):
    return desktop.wait_until(what, lambda: (lambda t: t if t and t.startswith(starts) else None)(bubble_text(app)), seconds, 0.05)


def bubble_buttons(app):
    return app.session.js("return [...document.querySelectorAll('#bubble .acts button')].map(b => b.innerText);")


def scans_sent(world):
    return [r["body"] for r in world.service.requests("/api/desktop/scan")]


def bubble_drawn(image, wid, level=None):
    """A bubble (of a level's colour) is drawn on the screen with the character beside it."""
    drawn = alert_bubble_pixels(image, level) if level else bubble_pixels(image)
    assert len(drawn) > 2000, f"no bubble drawn ({len(drawn)} pixels)"
    character_beside(image, desktop.geometry(wid), desktop.bounding_box(drawn))


@journey
def a_copied_address_is_offered_and_scanned(world, steps):
    app, wid = start_linked(world, "scan-clipboard")
    try:
        desktop.copy("nothing to see")
        # The preference is off by default: turned on in Settings, with a real click on its box.
        open_chat(app, steps, wid)
        click_element(app, wid, '#tabs [data-tab="settings"]')
        desktop.wait_until("the settings view", lambda: app.session.js(
            "return !document.getElementById('settings').hidden && !!document.querySelector('#settings input[type=checkbox]')"), 10, 0.2)
        click_element(app, wid, '#settings input[type=checkbox]', 0)
        desktop.wait_until("the clipboard preference", lambda: app.invoke("status")["prefs"]["clipboard"], 10, 0.2)
        steps.shot("clipboard-on")
        click_element(app, wid, "#close")
        wait_for_panel(steps, "closed", shown=False)
        quiet_bubble(app)
        desktop.move(5, 5)
        time.sleep(2)
        world.service.call("DELETE", "/__dev/requests")

        desktop.copy(ZUZU)
        started = time.monotonic()
        said = wait_bubble(app, "the clipboard prompt", "You copied", 10)
        took = time.monotonic() - started
        time.sleep(0.6)  # the bubble's fade-in
        image = steps.shot("prompt")
        print(f"    the prompt came {took:.2f} s after the copy")
        assert took <= PROMPT_SECONDS, f"the prompt took {took:.2f} s"
        assert said == "You copied a contract address (ZuzuB4…pump). Scan it?", said
        assert bubble_buttons(app) == ["Scan", "Ignore"], bubble_buttons(app)
        bubble_drawn(image, wid)
        assert not scans_sent(world), "the clipboard was scanned before the user asked"

        click_element(app, wid, "#bubble .acts button", 0)
        card = wait_bubble(app, "the scan card", "$ZUZU", 30)
        time.sleep(0.5)
        image = steps.shot("card")
        print("   ", card.replace("\n", " | "))
        assert card.startswith("$ZUZU · ◎ Solana · ✅ No red flags found"), card
        assert bubble_buttons(app) == ["Buy", "Tell me about it", "👁 Watch", "Open chat"], bubble_buttons(app)
        assert scans_sent(world) == [{"chain": "solana", "token": ZUZU}], scans_sent(world)
        bubble_drawn(image, wid, "good")
        # The same address copied again is not offered a second time.
        quiet_bubble(app)
        desktop.copy(ZUZU)
        time.sleep(PROMPT_SECONDS + 1)
        assert not (bubble_text(app) or "").startswith("You copied"), bubble_text(app)
    finally:
        desktop.copy("")
        forget_login(app, world)


@journey
def the_quick_menus_scan_item_scans_the_copied_address(world, steps):
    app, wid = start_linked(world, "scan-menu")
    try:
        quiet_bubble(app)
        desktop.copy(PEEL)
        world.service.call("DELETE", "/__dev/requests")
        desktop.move(5, 5)
        time.sleep(0.8)
        x, y = centre(banana(steps.shot("before-menu"), desktop.geometry(wid)))
        desktop.click(x, y, button=3)
        time.sleep(0.8)
        steps.shot("quick-menu")
        desktop.key("Down", "Down", "Return")  # Open chat, then "Scan copied 0x9e1e…c9d0"
        desktop.move(5, 5)  # the character's tooltip would cover the bubble's chips
        said = wait_bubble(app, "the chain chooser", "0x9e1e…c9d0", 20)
        time.sleep(0.4)
        image = steps.shot("chooser")
        assert said == "0x9e1e…c9d0 exists on more than one chain — most liquidity on Base. Which one?", said
        chips = bubble_buttons(app)
        assert chips[0].startswith("🔵 Base") and chips[0].endswith("⭐") and chips[1].startswith("🔹 Ethereum"), chips
        bubble_drawn(image, wid)
        click_element(app, wid, "#bubble .acts button", 0)
        card = wait_bubble(app, "the scan card", "$PEEL", 30)
        time.sleep(0.5)
        steps.shot("card")
        print("   ", card.replace("\n", " | "))
        assert card.startswith("$PEEL · 🔵 Base · "), card
        assert scans_sent(world) == [{"chain": "base", "token": PEEL}], scans_sent(world)
        # The chat holds the scan, with its chips, from the quick menu.
        open_chat(app, steps, wid)
        log = app.session.js("return [...document.querySelectorAll('#log .m')].map(e => e.innerText);")
        # (scans of earlier journeys in this run may be replayed above it)
        assert f"scan {PEEL}" in log, log
        mine = log[log.index(f"scan {PEEL}"):]
        assert mine[2] == "🔵 Base" and mine[-1].startswith("$PEEL · 🔵 Base"), mine
        steps.shot("chat")
    finally:
        desktop.copy("")
        forget_login(app, world)


class WatchApp(ReportingApp):
    """A plain start whose test script reports the chat's controls, the log and the watch list."""

    REPORTER = """
      setInterval(() => {
        const at = (css, i) => { const es = document.querySelectorAll(css); const e = es[i < 0 ? es.length + i : i];
          if (!e || !e.getClientRects().length) return null;
          const b = e.getBoundingClientRect(); return [b.x, b.y, b.width, b.height]; };
        const views = [...document.querySelectorAll('.view')].filter((e) => !e.hidden).map((e) => e.id);
        window.webkit.messageHandlers.zuzuTest.postMessage(JSON.stringify({
          view: document.getElementById('panel').hidden ? null : views[0],
          watchChip: at('#log .chips button', -1),
          msg: at('#msg', 0),
          log: [...document.querySelectorAll('#log .m')].map((e) => e.innerText),
          watch: localStorage.getItem('zuzu.watch'),
          scans: localStorage.getItem('zuzu.scans'),
        }));
      }, 300);"""


@journey
def a_watched_token_survives_a_restart(world, steps):
    app = WatchApp(world, "scan-watch")
    try:
        app.start_driven()
        if not app.invoke("status")["lock"]["setup"]:
            app.invoke("lock_now")
            app.invoke("unlink")
            desktop.wait_until("the reset", lambda: app.invoke("status")["lock"]["setup"], 10, 0.3)
        link_and_unlock(app, world.service)
        app.stop()

        # A plain start keeps the page's storage: unlock, scan by typing, watch with a click.
        app.start()
        time.sleep(1.5)
        open_panel(app, steps, "lock-view")
        app.wait_report("the lock view", lambda r: r.get("view") == "lock")
        type_keys(PIN)
        desktop.key("Return")
        r = app.wait_report("the chat", lambda r: r.get("view") == "chat" and r.get("msg"), 30)
        wx, wy, _, _ = desktop.geometry(desktop.main_window())
        b = r["msg"]
        desktop.click(int(wx + b[0] + b[2] / 2), int(wy + b[1] + b[3] / 2))
        time.sleep(0.3)
        type_keys(ZUZU)
        desktop.key("Return")
        r = app.wait_report("the scan's chips", lambda r: r.get("watchChip") and r["log"] and r["log"][-1].startswith("$ZUZU"), 30)
        steps.shot("scanned")
        wx, wy, _, _ = desktop.geometry(desktop.main_window())
        b = r["watchChip"]
        desktop.click(int(wx + b[0] + b[2] / 2), int(wy + b[1] + b[3] / 2))
        r = app.wait_report("the watch", lambda r: r.get("watch") and ZUZU in r["watch"], 10)
        app.wait_report("the watching note", lambda r: r["log"][-1] == WATCHING, 15)
        steps.shot("watching")
        desktop.key("Escape")
        wait_for_panel(steps, "closed", shown=False)
        time.sleep(2)  # the page's storage reaches the disk
        world.tray.choose("Quit Zuzu")
        desktop.wait_until("the program to end", lambda: not app.running(), 10)
        app.stop()

        started = len((app.dir / "app.log").read_text().splitlines())
        app.start()
        # (the log of the first run is in the same file: only the new run's reports count)
        def report():
            lines = [l for l in (app.dir / "app.log").read_text().splitlines()[started:] if l.startswith("[zuzu-test] {")]
            r = json.loads(lines[-1][len("[zuzu-test] "):]) if lines else {}
            return r if r.get("log") else None
        r = desktop.wait_until("the restarted page's report", report, 20, 0.3)
        watch = json.loads(r["watch"] or "[]")
        assert [(w["address"], w["chain"], w["symbol"]) for w in watch] == [(ZUZU, "solana", "ZUZU")], watch
        assert watch[0]["until"] > time.time() * 1000 + 23 * 3600_000, watch
        # The scan is replayed into the chat at start.
        assert r["log"][0] == f"scan {ZUZU}" and r["log"][1].startswith("$ZUZU · ◎ Solana"), r["log"]
        open_panel(app, steps, "lock-view-again")
        app.wait_report("the lock view", lambda r: r.get("view") == "lock")
        type_keys(PIN)
        desktop.key("Return")
        app.wait_report("the chat", lambda r: r.get("view") == "chat", 30)
        time.sleep(0.5)
        steps.shot("replayed")
    finally:
        finish(app)


DEST = "Dest4pp1eWa11etXz9QkR2dLwYcVfHs3tUeA1bcdEf"
JSQR = Path(__file__).resolve().parents[2] / "web" / "node_modules" / "jsqr"


def decode_qr(image, box):
    """The text of the QR code inside `box` of a screenshot, read back by a decoder used only
    here (the page's canvas is drawn by the program; the decoder sees only screen pixels)."""
    x, y, w, h = box
    crop = image.crop((x - 8, y - 8, x + w + 8, y + h + 8)).convert("RGBA")
    raw = Path(tempfile.mkstemp(suffix=".rgba")[1])
    try:
        raw.write_bytes(crop.tobytes())
        script = (f"const jsQR = require({json.dumps(str(JSQR))});"
                  f"const d = require('fs').readFileSync({json.dumps(str(raw))});"
                  f"const r = jsQR(new Uint8ClampedArray(d), {crop.width}, {crop.height});"
                  "process.stdout.write(r ? r.data : '');")
        return desktop.sh("node", "-e", script)
    finally:
        raw.unlink()


def element_box(app, wid, css, index=0):
    r = app.session.js("""
        const e = document.querySelectorAll(a[0])[a[1]]; if (!e) return null;
        const b = e.getBoundingClientRect(); return [b.x, b.y, b.width, b.height];""", css, index)
    x, y, _, _ = desktop.geometry(wid)
    return int(x + r[0]), int(y + r[1]), int(r[2]), int(r[3])


def wallet_note(app):
    return app.session.js("const n = document.querySelector('#wallet form .note'); return n ? n.innerText : null;")


def withdraw_dialog(steps, step):
    dialog = desktop.wait_until("the native dialog", lambda: desktop.find_windows("^Confirm withdrawal$"), 30)[0]
    time.sleep(0.6)
    steps.shot(step)
    return dialog


@journey
def the_wallet_opens_with_the_pin_shows_a_deposit_qr_withdraws_only_when_confirmed_and_relocks(world, steps):
    app, wid = start_linked(world, "wallet-tab")
    try:
        open_chat(app, steps, wid)
        click_element(app, wid, '#tabs [data-tab="wallet"]')
        first = wallet_first_screen(app)
        steps.shot(f"wallet-{first}")
        if first == "enable":
            click_element(app, wid, "#wallet button.p", 0)
            desktop.wait_until("the PIN screen", lambda: app.session.js(
                "return !!document.querySelector('#wallet input[aria-label=\"PIN\"]')"), 15, 0.2)
        assert app.session.js("return document.querySelector('#wallet h3').innerText") == "🔒 Wallet — PIN required"
        wait_for_wallet_pin_focus(app)
        steps.shot("pin")
        type_keys(PIN)
        desktop.key("Return")
        desktop.wait_until("the balances", lambda: app.session.js("return !!document.querySelector('#wallet .subtabs')"), 30, 0.2)
        time.sleep(0.5)
        steps.shot("balances")
        figures = app.session.js("return [...document.querySelectorAll('#wallet .wrow b')].map(e => e.innerText);")
        assert figures and all(f == "—" or " " in f for f in figures), figures
        address = app.session.js("return document.querySelector('#wallet .addr').innerText;")

        click_element(app, wid, '#wallet button[title="Show a QR code for deposits"]', 0)
        desktop.wait_until("the QR code", lambda: app.session.js("return !!document.querySelector('#wallet canvas.qr')"), 5, 0.2)
        app.session.js("document.querySelector('#wallet canvas.qr').scrollIntoView({block: 'center'});")
        time.sleep(0.5)
        image = steps.shot("qr")
        box = element_box(app, wid, "#wallet canvas.qr")
        assert box[2:] == (148, 148), box
        read = decode_qr(image, box)
        print(f"    the QR code reads {read}")
        assert read == address, (read, address)

        # A withdrawal: declined at the native dialog sends nothing; confirmed, the service sends it.
        app.session.js("document.querySelector('#wallet .subtabs').scrollIntoView({block: 'start'});")
        time.sleep(0.3)
        click_element(app, wid, "#wallet .subtabs button", 1)
        desktop.wait_until("the withdraw form", lambda: app.session.js(
            "return !!document.querySelector('#wallet input[aria-label=\"Destination address\"]')"), 5, 0.2)
        click_element(app, wid, '#wallet input[aria-label="Destination address"]', 0)
        type_keys(DEST)
        click_element(app, wid, '#wallet input[aria-label="Amount"]', 0)
        type_keys("0.01")
        steps.shot("withdraw-form")
        for choice in ("no", "yes"):
            click_element(app, wid, "#wallet form button.p", 0)
            dialog = withdraw_dialog(steps, f"dialog-{choice}")
            if choice == "no":
                desktop.key("Return")  # the default answer declines
                desktop.wait_until("the declined note", lambda: wallet_note(app) == "Not sent.", 15, 0.2)
                steps.shot("declined")
                sent = world.service.call("GET", "/__dev/wallet")["withdrawals"]
                assert sent == [], f"a declined withdrawal reached the service: {sent}"
            else:
                x, y, w, h = desktop.geometry(dialog)
                desktop.click(x + w * 3 // 4, y + h - 16)  # "Continue"
                # (the balances load again once it is sent: the toast tells it while they do)
                note = desktop.wait_until("the sent note", lambda: app.session.js("""
                    const n = document.querySelector('#wallet form .note'), t = document.getElementById('toast');
                    if (n && /^(✅ Sent|🧪 Dry run)/.test(n.innerText)) return n.innerText;
                    return t && !t.hidden && t.innerText.startsWith('Sent ') ? t.innerText : null;"""), 45, 0.1)
                steps.shot("sent")
                print("   ", note)
                sent = world.service.call("GET", "/__dev/wallet")["withdrawals"]
                assert len(sent) == 1 and sent[0]["to"] == DEST, sent

        # Two minutes without a wallet action: the wallet relocks and its PIN screen says why.
        desktop.move(5, 5)
        desktop.wait_until("the idle relock", lambda: app.session.js(
            "return !!document.querySelector('#wallet input[aria-label=\"PIN\"]')"), 150, 1)
        time.sleep(0.5)
        steps.shot("relocked")
        said = app.session.js("return [...document.querySelectorAll('#wallet p.muted')].map(e => e.innerText);")
        assert "Locked after 2 minutes idle — your PIN opens it again." in said, said
        assert app.session.js("return !document.getElementById('wallet').hidden"), "the relock left the wallet view"
    finally:
        forget_login(app, world)
