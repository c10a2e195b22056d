// Zuzu's sprite: the tables (palette, body, faces, arms, legs, outfit items, hit poses, padlock)
// come from data/sprite.json, the one copy the core compiles in too; here they get their types,
// with the composition of a frame and the pose table. Pure: no DOM.

import data from '../../../data/sprite.json';

function mapValues<K extends string, A, B>(table: Record<K, A>, fn: (value: A) => B): Record<K, B> {
  return Object.fromEntries(Object.entries<A>(table).map(([k, v]) => [k, fn(v)])) as Record<K, B>;
}

export const GRID_W = data.grid.columns;
export const GRID_H = data.grid.rows;
export const CELL = data.grid.cell;

export const PALETTE: Readonly<Record<string, string>> = data.palette;

/** A list of 16-character rows placed with its first row at grid row `row`. */
export interface Layer {
  row: number;
  rows: readonly string[];
}

export const BODY: Layer = data.body;

export const FACES: Readonly<Record<Face, readonly string[]>> = data.faces;
export type Face = keyof typeof data.faces;
export const FACE_ROW = data.faceRow;

export type Arms = keyof typeof data.arms;
/** Each arm pose's black cells as (x, y). */
export const ARMS: Readonly<Record<Arms, readonly (readonly [number, number])[]>> = mapValues(data.arms, (cells) =>
  cells.map(([x, y]) => [x!, y!] as const),
);

export const LEGS: Readonly<Record<Legs, readonly string[]>> = data.legs;
export type Legs = keyof typeof data.legs;
export const LEGS_ROW = data.legsRow;

export type Slot = keyof typeof data.outfit;
/** The outfit's slots, in the order the Settings view lists them. */
export const SLOTS = Object.keys(data.outfit) as readonly Slot[];
/** Drawing order of the slots: later ones cover earlier ones. */
export const SLOT_DRAW_ORDER = data.drawOrder as readonly Slot[];

export interface OutfitItem extends Layer {
  slot: Slot;
  name: string;
  label: string;
}

/** Every outfit item; the Settings view lists them in this order. */
export const ITEMS: readonly OutfitItem[] = SLOTS.flatMap((slot) => data.outfit[slot].map((item) => ({ slot, ...item })));

/** Slot name → item name; a missing slot or an empty value means nothing is worn there. */
export type Outfit = Partial<Record<string, string>>;

/** The item worn in `slot`, when the outfit names one that exists and belongs to that slot. */
export function wornItem(outfit: Outfit, slot: Slot): OutfitItem | undefined {
  const name = Object.prototype.hasOwnProperty.call(outfit, slot) ? outfit[slot] : undefined;
  if (!name) return undefined;
  return ITEMS.find((it) => it.slot === slot && it.name === name);
}

/** A composed frame: GRID_H rows of GRID_W cells, each a colour or null (empty). */
export type Grid = (string | null)[][];

function paint(grid: Grid, layer: Layer): void {
  layer.rows.forEach((line, i) => {
    const y = layer.row + i;
    if (y < 0 || y >= GRID_H) return;
    for (let x = 0; x < GRID_W && x < line.length; x++) {
      const colour = PALETTE[line.charAt(x)];
      // "." and letters outside the palette leave the cell below unchanged
      if (colour && Object.prototype.hasOwnProperty.call(PALETTE, line.charAt(x))) grid[y]![x] = colour;
    }
  });
}

/** Composes a frame: body, face, arms, legs, then the outfit in slot order top, neck, eyes, hat. */
export function compose(face: Face, legs: Legs, arms: Arms, outfit: Outfit): Grid {
  const grid: Grid = Array.from({ length: GRID_H }, () => Array<string | null>(GRID_W).fill(null));
  paint(grid, BODY);
  paint(grid, { row: FACE_ROW, rows: FACES[face] });
  for (const [x, y] of ARMS[arms]) grid[y]![x] = PALETTE.k!;
  paint(grid, { row: LEGS_ROW, rows: LEGS[legs] });
  for (const slot of SLOT_DRAW_ORDER) {
    const item = wornItem(outfit, slot);
    if (item) paint(grid, item);
  }
  return grid;
}

export const MOODS = ['idle', 'talk', 'happy', 'hype', 'alert', 'sad', 'rekt'] as const;
export type Mood = (typeof MOODS)[number];

export interface Pose {
  face: Face;
  legs: Legs;
  arms: Arms;
  /** Vertical offset of the canvas in px. */
  dy: number;
}

/** The pose for tick `t`, mood `m` and the sleeping flag `z`. */
export function pose(t: number, m: Mood, z: boolean): Pose {
  const odd = t % 2 === 1;
  if (z) return { face: 'sleep', legs: 'stand', arms: 'down', dy: t % 20 < 10 ? 0 : 1 };
  switch (m) {
    case 'talk':
      return { face: odd ? 'happy' : 'neutral', legs: 'stand', arms: t % 4 < 2 ? 'up' : 'down', dy: 0 };
    case 'happy':
      return { face: 'happy', legs: 'stand', arms: 'up', dy: t % 4 < 2 ? -1 : 0 };
    case 'hype':
      return { face: 'hype', legs: odd ? 'walkA' : 'walkB', arms: 'up', dy: odd ? -4 : 0 };
    case 'alert':
      return { face: 'hype', legs: 'stand', arms: 'left', dy: odd ? -2 : 0 };
    case 'sad':
      return { face: 'sad', legs: 'stand', arms: 'down', dy: 1 };
    case 'rekt':
      return { face: 'rekt', legs: 'stand', arms: 'down', dy: 2 };
    case 'idle': {
      if (t % 110 < 16) return { face: 'neutral', legs: odd ? 'walkA' : 'walkB', arms: 'down', dy: 0 };
      const blink = t % 37 === 0 || t % 37 === 1;
      return { face: blink ? 'blink' : 'neutral', legs: 'stand', arms: 'down', dy: t % 12 < 6 ? 0 : 1 };
    }
  }
}

/** The three poses whose union (and mirror) the window's hit shapes cover. */
export const HIT_POSES: readonly [Face, Legs, Arms][] = data.hitPoses.map(
  (p) => [p.face as Face, p.legs as Legs, p.arms as Arms] as [Face, Legs, Arms],
);

/** Padlock drawn over the frame while locked with a secret set, canvas px: [x, y, w, h, colour]. */
export const PADLOCK: readonly (readonly [number, number, number, number, string])[] = data.padlock.map(
  (r) => [r.x, r.y, r.w, r.h, r.colour] as const,
);
