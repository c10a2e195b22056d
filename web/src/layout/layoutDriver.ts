// The layout driver: owns the character box on the desktop (her idle walk, run by the shell,
// moves it too, and the shell is asked where she went before anything is placed beside her),
// reads the screens (and hears of their changes from the shell, which watches them so the page
// need not wake to ask), sends `place` and `set_hit` only on change, tells her where her box and
// a shown popup sit, positions the popups and hides the page through moves. Geometry is in
// layout.ts; this file is the part that talks to the core and the DOM.

import { invoke, win as shellWindow } from '../bridge/bridge';
import type { Wishes } from '../character/character';
import {
  BOX_H, BOX_W, BUBBLE, BUBBLE_ANCHOR, FALLBACK_SCREEN, PANEL, characterShapes, isSpots, isVertical, keepInside,
  placePopup, relativePosition, restore, screenKey, screenOf, sidesBeside, snap, usableScreens, windowRect,
  type Placement, type Rect, type Screen, type Side, type Spots,
} from './layout';
import { HIT_POSES, compose, type Outfit } from '../character/sprite';
import { KEYS, readJson, readText, writeJson, writeText } from '../bridge/storage';

export interface LayoutElements {
  wrap: HTMLElement;
  bubble: HTMLElement;
  panel: HTMLElement;
}

export interface LayoutEnv {
  panelOpen(): boolean;
  bubbleShowing(): boolean;
  outfit(): Outfit;
  /** Tells her, on change, where her box and a shown popup sit (she walks and faces by them). */
  tell(w: Wishes): void;
  /** What her stage was heard to hold already: nothing to tell her of it. */
  heard(w: Wishes): void;
}

export interface ShownPopup extends Placement {
  kind: 'panel' | 'bubble';
}

/**
 * Points a popup's tail at her: an element of its own, moved along the edge by `top` or `left`.
 * (Not a pseudo-element reading a custom property: this web engine keeps some memory for every
 * value such a property is given, and the bubble's tail moves with each note's height.)
 */
function placeTail(popup: HTMLElement, side: Side, at: number): void {
  let tail = popup.querySelector<HTMLElement>(':scope > .tail');
  if (!tail) {
    tail = document.createElement('i');
    tail.className = 'tail';
    tail.setAttribute('aria-hidden', 'true');
    popup.append(tail);
  }
  const along = `${Math.round(at) - TAIL_HALF}px`;
  tail.style.top = isVertical(side) ? '' : along;
  tail.style.left = isVertical(side) ? along : '';
}

/** Half the tail's square: its middle is where it points. */
const TAIL_HALF = 5;

export class LayoutDriver {
  private screens: Screen[] = [FALLBACK_SCREEN];
  private boxRect: Rect = { x: 0, y: 0, w: BOX_W, h: BOX_H };
  private lastPlaced: Rect | null = null;
  private offset = { x: 0, y: 0 };
  private lastHits: string | null = null;
  private hitsKey = '';
  private hitsAt: number[][] = [];
  private shown: ShownPopup | null = null;
  private running: Promise<void> | null = null;
  private again = false;
  private fadeAsked = false;
  /** Where the last pass placed the bubble; '' for nowhere. */
  private bubbleSpot = '';
  private started = false;
  /** The page placed her box itself since it last told her: that box wins over her walk's. */
  private placedHere = false;
  private placings = 0;
  /** She may walk: the last pass told her no popup shows. */
  private mayWalk = true;

  constructor(
    private readonly el: LayoutElements,
    private readonly env: LayoutEnv,
  ) {}

  get box(): Rect {
    return { ...this.boxRect };
  }

  /** False until the saved spot is restored: nothing may walk or face a screen before that. */
  get ready(): boolean {
    return this.started;
  }

  get placement(): ShownPopup | null {
    return this.shown;
  }

  workArea(): Rect {
    return screenOf(this.boxRect, this.screens).work;
  }

