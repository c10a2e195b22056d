import { readFileSync } from 'node:fs';
import { describe, expect, it } from 'vitest';
import {
  BOX_H, BOX_W, BUBBLE, FALLBACK_SCREEN, PANEL, POPUP_SHADOW, characterShapes, freeSpace, keepInside, placePopup, relativePosition,
  restore, screenKey, screenOf, sideOrder, sidesBeside, snap, usableScreens, windowRect, type Rect, type Screen,
} from '../../src/layout/layout';
import { HIT_POSES, compose, type Outfit } from '../../src/character/sprite';

const screen = (id: string, frame: Rect, work: Rect, primary = false): Screen => ({ id, scale: 1, primary, frame, work });
const HD = screen('display-0', { x: 0, y: 0, w: 1920, h: 1080 }, { x: 0, y: 0, w: 1920, h: 1040 }, true);
const box = (x: number, y: number): Rect => ({ x, y, w: BOX_W, h: BOX_H });
const panel = (b: Rect, area: Rect) =>
  placePopup({ box: b, area, w: PANEL.w, h: PANEL.h, mw: PANEL.mw, mh: PANEL.mh, gap: PANEL.gap, verticalFirst: true });
const bubble = (b: Rect, area: Rect, w: number, h: number) =>
  placePopup({ box: b, area, w, h, mw: BUBBLE.mw, mh: BUBBLE.mh, gap: BUBBLE.gap, verticalFirst: false, anchor: b.y + 34 });

describe('popup placement', () => {
  const corner = box(1920 - BOX_W, 1040 - BOX_H);

  it.each([
    // name, box, area, expected side, expected rect
    ['bottom-right corner of 1920×1040 → above', corner, HD.work, 'above', { x: 1580, y: 426, w: 340, h: 480 }],
    ['near the top edge → below', box(900, 10), HD.work, 'below', { x: 772, y: 144, w: 340, h: 480 }],
    ['400 above, 200 below, < 300 sideways → above at height 400', box(258, 406), { x: 0, y: 0, w: 600, h: 740 }, 'above', { x: 130, y: 0, w: 340, h: 400 }],
    ['more room below than above, room on neither → below first', box(258, 100), { x: 0, y: 0, w: 600, h: 800 }, 'below', { x: 130, y: 234, w: 340, h: 480 }],
    ['no vertical room, room on the left → left', box(1000, 300), { x: 0, y: 300, w: 1920, h: 300 }, 'left', { x: 654, y: 300, w: 340, h: 300 }],
    ['no room anywhere → the best score, at minimum size', box(100, 100), { x: 0, y: 0, w: 300, h: 330 }, 'right', { x: 0, y: 0, w: 300, h: 330 }],
  ] as [string, Rect, Rect, string, Rect][])('%s', (_name, b, area, side, rect) => {
    const p = panel(b, area);
    expect(p.side).toBe(side);
    expect(p.rect).toEqual(rect);
  });

  it('window holds box and panel, and shrinks back to the box when the panel closes', () => {
    const p = panel(corner, HD.work);
    // the panel's rect grown by its shadow's room: 18 left and right, 12 above
    expect(windowRect(corner, p.rect)).toEqual({ x: 1562, y: 414, w: 376, h: 626 });
    expect(windowRect(corner, null)).toEqual({ x: 1836, y: 912, w: 84, h: 128 });
  });

  it("holds a popup's whole shadow, as the stylesheet draws it, on every side of her", () => {
    const css = readFileSync(new URL('../../src/style.css', import.meta.url), 'utf8');
    const drawn = [...css.matchAll(/--shadow:\s*0 (\d+)px (\d+)px/g)].map((m) => ({ dy: Number(m[1]), blur: Number(m[2]) }));
    expect(drawn).toEqual([POPUP_SHADOW, POPUP_SHADOW]); // dark and light
    const { dy, blur } = POPUP_SHADOW;
    for (const side of ['above', 'below', 'left', 'right'] as const) {
      const b = box(900, 500);
      const q = placePopup({
        box: b, area: HD.work, w: 240, h: 80, mw: BUBBLE.mw, mh: BUBBLE.mh, gap: BUBBLE.gap, verticalFirst: false,
        anchor: b.y + 34, sides: [side],
      });
      const win = windowRect(b, q.rect);
      const reach = { left: q.rect.x - blur, top: q.rect.y + dy - blur, right: q.rect.x + q.rect.w + blur, bottom: q.rect.y + q.rect.h + dy + blur };
      expect([side, win.x <= reach.left, win.y <= reach.top, win.x + win.w >= reach.right, win.y + win.h >= reach.bottom])
        .toEqual([side, true, true, true, true]);
    }
  });

  it('puts a bubble shown over the open panel beside it, never on its side, inside one window', () => {
    for (const b of [corner, box(900, 10), box(1000, 300)]) {
      const area = b === corner || b.y === 10 ? HD.work : { x: 0, y: 300, w: 1920, h: 300 };
      const p = panel(b, area);
      const q = placePopup({
        box: b, area, w: 240, h: 80, mw: BUBBLE.mw, mh: BUBBLE.mh, gap: BUBBLE.gap, verticalFirst: false,
        anchor: b.y + 34, sides: sidesBeside(p.side),
      });
      expect(q.side).not.toBe(p.side);
      const overlap = q.rect.x < p.rect.x + p.rect.w && p.rect.x < q.rect.x + q.rect.w &&
        q.rect.y < p.rect.y + p.rect.h && p.rect.y < q.rect.y + q.rect.h;
      expect(overlap).toBe(false);
      const win = windowRect(b, [p.rect, q.rect]);
      for (const r of [p.rect, q.rect, b]) {
        expect(r.x >= win.x && r.y >= win.y && r.x + r.w <= win.x + win.w && r.y + r.h <= win.y + win.h).toBe(true);
      }
    }
  });

  it('puts the tail under the character, at least 14 from the corners', () => {
    expect(panel(corner, HD.work).tail).toBe(1878 - 1580);
    const left = panel(box(0, 900), HD.work);
    expect(left.tail).toBe(42); // c.x 42 − rect.x 0
    const far = placePopup({ box: box(0, 900), area: HD.work, w: 340, h: 480, mw: 300, mh: 300, gap: 6, verticalFirst: true });
    expect(far.tail).toBeGreaterThanOrEqual(14);
  });

  it('opens a bubble on the roomier horizontal side, raised at most 28 above the anchor', () => {
    const b = box(200, 500);
    const p = bubble(b, HD.work, 200, 80);
    expect(p.side).toBe('right');
    expect(p.rect).toEqual({ x: 288, y: 534 - 28, w: 200, h: 80 });
    expect(p.tail).toBe(28);
    const small = bubble(b, HD.work, 160, 48);
    expect(small.rect.y).toBe(534 - 24);
    const l = bubble(box(1700, 500), HD.work, 200, 80);
    expect(l.side).toBe('left');
    expect(l.rect.x).toBe(1700 - 4 - 200);
  });

  it('orders sides by room', () => {
    expect(sideOrder({ above: 10, below: 20, left: 5, right: 5 }, true)).toEqual(['below', 'above', 'right', 'left']);
    expect(sideOrder({ above: 20, below: 20, left: 6, right: 5 }, false)).toEqual(['left', 'right', 'above', 'below']);
    expect(freeSpace(box(100, 100), { x: 0, y: 0, w: 1000, h: 1000 }, 6)).toEqual({ above: 94, below: 766, left: 94, right: 810 });
  });
});

