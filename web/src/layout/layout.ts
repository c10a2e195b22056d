// Window layout geometry: screens, snapping, saved spots, popup placement, the window
// rectangle and the character's hit shapes. Pure functions on desktop logical pixels; the driver
// that talks to the core and the DOM is layoutDriver.ts.

import { CELL, GRID_H, GRID_W, type Grid } from '../character/sprite';
import { isPlainObject } from '../bridge/storage';

export interface Rect {
  x: number;
  y: number;
  w: number;
  h: number;
}

export interface Screen {
  id: string;
  scale: number;
  primary: boolean;
  frame: Rect;
  work: Rect;
}

export const BOX_W = 84;
export const BOX_H = 128;
/** Canvas offset inside the character box. */
export const CANVAS_X = 2;
export const CANVAS_Y = 4;
/**
 * The popups' drop shadow as the stylesheet draws it (`--shadow`: 0 6px 18px). A blurred shadow
 * reaches about its blur length past its box, here shifted down by the offset.
 */
export const POPUP_SHADOW = { dy: 6, blur: 18 } as const;
/**
 * Room kept around a popup in the window, per side: at least the old 8 px margin, and enough for
 * the shadow to show whole instead of ending in a hard edge at the window's border.
 */
export const POPUP_ROOM = {
  top: Math.max(8, POPUP_SHADOW.blur - POPUP_SHADOW.dy),
  right: Math.max(8, POPUP_SHADOW.blur),
  bottom: Math.max(8, POPUP_SHADOW.blur + POPUP_SHADOW.dy),
  left: Math.max(8, POPUP_SHADOW.blur),
} as const;
export const PANEL = { w: 340, h: 480, mw: 300, mh: 300, gap: 6 } as const;
export const BUBBLE = { maxW: 240, mw: 160, mh: 48, gap: 4 } as const;
export const SNAP = 18;
export const TAIL_INSET = 14;
export const SIDE_RAISE = 28;
export const DEFAULT_SPOT = { rx: 0.97, ry: 1 } as const;
/** The anchor height of a bubble: the canvas top plus 30. */
export const BUBBLE_ANCHOR = CANVAS_Y + 30;

export const FALLBACK_SCREEN: Screen = {
  id: 'fallback',
  primary: true,
  scale: 1,
  frame: { x: 0, y: 0, w: 1440, h: 900 },
  work: { x: 0, y: 25, w: 1440, h: 800 },
};

export const right = (r: Rect): number => r.x + r.w;
export const bottom = (r: Rect): number => r.y + r.h;
const clamp = (v: number, lo: number, hi: number): number => Math.min(Math.max(v, lo), hi);

function readRect(v: unknown): Rect | null {
  if (!isPlainObject(v)) return null;
  const { x, y, w, h } = v;
  const ok = [x, y, w, h].every((n) => typeof n === 'number' && Number.isFinite(n));
  return ok ? { x: x as number, y: y as number, w: w as number, h: h as number } : null;
}

/** The usable screens of a `screens` answer: well-formed records with a work area above 50 × 50. */
export function usableScreens(raw: unknown): Screen[] {
  if (!Array.isArray(raw)) return [];
  const out: Screen[] = [];
  for (const s of raw) {
    if (!isPlainObject(s)) continue;
    const frame = readRect(s.frame);
    const work = readRect(s.work);
    if (!frame || !work || work.w <= 50 || work.h <= 50) continue;
    out.push({
      id: typeof s.id === 'string' ? s.id : String(s.id ?? ''),
      scale: typeof s.scale === 'number' && Number.isFinite(s.scale) ? s.scale : 1,
      primary: s.primary === true,
      frame,
      work,
    });
  }
  return out;
}

/** "id|WxH" with the frame size rounded: identifies a screen layout for the saved spots. */
export function screenKey(s: Screen): string {
  return `${s.id}|${Math.round(s.frame.w)}x${Math.round(s.frame.h)}`;
}

function overlap(a: Rect, b: Rect): number {
  const w = Math.min(right(a), right(b)) - Math.max(a.x, b.x);
  const h = Math.min(bottom(a), bottom(b)) - Math.max(a.y, b.y);
  return w > 0 && h > 0 ? w * h : 0;
}

function distance2ToRect(px: number, py: number, r: Rect): number {
  const dx = px - clamp(px, r.x, right(r));
  const dy = py - clamp(py, r.y, bottom(r));
  return dx * dx + dy * dy;
}

