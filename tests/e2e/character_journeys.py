"""The character as a user sees her on the desktop: one picture of her, whatever she just did."""
import time

import desktop
from journey import journey
from world import App
from zuzu_screen import banana, bubble_pixels, centre, panel_pixels, wait_for_panel

# Her stem's two browns: nothing else she wears or shows at the start has them, so each block of
# columns holding them on the screen is one picture of her.
STEM = "#a26d3f"
STEM_SHADE = "#743f1d"


def column_runs(points):
    """The runs of neighbouring screen columns holding `points`, as [first x, last x]."""
    runs = []
    for x in sorted({x for x, _ in points}):
        if runs and x == runs[-1][1] + 1:
            runs[-1][1] = x
        else:
            runs.append([x, x])
    return runs


def stems(image, win):
    """The stems drawn in the window: the column runs of its light and of its shaded brown."""
    # near, not exact: a stale picture may come back a shade off
    light = column_runs(desktop.pixels_where(image, desktop.near(STEM, 12), win))
    shade = column_runs(desktop.pixels_where(image, desktop.near(STEM_SHADE, 12), win))
    return light, shade


def facing(light, shade):
    """Where she looks, from her one stem: its shaded side is at her back."""
    if len(light) != 1 or len(shade) != 1:
        return None
    return "left" if shade[0][0] > light[0][1] else "right"


def greeted(steps):
    """Waits out a fresh start's greeting, the pointer off her, till her window is her box alone."""
    desktop.move(5, 5)
    desktop.wait_until("the greeting bubble", lambda: bubble_pixels(steps.shot("greeting")), 8, 0.4)
    desktop.wait_until("the greeting bubble to go", lambda: not bubble_pixels(steps.shot("greeting")), 15, 0.5)


@journey
def a_character_turned_by_a_drag_is_drawn_once(world, steps):
    # A fresh start puts her at the screen's bottom-right, looking left, to the middle; dragged to
    # the left half she turns round. Her old picture must not stay beside the new one.
    app = App(world, "turn")
    wid = app.start()
    try:
        greeted(steps)
        # the window shrinks back to her box: a moment may pass before she is drawn cleanly again

        def settled():
            img = steps.shot("start")
            return img if facing(*stems(img, desktop.geometry(wid))) == "left" else None
        image = desktop.wait_until("one picture of her, looking left", settled, 4, 0.3)
        win = desktop.geometry(wid)
        x, y = centre(banana(image, win))
        screen_w, _ = desktop.screen_size()
        desktop.drag(x, y, screen_w // 4, 500)
        desktop.move(5, 5)

        def turned():
            img = steps.shot("turned")
            light, shade = stems(img, desktop.geometry(desktop.main_window()))
            return img if any(s[1] + 1 == l[0] for s in shade for l in light) else None
        desktop.wait_until("her stem turned to the right", turned, 6, 0.3)
        # a few frames later (blinks, bob), still one picture of her, looking right
        for n in range(3):
            time.sleep(0.4)
            image = steps.shot(f"settled-{n}")
            win = desktop.geometry(desktop.main_window())
            light, shade = stems(image, win)
            assert len(light) == 1 and len(shade) == 1, \
                f"{len(light)} stems in the window {win} (columns {light} {shade}): an old frame stayed on screen"
            assert facing(light, shade) == "right", f"stem {light} {shade}: not looking right"
            assert light[0][1] - light[0][0] + 1 == 5, f"stem {light} not one cell wide"
        # the pointer left her after the drop: her hover glow goes too
        desktop.wait_until("the hover glow to go after the drop", lambda: len(lime(
            steps.shot("dropped"), desktop.geometry(desktop.main_window()))) < 5, 4, 0.3)
    finally:
        app.stop()


def lime(image, win):
    """Pixels tinted by the hover glow's lime: a little greener than red and short of blue. The
    usual glow is redder than green, and her own yellows are brighter."""
    return desktop.pixels_where(image, lambda p: p[1] - p[0] >= 3 and p[0] - p[2] >= 8 and p[0] < 180, win)


@journey
def her_hover_glow_goes_when_the_pointer_leaves(world, steps):
    # The hover glow is translucent: it must go entirely, not stay behind under the usual glow.
    app = App(world, "hover")
    wid = app.start()
    try:
        greeted(steps)
        time.sleep(0.5)
        win = desktop.geometry(wid)
        assert len(lime(steps.shot("before"), win)) < 5, "a lime glow before any hover"
        x, y = centre(banana(steps.shot("before"), win))
        for n in range(2):
            desktop.move(x, y)
            desktop.wait_until("the hover glow", lambda: len(lime(steps.shot(f"hover-{n}"), desktop.geometry(wid))) > 50, 4, 0.3)
            desktop.move(5, 5)
            time.sleep(1.0)
            left = lime(steps.shot(f"left-{n}"), desktop.geometry(wid))
            assert len(left) < 5, f"{len(left)} lime pixels stayed after the pointer left, e.g. {left[:5]}"
    finally:
        app.stop()


@journey
def the_panel_leaves_no_old_picture_when_it_closes(world, steps):
    # Once the panel closes, her window is her box alone: nothing of the panel may show in it,
    # not even for the moment the web view takes to draw its new size.
    app = App(world, "closing")
    wid = app.start()
    try:
        greeted(steps)
        win = desktop.geometry(wid)
        x, y = centre(banana(steps.shot("start"), win))
        for n in range(2):
            desktop.click(x, y)
            wait_for_panel(steps, f"opened-{n}")
            desktop.move(5, 5)
            desktop.key("Escape")
            seen = 0
            deadline = time.monotonic() + 1.5
            while time.monotonic() < deadline:
                before = desktop.geometry(desktop.main_window())
                image = steps.shot(f"closing-{n}")
                after = desktop.geometry(desktop.main_window())
                if before != after or before[2] > 100:
                    continue  # still the panel's window, or changing as the shot was taken
                seen += 1
                old = panel_pixels(image, after)
                assert not old, f"{len(old)} pixels of the closed panel in her window {after}, e.g. {old[:3]}"
            assert seen, "her window never came back to her box"
            x, y = centre(banana(steps.shot(f"closed-{n}"), desktop.geometry(desktop.main_window())))
    finally:
        app.stop()
