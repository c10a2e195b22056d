// The page's glow as it was before the desktop app drew her natively (kept as the reference for
// the core's glow): the character's outline and glow, painted on a canvas of its own under the
// sprite's, once for each new frame: no CSS filter sits over the character (software rendering would run one on
// every repaint). The canvas covers
// the whole character box, so the glow reaches past the sprite canvas's edges as a filter's did.
// The stylesheet still owns the colours and the radius, as custom properties of the glow canvas
// that follow the scheme, the glow mode (data-glow) and the hover (data-hover, set here).

import { BOX_H, BOX_W, CANVAS_X, CANVAS_Y } from '../../src/layout/layout';

/** The glow as the stylesheet resolves it now: colours, and the soft glow's radius in CSS px. */
export interface GlowLook {
  outline: string;
  rim: string;
  halo: string;
  radius: number;
}

/** Reads the look from the glow canvas's custom properties. */
export function readLook(el: Element): GlowLook {
  const style = getComputedStyle(el);
  const value = (name: string): string => style.getPropertyValue(name).trim();
  return {
    outline: value('--glow-outline'),
    rim: value('--glow-rim'),
    halo: value('--glow-halo'),
    radius: Number.parseFloat(value('--glow-radius')) || 0,
  };
}

interface Shadow {
  colour: string;
  dx: number;
  dy: number;
  blur: number;
}

/** The outline: 1 px each way; chained, the four make a 3 × 3 stamp with softer corners. */
const OUTLINE_STEPS = [[1, 0], [-1, 0], [0, 1], [0, -1]] as const;
const RIM_BLUR = 0.5;
/**
 * WebKitGTK spreads a canvas shadow's blur less than a CSS drop-shadow's of the same radius: on
 * the desktop the filter's glow 4 and 6 px out matched the canvas's 3 and 4 px out. Widened by
 * this much, the soft glow looks as the filter drew it (within one level, 3 to 6 px out).
 */
const HALO_SPREAD = 1.8;

/** The shadows in the order they are cast; each falls under everything cast before it. */
export function shadows(look: GlowLook): Shadow[] {
  const all: Shadow[] = [
    ...OUTLINE_STEPS.map(([dx, dy]) => ({ colour: look.outline, dx, dy, blur: 0 })),
    { colour: look.rim, dx: 0, dy: 0, blur: RIM_BLUR },
    { colour: look.halo, dx: 0, dy: 0, blur: look.radius * HALO_SPREAD },
  ];
  // an unset or transparent colour casts nothing: skip its pass
  return all.filter((s) => s.colour !== '' && s.colour !== 'transparent');
}

/** Paints the glow; `key` names everything the picture depends on, for a painter that keeps them. */
export type Paint = (target: HTMLCanvasElement, sprite: HTMLCanvasElement, look: GlowLook, scale: number, key?: string) => void;

/**
 * Paints the sprite canvas's picture, placed in the character box as the page shows it, with its
 * shadows under it: the way a chain of CSS drop-shadows paints, each shadow cast by the picture
 * and the shadows before it. Works in device pixels so the glow stays smooth on a scaled screen.
 */
export function paintGlow(target: HTMLCanvasElement, sprite: HTMLCanvasElement, look: GlowLook, scale: number): void {
  const out = target.getContext('2d');
  if (!out) return;
  const { width: w, height: h } = target;
  out.clearRect(0, 0, w, h);
  const casts = shadows(look);
  if (casts.length === 0) return;
  const [a, b] = [scratch(0, w, h), scratch(1, w, h)];
  if (!a || !b) return;
  a.clearRect(0, 0, w, h);
  a.imageSmoothingEnabled = false;
  a.drawImage(sprite, CANVAS_X * scale, CANVAS_Y * scale, sprite.width * scale, sprite.height * scale);
  let src = a;
  let dst = b;
  for (const s of casts) {
    dst.clearRect(0, 0, w, h);
    dst.shadowColor = s.colour;
    dst.shadowOffsetX = s.dx * scale;
    dst.shadowOffsetY = s.dy * scale;
    dst.shadowBlur = s.blur * scale;
    dst.drawImage(src.canvas, 0, 0);
    dst.shadowColor = 'transparent';
    [src, dst] = [dst, src];
  }
  out.drawImage(src.canvas, 0, 0);
}

/**
 * How many painted glows are kept: the idle walk's two steps, each way, with a blink and the
 * bob's frame among them, so a walk paints each picture once. Each is the box in device pixels
 * (about 43 KB at scale 1).
 */
const KEPT = 8;
const kept = new Map<string, HTMLCanvasElement>();

/**
 * paintGlow, kept by key: a frame shown before is copied from its earlier painting instead of
 * running the shadow passes again, which software rendering does pixel by pixel.
 */
