"""The shell as a user meets it: greeting, stylesheet and policy, panel, drag and restart, quick
menu, tray, notifications and the native trade dialog."""
import subprocess
import time

import desktop
from journey import PIN, journey, link_and_unlock
from world import App
from zuzu_screen import (alert_bubble_pixels, banana, bubble_pixels, centre, character_beside,
                         drawn_character, panel_pixels, wait_for_panel)


@journey
def first_run_greets_beside_the_character(world, steps):
    app = App(world, "first-run")
    win = desktop.geometry(app.start())
    try:
        image = desktop.wait_until("the greeting bubble", lambda: (
            lambda img: img if len(bubble_pixels(img)) > 3000 else None)(steps.shot("greeting")), 8, 0.4)
        win = desktop.geometry(desktop.main_window())
        screen = (0, 0, *desktop.screen_size())
        drawn = desktop.bounding_box(bubble_pixels(image))
        assert desktop.inside(drawn, win), f"bubble {drawn} outside the window {win}"
        assert desktop.inside(win, screen), f"window {win} off the screen"
        character = banana(image, win)
        assert drawn[0] + drawn[2] <= character[0] + 4 or drawn[0] >= character[0] + character[2] - 4, \
            f"bubble {drawn} covers the character {character}"
    finally:
        app.stop()


@journey
def page_runs_under_its_stylesheet_and_policy(world, steps):
    app = App(world, "styles")
    app.start_driven()
    try:
        facts = app.session.js("""
            const css = document.querySelector('link[rel=stylesheet]').href;
            const answer = await fetch(css);
            return {
              rules: document.styleSheets[0].cssRules.length,
              bubble: getComputedStyle(document.getElementById('bubble')).position,
              panel: getComputedStyle(document.getElementById('panel')).position,
              type: answer.headers.get('content-type'),
              nosniff: answer.headers.get('x-content-type-options'),
              policy: answer.headers.get('content-security-policy'),
            };""")
        steps.shot("styled")
        print("   ", facts)
        assert facts["rules"] > 20, facts
        assert facts["bubble"] == "absolute" and facts["panel"] == "absolute", facts
        assert facts["type"].startswith("text/css"), facts
        assert facts["nosniff"] == "nosniff" and "default-src 'self'" in facts["policy"], facts
    finally:
        app.stop()


@journey
def clicks_open_the_styled_panel_above_and_escape_closes_it(world, steps):
    app = App(world, "panel")
    wid = app.start()
    try:
        time.sleep(1.5)
        win = desktop.geometry(wid)
        image = steps.shot("start")
        character = banana(image, win)
        x, y = centre(character)
        screen_w, screen_h = desktop.screen_size()
        for clicks in (1, 2):
            desktop.click(x, y, repeat=clicks)
            image = wait_for_panel(steps, f"{clicks}-click-open")
            # The character sits at the screen's bottom edge: the panel opens above it. (Below
            # its top edge only the character's focus ring shares the panel's colour.)
            above = panel_pixels(image, (0, 0, screen_w, character[1]))
            beside = panel_pixels(image, (0, character[1], screen_w, screen_h - character[1]))
            panel = desktop.bounding_box(above)
            assert len(beside) < 1500, f"{len(beside)} panel pixels beside or below the character {character}"
            assert panel[2] > 250 and panel[3] > 200, f"panel {panel} too small: unstyled?"
            # The wallet tab, in the tab bar over the view, is an emoji: drawn in colour, not as
            # an empty box.
            tab_bar = (panel[0], panel[1] - 40, panel[2], 40)
            emoji = desktop.pixels_where(image, desktop.colourful, tab_bar)
            assert len(emoji) > 40, f"the tab bar shows no colour emoji ({len(emoji)} pixels)"
            desktop.key("Escape")
            wait_for_panel(steps, f"{clicks}-click-escape", shown=False)
            character = desktop.wait_until("the character back in the window", lambda: drawn_character(
                steps.shot(f"{clicks}-click-closed"), desktop.geometry(wid)), 5, 0.3)
            x, y = centre(character)
    finally:
        app.stop()


