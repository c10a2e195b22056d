// Draws frames with the page's own renderer (Character.draw on a canvas), runs its tick through
// scripted worlds and computes its hit shapes, for scripts/golden-frames.mjs, which stores them as
// the golden frames, tick traces and shapes the core's drawing, animation and hit shapes are held
// to.

import './pageGlow.css';
import { paintGlow, readLook } from './pageGlow';
import { Character, TICK_MS, type CharacterEnv, type Facing } from './pageCharacter';
import { BOX_H, BOX_W, CANVAS_X, CANVAS_Y, characterShapes, type Rect, type Side } from '../../src/layout/layout';
import {
  CELL, GRID_H, GRID_W, HIT_POSES, compose, type Arms, type Face, type Legs, type Mood, type Outfit,
} from '../../src/character/sprite';

export interface FrameSetup {
  face: Face;
  legs: Legs;
  arms: Arms;
  facing: Facing;
  padlock: boolean;
  outfit: Outfit;
}

function drawn(setup: FrameSetup): HTMLCanvasElement {
  const canvas = document.createElement('canvas');
  canvas.width = GRID_W * CELL;
  canvas.height = GRID_H * CELL;
  const env: CharacterEnv = {
    paused: () => false,
    lockedWithSecret: () => setup.padlock,
    reducedMotion: () => true,
    popupsHidden: () => true,
    dragging: () => false,
    box: () => null,
    workArea: () => null,
    popup: () => null,
    moveBy: () => 0,
    relayout: () => undefined,
  };
  const character = new Character(canvas, env);
  character.setOutfit(setup.outfit);
  // The facing follows walks and popups over many ticks; a frame only needs it set.
  (character as unknown as { facingNow: Facing }).facingNow = setup.facing;
  character.draw(setup.face, setup.legs, setup.arms, 0);
  return canvas;
}

function base64(bytes: Uint8ClampedArray): string {
  let binary = '';
  for (const b of bytes) binary += String.fromCharCode(b);
  return btoa(binary);
}

/** Each frame's RGBA bytes, base64-encoded. */
function drawFrames(setups: FrameSetup[]): string[] {
  return setups.map((setup) => {
    const canvas = drawn(setup);
    return base64(canvas.getContext('2d')!.getImageData(0, 0, canvas.width, canvas.height).data);
  });
}

(window as unknown as { drawFrames: typeof drawFrames }).drawFrames = drawFrames;

export interface GlowSetup {
  frame: FrameSetup;
  hover: boolean;
  glow: 'on' | 'off';
  scale: number;
}

/** A CSS colour as "r g b a" (alpha as the canvas reads it back: 0 to 1). */
function rgba(colour: string): string {
  const probe = document.createElement('canvas').getContext('2d')!;
  probe.fillStyle = 'rgba(0, 0, 0, 0)';
  probe.fillStyle = colour || 'transparent';
  const style = probe.fillStyle;
  if (style.startsWith('#')) {
    const n = Number.parseInt(style.slice(1), 16);
    return `${n >> 16} ${(n >> 8) & 255} ${n & 255} 1`;
  }
  const [r, g, b, a] = (/rgba?\(([^)]*)\)/.exec(style)?.[1] ?? '').split(',').map((v) => Number(v.trim()));
  return `${r} ${g} ${b} ${a ?? 1}`;
}

/**
 * Her box as the page shows it under the current colour scheme: the glow canvas painted by
 * paintGlow from the stylesheet's look for the hover and glow mode, the sprite canvas over it.
 * Answers the RGBA bytes (base64) and the look the stylesheet gave.
 */
function drawGlows(setups: GlowSetup[]): { rgba: string; look: string }[] {
  const glow = document.createElement('canvas');
  glow.id = 'zuzuGlow';
  document.body.append(glow);
  try {
    return setups.map((setup) => {
      document.documentElement.dataset.glow = setup.glow;
      glow.toggleAttribute('data-hover', setup.hover);
      const look = readLook(glow);
      const sprite = drawn(setup.frame);
      const { scale } = setup;
      const target = document.createElement('canvas');
      target.width = BOX_W * scale;
      target.height = BOX_H * scale;
      paintGlow(target, sprite, look, scale);
      const out = target.getContext('2d')!;
      out.imageSmoothingEnabled = false;
      out.drawImage(sprite, CANVAS_X * scale, CANVAS_Y * scale, sprite.width * scale, sprite.height * scale);
      return {
        rgba: base64(out.getImageData(0, 0, target.width, target.height).data),
        look: [rgba(look.outline), rgba(look.rim), rgba(look.halo), look.radius].join(' '),
      };
    });
  } finally {
    glow.remove();
  }
}