  private async readScreens(): Promise<Screen[] | null> {
    try {
      const list = usableScreens(await invoke('screens'));
      return list.length ? list : null;
    } catch {
      return null;
    }
  }

  /** Reads the screens and restores the saved spot. */
  async start(): Promise<void> {
    this.screens = (await this.readScreens()) ?? [FALLBACK_SCREEN];
    const spots = readJson<Spots>(KEYS.spots, {}, isSpots);
    this.boxRect = restore(this.screens, spots, readText(KEYS.screen));
    this.markPlacedHere();
    this.started = true;
  }

  /** The shell's `screens` event: the list changed (an empty or unusable one keeps the old). */
  async screensChanged(raw: unknown): Promise<void> {
    if (!this.started) return; // start() reads them itself
    const usable = usableScreens(raw);
    const list = usable.length ? usable : null;
    if (!list || JSON.stringify(list) === JSON.stringify(this.screens)) return;
    this.screens = list;
    await this.catchUpWithHerWalk();
    this.boxRect = snap(this.boxRect, this.screens);
    this.markPlacedHere();
    this.saveSpot();
    await this.relayout();
  }

  private saveSpot(): void {
    const screen = screenOf(this.boxRect, this.screens);
    const key = screenKey(screen);
    const spots = readJson<Spots>(KEYS.spots, {}, isSpots);
    spots[key] = relativePosition(this.boxRect, screen.work);
    writeJson(KEYS.spots, spots);
    writeText(KEYS.screen, key);
  }

  /** Adopts a window move (called 220 ms after the last move notice). */
  async adoptMove(): Promise<void> {
    let pos: unknown;
    try {
      pos = await invoke('win_pos');
    } catch {
      return;
    }
    const p = pos as { x?: unknown; y?: unknown } | null;
    if (!p || typeof p.x !== 'number' || typeof p.y !== 'number') return;
    const nx = p.x + this.offset.x;
    const ny = p.y + this.offset.y;
    await this.catchUpWithHerWalk();
    if (Math.abs(nx - this.boxRect.x) < 1 && Math.abs(ny - this.boxRect.y) < 1) return;
    this.screens = (await this.readScreens()) ?? this.screens;
    this.boxRect = snap({ x: nx, y: ny, w: BOX_W, h: BOX_H }, this.screens);
    this.markPlacedHere();
    this.saveSpot();
    await this.relayout(true);
  }

  private markPlacedHere(): void {
    this.placedHere = true;
    this.placings++;
  }

  /**
   * Her idle walk moves her box, and her window with it (she walks only while no popup shows, so
   * the window is her box alone). Her steps are not told one by one, which would wake the page
   * several times a second: before the page places anything by her box, it asks where she is.
   * A box the page placed itself since it last told her (a drop, a screen change) is newer than
   * hers, even when the answer comes after it. While a popup shows she stands still, and a pass
   * then need not wait: the one that takes the bubble away as a drag begins must size the window
   * before the window manager takes it.
   */
  private async catchUpWithHerWalk(): Promise<void> {
    if (this.placedHere || !this.mayWalk) return;
    const asked = this.placings;
    let at: unknown;
    try {
      at = await invoke('character_box');
    } catch {
      return;
    }
    if (this.placings !== asked) return;
    const b = at as { x?: unknown; y?: unknown } | null;
    if (!b || typeof b.x !== 'number' || typeof b.y !== 'number') return;
    if (!Number.isFinite(b.x) || !Number.isFinite(b.y)) return;
    if (b.x === this.boxRect.x && b.y === this.boxRect.y) return;
    this.boxRect = { ...this.boxRect, x: b.x, y: b.y };
    this.env.heard({ box: this.box });
    // where she put her window: the same corner of her box, the same size
    const last = this.lastPlaced;
    if (last) {
      this.lastPlaced = { ...last, x: Math.round(b.x) - Math.round(this.offset.x), y: Math.round(b.y) - Math.round(this.offset.y) };
    }
  }

