import { describe, expect, it } from 'vitest';
import { Character, type CharacterEnv } from '../../src/character';
import type { Rect } from '../../src/layout';

interface World {
  box: Rect;
  area: Rect;
  paused: boolean;
  locked: boolean;
  popupsHidden: boolean;
  reduced: boolean;
  dragging: boolean;
  popup: CharacterEnv['popup'] extends () => infer P ? P : never;
  relayouts: number;
  repaints: number;
  fills: [number, number, number, number, string][];
}

function make(w: Partial<World> = {}) {
  const world: World = {
    box: { x: 500, y: 900, w: 84, h: 128 },
    area: { x: 0, y: 0, w: 1920, h: 1040 },
    paused: false,
    locked: false,
    popupsHidden: true,
    reduced: false,
    dragging: false,
    popup: null,
    relayouts: 0,
    repaints: 0,
    fills: [],
    ...w,
  };
  let fill = '';
  const ctx = {
    clearRect: () => (world.fills = []),
    fillRect: (x: number, y: number, ww: number, h: number) => world.fills.push([x, y, ww, h, fill]),
    set fillStyle(v: string) {
      fill = v;
    },
  };
  const canvas = { width: 80, height: 120, style: { transform: '' }, getContext: () => ctx } as unknown as HTMLCanvasElement;
  let now = 0;
  const env: CharacterEnv = {
    paused: () => world.paused,
    lockedWithSecret: () => world.locked,
    reducedMotion: () => world.reduced,
    popupsHidden: () => world.popupsHidden,
    dragging: () => world.dragging,
    box: () => world.box,
    workArea: () => world.area,
    popup: () => world.popup,
    moveBy: (dx) => {
      const x = Math.max(world.area.x, Math.min(world.box.x + dx, world.area.x + world.area.w - world.box.w));
      const moved = x - world.box.x;
      world.box = { ...world.box, x };
      return moved;
    },
    relayout: () => world.relayouts++,
    repaint: () => world.repaints++,
  };
  const ch = new Character(canvas, env, () => now);
  const tick = (n = 1): void => {
    for (let i = 0; i < n; i++) {
      ch.tick();
      now += 180;
    }
  };
  return { ch, world, tick, canvas };
}

describe('idle walk', () => {
  it('walks 24 px out over 8 ticks and back over 8, once per 110 ticks', () => {
    const { world, tick, ch } = make();
    const xs: number[] = [];
    for (let i = 0; i < 16; i++) {
      tick();
      xs.push(world.box.x);
    }
    // more room on the right: out to the right, then back
    expect(xs).toEqual([503, 506, 509, 512, 515, 518, 521, 524, 521, 518, 515, 512, 509, 506, 503, 500]);
    expect(world.relayouts).toBe(16);
    tick(110 - 16);
    expect(world.box.x).toBe(500);
    expect(world.relayouts).toBe(16);
    expect(ch.mood).toBe('idle');
  });

  it('goes left when the right has less room', () => {
    const { world, tick } = make({ box: { x: 1800, y: 900, w: 84, h: 128 } });
    tick(8);
    expect(world.box.x).toBe(1776);
    tick(8);
    expect(world.box.x).toBe(1800);
  });

  it.each([
    ['less than 24 px on both sides', { area: { x: 0, y: 0, w: 120, h: 1040 }, box: { x: 18, y: 900, w: 84, h: 128 } }],
    ['paused', { paused: true }],
    ['locked with a secret', { locked: true }],
    ['a popup showing', { popupsHidden: false }],
    ['reduced motion', { reduced: true }],
  ] as [string, Partial<World>][])('does not walk with %s', (_n, w) => {
    const { world, tick } = make(w);
    const x0 = world.box.x;
    tick(20);
    expect(world.box.x).toBe(x0);
    expect(world.relayouts).toBe(0);
  });

  // Each case starts at x 500 on a 1920-wide work area (a walk to the right) and changes the
  // world before the given ticks; the walk must end back at its start (or at the new spot the
  // character was dragged to) and never go further than `far`.
  type Change = (w: World, ch: Character) => void;
  const popups = (shown: boolean): Change => (w) => void (w.popupsHidden = !shown);
  it.each([
    ['undisturbed', {}, 20, 24, 500],
    ['a bubble cuts in on the way out', { 4: popups(true), 30: popups(false) }, 40, 12, 500],
    ['the panel opens on the way back', { 11: popups(true), 60: popups(false) }, 80, 24, 500],
    ['a bubble still showing when the next round starts', { 4: popups(true), 113: popups(false) }, 130, 12, 500],
    ['a mood at the start of the next round', { 108: (_w, ch) => ch.setMood('hype', 900) }, 140, 24, 500],
    ['a pause on the way out', { 5: (w) => void (w.paused = true), 40: (w) => void (w.paused = false) }, 60, 15, 500],
    ['the work area narrows on the way out', { 2: (w) => void (w.area = { x: 0, y: 0, w: 596, h: 1040 }) }, 30, 12, 500],
    [
      'dragged to the right edge, then a skipped round start',
      {
        100: (w) => Object.assign(w, { dragging: true, box: { ...w.box, x: 1836 } }),
        105: (w) => void (w.dragging = false),
        109: popups(true),
        112: popups(false),
      },
      140, null, 1836,
    ],
    [
      'dragged away during the walk',
      { 3: (w) => Object.assign(w, { dragging: true, box: { ...w.box, x: 1000 } }), 6: (w) => void (w.dragging = false) },
      30, null, 1000,
    ],
  ] as [string, Record<number, Change>, number, number | null, number][])(
    'ends where it started: %s',
    (_n, changes, ticks, far, end) => {
      const { world, tick, ch } = make();
      const xs: number[] = [];
      for (let i = 0; i < ticks; i++) {
        changes[i]?.(world, ch);
        tick();
        xs.push(world.box.x);
      }
      expect(world.box.x).toBe(end);
      if (far != null) expect(Math.max(...xs.map((x) => Math.abs(x - 500)))).toBe(far);
      // steps of 3 px at most, whatever cut in (a drag is not a step)
      const steps = xs.slice(1).map((x, i) => Math.abs(x - xs[i]!)).filter((d) => d !== 0 && d < 100);
      expect(steps.every((d) => d <= 3)).toBe(true);
    },
  );

  it('moves its legs only while it really steps', () => {
    const { world, tick } = make();
    // the filled columns of leg row 22; standing legs are columns 7 and 11 (4 and 8 mirrored)
    const standing = (): boolean => {
      const cols = world.fills.filter(([, y]) => y === 22 * 5).map(([x]) => x / 5).sort((a, b) => a - b).join();
      return cols === '7,11' || cols === '4,8';
    };
    const legs: boolean[] = [];
    for (let i = 0; i < 12; i++) {
      if (i === 2) world.area = { x: 0, y: 0, w: 596, h: 1040 }; // room for two more steps only
      tick();
      legs.push(standing());
    }
    // out 4 steps, blocked for 4 ticks (standing), then 4 steps back
    expect(legs).toEqual([false, false, false, false, true, true, true, true, false, false, false, false]);
    expect(world.box.x).toBe(500);
  });

  it('does not walk during another mood, and the mood ends on time', () => {
    const { world, tick, ch } = make();
    ch.setMood('hype', 1000);
    tick(5);
    expect(ch.mood).toBe('hype');
    expect(world.box.x).toBe(500);
    tick(2); // the tick at 1080 ms sees the end time pass
    expect(ch.mood).toBe('idle');
  });
});

