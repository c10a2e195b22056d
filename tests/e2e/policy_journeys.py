"""Lock settings a user changes in the settings view and then lives with, pausing her from the
chat, and moving her by the panel's grip: alert details shown while locked, a start without the
PIN, a quiet character, and the panel and character dragged together."""
import time

import desktop
from access_journeys import (PEEL, PIN, ReportingApp, character, click_on, click_row, finish, locked_on_screen,
                             on_screen, open_panel, settings_tab, start_fresh, type_keys, view, wait_for_text)
from chat_journeys import bubble_text, forget_login, open_chat, quiet_bubble, start_linked, typed, wait_reply
from journey import journey
from world import App
from zuzu_screen import alert_bubble_pixels, bubble_pixels, centre, character_beside, panel_pixels, wait_for_panel

FILL = {"kind": "fill", "level": "good", "title": "🍌 Bought $ZUZU", "body": "0.5 SOL → 121,950 ZUZU",
        "token": "ZuzuBanana1111111111111111111111", "chain": "solana",
        "ev": {"e": "buy_filled", "ticker": "$ZUZU", "got": "121,950 ZUZU", "spent": "0.5 SOL"}}


def push_fill(world, alert_id):
    world.service.call("POST", "/__dev/alerts", {"alert": {**FILL, "id": alert_id, "at": int(time.time() * 1000)}})


def unread(app):
    """The count on the Alerts tab's badge."""
    return app.session.js("const b = document.getElementById('abadge'); return b.hidden ? 0 : Number(b.textContent);")


def save_policy_row(app, steps, title, step):
    """Flips one lock setting with the pointer and saves it with the current PIN."""
    click_row(app, title)
    wait_for_text(app, "#settings form.policy + p", "Enter your current PIN to save.")
    click_on(app, '#settings input[placeholder="Current PIN to save"]')
    type_keys(PIN)
    desktop.key("Return")
    wait_for_text(app, "#settings form.policy + p", "✅ Saved.", 30)
    steps.shot(step)


@journey
def alert_details_show_while_locked_once_the_user_allows_it(world, steps):
    app, wid = start_linked(world, "policy-details")
    try:
        open_panel(app, steps, "opened")
        settings_tab(app)
        save_policy_row(app, steps, "Hide alert details while locked", "details-allowed")
        assert app.invoke("status")["lock"]["policy"]["hideDetails"] is False
        desktop.key("Escape")
        wait_for_panel(steps, "closed", shown=False)
        world.tray.choose("Lock Zuzu")
        locked_on_screen(steps, "locked")
        quiet_bubble(app)
        time.sleep(0.5)
        push_fill(world, "al_e2e_policy_details")
        said = desktop.wait_until("the fill in a bubble", lambda: bubble_text(app, whole=True), 15, 0.3)
        time.sleep(0.5)
        image = steps.shot("locked-bubble")
        print("   ", said.replace("\n", " | "))
        # While locked the bubble says only the kind of trade, but with details allowed the alert
        # itself is whole: its contract address shows under the words.
        assert "ZuzuBanana1111111111111111111111" in said, f"the details stayed hidden while locked: {said}"
        assert app.session.js("return document.querySelectorAll('#bubble .meta .ca').length") == 1
        assert app.invoke("lock_state")["locked"], "the bubble came after an unlock"
        win = desktop.geometry(wid)
        drawn = bubble_pixels(image, win) + alert_bubble_pixels(image, "good", win)
        assert len(drawn) > 2000, f"no bubble drawn ({len(drawn)} pixels)"
        box = desktop.bounding_box(drawn)
        character_beside(image, win, box)
        # A click on the bubble opens the list, where the fill reads in full: ticker and amounts.
        desktop.click(box[0] + 20, box[1] + 12)
        wait_for_panel(steps, "opened-list")
        entries = desktop.wait_until("the alert list", lambda: app.session.js(
            "return [...document.querySelectorAll('#alist .a')].map((e) => e.innerText)") or None, 10, 0.3)
        steps.shot("alert-list")
        assert entries[0].startswith("🍌 Bought $ZUZU\n0.5 SOL → 121,950 ZUZU"), entries
        assert app.invoke("lock_state")["locked"]
    finally:
        forget_login(app, world)


@journey
def a_start_without_the_pin_once_the_user_turns_it_off(world, steps):
    app = ReportingApp(world, "policy-launch")
    try:
        start_fresh(app)
        open_panel(app, steps, "opened")
        settings_tab(app)
        save_policy_row(app, steps, "Ask every time Zuzu starts", "launch-unasked")
        assert app.invoke("status")["lock"]["policy"]["onLaunch"] is False
        desktop.key("Escape")
        wait_for_panel(steps, "closed", shown=False)
        world.tray.choose("Quit Zuzu")
        desktop.wait_until("the program to end", lambda: not desktop.find_windows("^Zuzu$"), 15, 0.3)
        app.stop()

        app.start()
        app.wait_report("the page", lambda r: "view" in r, 20)
        locked_on_screen(steps, "started-unlocked", locked=False)
        open_panel(app, steps, "opened-again")
        seen = app.wait_report("the chat view", lambda r: r.get("view") == "chat", 20)
        steps.shot("chat")
        assert seen["view"] == "chat", seen
    finally:
        finish(app)