  /** The next layout sends its hit shapes even when unchanged (after an outfit change). */
  forgetHits(): void {
    this.lastHits = null;
  }

  /** One layout pass at a time; requests during a pass fold into one more pass. */
  relayout(fade = false): Promise<void> {
    if (fade) this.fadeAsked = true;
    if (this.running) {
      this.again = true;
      return this.running;
    }
    this.running = (async () => {
      do {
        this.again = false;
        const f = this.fadeAsked;
        this.fadeAsked = false;
        try {
          await this.pass(f);
        } catch (e) {
          console.error('[zuzu] layout pass failed', e);
        }
      } while (this.again);
      this.running = null;
    })();
    return this.running;
  }

  /**
   * Natural size of the bubble, at most 240 wide. Measured at max-content first: while the window
   * is only the character box, the viewport is 84 px wide and would squeeze the bubble's text.
   * (offsetWidth would round: a box cut by a fraction wraps its last word.)
   */
  private measureBubble(): { w: number; h: number } {
    const el = this.el.bubble;
    const s = el.style;
    s.left = ''; // where it waits, unseen, outside the page
    s.top = '';
    s.height = '';
    s.maxWidth = `${BUBBLE.maxW}px`;
    s.width = 'max-content';
    const w = Math.ceil(Math.min(BUBBLE.maxW, el.getBoundingClientRect().width));
    s.width = `${w}px`;
    return { w, h: Math.ceil(el.getBoundingClientRect().height) };
  }

  /**
   * The character's hit shapes at `offset`, worked out again only when the outfit or the offset
   * changed: a walking step moves the window, not the character in it.
   */
  private characterHits(offset: { x: number; y: number }): number[][] {
    const outfit = this.env.outfit();
    const key = `${offset.x},${offset.y}|${JSON.stringify(outfit)}`;
    if (key !== this.hitsKey) {
      this.hitsKey = key;
      this.hitsAt = characterShapes(HIT_POSES.map(([f, l, a]) => compose(f, l, a, outfit)), offset);
    }
    return this.hitsAt.map((r) => [...r]);
  }

