"""What Zuzu looks like on the screen: the colours and shapes the journeys look for."""
import desktop

BUBBLE = "#fffef2"              # the speech bubble's fill
PANEL = ("#0d1410", "#fbfdf6")  # the panel's background, dark and light scheme


def banana(image, win):
    """Bounding box of the character: the saturated pixels in the window."""
    points = desktop.pixels_where(image, desktop.colourful, win)
    assert len(points) > 300, f"no character drawn in the window {win} ({len(points)} pixels)"
    return desktop.bounding_box(points)


def drawn_character(image, win):
    """The character's bounding box, or None while the window shows no character."""
    points = desktop.pixels_where(image, desktop.colourful, win)
    return desktop.bounding_box(points) if len(points) > 300 else None


def bubble_pixels(image, box=None):
    return desktop.pixels_where(image, desktop.exactly(BUBBLE), box)


def panel_pixels(image, box=None):
    tests = [desktop.exactly(c) for c in PANEL]
    return desktop.pixels_where(image, lambda p: any(t(p) for t in tests), box)


def centre(box):
    x, y, w, h = box
    return x + w // 2, y + h // 2


def wait_for_panel(steps, step, shown=True):
    def check():
        image = steps.shot(step)
        count = len(panel_pixels(image))
        return image if (count > 20000) == shown else None
    return desktop.wait_until(f"the panel to {'open' if shown else 'close'}", check, 6, 0.3)


# The bubble of an alert note takes its level's colour.
ALERT_BUBBLE = {"good": "#f1ffd0", "bad": "#ffe3df", "warn": "#fff3d6"}


def alert_bubble_pixels(image, level, box=None):
    return desktop.pixels_where(image, desktop.exactly(ALERT_BUBBLE[level]), box)


def character_beside(image, win, bubble):
    """The character is drawn in the window to one side of the bubble, not under it. (A bubble's
    chips and emoji are colourful too, so the character is looked for beside it.)"""
    wx, wy, ww, wh = win
    bx, _, bw, _ = bubble
    sides = [(bx + bw, wy, wx + ww - bx - bw, wh), (wx, wy, bx - wx, wh)]
    counts = [len(desktop.pixels_where(image, desktop.colourful, side)) if side[2] > 0 else 0 for side in sides]
    assert max(counts) > 300, f"no character beside the bubble {bubble} in the window {win}: {counts}"
