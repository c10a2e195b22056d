"""The chat, alerts and positions views as a user meets them: small talk answered on the page, a
trade proposed by the agent and confirmed through the PIN and the native dialog, a dangerous
token refused on its card, positions with a hold switched, and an alert while locked."""
import time

import desktop
from journey import PIN, ensure_linked, journey
from world import App
from zuzu_screen import (alert_bubble_pixels, banana, bubble_pixels, centre, character_beside, panel_pixels,
                         wait_for_panel)

# Page colours in the dark and the light scheme.
USER_MESSAGE = ("#1b281d", "#e4ecd5")  # --bg3: the user's messages in the log
BAD = ("#ff7b6e", "#b3261e")           # --bad: a red verdict chip
GOOD = ("#b6f23a", "#3a6a00")          # --good: a profit


def bubble_text(app, whole=False):
    """The bubble's words (with its chips and "more" line too when `whole`), or None when hidden."""
    return app.session.js("""const b = document.getElementById('bubble');
        return b.hasAttribute('data-gone') ? null : (a[0] ? b : b.querySelector('.txt')).innerText;""", whole)


def either(colours):
    tests = [desktop.exactly(c) for c in colours]
    return lambda p: any(t(p) for t in tests)


def typed(*keys_or_text):
    """Types into the focused window with real X key events: text, or key names in a tuple."""
    for part in keys_or_text:
        if isinstance(part, tuple):
            desktop.key(*part)
        else:
            desktop.sh("xdotool", "type", "--delay", "40", part)


def texts(app, css):
    return app.session.js("return [...document.querySelectorAll(a[0])].map(e => e.innerText);", css)


def wait_text(app, css, what, seconds=15, match=lambda t: bool(t)):
    def found():
        got = texts(app, css)
        return got if got and match(got[-1]) else None
    return desktop.wait_until(what, found, seconds, 0.3)


def wait_reply(app, what, seconds=20):
    """The character's last message once it has been typed out in full."""
    return desktop.wait_until(what, lambda: app.session.js("""
        const m = [...document.querySelectorAll('#log .m.zuzu')].pop();
        return m && !m.querySelector('.typing') && !m.classList.contains('typing-out') ? m.innerText : null;"""),
        seconds, 0.3)


def screen_point(app, wid, css, index=-1):
    """The centre of a page element on the screen (the page is at scale 1 in its window)."""
    rect = app.session.js("""
        const es = document.querySelectorAll(a[0]);
        const r = es[a[1] < 0 ? es.length + a[1] : a[1]].getBoundingClientRect();
        return [r.x, r.y, r.width, r.height];""", css, index)
    x, y, _, _ = desktop.geometry(wid)
    return int(x + rect[0] + rect[2] / 2), int(y + rect[1] + rect[3] / 2)


def click_element(app, wid, css, index=-1):
    desktop.click(*screen_point(app, wid, css, index))


def open_chat(app, steps, wid):
    """Double-clicks the character: the panel opens at the chat with the input focused."""
    quiet_bubble(app)  # the bubble's emoji would count as the character
    desktop.move(5, 5)
    time.sleep(0.8)
    x, y = centre(banana(steps.shot("before-chat"), desktop.geometry(wid)))
    desktop.click(x, y, repeat=2)
    image = wait_for_panel(steps, "chat-open")
    desktop.wait_until("the message input's focus", lambda: app.session.js(
        "return document.activeElement && document.activeElement.id === 'msg'"), 5, 0.2)
    return image


def start_linked(world, name):
    app = App(world, name)
    app.start_driven()
    ensure_linked(world, app)
    return app, desktop.main_window()


def forget_login(app, world):
    """Leaves the keyring, the service and the pointer as a first run finds them, for the
    journeys after this one: unlinking while locked wipes the PIN and the login; the service
    forgets the alerts it would replay and the holds; the pointer leaves the spot where the next
    program's bubble will show (hovering keeps a bubble up)."""
    desktop.move(5, 5)
    try:
        app.invoke("lock_now")
        desktop.wait_until("the lock", lambda: app.invoke("lock_state")["locked"], 10, 0.3)
        app.invoke("unlink")
        desktop.wait_until("the wipe", lambda: app.invoke("lock_state")["setup"], 10, 0.3)
    finally:
        app.stop()
        world.service.call("POST", "/__dev/reset")


def quiet_bubble(app):
    """No bubble or queued note left (the greeting, the position watcher's milestones)."""
    app.session.js("document.dispatchEvent(new KeyboardEvent('keydown', {key: 'Escape'}));")