  private async pass(fade: boolean): Promise<void> {
    // (asked here too, so that a pass that need not ask does not wait even a turn)
    if (this.mayWalk) await this.catchUpWithHerWalk();
    const screen = screenOf(this.boxRect, this.screens);
    this.boxRect = keepInside(this.boxRect, screen.work);
    const box = this.boxRect;
    const area = screen.work;

    // The panel, or the bubble; a bubble meant to be seen over the panel goes beside it.
    let shown: ShownPopup | null = null;
    let beside: ShownPopup | null = null;
    const bubbleAt = (sides?: readonly Side[]): ShownPopup => {
      const m = this.measureBubble();
      const p = placePopup({
        box, area, w: Math.min(BUBBLE.maxW, m.w), h: m.h, mw: BUBBLE.mw, mh: BUBBLE.mh, gap: BUBBLE.gap,
        verticalFirst: false, anchor: box.y + BUBBLE_ANCHOR, ...(sides ? { sides } : {}),
      });
      return { kind: 'bubble', ...p };
    };
    if (this.env.panelOpen()) {
      const p = placePopup({ box, area, w: PANEL.w, h: PANEL.h, mw: PANEL.mw, mh: PANEL.mh, gap: PANEL.gap, verticalFirst: true });
      shown = { kind: 'panel', ...p };
      if (this.env.bubbleShowing()) beside = bubbleAt(sidesBeside(p.side));
    } else if (this.env.bubbleShowing()) {
      shown = bubbleAt();
    }

    const popups = [shown, beside].filter((p): p is ShownPopup => p != null);
    const win = windowRect(box, popups.map((p) => p.rect));
    const offset = { x: box.x - win.x, y: box.y - win.y };
    const moved = !this.lastPlaced || this.lastPlaced.x !== win.x || this.lastPlaced.y !== win.y;
    const offsetChanged = offset.x !== this.offset.x || offset.y !== this.offset.y;
    const faded = fade && moved && offsetChanged;
    if (faded) document.body.style.opacity = '0';
    this.offset = offset;

    this.env.tell({
      box, work: area, at: { x: Math.round(offset.x) || 0, y: Math.round(offset.y) || 0 },
      popups: shown != null, popup: shown ? { side: shown.side, rect: shown.rect } : null,
    });
    this.placedHere = false;
    this.mayWalk = shown == null;

    const last = this.lastPlaced;
    if (!last || last.x !== win.x || last.y !== win.y || last.w !== win.w || last.h !== win.h) {
      this.lastPlaced = win;
      await invoke('place', { x: win.x, y: win.y, w: win.w, h: win.h }).catch(() => undefined);
    }

    this.el.wrap.style.left = `${Math.round(offset.x)}px`;
    this.el.wrap.style.top = `${Math.round(offset.y)}px`;

    const hits = this.characterHits(offset);
    const panelEl = this.el.panel;
    const bubbleEl = this.el.bubble;
    const placed = new Set<HTMLElement>();
    for (const popup of popups) {
      const rel = { x: popup.rect.x - win.x, y: popup.rect.y - win.y, w: popup.rect.w, h: popup.rect.h };
      hits.push([rel.x, rel.y, rel.w, rel.h]);
      const target = popup.kind === 'panel' ? panelEl : bubbleEl;
      const s = target.style;
      s.left = `${Math.round(rel.x)}px`;
      s.top = `${Math.round(rel.y)}px`;
      s.width = `${Math.round(rel.w)}px`;
      s.height = `${Math.round(rel.h)}px`;
      target.dataset.side = popup.side;
      placeTail(target, popup.side, popup.tail);
      if (target === panelEl) s.visibility = 'visible';
      placed.add(target);
    }
    if (!placed.has(panelEl)) panelEl.style.visibility = '';
    if (!placed.has(bubbleEl)) {
      bubbleEl.style.left = '';
      bubbleEl.style.top = '';
    }

    const rounded = hits.map((r) => r.map((v) => Math.round(v)));
    const text = JSON.stringify(rounded);
    if (text !== this.lastHits) {
      this.lastHits = text;
      await invoke('set_hit', { rects: rounded }).catch(() => undefined);
    }

    this.shown = shown;
    // Where the bubble stands and where its tail points. A bubble that came or moved is drawn
    // afresh (a replaced bubble's tail stays behind otherwise); one that went needs it only when
    // the window kept its size, since a resized window's picture is new.
    const bubble = popups.find((p) => p.kind === 'bubble');
    const bubbleSpot = bubble ? JSON.stringify([bubble.rect, bubble.side, Math.round(bubble.tail)]) : '';
    const resized = !last || last.w !== win.w || last.h !== win.h;
    const redrawn = bubbleSpot !== this.bubbleSpot && (bubbleSpot !== '' || !resized);
    this.bubbleSpot = bubbleSpot;
    if (faded || redrawn) this.renewOnceDrawn(faded);
  }

  /**
   * Two frames on, when the window stands where it was placed: shows the page again after a move
   * that shifted it in its window, and has the shell draw her picture afresh, for a shell that
   * keeps old pixels (a moved bubble's tail, a soft shadow drawn over itself). The page comes
   * back at once and the bubble does not pop in: the web engine kept some memory for each frame
   * of such a motion, and the bubble comes with every alert.
   */
  private renewOnceDrawn(hidden: boolean): void {
    requestAnimationFrame(() =>
      requestAnimationFrame(() => {
        if (hidden) document.body.style.opacity = '';
        shellWindow.repaint();
      }),
    );
  }
}
