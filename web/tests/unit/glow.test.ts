import { describe, expect, it } from 'vitest';
import { Character, type CharacterEnv } from '../../src/character';
import { Glow, shadows, type GlowLook } from '../../src/glow';

const ON: GlowLook = { outline: 'rgba(255, 249, 222, .9)', rim: 'rgba(18, 14, 0, .45)', halo: 'rgba(255, 214, 64, .5)', radius: 5 };
const HOVER: GlowLook = { ...ON, halo: 'rgba(200, 255, 0, .7)', radius: 6 };
const OFF: GlowLook = { outline: 'transparent', rim: 'transparent', halo: 'transparent', radius: 5 };
const OFF_HOVER: GlowLook = { ...OFF, halo: 'rgba(200, 255, 0, .55)', radius: 3 };

describe('shadows', () => {
  it.each([
    ['on', ON, [['rgba(255, 249, 222, .9)', 1, 0, 0], ['rgba(255, 249, 222, .9)', -1, 0, 0], ['rgba(255, 249, 222, .9)', 0, 1, 0],
      ['rgba(255, 249, 222, .9)', 0, -1, 0], ['rgba(18, 14, 0, .45)', 0, 0, 0.5], ['rgba(255, 214, 64, .5)', 0, 0, 9]]],
    ['off', OFF, []],
    ['off, hovered', OFF_HOVER, [['rgba(200, 255, 0, .55)', 0, 0, 3 * 1.8]]],
    ['unset', { outline: '', rim: '', halo: '', radius: 0 }, []],
  ] as [string, GlowLook, [string, number, number, number][]][])('%s: outline, rim, then the soft glow', (_, look, want) => {
    expect(shadows(look).map((s) => [s.colour, s.dx, s.dy, s.blur])).toEqual(want);
  });
});

function fakeCanvas(width: number, height: number) {
  const listeners: Record<string, (() => void)[]> = {};
  const attrs = new Set<string>();
  const ctx = { clearRect: () => undefined, fillRect: () => undefined, fillStyle: '' };
  const canvas = {
    width,
    height,
    style: { transform: '' },
    getContext: () => ctx,
    addEventListener: (type: string, fn: () => void) => (listeners[type] ??= []).push(fn),
    toggleAttribute: (name: string, on: boolean) => (on ? attrs.add(name) : attrs.delete(name)),
  };
  const fire = (type: string): void => listeners[type]?.forEach((fn) => fn());
  return { canvas: canvas as unknown as HTMLCanvasElement, fire, attrs };
}

/** A glow over a sprite canvas, with the look the stylesheet would give for its hover state. */
function make(look: { hover: GlowLook; plain: GlowLook } = { hover: HOVER, plain: ON }) {
  const sprite = fakeCanvas(80, 120);
  const target = fakeCanvas(84, 128);
  const world = { scale: 1, look, held: false };
  const painted: { look: GlowLook; scale: number; size: [number, number] }[] = [];
  const reads = { count: 0, repainted: 0 };
  const glow = new Glow(target.canvas, sprite.canvas, {
    look: () => (reads.count++, target.attrs.has('data-hover') ? world.look.hover : world.look.plain),
    lookInputs: () => JSON.stringify(world.look),
    repainted: () => reads.repainted++,
    holdHover: () => world.held,
    scale: () => world.scale,
    paint: (t, s, l, scale) => {
      expect(s).toBe(sprite.canvas);
      painted.push({ look: l, scale, size: [t.width, t.height] });
    },
  });
  return { glow, sprite, target, world, painted, reads };
}