describe('screens, snapping and spots', () => {
  it('keys a screen by id and rounded frame size', () => {
    expect(screenKey(HD)).toBe('display-0|1920x1080');
    expect(screenKey(screen('x', { x: 0, y: 0, w: 1279.6, h: 719.5 }, HD.work))).toBe('x|1280x720');
  });

  it('keeps usable screens only', () => {
    const raw = [
      HD,
      screen('tiny', { x: 0, y: 0, w: 50, h: 900 }, { x: 0, y: 0, w: 50, h: 900 }),
      { id: 'broken', frame: null, work: HD.work },
      'nonsense',
    ];
    expect(usableScreens(raw).map((s) => s.id)).toEqual(['display-0']);
    expect(usableScreens(null)).toEqual([]);
  });

  it('first start: primary screen, bottom on the work area bottom, 55 from the right on 1920', () => {
    const other = screen('display-1', { x: 1920, y: 0, w: 1280, h: 1024 }, { x: 1920, y: 0, w: 1280, h: 1024 });
    const b = restore([other, HD], {}, null);
    expect(b.y + b.h).toBe(1040);
    expect(1920 - (b.x + b.w)).toBeCloseTo(55.08, 2);
    expect(Math.round(1920 - (b.x + b.w))).toBe(55);
  });

  it('uses the made-up screen when there is none', () => {
    const b = restore([], {}, null);
    expect(screenOf(b, [FALLBACK_SCREEN]).id).toBe('fallback');
    expect(b.y + b.h).toBe(825);
  });

  it('restores the saved spot of the last screen, else a screen with a spot', () => {
    const other = screen('display-1', { x: 1920, y: 0, w: 1280, h: 1024 }, { x: 1920, y: 0, w: 1280, h: 1024 });
    const spots = { 'display-1|1280x1024': { rx: 0.5, ry: 0.5 }, 'display-0|1920x1080': { rx: 0, ry: 0 } };
    expect(restore([HD, other], spots, 'display-1|1280x1024')).toEqual(box(1920 + (1280 - 84) / 2, (1024 - 128) / 2));
    expect(restore([HD, other], { 'display-1|1280x1024': { rx: 1, ry: 0.5 } }, 'gone|1x1').x).toBe(1920 + 1280 - 84);
    expect(restore([HD, other], spots, null)).toEqual(box(0, 0));
  });

  it('round-trips a dragged spot', () => {
    const dragged = snap(box(10, 500), [HD]);
    expect(dragged.x).toBe(0); // within 18 of the left edge: flush
    const spot = relativePosition(dragged, HD.work);
    const key = screenKey(screenOf(dragged, [HD]));
    const back = restore([HD], { [key]: spot }, key);
    expect(back.x).toBeCloseTo(dragged.x, 9);
    expect(back.y).toBeCloseTo(dragged.y, 9);
  });

  it.each([
    ['10 from the left edge', box(10, 500), box(0, 500)],
    ['18 from the bottom', box(500, 1040 - 128 - 18), box(500, 912)],
    ['19 from the bottom stays', box(500, 1040 - 128 - 19), box(500, 893)],
    ['17 from the top and right', box(1920 - 84 - 17, 17), box(1836, 0)],
    ['outside the work area', box(-300, 2000), box(0, 912)],
  ] as [string, Rect, Rect][])('snaps: %s', (_n, b, want) => {
    expect(snap(b, [HD])).toEqual(want);
  });

  it('moves a box from an unplugged screen to the nearest one and snaps it', () => {
    const b = box(2500, 600); // was on a screen right of HD
    const s = screenOf(b, [HD]);
    expect(s.id).toBe('display-0');
    expect(snap(b, [HD])).toEqual(box(1836, 600));
  });

  it('picks the screen with the largest overlap, the first on a tie', () => {
    const right = screen('r', { x: 1920, y: 0, w: 1920, h: 1080 }, { x: 1920, y: 0, w: 1920, h: 1040 });
    expect(screenOf(box(1900, 100), [HD, right]).id).toBe('r');
    expect(screenOf(box(1878, 100), [HD, right]).id).toBe('display-0');
  });

  it('keeps a rectangle inside an area, the left edge winning when it cannot fit', () => {
    expect(keepInside({ x: -5, y: 990, w: 10, h: 20 }, { x: 0, y: 0, w: 100, h: 1000 })).toEqual({ x: 0, y: 980, w: 10, h: 20 });
    expect(keepInside({ x: 50, y: 0, w: 200, h: 20 }, { x: 0, y: 0, w: 100, h: 1000 }).x).toBe(0);
  });
});