/** The screen a rectangle is on: largest frame overlap, else the work area nearest its centre. */
export function screenOf(rect: Rect, screens: readonly Screen[]): Screen {
  let best: Screen | null = null;
  let bestArea = 0;
  for (const s of screens) {
    const a = overlap(rect, s.frame);
    if (a > bestArea) {
      best = s;
      bestArea = a;
    }
  }
  if (best) return best;
  const cx = rect.x + rect.w / 2;
  const cy = rect.y + rect.h / 2;
  let nearest = screens[0] ?? FALLBACK_SCREEN;
  let bestD = Infinity;
  for (const s of screens) {
    const d = distance2ToRect(cx, cy, s.work);
    if (d < bestD) {
      nearest = s;
      bestD = d;
    }
  }
  return nearest;
}

/** Moves a rectangle inside an area; the area's left/top edge wins when it does not fit. */
export function keepInside(r: Rect, area: Rect): Rect {
  const x = Math.max(area.x, Math.min(r.x, right(area) - r.w));
  const y = Math.max(area.y, Math.min(r.y, bottom(area) - r.h));
  return { x, y, w: r.w, h: r.h };
}

/** Keeps the box inside its screen's work area and snaps it to edges within 18. */
export function snap(box: Rect, screens: readonly Screen[]): Rect {
  const area = screenOf(box, screens).work;
  const b = keepInside(box, area);
  if (Math.abs(bottom(area) - bottom(b)) <= SNAP) b.y = bottom(area) - b.h;
  else if (Math.abs(b.y - area.y) <= SNAP) b.y = area.y;
  if (Math.abs(b.x - area.x) <= SNAP) b.x = area.x;
  else if (Math.abs(right(area) - right(b)) <= SNAP) b.x = right(area) - b.w;
  return b;
}

export interface Spot {
  rx: number;
  ry: number;
}

export function relativePosition(box: Rect, area: Rect): Spot {
  const dw = area.w - box.w;
  const dh = area.h - box.h;
  return { rx: dw > 0 ? (box.x - area.x) / dw : 0, ry: dh > 0 ? (box.y - area.y) / dh : 0 };
}

export function fromRelative(spot: Spot, w: number, h: number, area: Rect): Rect {
  return {
    x: area.x + clamp(spot.rx, 0, 1) * Math.max(0, area.w - w),
    y: area.y + clamp(spot.ry, 0, 1) * Math.max(0, area.h - h),
    w,
    h,
  };
}

export type Spots = Record<string, Spot>;

export function isSpots(v: unknown): v is Spots {
  if (!isPlainObject(v)) return false;
  return Object.values(v).every(
    (s) => isPlainObject(s) && typeof s.rx === 'number' && Number.isFinite(s.rx) &&
      typeof s.ry === 'number' && Number.isFinite(s.ry),
  );
}

/** The character box at start: last screen, else a screen with a saved spot, else the primary. */
export function restore(screens: readonly Screen[], spots: Spots, lastKey: string | null): Rect {
  const list = screens.length ? screens : [FALLBACK_SCREEN];
  const has = (s: Screen): boolean => Object.prototype.hasOwnProperty.call(spots, screenKey(s));
  const screen =
    list.find((s) => lastKey != null && screenKey(s) === lastKey) ??
    list.find(has) ??
    list.find((s) => s.primary) ??
    list[0]!;
  const spot = has(screen) ? spots[screenKey(screen)]! : DEFAULT_SPOT;
  return snap(fromRelative(spot, BOX_W, BOX_H, screen.work), list);
}

export type Side = 'above' | 'below' | 'left' | 'right';

export interface Space {
  above: number;
  below: number;
  left: number;
  right: number;
}

export function freeSpace(box: Rect, area: Rect, g: number): Space {
  return {
    above: box.y - area.y - g,
    below: bottom(area) - bottom(box) - g,
    left: box.x - area.x - g,
    right: right(area) - right(box) - g,
  };
}

/** Vertical sides first for the panel, horizontal first for the bubble; roomier side first. */
export function sideOrder(sp: Space, verticalFirst: boolean): Side[] {
  const vertical: Side[] = sp.above >= sp.below ? ['above', 'below'] : ['below', 'above'];
  const horizontal: Side[] = sp.right >= sp.left ? ['right', 'left'] : ['left', 'right'];
  return verticalFirst ? [...vertical, ...horizontal] : [...horizontal, ...vertical];
}

export interface PopupRequest {
  box: Rect;
  area: Rect;
  w: number;
  h: number;
  mw: number;
  mh: number;
  gap: number;
  verticalFirst: boolean;
  /** Anchor height for side placements; the box's vertical centre when absent. */
  anchor?: number;
  /** Only these sides (a bubble beside the open panel keeps off the panel's side). */
  sides?: readonly Side[];
}

export interface Placement {
  side: Side;
  rect: Rect;
  /** Tail offset along the edge facing the character. */
  tail: number;
}

/** Above or below her, where a popup's tail runs along its top or bottom edge. */
export const isVertical = (s: Side): boolean => s === 'above' || s === 'below';

