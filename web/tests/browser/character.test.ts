import { describe, expect, it } from 'vitest';
import type { Page } from 'playwright-core';
import { PALETTE } from '../../src/sprite';
import { calls, openPage, useBrowser, type FakeConfig } from './harness';
import { colours, pixel, readPng, type Image } from './png';

const browser = useBrowser();

const sleep = (ms: number): Promise<void> => new Promise((r) => setTimeout(r, ms));

/** Opens a quiet page (no greeting, no walk, no bob) and screenshots it. */
async function shoot(cfg: FakeConfig, storage: Record<string, string> = {}): Promise<{ page: Page; img: Image; at: (x: number, y: number) => string }> {
  const { page, errors } = await openPage(browser.context, browser.origin, {
    still: true,
    ...cfg,
    storage: { 'zuzu.lastSeen': String(Date.now()), ...storage },
  });
  // past the blink of ticks 0 and 1
  await sleep(800);
  const box = (await page.locator('#zuzu').boundingBox())!;
  const img = readPng(await page.screenshot());
  expect(errors).toEqual([]);
  // the centre of sprite cell (x, y) on the screenshot, the art facing left (not mirrored)
  const at = (x: number, y: number): string => pixel(img, box.x + x * 5 + 2, box.y + y * 5 + 2);
  return { page, img, at };
}

const UNLOCKED: FakeConfig['status'] = { linked: true, lock: { setup: false, locked: false, live: true } };

describe('character drawn from the sprite', () => {
  it('idle: body, stem, eyes and legs at their cells', async () => {
    const { page, img, at } = await shoot({ status: UNLOCKED });
    expect(colours(img)).toBeGreaterThan(5);
    expect(at(10, 1)).toBe(PALETTE.k); // stem outline
    expect(at(10, 2)).toBe(PALETTE.b); // stem
    expect(at(11, 2)).toBe(PALETTE.B);
    expect(at(8, 16)).toBe(PALETTE.y); // peel
    expect(at(6, 16)).toBe(PALETTE.s); // peel shade
    expect(at(6, 10)).toBe(PALETTE.w); // open eye
    expect(at(7, 21)).toBe(PALETTE.k); // leg
    expect(at(8, 21)).not.toBe(PALETTE.k); // between the legs
    expect(at(1, 12)).not.toBe(PALETTE.y); // outside the banana
    await page.close();
  });

  it('sleeping with the padlock while locked with a secret set', async () => {
    const { page, at } = await shoot({ status: { linked: true, lock: { setup: false, locked: true, live: false } } });
    expect(at(6, 10)).toBe(PALETTE.s); // shut eyes: the peel shows where the eye whites were
    expect(at(6, 11)).toBe(PALETTE.k); // the closed lid line
    const lock = await page.locator('#zuzu').boundingBox();
    const img = readPng(await page.screenshot());
    expect(pixel(img, lock!.x + 60, lock!.y + 100)).toBe('#ffd400'); // padlock body
    expect(pixel(img, lock!.x + 67, lock!.y + 104)).toBe('#111111'); // keyhole
    await page.close();
  });

  it('no padlock and open eyes on a first run (no secret set)', async () => {
    const { page, img, at } = await shoot({ status: { linked: false, lock: { setup: true, locked: true } } });
    expect(at(6, 10)).toBe(PALETTE.w);
    const lock = await page.locator('#zuzu').boundingBox();
    expect(pixel(img, lock!.x + 60, lock!.y + 100)).not.toBe('#ffd400');
    await page.close();
  });

  it.each([
    ['hat', 'cap', [8, 4], PALETTE.G],
    ['hat', 'tophat', [9, 2], PALETTE.x],
    ['eyes', 'shades', [7, 10], PALETTE.x],
    ['eyes', 'visor', [6, 10], PALETTE.z],
    ['neck', 'bowtie', [8, 16], PALETTE.R],
    ['neck', 'chain', [9, 18], PALETTE.O],
    ['top', 'hoodie', [7, 17], PALETTE.p],
    ['top', 'suit', [9, 15], PALETTE.w],
  ] as [string, string, [number, number], string][])('wears the %s item %s', async (slot, item, [x, y], colour) => {
    const { page, at } = await shoot({ status: UNLOCKED }, { 'zuzu.outfit': JSON.stringify({ [slot]: item }) });
    expect(at(x, y)).toBe(colour);
    await page.close();
  });

  it('draws nothing for an item in the wrong slot', async () => {
    const { page, at } = await shoot({ status: UNLOCKED }, { 'zuzu.outfit': JSON.stringify({ top: 'cap' }) });
    expect(at(8, 4)).not.toBe(PALETTE.G);
    await page.close();
  });

  it('an outfit change re-sends the hit shapes even when they come out equal', async () => {
    const { page } = await shoot({ status: UNLOCKED });
    const before = (await calls(page, 'set_hit')).length;
    await page.evaluate(() => (window as any).__zuzuTest.setOutfit({ top: 'tee' }));
    await sleep(100);
    expect((await calls(page, 'set_hit')).length).toBe(before + 1);
    await page.evaluate(() => (window as any).__zuzuTest.setOutfit({ hat: 'tophat' }));
    await sleep(100);
    const hits = (await calls(page, 'set_hit')) as { rects: number[][] }[];
    expect(hits.length).toBe(before + 2);
    expect(hits.at(-1)!.rects[0]![2]).toBeGreaterThan(hits.at(-2)!.rects[0]![2]!);
    await page.close();
  });

  it('applies the glow mode as data-glow', async () => {
    for (const [stored, glow] of [['off', 'off'], ['auto', 'on'], ['always', 'on'], ['nonsense', 'on']]) {
      const { page, errors } = await openPage(browser.context, browser.origin, { still: true, storage: { 'zuzu.glow': stored! } });
      expect(await page.evaluate(() => document.documentElement.dataset.glow)).toBe(glow);
      expect(errors).toEqual([]);
      await page.close();
    }
  });
});

