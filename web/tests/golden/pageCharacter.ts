// The page's character renderer as it was before the desktop app drew her natively: moods, the
// 180 ms tick with blinking, bobbing and the idle walk, facing, the padlock. Kept here as the
// reference the golden frames and tick traces are drawn with (scripts/golden-frames.mjs), so a
// change to the sprite data can be drawn by it again and the core held to the result.

import type { Glow } from './pageGlow';
import { CELL, GRID_H, GRID_W, PADLOCK, compose, pose, type Mood, type Outfit } from '../../src/character/sprite';
import type { Rect, Side } from '../../src/layout/layout';

export const TICK_MS = 180;
export const DEFAULT_MOOD_MS = 2500;
const WALK_PERIOD = 110;
const WALK_OUT = 8;
const WALK_NEED = 24;
const WALK_STEP = 3;
const FACING_HOLD_MS = 400;

/** What the character needs to know about the rest of the page. */
export interface CharacterEnv {
  paused(): boolean;
  /** Locked with a secret set: sleeps and wears the padlock. */
  lockedWithSecret(): boolean;
  reducedMotion(): boolean;
  /** True when neither the panel nor the bubble is showing. */
  popupsHidden(): boolean;
  dragging(): boolean;
  /** The character box and its screen's work area, in desktop pixels. */
  box(): Rect | null;
  workArea(): Rect | null;
  /** The shown popup's side and rectangle, when one shows. */
  popup(): { side: Side; rect: Rect } | null;
  /** Moves the character box by dx (kept inside the work area); answers how far it really went. */
  moveBy(dx: number): number;
  /** Asks for a relayout (after a walking step). */
  relayout(): void;
  /** Tells the shell her picture changed (see ZuzuHost.repaint). */
  repaint?(): void;
}

export type Facing = 'left' | 'right';

export class Character {
  private t = 0;
  private moodName: Mood = 'idle';
  private moodEnd = 0;
  private facingNow: Facing = 'left';
  private facingAt = -Infinity;
  private walkDir = 0;
  /** How far the walk has taken the box from where it started, in px (signed). */
  private away = 0;
  /** The box's x after the walk's last step: any other x means something else moved it. */
  private walkedTo = 0;
  private outfitNow: Outfit = {};
  private timer: ReturnType<typeof setInterval> | null = null;
  private lastFrame = '';
  private readonly ctx: CanvasRenderingContext2D | null;

  constructor(
    private readonly canvas: HTMLCanvasElement,
    private readonly env: CharacterEnv,
    private readonly now: () => number = Date.now,
    /** The outline and glow under the sprite, when the page shows one. */
    private readonly glow: Glow | null = null,
  ) {
    this.ctx = canvas.getContext('2d');
  }

  get mood(): Mood {
    return this.moodName;
  }

  get facing(): Facing {
    return this.facingNow;
  }

  get outfit(): Outfit {
    return this.outfitNow;
  }

  /** Sets a mood for `ms` (default 2500); "idle" ends any mood at once. */
  setMood(m: Mood, ms: number = DEFAULT_MOOD_MS): void {
    this.moodName = m;
    this.moodEnd = this.now() + ms;
  }

  /**
   * The bubble's talking face. It never cuts into a mood someone set on purpose: a caller that
   * says a phrase and sets its mood gets that mood whichever it does first, and the talk shows
   * only while she would otherwise be idle (or is talking already).
   */
  talk(ms: number): void {
    const free = this.moodName === 'idle' || this.moodName === 'talk' || this.now() >= this.moodEnd;
    if (free) this.setMood('talk', ms);
  }

  setOutfit(outfit: Outfit): void {
    this.outfitNow = { ...outfit };
  }

  start(): void {
    if (this.timer == null) this.timer = setInterval(() => this.tick(), TICK_MS);
  }

  /** One animation step. */
  tick(): void {
    const env = this.env;
    const t = this.t++;
    const p = t % WALK_PERIOD;
    const z = env.paused() || env.lockedWithSecret();
    const ps = pose(t, this.moodName, z);
    const walkAllowed =
      this.moodName === 'idle' && !env.paused() && !env.lockedWithSecret() && !env.reducedMotion() &&
      env.popupsHidden() && !env.dragging();
    const s = this.walk(p, walkAllowed);
    let legs = ps.legs;
    if (this.moodName === 'idle' && s === 0 && legs !== 'stand') legs = 'stand';
    this.updateFacing(s);
    this.draw(ps.face, legs, ps.arms, ps.dy);
    if (this.moodName !== 'idle' && this.now() >= this.moodEnd) this.moodName = 'idle';
  }

