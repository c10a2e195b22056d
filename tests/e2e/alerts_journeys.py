"""An alert as a user meets it beside the character: its bubble with the quick-action chips, a
chip that asks the agent in the chat, one that opens the wallet's settings with a take-profit
filled in, the bubble kept up while the pointer rests on it; and the
alerts view's banner when the service stops answering and when it answers again."""
import time

import desktop
from journey import PIN, journey, wait_for_wallet_pin_focus, wallet_first_screen
from chat_journeys import (bubble_text, click_element, either, forget_login, open_chat, quiet_bubble, screen_point,
                           start_linked, texts, typed)
from zuzu_screen import alert_bubble_pixels, character_beside, panel_pixels, wait_for_panel

TOKEN = "ZuzuBanana1111111111111111111111"
CHIP = "#111111"                 # an action button's fill in the bubble
WARN = ("#ffc24b", "#8a5a00")    # --warn: the banner while the service is unreachable
GOOD = ("#b6f23a", "#3a6a00")    # --good: the banner while the stream is live
LIVE = "● Live — new alerts arrive within about 10 seconds."
ALERT_STREAM = "/api/desktop/alerts"


def bubble_words(app):
    """The text of the note showing, without its chips and "more" line."""
    return app.session.js("const b = document.getElementById('bubble'); return b.hasAttribute('data-gone') ? null : b.querySelector('.txt').innerText;")


def chips(app):
    return texts(app, "#bubble .acts button")


def push(world, alert):
    alert = dict(alert, at=int(time.time() * 1000), token=TOKEN, chain="solana")
    world.service.call("POST", "/__dev/alerts", {"alert": alert})


def bubble_on_screen(app, steps, step, level, wid, what):
    """Waits for the alert's bubble in the page, then finds it on the screen beside the character."""
    said = desktop.wait_until(what, lambda: (lambda t: t if t and chips(app) else None)(bubble_text(app, whole=True)), 20, 0.3)
    time.sleep(0.5)  # the relayout and the window's move settle
    image = steps.shot(step)
    print("   ", said.replace("\n", " | "))
    win = desktop.geometry(wid)
    drawn = alert_bubble_pixels(image, level, win)
    assert len(drawn) > 2000, f"no {level} alert bubble drawn ({len(drawn)} pixels)"
    box = desktop.bounding_box(drawn)
    character_beside(image, win, box)
    return image, box


def start_closed(world, steps, name):
    """A linked program with its panel closed and no greeting left in the bubble."""
    app, wid = start_linked(world, name)
    quiet_bubble(app)
    desktop.move(5, 5)
    wait_for_panel(steps, "closed", shown=False)
    desktop.wait_until("the greeting gone", lambda: bubble_text(app, whole=True) is None, 5, 0.2)
    return app, wid


def after_first_watch(world, app):
    """The position watcher's first run announces the sample position's multiple: waits for it to
    pass, so that no note of its own queues behind an alert and takes its place."""
    desktop.wait_until("the position watcher's first run", lambda: world.service.requests("/api/desktop/positions"), 45, 0.5)
    time.sleep(1)
    quiet_bubble(app)
    desktop.wait_until("a quiet bubble", lambda: bubble_text(app, whole=True) is None, 5, 0.2)


def zuzu_messages(app):
    return app.session.js("return document.querySelectorAll('#log .m.zuzu').length")


def watch_typing(app, before):
    """Records, in the page, the texts the character's next chat message (after the first
    `before`) shows while it is typed out: polling from here could miss a short answer."""
    app.session.js("""
        window.__typed = [];
        new MutationObserver(() => {
          const m = document.querySelectorAll('#log .m.zuzu')[a[0]];
          if (m && m.classList.contains('typing-out')) window.__typed.push(m.innerText);
        }).observe(document.getElementById('log'), {childList: true, subtree: true, characterData: true, attributes: true});""",
        before)


def typed_out_reply(app, what, before, seconds=30):
    """The character's next chat message once typed out in full, and the shorter texts it showed
    on the way (watch_typing first)."""
    final = desktop.wait_until(what, lambda: app.session.js("""
        const m = document.querySelectorAll('#log .m.zuzu')[a[0]];
        return m && !m.querySelector('.typing') && !m.classList.contains('typing-out') ? m.innerText : null;""",
        before), seconds, 0.2)
    seen = app.session.js("return window.__typed")
    return final, [t for t in seen if t.rstrip() != final.rstrip()]


