import { describe, expect, it } from 'vitest';
import { calls, openPage, useBrowser, type FakeConfig } from './harness';

const browser = useBrowser();

const sleep = (ms: number): Promise<void> => new Promise((r) => setTimeout(r, ms));

const UNLOCKED: FakeConfig['status'] = { linked: true, lock: { setup: false, locked: false, live: true } };

type Told = Record<string, unknown>;

/** Everything the page told her, merged in order: what she believes now. */
const believed = (told: unknown[]): Told => Object.assign({}, ...told.map((c) => (c as { set: Told }).set));

describe('what the page tells her', () => {
  it('tells her the stored outfit and glow, the scheme and motion, and her box', async () => {
    const { page, errors } = await openPage(browser.context, browser.origin, {
      still: true,
      status: UNLOCKED,
      storage: { 'zuzu.lastSeen': String(Date.now()), 'zuzu.outfit': JSON.stringify({ hat: 'cap', top: 'cap' }), 'zuzu.glow': 'off' },
    });
    await sleep(300);
    const now = believed(await calls(page, 'character'));
    expect(now.outfit).toEqual({ hat: 'cap', top: 'cap' });
    expect(now.glow).toBe('off');
    expect(typeof now.light).toBe('boolean');
    expect(typeof now.reduced).toBe('boolean');
    expect(now.box).toMatchObject({ w: 84, h: 128 });
    expect(now.popups).toBe(false);
    expect(errors).toEqual([]);
    await page.close();
  });

  it('an outfit change re-sends the hit shapes even when they come out equal', async () => {
    const { page } = await openPage(browser.context, browser.origin, { still: true, status: UNLOCKED });
    await sleep(300);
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

  it('opens the panel from her click, the chat from her double click, and Enter on her stand-in', async () => {
    const { page, errors } = await openPage(browser.context, browser.origin, { still: true, status: UNLOCKED });
    await sleep(300);
    const shown = (): Promise<boolean> => page.evaluate(() => !document.getElementById('panel')!.hidden);
    await page.evaluate(() => (window as any).__fake.emit('character', { do: 'click' }));
    await page.waitForFunction(() => !document.getElementById('panel')!.hidden);
    await page.evaluate(() => (window as any).__fake.emit('character', { do: 'click' }));
    await page.waitForFunction(() => document.getElementById('panel')!.hidden);
    await page.evaluate(() => (window as any).__fake.emit('character', { do: 'chat' }));
    await page.waitForFunction(() => !document.getElementById('chat')!.hidden);
    await page.keyboard.press('Escape');
    await page.waitForFunction(() => document.getElementById('panel')!.hidden);
    await page.focus('#zuzu');
    await page.keyboard.press('Enter');
    expect(await shown()).toBe(true);
    expect(await page.getAttribute('#zuzu', 'role')).toBe('button');
    expect(errors).toEqual([]);
    await page.close();
  });
});
