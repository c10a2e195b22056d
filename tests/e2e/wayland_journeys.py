"""Zuzu on a Wayland desktop (headless sway, scripts/with-wayland): on the layer surface she gets
where the compositor offers one, she stands at her spot, lets clicks beside her shapes through,
moves when dragged and keeps the spot, opens her panel beside her on the output, opens her quick menu, hides and
shows from the tray and notifies while hidden; forced onto
Xwayland she runs there undecorated and see-through."""
import os
import subprocess
import time
from pathlib import Path

import desktop
import wayland_desktop as wd
from journey import link_and_unlock, wayland_journey
from placement_journeys import Backdrop
from world import App
from zuzu_screen import bubble_pixels, centre, panel_pixels

HERE = Path(__file__).parent
W, H = wd.OUTPUT[2], wd.OUTPUT[3]
# Her box at a fresh start: in the output's bottom right corner (the work area is the whole
# output: GTK sees no panels on Wayland).
CORNER = (W - 200, H - 220, 200, 220)


class WaylandApp(App):
    """The program started on the Wayland desktop; `backend` forces ZUZU_BACKEND."""

    def __init__(self, world, name, backend=None):
        super().__init__(world, name)
        self.backend = backend

    def _env(self):
        env = dict(os.environ, XDG_DATA_HOME=str(self.data), XDG_CACHE_HOME=str(self.dir / "cache"))
        if self.backend:
            env["ZUZU_BACKEND"] = self.backend
        return env

    def start(self):
        self.dir.mkdir(parents=True, exist_ok=True)
        self.log = open(self.dir / "app.log", "a")
        self.proc = subprocess.Popen([self.world.app, *self.args()], env=self._env(), stdout=self.log,
                                     stderr=subprocess.STDOUT)

    def start_driven(self):
        self.dir.mkdir(parents=True, exist_ok=True)
        saved = os.environ.get("ZUZU_BACKEND")
        if self.backend:
            os.environ["ZUZU_BACKEND"] = self.backend
        try:
            self.session = self.world.driver().session(self.world.app, ["--automation", *self.args()])
        finally:
            if saved is None:
                os.environ.pop("ZUZU_BACKEND", None)
        desktop.wait_until("the page's bridge", lambda: self.session.js(
            "return typeof window.__zuzu === 'object' && document.readyState === 'complete'"), 15)

    def window(self):
        """Her window's rectangle on the output, as the page placed it."""
        pos = self.invoke("win_pos")
        w, h = self.session.js("return [innerWidth, innerHeight]")
        return round(pos["x"]), round(pos["y"]), w, h

    def said(self):
        return (self.dir / "app.log").read_text() if (self.dir / "app.log").exists() else ""


def her(image, box=wd.OUTPUT):
    """Her drawn box: the saturated pixels (the desktop behind is grey), or None."""
    points = desktop.pixels_where(image, desktop.colourful, box)
    return desktop.bounding_box(points) if len(points) > 300 else None


def seen(steps, step, what, test, seconds=15):
    """Screenshots until `test(image)` answers something."""
    def check():
        image = wd.screenshot(steps.dir / f"{steps.n + 1:02d}-{step}.png")
        steps.n += 1
        return test(image)
    return desktop.wait_until(what, check, seconds, 0.3)


def near(a, b, tolerance):
    return abs(a[0] - b[0]) <= tolerance and abs(a[1] - b[1]) <= tolerance


class TiledBackdrop(Backdrop):
    """The window behind her: tiled by the compositor, it fills the output."""

    def __init__(self, world, name):
        self.box = wd.OUTPUT
        self.log_path = world.work / f"{name}-backdrop.log"
        self.log = open(self.log_path, "w")
        self.proc = subprocess.Popen(["/usr/bin/python3", str(HERE / "backdrop_window.py"), *map(str, wd.OUTPUT)],
                                     stdout=self.log, stderr=subprocess.STDOUT)
        desktop.wait_until("the window behind", lambda: any(
            w["name"] == "backdrop-stand-in" and w["rect"]["width"] == W for w in wd.windows()), 10, 0.2)


class Session:
    """What every Wayland journey stands on: a pointer, and a window behind her."""

    def __init__(self, world, name):
        self.pointer = wd.Pointer(world.work / f"{name}-pointer.log")
        self.backdrop = TiledBackdrop(world, name)

    def close(self):
        self.backdrop.close()
        self.pointer.close()


# ---- journeys ------------------------------------------------------------------------------