/** Places a popup beside the character box. */
export function placePopup(q: PopupRequest): Placement {
  const { box, area, w, h, mw, mh, gap } = q;
  const sp = freeSpace(box, area, gap);
  const all = sideOrder(sp, q.verticalFirst);
  const allowed = all.filter((s) => !q.sides || q.sides.includes(s));
  const order = allowed.length ? allowed : all;
  const fits = (s: Side): boolean =>
    isVertical(s) ? sp[s] >= h && area.w >= w : sp[s] >= w && area.h >= h;
  const fitsMin = (s: Side): boolean => (isVertical(s) ? sp[s] >= Math.min(mh, h) : sp[s] >= Math.min(mw, w));
  const score = (s: Side): number =>
    isVertical(s)
      ? Math.min(1, Math.max(0, sp[s]) / h) * Math.min(1, area.w / w)
      : Math.min(1, Math.max(0, sp[s]) / w) * Math.min(1, area.h / h);
  const best = (sides: Side[]): Side | undefined => {
    let pick: Side | undefined;
    for (const s of sides) if (pick === undefined || score(s) > score(pick)) pick = s;
    return pick;
  };
  const side = order.find(fits) ?? best(order.filter(fitsMin)) ?? best(order)!;

  const space = sp[side];
  const width = isVertical(side) ? Math.min(w, area.w) : Math.max(Math.min(w, space), Math.min(mw, w));
  const height = isVertical(side) ? Math.max(Math.min(h, space), Math.min(mh, h)) : Math.min(h, area.h);
  const cx = box.x + box.w / 2;
  const a = q.anchor ?? box.y + box.h / 2;
  let x: number;
  let y: number;
  switch (side) {
    case 'above':
      x = cx - width / 2;
      y = box.y - gap - height;
      break;
    case 'below':
      x = cx - width / 2;
      y = bottom(box) + gap;
      break;
    case 'left':
      x = box.x - gap - width;
      y = a - Math.min(SIDE_RAISE, height / 2);
      break;
    case 'right':
      x = right(box) + gap;
      y = a - Math.min(SIDE_RAISE, height / 2);
      break;
  }
  const rect = keepInside({ x, y, w: width, h: height }, area);
  const tail = isVertical(side)
    ? clamp(cx - rect.x, TAIL_INSET, rect.w - TAIL_INSET)
    : clamp(a - rect.y, TAIL_INSET, rect.h - TAIL_INSET);
  return { side, rect, tail };
}

/** The sides left to a bubble shown beside the panel placed on `panel`: across from it. */
export function sidesBeside(panel: Side): Side[] {
  if (panel === 'left') return ['right', 'above', 'below'];
  if (panel === 'right') return ['left', 'above', 'below'];
  return ['left', 'right'];
}

/** The window: the box, or the box united with the popups grown by their room; rounded. */
export function windowRect(box: Rect, popups: Rect | null | readonly Rect[]): Rect {
  let x0 = box.x;
  let y0 = box.y;
  let x1 = right(box);
  let y1 = bottom(box);
  const list = popups == null ? [] : Array.isArray(popups) ? popups : [popups as Rect];
  for (const popup of list) {
    x0 = Math.min(x0, popup.x - POPUP_ROOM.left);
    y0 = Math.min(y0, popup.y - POPUP_ROOM.top);
    x1 = Math.max(x1, right(popup) + POPUP_ROOM.right);
    y1 = Math.max(y1, bottom(popup) + POPUP_ROOM.bottom);
  }
  const x = Math.round(x0);
  const y = Math.round(y0);
  return { x, y, w: Math.round(x1 - x0), h: Math.round(y1 - y0) };
}

/**
 * The character's hit shapes in window pixels: one rectangle per band of 4 grid rows covering the
 * filled cells of the given frames and their mirror images, plus 4 px of slack for the bob.
 */
export function characterShapes(frames: readonly Grid[], offset: { x: number; y: number }): number[][] {
  const shapes: number[][] = [];
  for (let top = 0; top < GRID_H; top += 4) {
    let a = Infinity;
    let b = -Infinity;
    for (const g of frames) {
      for (let y = top; y < top + 4; y++) {
        for (let x = 0; x < GRID_W; x++) {
          if (g[y]?.[x] == null) continue;
          a = Math.min(a, x, GRID_W - 1 - x);
          b = Math.max(b, x, GRID_W - 1 - x);
        }
      }
    }
    if (a === Infinity) continue;
    shapes.push([
      offset.x + CANVAS_X + a * CELL - 2,
      offset.y + CANVAS_Y + top * CELL - 4,
      (b - a + 1) * CELL + 4,
      28,
    ]);
  }
  return shapes;
}