describe('moods and the bubble', () => {
  it('a bubble talks only over idle: a mood set before or after the note keeps its face', () => {
    const { ch, tick } = make();
    ch.talk(1600);
    expect(ch.mood).toBe('talk');
    ch.setMood('rekt', 4000);
    ch.talk(1600); // the wipe's bubble comes after the mood
    expect(ch.mood).toBe('rekt');
    tick(24); // a tick past 4000 ms: the mood has run out
    expect(ch.mood).toBe('idle');
    ch.setMood('happy', 2500);
    tick(14); // 2520 ms: ended, though no tick has turned it back to idle yet
    ch.talk(1600);
    expect(ch.mood).toBe('talk');
    ch.setMood('sad', 1500); // a mood said after the phrase replaces the talk at once
    expect(ch.mood).toBe('sad');
  });
});

describe('drawing', () => {
  it('asks the shell to repaint on exactly the ticks whose picture changed', () => {
    // no room to walk: the idle picture changes only with the bob (every 6 ticks) and the blink
    const { world, tick, canvas } = make({ area: { x: 500, y: 0, w: 84, h: 1040 } });
    const seen: string[] = [];
    let changes = 0;
    for (let t = 0; t < 80; t++) {
      const before = world.repaints;
      tick();
      const picture = JSON.stringify(world.fills) + canvas.style.transform;
      if (picture !== seen.at(-1)) changes++;
      seen.push(picture);
      expect(world.repaints - before, `tick ${t}`).toBe(picture !== seen.at(-2) ? 1 : 0);
    }
    expect(changes).toBeGreaterThan(10);
    expect(world.repaints).toBe(changes);
  });

  it('draws the padlock over the frame only when locked with a secret', () => {
    const locked = make({ locked: true });
    locked.tick();
    expect(locked.world.fills.some(([x, y, w, h, c]) => x === 58 && y === 98 && w === 20 && h === 14 && c === '#ffd400')).toBe(true);
    const open = make();
    open.tick();
    expect(open.world.fills.some(([, , , , c]) => c === '#ffd400')).toBe(false);
  });

  it('mirrors the frame when facing right', () => {
    const { world, tick, ch } = make({ box: { x: 100, y: 900, w: 84, h: 128 }, reduced: true });
    tick(3); // left of the screen's middle: looks right
    expect(ch.facing).toBe('right');
    // the stem outline cell (10, 1) lands at column 15 − 10 = 5
    expect(world.fills.some(([x, y]) => x === 25 && y === 5)).toBe(true);
    expect(world.fills.some(([x, y]) => x === 50 && y === 5)).toBe(false);
  });

  it('faces a side popup, and holds a new facing for 400 ms', () => {
    const { world, tick, ch } = make({ reduced: true, box: { x: 1500, y: 900, w: 84, h: 128 } });
    tick(1);
    expect(ch.facing).toBe('left');
    world.popup = { side: 'right', rect: { x: 1590, y: 800, w: 200, h: 80 } };
    tick(1);
    expect(ch.facing).toBe('right');
    world.popup = { side: 'above', rect: { x: 1300, y: 400, w: 340, h: 480 } };
    tick(1); // 180 ms after the change: held
    expect(ch.facing).toBe('right');
    tick(2);
    expect(ch.facing).toBe('left');
  });

  it('shifts the canvas by the bob, but not under reduced motion', () => {
    const a = make();
    a.ch.setMood('rekt', 10_000);
    a.tick();
    expect(a.canvas.style.transform).toBe('translateY(2px)');
    const b = make({ reduced: true });
    b.ch.setMood('rekt', 10_000);
    b.tick();
    expect(b.canvas.style.transform).toBe('');
  });
});