/** RGBA of the glow canvas at (x, y) in CSS px of the character box (the sprite canvas sits at 2, 4). */
async function glowAt(page: Page, x: number, y: number): Promise<number[]> {
  return page.evaluate(([x, y]) => {
    const c = document.getElementById('zuzuGlow') as HTMLCanvasElement;
    const s = c.width / 84;
    return Array.from(c.getContext('2d')!.getImageData(Math.floor(x * s), Math.floor(y * s), 1, 1).data);
  }, [x, y] as const);
}

// Above the stem's top outline cell (10, 1), whose top edge is at y 9 of the box: 1 px up is the
// outline, 4 px up only the soft glow.
const OUTLINE_AT = [54, 8] as const;
const HALO_AT = [54, 5] as const;
const near = (rgba: number[], rgb: number[], tol = 24): boolean => rgb.every((v, i) => Math.abs(rgba[i]! - v) <= tol);

describe('glow drawn under the sprite', () => {
  async function glowPage(scheme: 'dark' | 'light', glow = 'always'): Promise<Page> {
    const { page, errors } = await openPage(browser.context, browser.origin, {
      still: true,
      status: UNLOCKED,
      storage: { 'zuzu.lastSeen': String(Date.now()), 'zuzu.glow': glow },
    });
    await page.emulateMedia({ colorScheme: scheme, reducedMotion: 'reduce' });
    await sleep(400); // the next ticks repaint for the scheme
    expect(errors).toEqual([]);
    return page;
  }
  const hover = async (page: Page, on: boolean): Promise<void> => {
    if (on) await page.hover('#zuzu');
    else await page.mouse.move(600, 10);
  };

  it('outlines her in light and glows in yellow, lime while hovered', async () => {
    const page = await glowPage('dark');
    const outline = await glowAt(page, ...OUTLINE_AT);
    expect(near(outline, [255, 249, 222]) && outline[3]! > 200).toBe(true);
    const halo = await glowAt(page, ...HALO_AT);
    expect(near(halo, [255, 214, 64], 30) && halo[3]! > 10 && halo[3]! < 128).toBe(true);
    await hover(page, true);
    const lime = await glowAt(page, ...HALO_AT);
    expect(near(lime, [200, 255, 0], 30) && lime[3]! > halo[3]!).toBe(true);
    expect(near(await glowAt(page, ...OUTLINE_AT), [255, 249, 222])).toBe(true);
    await hover(page, false);
    expect(await glowAt(page, ...HALO_AT)).toEqual(halo);
    // the box's corner stays clear
    expect((await glowAt(page, 0, 0))[3]).toBe(0);
    await page.close();
  });

  it('glows fainter and tighter under a light scheme', async () => {
    const dark = await glowPage('dark');
    const light = await glowPage('light');
    const [d, l] = [await glowAt(dark, ...HALO_AT), await glowAt(light, ...HALO_AT)];
    expect(l[3]).toBeGreaterThan(0);
    expect(l[3]).toBeLessThan(d[3]!);
    await light.emulateMedia({ colorScheme: 'dark' }); // a scheme change repaints
    await sleep(400);
    expect(await glowAt(light, ...HALO_AT)).toEqual(d);
    await dark.close();
    await light.close();
  });

  it('with the glow off: nothing, and only a small lime glow while hovered', async () => {
    const page = await glowPage('dark', 'off');
    expect((await glowAt(page, ...OUTLINE_AT))[3]).toBe(0);
    expect((await glowAt(page, ...HALO_AT))[3]).toBe(0);
    await hover(page, true);
    const close = await glowAt(page, ...OUTLINE_AT);
    expect(near(close, [200, 255, 0], 30) && close[3]! > 0).toBe(true); // no light outline
    expect((await glowAt(page, ...HALO_AT))[3]).toBeLessThan(40); // 3 px reach
    await hover(page, false);
    expect((await glowAt(page, ...OUTLINE_AT))[3]).toBe(0);
    await page.close();
  });
});

describe('idle walk', () => {
  it('walks 8 steps of 3 px out and back, one place per step', async () => {
    const { page, errors } = await openPage(browser.context, browser.origin, {
      status: UNLOCKED,
      storage: { 'zuzu.lastSeen': String(Date.now()) },
    });
    // one place per step: 8 out (left: more room there) and 8 back to the saved spot
    const start = 1781;
    await page.waitForFunction(
      (x0) => {
        const xs = (window as any).__fake.calls.filter((c: any) => c.cmd === 'place').map((c: any) => c.args.x);
        const low = xs.indexOf(x0 - 24);
        return low >= 0 && xs.slice(low).includes(x0);
      },
      start,
      { timeout: 15_000 },
    );
    const xs = ((await calls(page, 'place')) as { x: number }[]).map((p) => p.x);
    expect(Math.min(...xs)).toBe(start - 24);
    expect(xs.at(-1)).toBe(start);
    for (let i = 1; i < xs.length; i++) expect(Math.abs(xs[i]! - xs[i - 1]!)).toBe(3);
    expect(errors).toEqual([]);
    await page.close();
  });
});