@journey
def a_drag_moves_the_character_and_the_spot_survives_a_restart(world, steps):
    app = App(world, "drag")
    wid = app.start()
    try:
        time.sleep(1.5)
        desktop.move(5, 5)
        before = banana(steps.shot("before"), desktop.geometry(wid))
        x, y = centre(before)
        desktop.drag(x, y, 700, 500)
        desktop.move(5, 5)  # off the character, so neither hover glow nor tooltip shows
        time.sleep(1.5)
        after = banana(steps.shot("dragged"), desktop.geometry(desktop.main_window()))
        # she stays under the pointer that dropped her (her picture is not symmetric, so its
        # centre moves when she turns to face the middle of the screen)
        ax, ay, aw, ah = after
        assert ax <= 700 < ax + aw and ay <= 500 < ay + ah, f"character at {after} after a drag to 700,500"
        time.sleep(2)  # the page's storage reaches the disk
        world.tray.choose("Quit Zuzu")
        desktop.wait_until("the program to end", lambda: not app.running(), 10)
        app.stop()
        wid = app.start()
        desktop.move(5, 5)
        time.sleep(1.5)
        again = banana(steps.shot("restarted"), desktop.geometry(wid))
        assert abs(centre(again)[0] - centre(after)[0]) < 24 and abs(centre(again)[1] - centre(after)[1]) < 24, \
            f"character at {again} after a restart, was at {after}"
    finally:
        app.stop()


@journey
def right_click_opens_the_quick_menu_and_an_item_works(world, steps):
    app = App(world, "quick-menu")
    wid = app.start()
    try:
        time.sleep(1.5)
        x, y = centre(banana(steps.shot("start"), desktop.geometry(wid)))
        before = set(desktop.window_titles())
        desktop.click(x, y, button=3)
        time.sleep(0.8)
        image = steps.shot("menu")
        # The menu is a native popup next to the pointer: light menu pixels appear there.
        menu = desktop.pixels_where(image, lambda p: min(p) > 200, (x - 300, y - 400, 600, 800))
        assert len(menu) > 5000, f"no native menu drawn near the pointer ({len(menu)} pixels)"
        desktop.key("Down", "Return")  # the first item: "Open Zuzu"
        wait_for_panel(steps, "opened")
        assert set(desktop.window_titles()) >= before
    finally:
        app.stop()


@journey
def the_tray_menu_over_dbus(world, steps):
    app = App(world, "tray")
    app.start()
    try:
        time.sleep(1)
        assert world.tray.labels() == ["Hide Zuzu", "Pause", "Lock Zuzu", "Quit Zuzu"], world.tray.labels()
        world.tray.choose("Hide Zuzu")
        desktop.wait_until("the window to hide", lambda: not desktop.find_windows("^Zuzu$"), 5)
        steps.shot("hidden")
        assert world.tray.labels()[0] == "Show Zuzu", world.tray.labels()
        world.tray.choose("Show Zuzu")
        desktop.main_window(5)
        steps.shot("shown")
        world.tray.choose("Pause")
        desktop.wait_until("Resume", lambda: "Resume" in world.tray.labels(), 5)
    finally:
        app.stop()


@journey
def an_alert_notifies_while_hidden(world, steps):
    app = App(world, "alerts")
    app.start_driven()
    try:
        link_and_unlock(app, world.service)
        desktop.wait_until("the alert stream", lambda: world.service.call("GET", "/__dev/streams")["open"], 15, 0.3)
        world.tray.choose("Hide Zuzu")
        desktop.wait_until("the window to hide", lambda: not desktop.find_windows("^Zuzu$"), 5)
        alert = {"id": "al_e2e_hidden", "kind": "fill", "level": "good", "title": "🍌 Bought $ZUZU",
                 "body": "0.5 SOL → 121,950 ZUZU", "at": int(time.time() * 1000)}
        world.service.call("POST", "/__dev/alerts", {"alert": alert})
        desktop.wait_until("the system notification", lambda: "Bought $ZUZU" in world.notes_log.read_text(), 10)
        steps.shot("notified")
        world.tray.choose("Show Zuzu")
        desktop.main_window(5)
        # Shown again under a pointer an earlier journey left there, she would raise her tooltip
        # over the bubble: the pointer rests elsewhere, as a user's would while reading.
        desktop.move(5, 5)
        count = world.notes_log.read_text().count("string \"Zuzu\"")
        shown = dict(alert, id="al_e2e_shown", title="🍌 Sold $ZUZU")
        world.service.call("POST", "/__dev/alerts", {"alert": shown})
        time.sleep(2)
        steps.shot("shown")
        assert "Sold $ZUZU" not in world.notes_log.read_text(), "notified while the window shows"
        assert world.notes_log.read_text().count("string \"Zuzu\"") == count
        # Shown again, the window speaks the alert in a bubble beside the character (after the one
        # that arrived while hidden, when that one is still up).
        desktop.wait_until("the alert in a bubble", lambda: "Sold $ZUZU" in (app.session.js(
            "const b = document.getElementById('bubble'); return b.hasAttribute('data-gone') ? '' : b.innerText;") or ""), 40, 0.3)
        time.sleep(0.5)
        image = steps.shot("alert-bubble")
        win = desktop.geometry(desktop.main_window())
        drawn = alert_bubble_pixels(image, "good", win)
        assert len(drawn) > 2000, f"no alert bubble drawn ({len(drawn)} pixels)"
        character_beside(image, win, desktop.bounding_box(drawn))
    finally:
        app.stop()