(window as unknown as { drawGlows: typeof drawGlows }).drawGlows = drawGlows;

type Box = [number, number, number, number];
const rect = ([x, y, w, h]: Box): Rect => ({ x, y, w, h });

/** A scripted world and what happens in it, tick by tick (see scripts/golden-frames.mjs). */
export interface Scenario {
  name: string;
  ticks: number;
  world: {
    box: Box;
    area: Box;
    paused?: boolean;
    locked?: boolean;
    reduced?: boolean;
    popupsHidden?: boolean;
    dragging?: boolean;
  };
  /** Before tick `at`: change the world, set a mood, or start the bubble's talk. */
  events: {
    at: number;
    set?: Partial<Scenario['world']>;
    popup?: { side: Side; rect: Box } | null;
    mood?: [Mood, number];
    talk?: number;
  }[];
}

/**
 * Runs the page's Character through each scenario and answers, per tick, what it showed and did:
 * "face legs arms facing padlock|- shift boxX relayouts".
 */
function traceTicks(scenarios: Scenario[]): string[][] {
  return scenarios.map((sc) => {
    const world = { paused: false, locked: false, reduced: false, popupsHidden: true, dragging: false, ...sc.world };
    let box = rect(world.box);
    let area = rect(world.area);
    let popup: { side: Side; rect: Rect } | null = null;
    let relayouts = 0;
    let now = 1_000_000;
    const canvas = document.createElement('canvas');
    canvas.width = GRID_W * CELL;
    canvas.height = GRID_H * CELL;
    const character = new Character(canvas, {
      paused: () => world.paused,
      lockedWithSecret: () => world.locked,
      reducedMotion: () => world.reduced,
      popupsHidden: () => world.popupsHidden,
      dragging: () => world.dragging,
      box: () => box,
      workArea: () => area,
      popup: () => popup,
      moveBy: (dx) => {
        const from = box.x;
        box = { ...box, x: Math.max(area.x, Math.min(box.x + dx, area.x + area.w - box.w)) };
        return box.x - from;
      },
      relayout: () => relayouts++,
    }, () => now);
    let shown = '';
    const draw = character.draw.bind(character);
    character.draw = (face, legs, arms, dy) => {
      draw(face, legs, arms, dy);
      const shift = /translateY\((-?\d+)px\)/.exec(canvas.style.transform)?.[1] ?? '0';
      shown = [face, legs, arms, character.facing, world.locked ? 'padlock' : '-', shift].join(' ');
    };
    const lines: string[] = [];
    for (let t = 0; t < sc.ticks; t++) {
      for (const ev of sc.events.filter((e) => e.at === t)) {
        if (ev.set) {
          Object.assign(world, ev.set);
          if (ev.set.box) box = rect(ev.set.box);
          if (ev.set.area) area = rect(ev.set.area);
        }
        if (ev.popup !== undefined) popup = ev.popup && { side: ev.popup.side, rect: rect(ev.popup.rect) };
        if (ev.mood) character.setMood(ev.mood[0], ev.mood[1]);
        if (ev.talk !== undefined) character.talk(ev.talk);
      }
      character.tick();
      lines.push(`${shown} ${box.x} ${relayouts}`);
      now += TICK_MS;
    }
    return lines;
  });
}

(window as unknown as { traceTicks: typeof traceTicks }).traceTicks = traceTicks;

/** The page's hit shapes for each outfit, in canvas pixels (the canvas's top-left at 0, 0). */
function hitShapes(outfits: Outfit[]): number[][][] {
  return outfits.map((outfit) =>
    characterShapes(HIT_POSES.map(([f, l, a]) => compose(f, l, a, outfit)), { x: -CANVAS_X, y: -CANVAS_Y }),
  );
}

(window as unknown as { hitShapes: typeof hitShapes }).hitShapes = hitShapes;