@journey
def a_stop_loss_bubble_chip_asks_the_agent_what_happened(world, steps):
    app, wid = start_closed(world, steps, "alert-chips-why")
    try:
        push(world, {"id": "al_e2e_stop", "kind": "fill", "level": "bad", "title": "🛑 Stop-loss on $ZUZU",
                     "body": "Sold 40,000 ZUZU at -18%",
                     "ev": {"e": "sl_hit", "ticker": "$ZUZU", "pct": "-18%", "pnl": "-0.02 SOL",
                            "got": "0.08 SOL", "chain": "solana", "tx": "5sLtx9aaaaaaaaaaaaaaaaaaaaaaaaaaaa"}})
        image, box = bubble_on_screen(app, steps, "stop-bubble", "bad", wid, "the stop-loss bubble")
        assert chips(app) == ["Okay", "What happened?", "Positions"], chips(app)
        # The chips are drawn in the bubble: dark buttons inside its box.
        dark = desktop.pixels_where(image, desktop.exactly(CHIP), box)
        assert len(dark) > 600, f"no chips drawn in the bubble {box} ({len(dark)} pixels)"
        x, y = screen_point(app, wid, "#bubble .acts button", 1)
        assert desktop.inside((x, y, 1, 1), box), f"the chip at {(x, y)} is not on the bubble {box}"

        world.service.call("DELETE", "/__dev/requests")
        before = zuzu_messages(app)
        watch_typing(app, before)
        desktop.click(x, y)
        wait_for_panel(steps, "chat-open")
        shown = app.session.js("return [...document.querySelectorAll('.view')].filter(v => !v.hidden).map(v => v.id)")
        assert shown == ["chat"], shown
        question = (f"$ZUZU ({TOKEN} on solana): look it up and tell me what happened — why did it move?")
        asked = desktop.wait_until("the question in the log", lambda: texts(app, "#log .m.user"), 10, 0.2)
        assert asked[-1] == question, asked
        reply, partial = typed_out_reply(app, "the agent's answer", before)
        image = steps.shot("answered")
        print("   ", reply.replace("\n", " | "))
        assert reply.startswith("$ZUZU (") and "Scanner:" in reply, reply
        assert any(reply.startswith(p.rstrip()) and len(p.rstrip()) < len(reply.rstrip()) for p in partial), \
            f"the answer was not typed out: {partial[:3]}"
        sent = world.service.requests("/api/desktop/chat")
        assert len(sent) == 1, sent
        print("   ", sent[0]["body"]["messages"][-1])
        assert question in str(sent[0]["body"]["messages"][-1]), sent[0]["body"]
        assert not bubble_text(app, whole=True), "the bubble stayed up over the open panel"
        panel = desktop.bounding_box(panel_pixels(image))
        assert panel[2] > 200 and panel[3] > 200, panel
    finally:
        forget_login(app, world)


@journey
def an_alert_bubble_stays_while_the_pointer_rests_on_it(world, steps):
    app, wid = start_closed(world, steps, "alert-hover")
    try:
        after_first_watch(world, app)
        push(world, {"id": "al_e2e_fill_hover", "kind": "fill", "level": "good", "title": "🍌 Bought $ZUZU",
                     "body": "0.1 SOL → 40,000 ZUZU",
                     "ev": {"e": "buy_filled", "ticker": "$ZUZU", "spent": "0.1 SOL", "got": "40,000 ZUZU",
                            "chain": "solana"}})
        _, box = bubble_on_screen(app, steps, "fill-bubble", "good", wid, "the fill bubble")
        said = bubble_words(app)
        assert chips(app) == ["Set TP 2×", "Show position", "Scan again"], chips(app)
        # Rest on the text, away from the chips; an alert note lasts 9 s on its own.
        desktop.move(box[0] + 24, box[1] + 14)
        shown_at = time.time()
        while time.time() - shown_at < 13:
            assert bubble_words(app) == said, f"the bubble hid under the pointer after {time.time() - shown_at:.1f} s"
            time.sleep(0.5)
        image = steps.shot("still-hovered")
        drawn = alert_bubble_pixels(image, "good", desktop.geometry(wid))
        assert len(drawn) > 2000, f"the bubble is not drawn while hovered ({len(drawn)} pixels)"
        # Once the pointer leaves, it goes a moment later.
        desktop.move(5, 5)
        left_at = time.time()
        desktop.wait_until("the bubble to hide after the pointer left", lambda: bubble_text(app, whole=True) is None, 15, 0.2)
        gone_after = time.time() - left_at
        print(f"    hid {gone_after:.1f} s after the pointer left")
        assert gone_after > 1.5, f"the bubble hid at once ({gone_after:.1f} s), not a moment after"
        # (on a busy machine the window takes a few frames to shrink to her and drop the bubble)
        drawn = []
        def bubble_gone():
            drawn[:] = alert_bubble_pixels(steps.shot("gone"), "good", desktop.geometry(wid))
            return len(drawn) < 200
        try:
            desktop.wait_until("the bubble gone from the screen", bubble_gone, 3, 0.5)
        except AssertionError as e:
            raise AssertionError(f"the bubble is still drawn ({len(drawn)} pixels)") from e
    finally:
        forget_login(app, world)