@wayland_journey
def on_a_layer_surface_she_stands_at_her_spot_lets_clicks_through_and_opens_her_panel(world, steps):
    session = Session(world, "layer")
    app = WaylandApp(world, "layer")
    try:
        app.start_driven()
        session.pointer.move(5, 5)
        # A fresh start: bottom right, on a layer surface (not a window of the compositor's).
        spot = seen(steps, "start", "her at the bottom right", lambda im: her(im, CORNER))
        assert not any(w["name"] == "Zuzu" for w in wd.windows()), f"she is a window: {wd.windows()}"
        win = app.window()
        # (the view may reach one row below the window: see MainWindow::renew_picture)
        assert desktop.inside(spot, win) and desktop.inside((*win[:3], win[3] - 1), wd.OUTPUT), (spot, win)
        assert W - (win[0] + win[2]) < 80 and H - (win[1] + win[3]) < 80, f"her window {win} is not in the corner"

        # The greeting's bubble widens her window; with the pointer resting on it (which keeps it
        # up) a click in her window beside the bubble and beside her reaches the window behind.
        def bubble_up(image):
            drawn = bubble_pixels(image, wd.OUTPUT)
            return desktop.bounding_box(drawn) if len(drawn) > 3000 else None
        bubble = seen(steps, "greeting", "the greeting bubble", bubble_up, 10)
        session.pointer.move(*centre(bubble))
        time.sleep(0.3)
        win = app.window()
        bx, by, bw, bh = bubble
        empty = (bx + bw // 2, by - 8) if by - win[1] >= 16 else (bx + bw // 2, by + bh + 8)
        assert desktop.inside((*empty, 1, 1), win), f"no room beside the bubble {bubble} in her window {win}"
        session.pointer.click(*empty)
        session.pointer.move(*centre(bubble))
        session.backdrop.wait_for_press(*empty, 1)
        seen(steps, "clicked-beside", "the bubble still up", bubble_up, 5)
        assert app.window()[2] == win[2], "her window shrank before the click: it proved nothing"

        # A click on her reaches her: the panel opens beside her, all of it on the output.
        spot = her(wd.screenshot(steps.dir / "she.png"), CORNER)
        session.pointer.click(*centre(spot))
        panel = seen(steps, "panel", "the panel", lambda im: (
            desktop.bounding_box(panel_pixels(im)) if len(panel_pixels(im)) > 20000 else None), 8)
        assert len(session.backdrop.presses()) == 1, f"a click on her went through: {session.backdrop.presses()}"
        assert desktop.inside(panel, wd.OUTPUT), f"panel {panel} leaves the output"
        assert panel[2] > 300 and panel[3] > 400, f"panel {panel} squeezed"
        px, py = centre(spot)
        assert not desktop.inside((px, py, 1, 1), panel), f"the panel {panel} covers her {spot}"
    finally:
        app.stop()
        session.close()


@wayland_journey
def on_a_layer_surface_a_drag_moves_her_and_the_spot_survives_a_restart(world, steps):
    session = Session(world, "drag")
    app = WaylandApp(world, "drag")
    try:
        app.start()
        session.pointer.move(5, 5)
        start = seen(steps, "start", "her at the bottom right", lambda im: her(im, CORNER))
        assert "display layer-shell" in app.said(), app.said()
        x, y = centre(start)
        # (the drag starts once the pointer has moved 6 px) Dropped well left of the output's
        # middle she faces it, before and after the restart: near the middle she keeps whichever
        # way she faced, and her mirrored picture sits 15 px to the side in her box.
        to = (x - 1200, y - 500)
        session.pointer.drag(x, y, to[0], to[1])
        session.pointer.move(5, 5)
        time.sleep(1)
        moved = seen(steps, "dropped", "her where she was dropped",
                     lambda im: (lambda b: b if b and near(centre(b), to, 24) else None)(her(im)), 8)
        assert not session.backdrop.presses(), f"the drag reached the window behind: {session.backdrop.presses()}"

        # the tray's menu quits her; started again she stands where she was dropped
        time.sleep(2)  # the page's storage reaches the disk
        assert "Quit Zuzu" in world.tray.labels(), world.tray.labels()
        world.tray.choose("Quit Zuzu")
        desktop.wait_until("the program to end", lambda: not app.running(), 10)
        app.stop()
        app.start()
        session.pointer.move(5, 5)
        again = seen(steps, "restarted", "her at the dropped spot",
                     lambda im: (lambda b: b if b and near(centre(b), centre(moved), 8) else None)(
                         her(im, (moved[0] - 60, moved[1] - 60, moved[2] + 120, moved[3] + 120))), 15)
        assert not her(wd.screenshot(steps.dir / "corner.png"), CORNER), "she is back in the corner too"
        assert again
    finally:
        app.stop()
        session.close()


@wayland_journey
def on_a_layer_surface_the_tray_hides_and_shows_her_and_an_alert_notifies_while_hidden(world, steps):
    session = Session(world, "tray")
    app = WaylandApp(world, "tray")
    try:
        app.start_driven()
        session.pointer.move(5, 5)
        spot = seen(steps, "start", "her at the bottom right", lambda im: her(im, CORNER))
        link_and_unlock(app, world.service)
        desktop.wait_until("the alert stream", lambda: world.service.call("GET", "/__dev/streams")["open"], 15, 0.3)
        world.tray.choose("Hide Zuzu")
        seen(steps, "hidden", "her gone", lambda im: her(im) is None, 5)
        assert world.tray.labels()[0] == "Show Zuzu", world.tray.labels()
        alert = {"id": "al_e2e_wayland", "kind": "fill", "level": "good", "title": "🍌 Bought $ZUZU",
                 "body": "0.5 SOL → 121,950 ZUZU", "at": int(time.time() * 1000)}
        world.service.call("POST", "/__dev/alerts", {"alert": alert})
        desktop.wait_until("the system notification", lambda: "Bought $ZUZU" in world.notes_log.read_text(), 10)
        # shown again, on her spot
        world.tray.choose("Show Zuzu")
        back = seen(steps, "shown", "her back at her spot",
                    lambda im: (lambda b: b if b and near(centre(b), centre(spot), 8) else None)(her(im, CORNER)), 8)
        assert back
    finally:
        try:
            app.invoke("lock_now")
            desktop.wait_until("the lock", lambda: app.invoke("lock_state")["locked"], 10, 0.3)
            app.invoke("unlink")
        finally:
            app.stop()
            world.service.call("POST", "/__dev/reset")
            session.close()


@wayland_journey
def on_a_layer_surface_a_right_click_opens_her_quick_menu_and_it_stays_open(world, steps):
    session = Session(world, "quick-menu")
    app = WaylandApp(world, "quick-menu")
    try:
        app.start()
        session.pointer.move(5, 5)
        spot = seen(steps, "start", "her at the bottom right", lambda im: her(im, CORNER))
        x, y = centre(spot)
        session.pointer.click(x, y, button=3)

        def menu(image):
            # the menu's plain white, beside the pointer (her bubble's fill is not white)
            white = desktop.pixels_where(image, desktop.exactly("#ffffff"), (x - 500, y - 400, 520, 420))
            return desktop.bounding_box(white) if len(white) > 20000 else None
        time.sleep(1)  # well past the click's release, which must leave the menu open
        box = seen(steps, "menu", "the quick menu", menu, 5)
        # a click elsewhere closes it (choosing its items is left untested: sway 1.7 passes the
        # pointer and the keyboard to no popup of a layer surface)
        session.pointer.click(200, 200)
        seen(steps, "closed", "the quick menu to close", lambda im: not menu(im), 5)
    finally:
        app.stop()
        session.close()


@wayland_journey
def forced_onto_xwayland_she_runs_there_undecorated_and_see_through(world, steps):
    session = Session(world, "xwayland")
    app = WaylandApp(world, "xwayland", backend="x11")
    try:
        app.start()
        session.pointer.move(5, 5)

        def her_window():
            found = [w for w in wd.windows() if w["name"] == "Zuzu" and w["rect"]["width"] > 50]
            return found[0] if found else None
        win = desktop.wait_until("her X11 window", her_window, 15, 0.3)
        assert win["shell"] == "xwayland" and win["floating"], win
        assert "display x11 (ZUZU_BACKEND=x11)" in app.said(), app.said()
        r = her_window()["rect"]
        box = (r["x"], r["y"], r["width"], r["height"])
        drawn = seen(steps, "start", "her drawn in her window", lambda im: her(im, box))
        # see-through: the grey window behind shows in her window's corners
        image = wd.screenshot(steps.dir / "corners.png")
        grey = image.getpixel((box[0] + 1, box[1] + 1))
        assert grey == (128, 128, 128), f"her window's corner is {grey}, not the grey window behind"
        assert drawn
    finally:
        app.stop()
        session.close()