describe('Glow', () => {
  it('repaints only when the frame, the hover or the look changes', () => {
    const { glow, sprite, target, world, painted, reads } = make();
    glow.update('a', '');
    glow.update('a', '');
    expect(painted.map((p) => p.look)).toEqual([ON]);
    glow.update('b', ''); // a new frame
    expect(painted).toHaveLength(2);

    sprite.fire('pointerenter'); // at once, not at the next tick
    expect(glow.hovering).toBe(true);
    expect(target.attrs.has('data-hover')).toBe(true);
    expect(painted.at(-1)!.look).toEqual(HOVER);
    sprite.fire('pointerenter');
    glow.update('b', '');
    expect(painted).toHaveLength(3);

    sprite.fire('pointerleave');
    expect(target.attrs.has('data-hover')).toBe(false);
    expect(painted.at(-1)!.look).toEqual(ON);
    expect(reads.repainted).toBe(2); // the hover's own repaints; a frame's are the character's

    world.look = { hover: OFF_HOVER, plain: OFF }; // the glow mode, or the scheme, changed
    glow.update('b', '');
    expect(painted.at(-1)!.look).toEqual(OFF);
    expect(painted).toHaveLength(5);
  });

  it('reads the computed look only when the hover, the glow mode or the scheme changed', () => {
    const { glow, sprite, world, reads } = make();
    for (const frame of ['a', 'b', 'a', 'b']) glow.update(frame, frame === 'a' ? '' : 'translateY(1px)');
    expect(reads.count).toBe(1);
    sprite.fire('pointerenter');
    glow.update('a', '');
    expect(reads.count).toBe(2);
    world.look = { hover: OFF_HOVER, plain: OFF };
    glow.update('a', '');
    glow.update('b', '');
    expect(reads.count).toBe(3);
  });

  it('sizes its bitmap to the character box in device pixels', () => {
    const { glow, world, painted } = make();
    glow.update('a', '');
    world.scale = 2;
    glow.update('a', '');
    world.scale = 1.25;
    glow.update('a', '');
    expect(painted.map((p) => [p.scale, ...p.size])).toEqual([[1, 84, 128], [2, 168, 256], [1.25, 105, 160]]);
  });

  it('holds the hover through a drag and takes up where the pointer is after it', () => {
    const { glow, sprite, target, world } = make();
    glow.update('a', '');
    sprite.fire('pointerenter');
    world.held = true;
    for (const crossing of ['pointerleave', 'pointerenter', 'pointerleave']) sprite.fire(crossing);
    expect(target.attrs.has('data-hover')).toBe(true);
    world.held = false;
    glow.settle(); // dropped with the pointer off her
    expect(target.attrs.has('data-hover')).toBe(false);
    world.held = true;
    sprite.fire('pointerenter');
    world.held = false;
    glow.settle();
    expect(target.attrs.has('data-hover')).toBe(true);
  });

  it('waits for a first frame before painting on hover', () => {
    const { sprite, painted } = make();
    sprite.fire('pointerenter');
    expect(painted).toEqual([]);
  });

  it("follows the character's frames and bob", () => {
    const { glow, sprite, target, painted, world } = make();
    let now = 0;
    const repaints = { count: 0 };
    const env: CharacterEnv = {
      paused: () => false,
      lockedWithSecret: () => false,
      reducedMotion: () => false,
      popupsHidden: () => true,
      dragging: () => false,
      box: () => ({ x: 500, y: 900, w: 84, h: 128 }),
      workArea: () => ({ x: 0, y: 0, w: 1920, h: 1040 }),
      popup: () => null,
      moveBy: () => 0,
      relayout: () => undefined,
      repaint: () => repaints.count++,
    };
    const ch = new Character(sprite.canvas, env, () => now, glow);
    ch.setMood('rekt', 10_000);
    ch.tick();
    expect(target.canvas.style.transform).toBe('translateY(2px)');
    expect(target.canvas.style.transform).toBe(sprite.canvas.style.transform);
    now += 180;
    ch.tick(); // the same frame again
    expect(painted).toHaveLength(1);
    ch.setMood('happy', 10_000); // a new face
    ch.tick();
    expect(painted).toHaveLength(2);
    // the glow turned off in the settings: the same frame, but the shell must draw it afresh
    const before = repaints.count;
    world.look = { hover: OFF_HOVER, plain: OFF };
    now += 180;
    ch.tick();
    expect(painted).toHaveLength(3);
    expect(repaints.count).toBe(before + 1);
  });
});