@journey
def a_trade_proposal_dialog_answers_all_three_ways(world, steps):
    app = App(world, "trade")
    app.start_driven()
    try:
        if not app.invoke("status")["linked"]:
            link_and_unlock(app, world.service)
        elif app.invoke("lock_state")["locked"]:
            app.invoke("unlock", {"secret": PIN})
        answer = app.invoke("chat", {"messages": [{"role": "user", "text": "buy $ZUZU"}], "focus": None})
        proposal = answer["proposals"][0]["id"]

        # Closed by the window manager, the dialog declines too, and the program lives on to
        # answer the next one.
        for choice in ("decline", "close", "accept"):
            thread, box = app.invoke_in_background("confirm_proposal", {"id": proposal, "secret": PIN})
            dialog = desktop.wait_until("the native dialog", lambda: desktop.find_windows("^Confirm trade$"), 20)[0]
            time.sleep(0.5)
            steps.shot(f"dialog-{choice}")
            if choice == "decline":
                desktop.key("Return")  # the default response must decline
            elif choice == "close":
                log = world.work / "webdriver.log"  # where the program's own messages go
                seen = log.stat().st_size
                desktop.key("alt+F4")
            else:
                # "Buy now" fills the right half of the button row at the dialog's foot.
                x, y, w, h = desktop.geometry(dialog)
                desktop.click(x + w * 3 // 4, y + h - 16)
            thread.join(30)
            steps.shot(f"answered-{choice}")
            sent = world.service.requests(f"/proposals/{proposal}")
            if choice in ("decline", "close"):
                assert box["answer"] == {"ok": {"cancelled": True}}, box
                assert not sent, f"a declined trade reached the service: {sent}"
            else:
                assert "ok" in box.get("answer", {}) and "cancelled" not in box["answer"]["ok"], box
                assert sent and sent[0]["body"].get("action") == "confirm", sent
            if choice == "close":
                time.sleep(1)  # an answered dialog is gone within half a second
                assert "lock" in app.invoke("status"), "the program did not outlive its dialog"
                with open(log, errors="replace") as f:
                    f.seek(seen)
                    said = f.read()
                assert "CRITICAL" not in said, f"the closed dialog was handled after it was gone: {said}"
    finally:
        app.stop()


@journey
def without_a_compositor_the_desktop_shows_around_the_character(world, steps):
    """No compositing manager: no transparent pixels, so the window takes the shape of what it
    draws. A white window behind it must show around the character, not black."""
    desktop.stop_compositor()
    backdrop = subprocess.Popen(["xev", "-geometry", "1920x1080+0+0", "-name", "backdrop"],
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    app = App(world, "no-compositor")
    try:
        desktop.wait_until("the backdrop", lambda: desktop.find_windows("^backdrop$"), 5)
        wid = app.start()
        desktop.move(5, 5)
        image = desktop.wait_until("the greeting bubble", lambda: (
            lambda img: img if len(bubble_pixels(img)) > 3000 else None)(steps.shot("greeting")), 8, 0.4)
        x, y, w, h = desktop.geometry(wid)
        corners = [(x + 1, y + 1), (x + w - 2, y + 1), (x + 1, y + h - 2)]
        black = [c for c in corners if image.getpixel(c) == (0, 0, 0)]
        assert not black, f"the window's empty corners {black} are black: not shaped to its drawing"
        assert banana(image, (x, y, w, h))
    finally:
        app.stop()
        backdrop.terminate()
        desktop.start_compositor()