@journey
def pausing_from_the_chat_keeps_her_quiet(world, steps):
    app, wid = start_linked(world, "policy-pause")
    try:
        open_chat(app, steps, wid)
        typed("pause", ("Return",))
        answer = wait_reply(app, "the pause answer")
        steps.shot("paused")
        assert answer == "Going quiet. Say “resume” or use the tray to wake me.", answer
        desktop.wait_until("Resume in the tray", lambda: "Resume" in world.tray.labels(), 10, 0.3)
        assert "Pause" not in world.tray.labels(), world.tray.labels()
        assert app.invoke("status")["paused"] is True
        desktop.key("Escape")
        wait_for_panel(steps, "closed", shown=False)
        quiet_bubble(app)
        time.sleep(0.5)
        before = unread(app)
        push_fill(world, "al_e2e_policy_paused")
        # The stream that was open when she paused still brings the fill in: it reaches the list
        # (the badge counts it), but no bubble says it.
        desktop.wait_until("the fill in the list", lambda: unread(app) > before, 20, 0.3)
        time.sleep(1.5)
        image = steps.shot("no-bubble")
        assert bubble_text(app, whole=True) is None, f"a bubble while paused: {bubble_text(app, whole=True)}"
        win = desktop.geometry(wid)
        drawn = bubble_pixels(image, win) + alert_bubble_pixels(image, "good", win)
        assert len(drawn) < 200, f"a bubble is drawn while paused ({len(drawn)} pixels)"
        # and the tray wakes her
        world.tray.choose("Resume")
        desktop.wait_until("Pause in the tray", lambda: "Pause" in world.tray.labels(), 10, 0.3)
        assert app.invoke("status")["paused"] is False
    finally:
        forget_login(app, world)


@journey
def the_panel_dragged_by_its_grip_takes_her_along(world, steps):
    app = App(world, "policy-grip")
    try:
        start_fresh(app)
        image = open_panel(app, steps, "opened")
        win = desktop.geometry(desktop.main_window())
        before = character(image, win)
        panel = desktop.bounding_box(panel_pixels(image))
        gx, gy = centre(on_screen(app, "#grip"))
        # The grip moves the window at once, with no threshold: she and the panel go together.
        screen_w, screen_h = desktop.screen_size()
        to = (screen_w // 3, gy + 60)
        desktop.drag(gx, gy, *to)
        desktop.move(5, 5)
        # (only across: the drop below puts her past the bottom edge, and she is moved back up)
        dx = to[0] - gx

        def settled():
            image = steps.shot("dragged")
            drawn = panel_pixels(image)
            if len(drawn) < 20000:
                return None
            moved = desktop.bounding_box(drawn)
            return (image, moved) if abs(moved[0] - (panel[0] + dx)) < 60 else None
        image, moved = desktop.wait_until("the panel at the drop", settled, 10, 0.5)
        dropped = character(image, desktop.geometry(desktop.main_window()))
        assert abs(dropped[0] - (before[0] + dx)) < 60, f"character at {dropped}, was at {before}, dragged by {dx}"

        # The drop pushed her lower than the screen's edge: once the move settles she is put back
        # whole inside the screen, the panel still open above her.
        def inside():
            image = steps.shot("settled")
            box = character(image, desktop.geometry(desktop.main_window()))
            return (image, box) if box[1] + box[3] <= screen_h and box[3] >= before[3] - 4 else None
        image, after = desktop.wait_until("her whole on the screen", inside, 10, 0.5)
        moved = desktop.bounding_box(panel_pixels(image))
        assert desktop.inside(moved, (0, 0, screen_w, screen_h)), f"panel {moved} off the screen"
        assert moved[1] + moved[3] <= after[1] + 12, f"panel {moved} not above her {after}"
        assert view(app) == "chat", view(app)
        # The page took the new spot as hers: a close and a reopen keep her there.
        desktop.key("Escape")
        wait_for_panel(steps, "closed", shown=False)

        def drawn_again():
            image = steps.shot("closed-drawn")
            win = desktop.geometry(desktop.main_window())
            return character(image, win) if len(desktop.pixels_where(image, desktop.exactly(PEEL), win)) > 300 else None
        still = desktop.wait_until("her drawn after the close", drawn_again, 10, 0.4)
        assert abs(still[0] - after[0]) < 8 and abs(still[1] - after[1]) < 8, f"{still} after closing, was {after}"
    finally:
        finish(app)