@journey
def small_talk_is_answered_on_the_page(world, steps):
    app, wid = start_linked(world, "chat-small-talk")
    try:
        open_chat(app, steps, wid)
        world.service.call("DELETE", "/__dev/requests")
        typed("hey zuzu", ("Return",))
        answer = wait_reply(app, "the local answer")
        image = steps.shot("answered")
        assert texts(app, "#log .m.user") == ["hey zuzu"], texts(app, "#log .m.user")
        assert answer in ("Hey! 🍌", "Hi there.", "Hello! What can I do?", "Hey hey.",
                          "Hi! Ask me anything, or paste a CA to scan.", "Yo! 🍌", "Hello hello."), answer
        time.sleep(1)
        assert not world.service.requests("/api/desktop/chat"), "small talk reached the service"
        assert app.invoke("status")["ai"] == 0
        panel = desktop.bounding_box(panel_pixels(image))
        mine = desktop.pixels_where(image, either(USER_MESSAGE), panel)
        assert len(mine) > 300, f"the user's message is not drawn in the panel ({len(mine)} pixels)"
    finally:
        forget_login(app, world)


@journey
def a_proposed_buy_is_confirmed_with_the_pin_and_the_dialog(world, steps):
    app, wid = start_linked(world, "chat-buy")
    try:
        open_chat(app, steps, wid)
        typed("buy $ZUZU", ("Return",))
        wait_text(app, "#log .card .note", "the proposal card", 20, match=lambda t: True)
        time.sleep(0.8)
        steps.shot("card")
        heads = texts(app, "#log .card .head")
        assert heads and heads[-1].startswith("BUY $ZUZU"), heads
        proposal_requests = lambda: world.service.requests("/api/desktop/proposals/")

        for choice in ("no", "yes"):
            click_element(app, wid, "#log .card .btns button.p")
            desktop.wait_until("the PIN row", lambda: app.session.js(
                "return document.activeElement && document.activeElement.getAttribute('aria-label') === 'PIN for this trade'"), 5, 0.2)
            steps.shot(f"pin-row-{choice}")
            typed(PIN, ("Return",))
            dialog = desktop.wait_until("the native dialog", lambda: desktop.find_windows("^Confirm trade$"), 20)[0]
            time.sleep(0.6)
            steps.shot(f"dialog-{choice}")
            if choice == "no":
                desktop.key("Return")  # the default answer declines
                note = wait_text(app, "#log .card .note", "the declined note",
                                 match=lambda t: t.startswith("Not confirmed"))
                steps.shot("declined")
                assert note[-1] == "Not confirmed — nothing was sent.", note
                assert not proposal_requests(), f"a declined trade reached the service: {proposal_requests()}"
            else:
                x, y, w, h = desktop.geometry(dialog)
                desktop.click(x + w * 3 // 4, y + h - 16)  # "Buy now"
                note = wait_text(app, "#log .card .note", "the submitted phrase", 30,
                                 match=lambda t: t.startswith("✅"))
                steps.shot("submitted")
                sent = proposal_requests()
                assert sent and sent[0]["body"] == {"action": "confirm"}, sent
                print("   ", note[-1])

        # The fill arrives on the alert stream: in a bubble beside the character once the panel is
        # closed, and in the list.
        click_element(app, wid, "#close")
        wait_for_panel(steps, "closed", shown=False)
        quiet_bubble(app)
        time.sleep(0.5)
        fill = {"id": "al_e2e_fill", "kind": "fill", "level": "good", "title": "🍌 Bought $ZUZU",
                "body": "0.1 SOL → ZUZU", "at": int(time.time() * 1000), "chain": "solana",
                "token": "ZuzuBanana1111111111111111111111",
                "ev": {"e": "buy_filled", "ticker": "$ZUZU", "spent": "0.1 SOL", "got": "40,000 ZUZU",
                       "chain": "solana", "tx": "5fiLLtx9aaaaaaaaaaaaaaaaaaaaaaaaaaaa"}}
        world.service.call("POST", "/__dev/alerts", {"alert": fill})
        said = desktop.wait_until("the fill in a bubble", lambda: (lambda t: t if t and "ZUZU" in t else None)(
            app.session.js("const b = document.getElementById('bubble'); return b.hasAttribute('data-gone') ? null : b.innerText;")), 15, 0.3)
        time.sleep(0.5)
        image = steps.shot("fill-bubble")
        print("   ", said.replace("\n", " | "))
        win = desktop.geometry(wid)
        drawn = alert_bubble_pixels(image, "good", win)
        assert len(drawn) > 2000, f"no good-alert bubble drawn ({len(drawn)} pixels)"
        box = desktop.bounding_box(drawn)
        character_beside(image, win, box)
        # a click on the bubble opens the alert list
        desktop.click(box[0] + 20, box[1] + 12)
        wait_for_panel(steps, "alerts-open")
        titles = wait_text(app, "#alist .a .t", "the alert list")
        steps.shot("alert-list")
        assert titles[0] == "🍌 Bought $ZUZU", titles
    finally:
        forget_login(app, world)


@journey
def a_red_token_cannot_be_bought_from_its_card(world, steps):
    app, wid = start_linked(world, "chat-red")
    try:
        open_chat(app, steps, wid)
        typed("buy $RUGME", ("Return",))
        note = wait_text(app, "#log .card .note", "the red card", 20)
        time.sleep(0.8)
        image = steps.shot("red-card")
        assert note[-1] == "Scanner says DANGER — only the Terminal's typed override can buy this.", note
        assert app.session.js("return document.querySelector('#log .card .btns button.p').disabled") is True
        panel = desktop.bounding_box(panel_pixels(image))
        red = desktop.pixels_where(image, either(BAD), panel)
        assert len(red) > 20, f"no red verdict chip drawn ({len(red)} pixels)"
        click_element(app, wid, "#log .card .btns button.p")
        time.sleep(1)
        assert not desktop.find_windows("^Confirm trade$"), "a dialog opened for a DANGER token"
    finally:
        forget_login(app, world)


@journey
def positions_are_listed_and_a_hold_is_switched(world, steps):
    app, wid = start_linked(world, "positions")
    try:
        open_chat(app, steps, wid)
        click_element(app, wid, '[data-tab="positions"]')
        rows = wait_text(app, "#plist .pos", "the positions", 20)
        time.sleep(0.5)
        image = steps.shot("positions")
        print("   ", rows)
        assert any(r.startswith("$ZUZU") for r in rows), rows
        panel = desktop.bounding_box(panel_pixels(image))
        profit = desktop.pixels_where(image, either(GOOD), panel)
        assert len(profit) > 30, f"no profit drawn in green ({len(profit)} pixels)"

        world.service.call("DELETE", "/__dev/requests")
        hold = "#plist .pos-actions button"
        click_element(app, wid, hold, 0)
        label = wait_text(app, hold, "the warning", match=lambda t: True)
        first = texts(app, hold)[0]
        steps.shot("warned")
        assert first == "No stop-loss! Click again", label
        assert not world.service.requests("/positions/hold"), "held before the second press"
        click_element(app, wid, hold, 0)
        toast = wait_text(app, "#toast", "the hold toast", match=lambda t: "On Hold" in t)
        rows = wait_text(app, "#plist .pos", "the reloaded positions", match=lambda t: True)
        time.sleep(0.5)
        steps.shot("held")
        sent = world.service.requests("/positions/hold")
        assert sent and sent[0]["body"]["mode"] == "all" and sent[0]["body"]["warned"] is True, sent
        assert toast[-1] == "🤚 On Hold — nothing sells it automatically, not even a stop-loss", toast
        assert rows[0].startswith("$ZUZU · solana · 🤚 Hold"), rows
    finally:
        forget_login(app, world)


@journey
def an_alert_while_locked_shows_redacted(world, steps):
    app, wid = start_linked(world, "locked-alert")
    try:
        app.invoke("lock_now")
        desktop.wait_until("the lock", lambda: app.invoke("lock_state")["locked"], 10, 0.3)
        time.sleep(1)
        quiet_bubble(app)
        time.sleep(0.5)
        alert = {"id": "al_e2e_locked", "kind": "fill", "level": "good", "title": "🍌 Bought $ZUZU",
                 "body": "0.5 SOL → 121,950 ZUZU", "at": int(time.time() * 1000),
                 "token": "ZuzuBanana1111111111111111111111", "chain": "solana",
                 "ev": {"e": "buy_filled", "ticker": "$ZUZU", "got": "121,950 ZUZU", "spent": "0.5 SOL"}}
        world.service.call("POST", "/__dev/alerts", {"alert": alert})
        said = desktop.wait_until("the redacted bubble", lambda: app.session.js(
            "const b = document.getElementById('bubble'); return b.hasAttribute('data-gone') ? null : b.innerText;"), 15, 0.3)
        time.sleep(0.5)
        image = steps.shot("locked-bubble")
        print("   ", said.replace("\n", " | "))
        assert "ZUZU" not in said and "SOL" not in said, f"details shown while locked: {said}"
        assert app.session.js("return document.querySelectorAll('#bubble .acts button, #bubble .meta').length") == 0
        win = desktop.geometry(wid)
        drawn = bubble_pixels(image, win)
        assert len(drawn) > 2000, f"no bubble drawn ({len(drawn)} pixels)"
        character_beside(image, win, desktop.bounding_box(drawn))
        # A click on the bubble opens the list. The login stays in memory while locked, so the
        # alerts stay readable there, without details too.
        x, y, w, h = desktop.bounding_box(drawn)
        desktop.click(x + 20, y + 12)
        wait_for_panel(steps, "opened")
        shown = app.session.js("return [...document.querySelectorAll('.view')].filter(v => !v.hidden).map(v => v.id)")
        steps.shot("alert-list")
        assert shown == ["alerts"], shown
        entries = texts(app, "#alist .a")
        assert entries and entries[0].startswith("🍌 A trade filled\nUnlock Zuzu for the details."), entries
        assert "ZUZU" not in entries[0] and not texts(app, "#alist .meta"), entries
    finally:
        forget_login(app, world)