  /**
   * One step of the idle walk; answers the direction really stepped (0: standing). The walk goes
   * back exactly as far as it came, whatever cut into it: a walk stopped by a bubble, the panel, a
   * mood or a pause takes its remaining steps home once it may move again (before any new walk),
   * and an outward step the work area blocked is not walked back. A walk starts only at phase 0:
   * one that could not start there sits the round out. When something else moved the box (a drag,
   * a screen change) its new place is home.
   */
  private walk(p: number, allowed: boolean): number {
    const box = this.env.box();
    if (this.away !== 0 && box?.x !== this.walkedTo) {
      this.away = 0;
      this.walkDir = 0;
    }
    if (p === 0) this.walkDir = allowed && this.away === 0 ? this.chooseWalk() : 0;
    if (!allowed || !box) return 0;
    let dx = 0;
    if (p < WALK_OUT && this.walkDir !== 0) dx = WALK_STEP * this.walkDir;
    else if (this.away !== 0) dx = -Math.sign(this.away) * Math.min(WALK_STEP, Math.abs(this.away));
    if (dx === 0) return 0;
    const moved = this.env.moveBy(dx);
    if (moved === 0) return 0;
    this.away += moved;
    // fractional spots: what is left after walking back is rounding, not distance
    if (Math.abs(this.away) < 0.01) this.away = 0;
    this.walkedTo = this.env.box()?.x ?? 0;
    this.env.relayout();
    return Math.sign(moved);
  }

  private chooseWalk(): number {
    const box = this.env.box();
    const area = this.env.workArea();
    if (!box || !area) return 0;
    const roomLeft = box.x - area.x;
    const roomRight = area.x + area.w - (box.x + box.w);
    if (roomRight >= WALK_NEED && roomRight >= roomLeft) return 1;
    if (roomLeft >= WALK_NEED) return -1;
    return 0;
  }

  private wantedFacing(s: number): Facing | null {
    if (s !== 0) return s > 0 ? 'right' : 'left';
    const box = this.env.box();
    const pop = this.env.popup();
    if (pop && box) {
      if (pop.side === 'left' || pop.side === 'right') return pop.side;
      const d = pop.rect.x + pop.rect.w / 2 - (box.x + box.w / 2);
      if (d > box.w / 4) return 'right';
      if (d < -box.w / 4) return 'left';
    }
    const area = this.env.workArea();
    if (!box || !area) return null;
    const c = area.x + area.w / 2;
    const band = area.w * 0.06;
    const mid = box.x + box.w / 2;
    if (mid < c - band) return 'right';
    if (mid > c + band) return 'left';
    return null;
  }

  private updateFacing(s: number): void {
    const want = this.wantedFacing(s);
    if (!want || want === this.facingNow) return;
    const now = this.now();
    if (s !== 0 || now - this.facingAt >= FACING_HOLD_MS) {
      this.facingNow = want;
      this.facingAt = now;
    }
  }

  /** Draws one frame (and the padlock when locked with a secret set); shifts the canvas by dy. */
  draw(face = pose(this.t, this.moodName, false).face, legs = pose(this.t, this.moodName, false).legs,
    arms = pose(this.t, this.moodName, false).arms, dy = 0): void {
    const ctx = this.ctx;
    const mirrored = this.facingNow === 'right';
    const locked = this.env.lockedWithSecret();
    // Most ticks show the frame that is already there: repainting it would only cost CPU.
    const frame = [face, legs, arms, mirrored, locked, this.canvas.width, this.canvas.height,
      JSON.stringify(this.outfitNow)].join('|');
    let changed = false;
    if (ctx && frame !== this.lastFrame) {
      changed = true;
      this.lastFrame = frame;
      const grid = compose(face, legs, arms, this.outfitNow);
      ctx.clearRect(0, 0, this.canvas.width, this.canvas.height);
      for (let y = 0; y < GRID_H; y++) {
        for (let x = 0; x < GRID_W; x++) {
          const colour = grid[y]![x];
          if (!colour) continue;
          ctx.fillStyle = colour;
          ctx.fillRect((mirrored ? GRID_W - 1 - x : x) * CELL, y * CELL, CELL, CELL);
        }
      }
      if (locked) {
        for (const [px, py, pw, ph, colour] of PADLOCK) {
          ctx.fillStyle = colour;
          ctx.fillRect(px, py, pw, ph);
        }
      }
    }
    const shift = this.env.reducedMotion() ? 0 : dy;
    const transform = shift ? `translateY(${shift}px)` : '';
    if (this.canvas.style.transform !== transform) {
      this.canvas.style.transform = transform;
      changed = true;
    }
    // the glow adds the hover, the glow mode and the scheme to the frame's key
    if (this.glow?.update(frame, transform)) changed = true;
    if (changed) this.env.repaint?.();
  }
}