def tail_on_screen(app, wid):
    """The bubble's box, its tail's turned square and her box on the screen, as [x, y, w, h], and
    the side of her the bubble stands on."""
    bubble, tail, her, side = app.session.js("""const b = document.getElementById('bubble');
        const box = (e) => { const r = e.getBoundingClientRect(); return [r.x, r.y, r.width, r.height]; };
        return [box(b), box(b.querySelector(':scope > .tail')), box(document.getElementById('zuzuWrap')), b.dataset.side];""")
    x, y, _, _ = desktop.geometry(wid)
    return tuple((x + r[0], y + r[1], *r[2:]) for r in (bubble, tail, her)) + (side,)


@journey
def an_alert_bubble_points_at_her_whatever_its_height(world, steps):
    app, wid = start_closed(world, steps, "alert-tail")
    try:
        after_first_watch(world, app)
        # Near the bottom of the screen a taller bubble stands higher: its tail moves down its
        # edge to point at her all the same.
        points = []
        for n, lines in enumerate((1, 6)):
            body = "\n".join(f"Sold {10_000 * (i + 1):,} ZUZU" for i in range(lines))
            # (an alert of no kind she has words for: its bubble shows its own title and body)
            push(world, {"id": f"al_e2e_tail_{n}", "kind": "fill", "level": "good", "title": "🍌 Sold $ZUZU",
                         "body": body, "ev": {"ticker": "$ZUZU"}})
            desktop.wait_until(f"the bubble of {lines} lines",
                               lambda: (bubble_words(app) or "").count("Sold ") == lines + 1, 20, 0.3)
            time.sleep(0.5)  # the relayout and the window's move settle
            image = steps.shot(f"bubble-{lines}")
            drawn = alert_bubble_pixels(image, "good", desktop.geometry(wid))
            assert len(drawn) > 2000, f"no bubble drawn ({len(drawn)} pixels)"
            box, tail, her, side = tail_on_screen(app, wid)
            assert side in ("left", "right"), side
            middle = tail[1] + tail[3] / 2
            # the turned square sticks out of the edge that faces her, in the bubble's colour,
            # where it points and nowhere else along that edge
            x = box[0] - 5 if side == "right" else box[0] + box[2] + 1
            def tip(y):
                return len(alert_bubble_pixels(image, "good", (int(x), int(y) - 2, 4, 5)))
            assert tip(middle) >= 3, f"no tail drawn at {x},{middle:.0f} beside the bubble {box}"
            assert tip(middle - 12) == tip(middle + 12) == 0, f"the tail is not where it points, {middle:.0f}"
            # against her box, which stands still while she breathes and sways in it
            points.append((middle - her[1], box[3]))
            quiet_bubble(app)
            desktop.wait_until("the bubble gone", lambda: bubble_text(app, whole=True) is None, 5, 0.2)
            time.sleep(0.5)
        (short_at, short_h), (tall_at, tall_h) = points
        print(f"    tail {short_at:.0f} px below her box's top for a bubble {short_h} px high, {tall_at:.0f} px for one {tall_h} px high")
        assert tall_h > short_h + 40, points
        assert abs(short_at - tall_at) <= 2, f"the tail does not point at the same place on her: {points}"
    finally:
        forget_login(app, world)


def banner(app):
    return app.session.js("const c = document.getElementById('conn'); return c.hidden ? null : [c.className, c.textContent];")


