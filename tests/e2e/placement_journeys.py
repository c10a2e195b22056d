"""Where Zuzu's window sits among the others on the desktop: clicks beside what she draws reach
the window behind her, her popups open on the side with room when she stands in a corner, and her
panel closes when another window takes the focus, but not for her own confirmation dialog or while
one of her drop-downs shows its list."""
import re
import subprocess
import time
from pathlib import Path

import desktop
from character_journeys import lime
from chat_journeys import click_element, forget_login, open_chat, quiet_bubble, start_linked, typed, wait_text
from journey import PIN, journey
from world import App
from zuzu_screen import (alert_bubble_pixels, banana, bubble_pixels, centre, drawn_character, panel_pixels,
                         wait_for_panel)

HERE = Path(__file__).parent
# Her window alone is her box, this size.
BOX_W, BOX_H = 84, 128
# Another program's window behind her spot at the bottom right of the screen, large enough to
# lie under her open panel too.
BEHIND = (600, 300, 1320, 780)


class Backdrop:
    """A plain window behind Zuzu's that reports the clicks it gets and when it takes the focus."""

    def __init__(self, world, name, box=BEHIND):
        self.box = box
        self.log_path = world.work / f"{name}-backdrop.log"
        self.log = open(self.log_path, "w")
        self.proc = subprocess.Popen(["/usr/bin/python3", str(HERE / "backdrop_window.py"), *map(str, box)],
                                     stdout=self.log, stderr=subprocess.STDOUT)
        wid = desktop.wait_until("the window behind", lambda: desktop.find_windows("^backdrop-stand-in$"), 10)[0]
        desktop.wait_until("the window behind in its place", lambda: desktop.geometry(wid) == box, 10, 0.2)

    def presses(self):
        found = re.findall(r"^press (\d+) (\d+) (\d+)$", self.log_path.read_text(), re.M)
        return [(int(x), int(y)) for x, y, _ in dict.fromkeys(found)]

    def focus_count(self):
        return self.log_path.read_text().count("focus\n")

    def wait_for_press(self, x, y, count):
        """The window behind got its `count`th press, at (x, y)."""
        desktop.wait_until(f"the window behind to get the click at {x},{y}",
                           lambda: len(self.presses()) >= count, 10, 0.1)
        assert self.presses()[count - 1] == (x, y), f"the window behind got {self.presses()}, not {x},{y}"

    def close(self):
        self.proc.terminate()
        self.proc.wait(5)
        self.log.close()


def work_area():
    """The desktop's work area (x, y, w, h) as the window manager publishes it."""
    numbers = [int(n) for n in re.findall(r"\d+", desktop.sh("xprop", "-root", "_NET_WORKAREA").split("=", 1)[1])]
    return tuple(numbers[:4])


def inside_box(point, box):
    x, y = point
    bx, by, bw, bh = box
    return bx <= x < bx + bw and by <= y < by + bh


def alone(steps, step, wid, at=None):
    """Her window shrunk back to her box (at `at`, when given), no bubble up and no hover glow:
    her drawn picture's bounding box."""
    def check():
        win = desktop.geometry(wid)
        if win[2:] != (BOX_W, BOX_H) or (at and win[:2] != at):
            return None
        image = steps.shot(step)
        if bubble_pixels(image, win) or len(lime(image, win)) >= 5 or desktop.geometry(wid) != win:
            return None
        return drawn_character(image, win)
    where = f" at {at}" if at else ""
    return desktop.wait_until(f"her window to be her box alone{where}", check, 30, 0.3)


def panel_box(steps, step, below_y=0):
    """The open panel's bounding box on the screen, from the pixels below `below_y`."""
    image = wait_for_panel(steps, step)
    w, h = desktop.screen_size()
    return image, desktop.bounding_box(panel_pixels(image, (0, below_y, w, h - below_y)))


def panel_open(app):
    return app.session.js("return !document.getElementById('panel').hidden")


# ---- journeys ------------------------------------------------------------------------------

