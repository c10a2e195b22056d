import { describe, expect, it } from 'vitest';
import {
  ARMS, BODY, FACES, GRID_H, GRID_W, HIT_POSES, ITEMS, LEGS, PALETTE, SLOTS, SLOT_DRAW_ORDER, compose, pose, wornItem,
  type Mood,
} from '../../src/character/sprite';

describe('sprite data', () => {
  it('has 16-character rows made of palette letters and dots', () => {
    const layers = [BODY.rows, ...Object.values(FACES), ...Object.values(LEGS), ...ITEMS.map((i) => i.rows)];
    for (const rows of layers) {
      for (const r of rows) {
        expect(r).toHaveLength(16);
        for (const ch of r) expect(ch === '.' || ch in PALETTE).toBe(true);
      }
    }
    expect(BODY.rows).toHaveLength(24);
  });

  it('lists every outfit item with its display name, slot and first row', () => {
    expect(ITEMS.map((i) => `${i.slot}:${i.name}:${i.label}:${i.row}`)).toEqual([
      'hat:cap:Chartreuse Cap:2', 'hat:beanie:Cozy Beanie:0', 'hat:party:Party Cone:0', 'hat:bucket:Degen Bucket:1',
      'hat:tophat:Old Money Top Hat:0', 'eyes:shades:Cheap Shades:9', 'eyes:specs3d:3D Specs:9', 'eyes:monocle:Monocle:9',
      'eyes:visor:Laser Visor:9', 'neck:bowtie:Bow Tie:15', 'neck:scarf:Cope Scarf:14', 'neck:chain:Gold Chain:15',
      'neck:ice:Ice Chain:15', 'top:tee:WAGMI Tee:15', 'top:hoodie:Plum Hoodie:15', 'top:tracksuit:Pump Tracksuit:15',
      'top:puffer:Bear Market Puffer:15', 'top:suit:Exit Liquidity Suit:15',
    ]);
    expect(SLOTS).toEqual(['hat', 'eyes', 'neck', 'top']);
  });

  // The data file's names reach the page's types through casts: check them against the tables.
  it('draws every slot once and hits with poses that exist', () => {
    expect([...SLOT_DRAW_ORDER].sort()).toEqual([...SLOTS].sort());
    expect(SLOT_DRAW_ORDER).toEqual(['top', 'neck', 'eyes', 'hat']);
    for (const [face, legs, arms] of HIT_POSES) {
      expect(FACES).toHaveProperty(face);
      expect(LEGS).toHaveProperty(legs);
      expect(ARMS).toHaveProperty(arms);
    }
  });

  it('has the arm cells', () => {
    expect(ARMS.down).toHaveLength(7);
    expect(ARMS.up).toHaveLength(8);
    expect(ARMS.left).toEqual([[4, 12], [3, 13], [3, 14], [3, 15]]);
  });
});

describe('compose', () => {
  const plain = compose('neutral', 'stand', 'down', {});

  it('is a 24 × 16 grid', () => {
    expect(plain).toHaveLength(GRID_H);
    for (const row of plain) expect(row).toHaveLength(GRID_W);
  });

  it('draws the body, face, arms and legs at their rows', () => {
    expect(plain[0]!.every((c) => c === null)).toBe(true);
    expect(plain[1]![10]).toBe(PALETTE.k); // stem outline
    expect(plain[2]![10]).toBe(PALETTE.b); // stem
    expect(plain[8]![7]).toBe(PALETTE.y); // peel
    expect(plain[10]![6]).toBe(PALETTE.w); // eye white (face row 9 + 1)
    expect(plain[12]![4]).toBe(PALETTE.k); // arm down
    expect(plain[12]![3]).toBeNull();
    expect(plain[21]![7]).toBe(PALETTE.k); // leg
    expect(plain[23]![6]).toBe(PALETTE.k);
  });

  it('raises the arms for "up"', () => {
    const up = compose('hype', 'walkA', 'up', {});
    expect(up[7]![3]).toBe(PALETTE.k);
    expect(up[7]![15]).toBe(PALETTE.k);
    expect(up[12]![15]).toBeNull();
  });

  it('draws outfit items in slot order top, neck, eyes, hat', () => {
    // the scarf (neck, row 14) covers the tee (top, row 15) where both have cells
    const g = compose('neutral', 'stand', 'down', { top: 'tee', neck: 'scarf' });
    expect(g[15]![6]).toBe(PALETTE.z); // scarf over the tee
    expect(g[16]![6]).toBe(PALETTE.R);
    expect(g[17]![5]).toBe(PALETTE.G); // the tee shows where the scarf row is empty
  });

  it('leaves cells under dots and unknown letters unchanged', () => {
    const g = compose('neutral', 'stand', 'down', { eyes: 'monocle' });
    expect(g[9]![5]).toBe(plain[9]![5]);
    expect(g[10]![11]).toBe(PALETTE.i);
  });

  it('ignores items in the wrong slot and unknown items', () => {
    expect(compose('neutral', 'stand', 'down', { top: 'cap', hat: 'sombrero' })).toEqual(plain);
    expect(wornItem({ top: 'cap' }, 'top')).toBeUndefined();
    expect(wornItem({ hat: 'cap' }, 'hat')?.label).toBe('Chartreuse Cap');
    expect(wornItem({ hat: '' }, 'hat')).toBeUndefined();
  });

  it('drops cells that would fall outside the grid', () => {
    const g = compose('neutral', 'stand', 'down', { hat: 'tophat' });
    expect(g).toHaveLength(24);
    expect(g[0]![8]).toBe(PALETTE.k);
  });
});

describe('pose table', () => {
  const row = (t: number, m: Mood, z = false): string => {
    const p = pose(t, m, z);
    return `${p.face} ${p.legs} ${p.arms} ${p.dy}`;
  };

  it.each([
    [0, 'idle', true, 'sleep stand down 0'],
    [9, 'hype', true, 'sleep stand down 0'],
    [10, 'talk', true, 'sleep stand down 1'],
    [19, 'idle', true, 'sleep stand down 1'],
    [20, 'idle', true, 'sleep stand down 0'],
    [0, 'talk', false, 'neutral stand up 0'],
    [1, 'talk', false, 'happy stand up 0'],
    [2, 'talk', false, 'neutral stand down 0'],
    [3, 'talk', false, 'happy stand down 0'],
    [0, 'happy', false, 'happy stand up -1'],
    [2, 'happy', false, 'happy stand up 0'],
    [0, 'hype', false, 'hype walkB up 0'],
    [1, 'hype', false, 'hype walkA up -4'],
    [0, 'alert', false, 'hype stand left 0'],
    [1, 'alert', false, 'hype stand left -2'],
    [5, 'sad', false, 'sad stand down 1'],
    [5, 'rekt', false, 'rekt stand down 2'],
    [0, 'idle', false, 'neutral walkB down 0'],
    [15, 'idle', false, 'neutral walkA down 0'],
    [16, 'idle', false, 'neutral stand down 0'],
    [18, 'idle', false, 'neutral stand down 1'],
    [37, 'idle', false, 'blink stand down 0'],
    [38, 'idle', false, 'blink stand down 0'],
    [42, 'idle', false, 'neutral stand down 1'],
    [110, 'idle', false, 'neutral walkB down 0'],
    [111, 'idle', false, 'neutral walkA down 0'],
    [148, 'idle', false, 'blink stand down 0'],
  ] as [number, Mood, boolean, string][])('t=%i %s z=%s → %s', (t, m, z, want) => {
    expect(row(t, m, z)).toBe(want);
  });
});