def banner_colour(app, wid, image, colours):
    rect = app.session.js("const r = document.getElementById('conn').getBoundingClientRect(); return [r.x, r.y, r.width, r.height];")
    x, y, _, _ = desktop.geometry(wid)
    box = (int(x + rect[0]), int(y + rect[1]), int(rect[2]) + 1, int(rect[3]) + 1)
    return len(desktop.pixels_where(image, either(colours), box))


@journey
def the_alerts_banner_tells_when_the_service_is_out_of_reach(world, steps):
    app, wid = start_linked(world, "alert-banner")
    try:
        open_chat(app, steps, wid)
        click_element(app, wid, '[data-tab="alerts"]')
        live = desktop.wait_until("the live banner", lambda: (lambda b: b if b and b[1] == LIVE else None)(banner(app)), 10, 0.2)
        time.sleep(0.4)
        image = steps.shot("live")
        assert live[0] == "conn ok", live
        assert banner_colour(app, wid, image, GOOD) > 20, "the live banner is not drawn in green"

        # The next connection is refused; closing the open stream makes the program reconnect now.
        world.service.call("POST", "/__dev/respond", {"method": "GET", "path": ALERT_STREAM, "drop": True, "times": 1})
        world.service.call("POST", "/__dev/streams/close")
        down = "Can't reach 127.0.0.1 — retrying in 5s…"
        bad = desktop.wait_until("the unreachable banner", lambda: (lambda b: b if b and b[1] != LIVE else None)(banner(app)), 20, 0.1)
        image = steps.shot("unreachable")
        assert bad == ["conn bad", down], bad
        assert banner_colour(app, wid, image, WARN) > 20, "the unreachable banner is not drawn in the warning colour"

        # The service answers the retry: the banner says live again, by itself.
        back = desktop.wait_until("the banner back to live", lambda: (lambda b: b if b and b[1] == LIVE else None)(banner(app)), 30, 0.2)
        time.sleep(0.4)
        image = steps.shot("live-again")
        assert back[0] == "conn ok", back
        assert banner_colour(app, wid, image, GOOD) > 20, "the live banner is not drawn in green again"
        assert world.service.call("GET", "/__dev/streams")["open"], "no stream open after the retry"
    finally:
        forget_login(app, world)


@journey
def a_fill_bubbles_take_profit_chip_opens_the_wallet_settings_with_tp1_set(world, steps):
    app, wid = start_closed(world, steps, "alert-chip-tp")
    try:
        push(world, {"id": "al_e2e_fill_tp", "kind": "fill", "level": "good", "title": "🍌 Bought $ZUZU",
                     "body": "0.1 SOL → 40,000 ZUZU",
                     "ev": {"e": "buy_filled", "ticker": "$ZUZU", "spent": "0.1 SOL", "got": "40,000 ZUZU",
                            "chain": "solana"}})
        _, box = bubble_on_screen(app, steps, "fill-bubble", "good", wid, "the fill bubble")
        assert chips(app)[0] == "Set TP 2×", chips(app)
        x, y = screen_point(app, wid, "#bubble .acts button", 0)
        assert desktop.inside((x, y, 1, 1), box), f"the chip at {(x, y)} is not on the bubble {box}"
        desktop.click(x, y)
        wait_for_panel(steps, "wallet-open")
        shown = app.session.js("return [...document.querySelectorAll('.view')].filter(v => !v.hidden).map(v => v.id)")
        assert shown == ["wallet"], shown
        # The wallet asks for the PIN first (enabling its controls on a first run); the settings
        # follow with the chip's multiple in TP 1.
        first = wallet_first_screen(app)
        if first == "enable":
            click_element(app, wid, "#wallet button.p", 0)
        wait_for_wallet_pin_focus(app, 15)
        typed(PIN, ("Return",))
        tp1 = '#wallet input[aria-label="Take-profit 1 multiple"]'
        desktop.wait_until("the settings form", lambda: app.session.js("return !!document.querySelector(a[0])", tp1), 30, 0.2)
        app.session.js("document.querySelector(a[0]).scrollIntoView({block: 'center'});", tp1)
        time.sleep(0.5)
        steps.shot("settings")
        # (the service's own TP 1 is 2× too: the note tells that the chip filled it in)
        assert app.session.js("return document.querySelector(a[0]).value", tp1) == "2"
        note = app.session.js("return document.querySelector('#wallet form .note').innerText")
        assert note == "Prefilled TP 1 at 2× — review and Save.", note
        assert not world.service.requests("/wallet/settings"), "settings saved without a Save"
    finally:
        forget_login(app, world)
