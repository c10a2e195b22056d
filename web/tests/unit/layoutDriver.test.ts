import { afterEach, describe, expect, it, vi } from 'vitest';
import { useHost, type ZuzuHost } from '../../src/bridge/bridge';
import { LayoutDriver } from '../../src/layout/layoutDriver';
import { Character } from '../../src/character/character';

/** Enough of an element for the driver: style, dataset, a measured size and its tail. */
function fakeEl(size = { width: 0, height: 0 }) {
  const props: Record<string, string> = {};
  const tail = { style: {} as CSSStyleDeclaration };
  return {
    querySelector: (q: string) => (q === ':scope > .tail' ? tail : null),
    style: {
      setProperty: (k: string, v: string) => (props[k] = v),
      removeProperty: (k: string) => delete props[k],
      props,
    } as unknown as CSSStyleDeclaration,
    dataset: {} as DOMStringMap,
    getBoundingClientRect: () => size,
  } as unknown as HTMLElement;
}

const HD = { id: 'display-0', scale: 1, primary: true, frame: { x: 0, y: 0, w: 1920, h: 1080 }, work: { x: 0, y: 0, w: 1920, h: 1040 } };

function setup(screens: unknown[] = [HD]) {
  const sent: { cmd: string; args: any }[] = [];
  // her stage's box: what the page last told, moved by her walk
  const world = {
    screens,
    box: null as { x: number; y: number; w: number; h: number } | null,
    winPos: { x: 0, y: 0 },
    hold: null as Promise<void> | null,
  };
  let placeDelay: Promise<void> | null = null;
  const host: ZuzuHost = {
    invoke: async (cmd, args) => {
      sent.push({ cmd, args });
      if (cmd === 'screens') return world.screens;
      if (cmd === 'win_pos') return { ...world.winPos };
      if (cmd === 'character_box') {
        const at = world.box && { x: world.box.x, y: world.box.y };
        if (world.hold) await world.hold;
        return at;
      }
      if (cmd === 'place' && placeDelay) await placeDelay;
      return null;
    },
    listen: () => undefined,
    startDrag: () => undefined,
    focus: () => undefined,
    onWindow: () => undefined,
    repaint: () => void sent.push({ cmd: 'repaint', args: null }),
  };
  useHost(host);
  // the frames a renewal waits for pass at once
  vi.stubGlobal('requestAnimationFrame', (cb: (t: number) => void) => (cb(0), 0));
  const state = { panel: false, bubble: false, outfit: {} as Record<string, string> };
  const told: Record<string, unknown>[] = [];
  // what the page sends her, on change only, as the page's own Character does
  const her = new Character((w) => {
    told.push({ ...w });
    if (w.box) world.box = { ...w.box };
  });
  const bubbleSize = { width: 200, height: 60 };
  const el = { wrap: fakeEl(), bubble: fakeEl(bubbleSize), panel: fakeEl() };
  const driver = new LayoutDriver(el, {
    panelOpen: () => state.panel,
    bubbleShowing: () => state.bubble,
    outfit: () => state.outfit,
    tell: (w) => her.tell(w),
    heard: (w) => her.heard(w),
  });
  const walk = (x: number): void => void (world.box = { ...world.box!, x });
  const count = (cmd: string): number => sent.filter((s) => s.cmd === cmd).length;
  return { driver, sent, state, el, bubbleSize, count, world, told, walk, hold: (p: Promise<void> | null) => (placeDelay = p) };
}