@journey
def clicks_beside_her_shapes_reach_the_window_behind(world, steps):
    backdrop = Backdrop(world, "click-through")
    app, wid = start_linked(world, "click-through")
    try:
        quiet_bubble(app)
        desktop.move(5, 5)
        character = alone(steps, "alone", wid)
        # A click on her still reaches her: the panel opens, the window behind hears nothing.
        desktop.click(*centre(character))
        image, panel = panel_box(steps, "panel-open")
        assert not backdrop.presses(), f"a click on her reached the window behind: {backdrop.presses()}"
        # With the panel open above her, her window also spans the empty corner left of her and
        # under the panel. A click there goes to the window behind, which takes the focus: the panel
        # closes.
        win = desktop.geometry(wid)
        below = panel[1] + panel[3] + 12
        assert win[1] + win[3] - below > 60 and character[0] - win[0] > 100, \
            f"no empty corner in the window {win} beside her {character} under the panel {panel}"
        empty = (win[0] + 40, character[1] + character[3] // 2)
        assert inside_box(empty, win) and inside_box(empty, BEHIND) and empty[1] >= below, (empty, win, panel)
        assert len(panel_pixels(image, (empty[0] - 10, empty[1] - 10, 20, 20))) == 0
        focus = backdrop.focus_count()
        desktop.click(*empty)
        backdrop.wait_for_press(*empty, 1)
        desktop.wait_until("the window behind to take the focus", lambda: backdrop.focus_count() > focus, 5, 0.1)
        wait_for_panel(steps, "panel-closed", shown=False)
        desktop.move(5, 5)
        alone(steps, "alone-again", wid)

        # With an alert bubble up beside her, the bubble takes clicks, the space around it does not.
        alert = {"id": "al_e2e_click_through", "kind": "fill", "level": "good", "title": "🍌 Bought $PEEL",
                 "body": "0.2 SOL → 900 PEEL", "at": int(time.time() * 1000)}
        world.service.call("POST", "/__dev/alerts", {"alert": alert})

        def bubble_up():
            win = desktop.geometry(wid)
            if win[2] <= BOX_W:
                return None
            image = steps.shot("bubble")
            drawn = alert_bubble_pixels(image, "good", win)
            return (image, win, desktop.bounding_box(drawn)) if len(drawn) > 2000 else None
        image, win, bubble = desktop.wait_until("the alert bubble", bubble_up, 15, 0.2)
        # Her window leaves the bubble's shadow room to fade out: beside the bubble, the window's
        # first column of pixels matches the desktop's just outside it, with no edge between them.
        bx, by, bw, bh = bubble
        if bx + bw < win[0] + win[2] - BOX_W:  # on her left, the window's left border is the bubble's
            step = max(abs(a - b) for y in range(by, by + bh)
                       for a, b in zip(image.getpixel((win[0], y)), image.getpixel((win[0] - 1, y))))
            assert step <= 2, f"the bubble's shadow ends in an edge at the window's border ({step} levels)"
        # the pointer rests on the bubble, as a reader's does, which keeps it up
        on_bubble = centre(bubble)
        desktop.move(*on_bubble)
        if win[1] + win[3] - (by + bh) >= 16:
            empty = (bx + bw // 2, (by + bh + win[1] + win[3]) // 2)
        elif by - win[1] >= 16:
            empty = (bx + bw // 2, (win[1] + by) // 2)
        else:
            empty = (win[0] + 2, by + bh // 2)  # the window's margin left of the bubble
        assert inside_box(empty, win) and not inside_box(empty, bubble) and inside_box(empty, BEHIND), \
            (empty, win, bubble)
        # her box is at the window's right end, the bubble on her left
        assert empty[0] < win[0] + win[2] - BOX_W, f"{empty} is in her box, in the window {win}"
        desktop.click(*empty)
        desktop.move(*on_bubble)
        backdrop.wait_for_press(*empty, 2)
        steps.shot("clicked-beside-the-bubble")
        assert not panel_open(app), "a click beside the bubble opened the panel"
        # the bubble itself takes the click: an alert's bubble opens the alert list
        desktop.click(*on_bubble)
        wait_for_panel(steps, "alerts-open")
        desktop.wait_until("the alert list", lambda: app.session.js(
            "return !document.getElementById('alerts').hidden"), 5, 0.2)
        assert len(backdrop.presses()) == 2, f"a click on the bubble reached the window behind: {backdrop.presses()}"
    finally:
        forget_login(app, world)
        backdrop.close()


@journey
def a_click_while_she_walks_opens_the_panel_where_she_is(world, steps):
    """Her idle walk moves her window without telling her page step by step: a click on her while
    she is out on a walk opens the panel above her where she stands, and she stays there."""
    app = App(world, "walk")
    wid = app.start()
    try:
        desktop.move(5, 5)
        character = alone(steps, "start", wid)
        # In the middle of the screen the panel centres on her rather than keeping to an edge.
        x, y = centre(character)
        desktop.drag(x, y, 960, 640)
        desktop.move(5, 5)
        wid = desktop.main_window()
        home = desktop.geometry(wid)
        dropped = alone(steps, "dropped", wid, at=home[:2])
        # a walk starts every 20 s: 8 steps of 3 px out, then as many back
        def walked_out():
            g = desktop.geometry(wid)
            return g if abs(g[0] - home[0]) >= 9 else None
        out = desktop.wait_until("her walk", walked_out, 25, 0.03)
        desktop.click(centre(dropped)[0] + out[0] - home[0], centre(dropped)[1])
        desktop.move(5, 5)  # off her: her hover glow goes, and her picture alone is measured
        _, panel = panel_box(steps, "panel-open")
        win = desktop.geometry(wid)
        below = (win[0], panel[1] + panel[3], win[2], win[1] + win[3] - panel[1] - panel[3])
        def unlit():
            image = steps.shot("panel-open")
            return drawn_character(image, below) if len(lime(image, below)) < 5 else None
        her = desktop.wait_until("her glow to go", unlit, 6, 0.2)
        # The panel centres on her box. Where she walked to, her box's centre is her window's
        # then, or a step further: not where her walk began.
        box_centre = centre(panel)[0]
        walked_to = out[0] + BOX_W // 2
        assert 0 <= (box_centre - walked_to) * (1 if out[0] > home[0] else -1) <= 6, \
            f"the panel {panel} is not above her walk's spot (window at {out}, from {home})"
        # her picture stands in her box, a little to the side she faces
        assert abs(centre(her)[0] - box_centre) <= 8, f"she is drawn at {her}, not below the panel {panel}"
        desktop.key("Escape")
        wait_for_panel(steps, "panel-closed", shown=False)
    finally:
        app.stop()


@journey
def in_the_top_left_corner_her_popups_open_below_and_right(world, steps):
    app = App(world, "corner")
    wid = app.start()
    try:
        area = work_area()
        desktop.move(5, 5)
        character = alone(steps, "start", wid)
        win = desktop.geometry(wid)
        # Dropped 10 px right of and 12 px below the work area's corner, she snaps flush to both
        # edges. (The drag starts once the pointer has moved 6 px.)
        x, y = centre(character)
        desktop.drag(x, y, x + area[0] + 10 - win[0] + 6, y + area[1] + 12 - win[1])
        desktop.move(960, 540)
        # (her idle walk may take her a few steps out and back meanwhile)
        wid = desktop.main_window()
        cornered = alone(steps, "snapped", wid, at=area[:2])
        # her picture kept its place in her box: on screen, she stands in the corner
        assert desktop.inside(cornered, (area[0], area[1], BOX_W, BOX_H)), cornered
        assert abs((cornered[1] - area[1]) - (character[1] - win[1])) <= 4, (cornered, character, win)

        # A click opens the panel below her, all of it on the screen. (It is the first press on her
        # since the drag, whose release the window manager kept: it must count all the same.)
        desktop.click(*centre(cornered))
        image, panel = panel_box(steps, "panel-below", cornered[1] + cornered[3])
        above = panel_pixels(image, (0, 0, area[0] + area[2], cornered[1] + cornered[3]))
        # (above her feet only her focus ring shares the panel's colours)
        assert len(above) < 1500, f"{len(above)} panel pixels above her feet: the panel is not below her"
        assert panel[1] >= cornered[1] + cornered[3], f"panel {panel} not below her {cornered}"
        assert panel[2] > 300 and panel[3] > 400, f"panel {panel} squeezed"
        assert desktop.inside(panel, area), f"panel {panel} leaves the work area {area}"
        desktop.key("Escape")
        wait_for_panel(steps, "panel-closed", shown=False)

        # Her spot is kept: started again she stands in the corner, and greets on her right.
        time.sleep(2)  # the page's storage reaches the disk
        world.tray.choose("Quit Zuzu")
        desktop.wait_until("the program to end", lambda: not app.running(), 10)
        app.stop()
        wid = app.start()
        desktop.move(960, 540)

        def greeting():
            win = desktop.geometry(wid)
            image = steps.shot("greeting")
            drawn = bubble_pixels(image, win)
            return (image, win, desktop.bounding_box(drawn)) if len(drawn) > 3000 else None
        image, win, bubble = desktop.wait_until("the greeting bubble", greeting, 15, 0.3)
        # her picture lies left of the bubble, in her box at the window's left edge
        her = banana(image, (win[0], win[1], BOX_W, BOX_H))
        assert her[0] < area[0] + BOX_W, f"she stands at {her}, away from the corner"
        assert bubble[0] >= her[0] + her[2] - 4, f"bubble {bubble} not on her right {her}"
        assert desktop.inside(bubble, area) and desktop.inside(bubble, win), (bubble, area, win)
        # once the greeting is over her window is her box again, back in the corner
        alone(steps, "restored", wid, at=area[:2])
    finally:
        app.stop()


@journey
def a_drop_down_holds_the_panel_open_only_while_its_list_shows(world, steps):
    backdrop = Backdrop(world, "list")
    app, wid = start_linked(world, "list")
    elsewhere = (BEHIND[0] + 100, BEHIND[1] + 100)
    glow = "#settings select[aria-label=\"Zuzu's glow\"]"
    try:
        open_chat(app, steps, wid)
        click_element(app, wid, '[data-tab="settings"]')
        desktop.wait_until("the settings", lambda: app.session.js(
            "return !document.getElementById('settings').hidden"), 5, 0.2)
        # the glow's row is far down the settings: brought into view, as a user scrolls to it
        before = app.session.js(
            "const s = document.querySelector(a[0]); s.scrollIntoView({block: 'center'}); return s.value", glow)
        # A click opens the list: a menu of its own, which takes the focus from her window.
        click_element(app, wid, glow)
        time.sleep(1)  # well past the moment a lost focus closes the panel
        wait_for_panel(steps, "list-open")
        assert panel_open(app), "the panel closed as the drop-down's list opened"
        desktop.key("Down", "Return")  # the next choice, and the list closes
        desktop.wait_until("the choice", lambda: app.session.js(
            "return document.querySelector(a[0]).value", glow) != before, 5, 0.2)
        time.sleep(1)
        wait_for_panel(steps, "choice-made")
        assert panel_open(app), "the panel closed after a choice in the list"
        assert app.session.js("return document.activeElement && document.activeElement.matches(a[0])", glow), \
            "the drop-down lost the page's focus: nothing left to tell the list from its drop-down"

        # The list is gone: another window clicked closes the panel, though the drop-down has the focus.
        desktop.click(*elsewhere)
        backdrop.wait_for_press(*elsewhere, 1)
        wait_for_panel(steps, "closed-by-another-window", shown=False)
    finally:
        forget_login(app, world)
        backdrop.close()


@journey
def the_panel_closes_for_another_window_but_not_for_her_dialog(world, steps):
    backdrop = Backdrop(world, "focus")
    app, wid = start_linked(world, "focus")
    elsewhere = (BEHIND[0] + 100, BEHIND[1] + 100)
    try:
        # Another window clicked: the panel closes.
        open_chat(app, steps, wid)
        desktop.click(*elsewhere)
        backdrop.wait_for_press(*elsewhere, 1)
        wait_for_panel(steps, "closed-by-another-window", shown=False)

        # Her own confirmation dialog takes the focus: the panel stays, while it is up and after.
        open_chat(app, steps, wid)
        typed("buy $ZUZU", ("Return",))
        wait_text(app, "#log .card .note", "the proposal card", 20, match=lambda t: True)
        click_element(app, wid, "#log .card .btns button.p")
        desktop.wait_until("the PIN row", lambda: app.session.js(
            "return document.activeElement && document.activeElement.getAttribute('aria-label') === 'PIN for this trade'"),
            5, 0.2)
        typed(PIN, ("Return",))
        dialog = desktop.wait_until("the native dialog", lambda: desktop.find_windows("^Confirm trade$"), 20)[0]
        desktop.wait_until("the dialog to take the focus",
                           lambda: desktop.sh("xdotool", "getactivewindow", check=False).strip() == str(dialog), 10, 0.2)
        time.sleep(1)  # well past the moment a lost focus closes the panel
        wait_for_panel(steps, "dialog-up")
        assert panel_open(app)
        desktop.key("Return")  # the default answer declines
        wait_text(app, "#log .card .note", "the declined note", match=lambda t: t.startswith("Not confirmed"))
        desktop.wait_until("the dialog to go", lambda: not desktop.find_windows("^Confirm trade$"), 10, 0.2)
        time.sleep(1)
        wait_for_panel(steps, "dialog-answered")
        assert panel_open(app), "the panel closed after her dialog was answered"

        # Answered, the dialog no longer holds the panel open: another window clicked closes it.
        desktop.click(*elsewhere)
        backdrop.wait_for_press(*elsewhere, 2)
        wait_for_panel(steps, "closed-after-the-dialog", shown=False)
    finally:
        forget_login(app, world)
        backdrop.close()