describe('character hit shapes', () => {
  const frames = (o: Outfit) => HIT_POSES.map(([f, l, a]) => compose(f, l, a, o));

  it('covers six bands of the mirrored poses', () => {
    const shapes = characterShapes(frames({}), { x: 0, y: 0 });
    expect(shapes).toHaveLength(6);
    // rows 0–3: the stem, x 9..12 and mirrored 3..6 → a 3, b 12
    expect(shapes[0]).toEqual([2 + 3 * 5 - 2, 4 - 4, 10 * 5 + 4, 28]);
    // rows 20–23: legs and body bottom, mirrored
    expect(shapes[5]![1]).toBe(4 + 20 * 5 - 4);
    for (const s of shapes) expect(s[3]).toBe(28);
  });

  it('follows the box offset inside the window', () => {
    const a = characterShapes(frames({}), { x: 0, y: 0 });
    const b = characterShapes(frames({}), { x: 100, y: 50 });
    expect(b.map((r) => [r[0]! - 100, r[1]! - 50, r[2], r[3]])).toEqual(a);
  });

  it('widens the top band for a wide hat', () => {
    const plain = characterShapes(frames({}), { x: 0, y: 0 });
    const hat = characterShapes(frames({ hat: 'tophat' }), { x: 0, y: 0 });
    expect(hat[0]![2]).toBeGreaterThan(plain[0]![2]!);
    expect(hat[0]![0]).toBeLessThan(plain[0]![0]!);
  });
});
