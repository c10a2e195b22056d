import { describe, expect, it } from 'vitest';
import type { Page } from 'playwright-core';
import { UNLOCKED, calls, emit, useBrowser, type FakeConfig } from './harness';

const browser = useBrowser({ status: UNLOCKED });
const open = (cfg: FakeConfig = {}): Promise<Page> => browser.open(cfg);

const SOL = 'So1anaAddr9xYzAbCdEfGhJkLmNpQrStUvWx12345';
const EVM = '0xAbCdEf0123456789abcdef0123456789ABCDEF01';
const GREEN = { ok: { card: { symbol: 'ZUZU', verdict: 'green', headline: 'Liquidity locked', mcUsd: 130_000, liqUsd: 40_000 } } };
const texts = (page: Page, css: string): Promise<string[]> => page.$$eval(css, (es) => es.map((e) => e.textContent ?? ''));
const bubbleText = (page: Page): Promise<string | null> =>
  page.$eval('#bubble', (e) => (e.hasAttribute('data-gone') ? null : e.querySelector('.txt')?.textContent ?? ''));

describe('token scan', () => {
  it('prints a typed address as a card with its chips, and watches it in storage', async () => {
    const page = await open({ answers: { scan: GREEN } });
    await emit(page, 'open', 'chat');
    await page.fill('#msg', SOL);
    await page.press('#msg', 'Enter');
    await page.waitForFunction(() => document.querySelectorAll('#log .chips button').length === 3);
    expect(await calls(page, 'scan')).toEqual([{ chain: 'solana', tokenAddress: SOL }]);
    expect(await texts(page, '#log .m.user')).toEqual([SOL]);
    expect((await texts(page, '#log .m.zuzu'))[0]).toBe(`$ZUZU · ◎ Solana · ✅ No red flags foundLiquidity lockedMC $130.0K · liq $40.0K${SOL}`);
    expect(await texts(page, '#log .chips button')).toEqual(['Buy', 'Tell me about it', '👁 Watch']);
    expect(await bubbleText(page)).toBeNull();
    await page.click('#log .chips button:nth-child(3)');
    await page.waitForFunction(() => (localStorage.getItem('zuzu.watch') ?? '').includes('So1ana'));
    const watch = await page.evaluate(() => JSON.parse(localStorage.getItem('zuzu.watch')!));
    expect(watch).toMatchObject([{ address: SOL, chain: 'solana', symbol: 'ZUZU', mcUsd: 130_000, verdict: 'green' }]);
    const scans = await page.evaluate(() => JSON.parse(localStorage.getItem('zuzu.scans')!));
    expect(scans).toMatchObject([{ address: SOL, chain: 'solana', via: 'typed' }]);
    await page.close();
  });

  it('replays the recent scans into the chat at start', async () => {
    const rec = { address: EVM, chain: 'base', symbol: 'BB', verdict: 'red', headline: 'Honeypot', mcUsd: 5000, at: Date.now() - 1000, via: 'menu' };
    const old = { ...rec, address: SOL, chain: 'solana', at: Date.now() - 86_400_000 - 1 };
    const page = await open({ storage: { 'zuzu.scans': JSON.stringify([rec, old]) } });
    await emit(page, 'open', 'chat');
    expect(await texts(page, '#log .m.user')).toEqual([`scan ${EVM}`]);
    expect(await texts(page, '#log .m.zuzu')).toEqual([`$BB · 🔵 Base · ⛔ REDHoneypotMC $5.0K${EVM}`]);
    expect(await page.$$('#log [data-empty]')).toHaveLength(0);
    await page.close();
  });

  it('offers a copied address in the bubble and scans it from there', async () => {
    const page = await open({
      status: { ...UNLOCKED, prefs: { clipboard: true } },
      answers: {
        where_is: { ok: { kind: 'one', options: [{ chain: 'base', checked: true }], searched: ['base'] } },
        scan: GREEN,
      },
    });
    await emit(page, 'clipboard', { kind: 'evm', address: EVM });
    await page.waitForFunction(() => document.querySelector('#bubble .txt')?.textContent?.startsWith('You copied'), null, { timeout: 8000 });
    expect(await bubbleText(page)).toBe('You copied a contract address (0xAbCd…EF01). Scan it?');
    expect(await texts(page, '#bubble .acts button')).toEqual(['Scan', 'Ignore']);
    await page.click('#bubble .acts button:first-child');
    await page.waitForFunction(() => document.querySelector('#bubble .txt')?.textContent?.startsWith('$ZUZU'));
    expect(await bubbleText(page)).toBe('$ZUZU · 🔵 Base · ✅ No red flags found\nLiquidity locked\nMC $130.0K · liq $40.0K');
    expect(await texts(page, '#bubble .acts button')).toEqual(['Buy', 'Tell me about it', '👁 Watch', 'Open chat']);
    expect(await calls(page, 'scan')).toEqual([{ chain: 'base', tokenAddress: EVM }]);
    await page.close();
  });

  it("scans the quick menu's address and lets the user pick the chain", async () => {
    const page = await open({
      answers: {
        where_is: { ok: { kind: 'many', options: [{ chain: 'base', liqUsd: 9000, checked: true }, { chain: 'ethereum', checked: false }] } },
        scan: GREEN,
      },
    });
    await emit(page, 'scan', EVM);
    await page.waitForFunction(() => document.querySelectorAll('#bubble .acts button').length === 2);
    expect(await bubbleText(page)).toBe('0xAbCd…EF01 exists on more than one chain — most liquidity on Base. Which one?');
    expect(await texts(page, '#bubble .acts button')).toEqual(['🔵 Base · $9.0K liq ⭐', "🔹 Ethereum · couldn't check"]);
    await page.click('#bubble .acts button:nth-child(2)');
    await page.waitForFunction(() => document.querySelector('#bubble .txt')?.textContent?.startsWith('$ZUZU'));
    expect(await calls(page, 'scan')).toEqual([{ chain: 'ethereum', tokenAddress: EVM }]);
    await emit(page, 'open', 'chat');
    expect(await texts(page, '#log .m.user')).toEqual([`scan ${EVM}`, '🔹 Ethereum']);
    await page.close();
  });
});