export function paintGlowKept(target: HTMLCanvasElement, sprite: HTMLCanvasElement, look: GlowLook, scale: number, key?: string): void {
  if (key === undefined) {
    paintGlow(target, sprite, look, scale);
    return;
  }
  let picture = kept.get(key);
  if (picture) {
    kept.delete(key); // most recently used last
  } else {
    picture = document.createElement('canvas');
    picture.width = target.width;
    picture.height = target.height;
    paintGlow(picture, sprite, look, scale);
    if (kept.size >= KEPT) kept.delete(kept.keys().next().value!);
  }
  kept.set(key, picture);
  const out = target.getContext('2d');
  if (!out) return;
  out.clearRect(0, 0, target.width, target.height);
  out.drawImage(picture, 0, 0);
}

const scratchCanvases: HTMLCanvasElement[] = [];

function scratch(i: number, w: number, h: number): CanvasRenderingContext2D | null {
  const c = (scratchCanvases[i] ??= document.createElement('canvas'));
  if (c.width !== w) c.width = w;
  if (c.height !== h) c.height = h;
  return c.getContext('2d');
}

export interface GlowOptions {
  look?: () => GlowLook;
  /** Names what the look depends on besides the hover; the look is read again when it changes. */
  lookInputs?: () => string;
  /** Device pixels per CSS pixel. */
  scale?: () => number;
  paint?: Paint;
  /** Called after a repaint the sprite's own frame did not cause (a hover came or went). */
  repainted?: () => void;
  /** While true the hover stays as it is (a drag); `settle` takes up where the pointer is. */
  holdHover?: () => boolean;
}

let lightQuery: MediaQueryList | null | undefined;

/**
 * What the stylesheet's glow values depend on: the hover, the glow mode and the scheme. Cheap to
 * read, unlike the computed style, which the tick would otherwise resolve five times a second.
 */
function styleInputs(): string {
  lightQuery ??= typeof matchMedia === 'function' ? matchMedia('(prefers-color-scheme: light)') : null;
  return `${document.documentElement.dataset.glow}|${lightQuery?.matches}`;
}

/** The glow canvas: follows the sprite canvas's frames and the pointer hovering it. */
export class Glow {
  private hovered = false;
  private pointerOver = false;
  private frame = '';
  private lastKey = '';
  private lookFor = '';
  private lookNow: GlowLook | null = null;
  private readonly look: () => GlowLook;
  private readonly lookInputs: () => string;
  private readonly scale: () => number;
  private readonly paint: Paint;
  private readonly repainted: () => void;
  private readonly holdHover: () => boolean;

  constructor(
    private readonly canvas: HTMLCanvasElement,
    private readonly sprite: HTMLCanvasElement,
    options: GlowOptions = {},
  ) {
    this.look = options.look ?? (() => readLook(canvas));
    this.lookInputs = options.lookInputs ?? styleInputs;
    this.scale = options.scale ?? (() => window.devicePixelRatio || 1);
    this.paint = options.paint ?? paintGlowKept;
    this.repainted = options.repainted ?? (() => undefined);
    this.holdHover = options.holdHover ?? (() => false);
    sprite.addEventListener('pointerenter', () => this.pointer(true));
    sprite.addEventListener('pointerleave', () => this.pointer(false));
  }

  get hovering(): boolean {
    return this.hovered;
  }

  /**
   * Repaints after the sprite canvas drew `frame` (its key), unless nothing the glow shows
   * changed: the frame, the hover, and the looks the glow mode and the scheme give. Moves the
   * glow with the sprite by the same CSS transform. Answers whether it painted.
   */
  update(frame: string, transform: string): boolean {
    this.frame = frame;
    if (this.canvas.style.transform !== transform) this.canvas.style.transform = transform;
    const inputs = `${this.hovered}|${this.lookInputs()}`;
    if (inputs !== this.lookFor || !this.lookNow) {
      this.lookFor = inputs;
      this.lookNow = this.look();
    }
    const look = this.lookNow;
    const scale = this.scale();
    const key = [frame, this.hovered, look.outline, look.rim, look.halo, look.radius, scale].join('|');
    if (key === this.lastKey) return false;
    this.lastKey = key;
    const w = Math.round(BOX_W * scale);
    const h = Math.round(BOX_H * scale);
    if (this.canvas.width !== w) this.canvas.width = w;
    if (this.canvas.height !== h) this.canvas.height = h;
    this.paint(this.canvas, this.sprite, look, scale, key);
    return true;
  }

  /** Shows the hover as the pointer now is, after a hold ended. */
  settle(): void {
    this.hover(this.pointerOver);
  }

  private pointer(over: boolean): void {
    this.pointerOver = over;
    if (!this.holdHover()) this.hover(over);
  }

  private hover(on: boolean): void {
    if (on === this.hovered) return;
    this.hovered = on;
    this.canvas.toggleAttribute('data-hover', on);
    // shown at once, not at the next tick
    if (this.frame) {
      this.update(this.frame, this.canvas.style.transform);
      this.repainted();
    }
  }
}