describe('layout driver', () => {
  afterEach(() => {
    useHost(null);
    vi.unstubAllGlobals();
  });

  it('has her picture renewed when the bubble comes or moves, not when it stays or the window shrinks', async () => {
    const { driver, state, bubbleSize, count } = setup();
    await driver.start();
    await driver.relayout();
    expect(count('repaint')).toBe(0);
    state.bubble = true;
    await driver.relayout();
    expect(count('repaint')).toBe(1);
    await driver.relayout(); // the same bubble where it stood
    expect(count('repaint')).toBe(1);
    bubbleSize.height = 90; // a longer note in its place
    await driver.relayout();
    expect(count('repaint')).toBe(2);
    state.bubble = false; // the window shrinks to her box: its picture is new
    await driver.relayout();
    expect(count('repaint')).toBe(2);
  });

  it('sends place and set_hit only when they change', async () => {
    const { driver, state, count, sent } = setup();
    await driver.start();
    await driver.relayout();
    expect(count('place')).toBe(1);
    expect(count('set_hit')).toBe(1);
    expect(sent.find((s) => s.cmd === 'place')!.args).toEqual({ x: 1781, y: 912, w: 84, h: 128 });
    await driver.relayout();
    expect(count('place')).toBe(1);
    expect(count('set_hit')).toBe(1);
    state.panel = true;
    await driver.relayout();
    expect(count('place')).toBe(2);
    expect(count('set_hit')).toBe(2);
    expect(driver.placement?.side).toBe('above');
    state.panel = false;
    await driver.relayout();
    expect(sent.filter((s) => s.cmd === 'place').at(-1)!.args).toEqual({ x: 1781, y: 912, w: 84, h: 128 });
  });

  it('re-sends equal hit shapes after forgetHits', async () => {
    const { driver, count } = setup();
    await driver.start();
    await driver.relayout();
    driver.forgetHits();
    await driver.relayout();
    expect(count('set_hit')).toBe(2);
    expect(count('place')).toBe(1);
  });

  it('folds requests during a pass into one more pass', async () => {
    const { driver, state, count, hold } = setup();
    await driver.start();
    let release!: () => void;
    hold(new Promise<void>((r) => (release = r)));
    const first = driver.relayout();
    await new Promise((r) => setTimeout(r, 0)); // the first pass is placing the window now
    state.bubble = true;
    const second = driver.relayout();
    const third = driver.relayout();
    expect(second).toBe(first);
    expect(third).toBe(first);
    hold(null);
    release();
    await first;
    expect(count('place')).toBe(2); // the first pass, then one more for the bubble
    expect(driver.placement?.kind).toBe('bubble');
  });

  it('places the bubble at its measured size beside the character', async () => {
    const { driver, state, el } = setup();
    await driver.start();
    state.bubble = true;
    await driver.relayout();
    const p = driver.placement!;
    expect(p.side).toBe('left');
    expect(p.rect.x).toBeCloseTo(0.97 * (1920 - 84) - 4 - 200, 6);
    expect(p.rect).toMatchObject({ y: 912 + 34 - 28, w: 200, h: 60 });
    expect(el.bubble.dataset.side).toBe('left');
    expect(el.bubble.style.width).toBe('200px');
    // beside her, the tail moves down its edge to point at her (its middle, 5 px into the square)
    const tail = el.bubble.querySelector<HTMLElement>(':scope > .tail')!;
    expect(tail.style.top).toBe(`${Math.round(p.tail) - 5}px`);
    expect(tail.style.left).toBe('');
  });

  it('tells her where her box, its work area and a shown popup sit, and follows her walk', async () => {
    const { driver, state, told, count, walk, world } = setup();
    await driver.start();
    await driver.relayout();
    expect(told.at(-1)).toEqual({
      box: { x: 0.97 * (1920 - 84), y: 912, w: 84, h: 128 }, work: HD.work, at: { x: 0, y: 0 }, popups: false, popup: null,
    });
    // her walk moved her window: no new place for the same spot, and the next popup goes beside her there
    walk(1760);
    await driver.relayout();
    expect(count('place')).toBe(1);
    state.bubble = true;
    await driver.relayout();
    const last = told.at(-1) as { popups: boolean; popup: { side: string } };
    expect(world.box!.x).toBe(1760);
    expect(driver.placement!.rect.x).toBeLessThan(1760);
    expect(last.popups).toBe(true);
    expect(last.popup.side).toBe('left');
  });

  it('moves the character off an unplugged screen when the shell tells, snapped on the nearest one', async () => {
    const right = { ...HD, id: 'display-1', primary: false, frame: { x: 1920, y: 0, w: 1920, h: 1080 }, work: { x: 1920, y: 0, w: 1920, h: 1040 } };
    const { driver, sent, count, walk } = setup([right, HD]);
    await driver.start(); // no saved spot: the primary (HD), bottom right
    await driver.relayout();
    expect(driver.box.y).toBe(912);
    walk(1836); // to the edge: a walk step cannot leave the work area
    const asked = count('screens');
    await driver.screensChanged([right]);
    // nearest work area to the old centre is the right screen's; snapped to its left edge
    expect(driver.box).toEqual({ x: 1920, y: 912, w: 84, h: 128 });
    expect(sent.filter((c) => c.cmd === 'place').at(-1)!.args).toEqual({ x: 1920, y: 912, w: 84, h: 128 });
    for (const unusable of [[], null, [{ id: 'x' }]]) {
      await driver.screensChanged(unusable);
      expect(driver.box.x).toBe(1920); // an empty or unreadable list keeps the old one
    }
    expect(count('screens')).toBe(asked); // the page never asks again: the shell tells
  });

  it('places a drop where it fell, whatever her walk did before it and whenever its answer comes', async () => {
    const { driver, sent, world, walk, count } = setup();
    await driver.start();
    await driver.relayout();
    const lastPlace = () => sent.filter((c) => c.cmd === 'place').at(-1)!.args;
    // her box keeps the fraction of a pixel her window cannot show
    const corner = (r: { x: number; y: number } | null) => r && { x: Math.round(r.x), y: Math.round(r.y) };
    const drop = async (x: number, y: number) => {
      world.winPos = { x, y };
      await driver.adoptMove();
    };
    // she walked, then was dragged away: the drop holds, and the next pass keeps it
    walk(1760);
    await drop(700, 500);
    expect(corner(driver.box)).toEqual({ x: 700, y: 500 });
    await driver.relayout();
    expect(lastPlace()).toEqual({ x: 700, y: 500, w: 84, h: 128 });
    expect(corner(world.box)).toEqual({ x: 700, y: 500 }); // her stage was told
    // she walked, then was dropped back on the very spot the page last told: told again
    walk(676);
    await drop(700, 500);
    expect(corner(world.box)).toEqual({ x: 700, y: 500 });
    // her walk's answer comes only after a drop: the drop wins
    walk(724);
    let answer!: () => void;
    world.hold = new Promise<void>((r) => (answer = r));
    const pass = driver.relayout();
    await new Promise((r) => setTimeout(r, 0));
    world.hold = null;
    const dropped = drop(300, 400);
    await new Promise((r) => setTimeout(r, 0)); // the drop is adopted, her walk's answer still out
    answer();
    await Promise.all([pass, dropped]);
    await driver.relayout();
    expect(corner(driver.box)).toEqual({ x: 300, y: 400 });
    expect(lastPlace()).toEqual({ x: 300, y: 400, w: 84, h: 128 });
    expect(count('character_box')).toBeGreaterThan(0);
  });

  it('leaves a screen change before its start to the screens it reads then', async () => {
    const { driver, sent } = setup();
    await driver.screensChanged([{ ...HD, work: { x: 0, y: 0, w: 1000, h: 700 } }]);
    expect(sent).toEqual([]);
    await driver.start();
    expect(driver.box.y).toBe(912);
  });
});
