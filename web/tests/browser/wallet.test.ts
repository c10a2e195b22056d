import jsQR from 'jsqr';
import { describe, expect, it } from 'vitest';
import type { Page } from 'playwright-core';
import { UNLOCKED, calls, emit, useBrowser, visibleView, type FakeConfig } from './harness';

const browser = useBrowser({ status: UNLOCKED });

const ADDR = '0x9e1e1ba4a5b6c7d8e9f0a1b2c3d4e5f6a7b8c9d0';
const OVERVIEW = {
  chains: [
    { chain: 'solana', name: 'Solana', unit: 'SOL', wallets: [{ label: 'Main', isDefault: true, balance: 12.3456789, address: 'So1anaAddr9xYzAbCdEfGhJkLmNpQrStUvWx12345' }] },
    { chain: 'base', name: 'Base', unit: 'ETH', wallets: [{ label: 'Hot', isDefault: false, balance: 0.000123456, address: ADDR }] },
    { chain: 'elysium', name: 'Elysium', unit: 'HYPE', wallets: [] },
  ],
  bridge: false,
  settings: { buyPresetsSol: [0.1], buySlippageBps: 100, sellSlippageBps: 200, exits: { enabled: true, tps: [{ mult: 3, sellPct: 40 }], slMult: null, trailPct: null } },
  trusted: [],
};
const OPEN_STATE = { ok: { enabled: true, keyMatches: true, session: false } };

const open = (cfg: FakeConfig = {}): Promise<Page> => browser.open(cfg);

const texts = (page: Page, css: string): Promise<string[]> => page.$$eval(css, (es) => es.map((e) => (e as HTMLElement).innerText));

async function unlockWallet(page: Page): Promise<void> {
  await emit(page, 'open', 'wallet');
  await page.waitForSelector('#wallet input[aria-label="PIN"]');
  await page.fill('#wallet input[aria-label="PIN"]', '482615');
  await page.press('#wallet input[aria-label="PIN"]', 'Enter');
  await page.waitForSelector('#wallet .subtabs');
}

describe('wallet view', () => {
  it('opens with the PIN, shows balances and draws a deposit QR that decodes to the address', async () => {
    const page = await open({ answers: { wallet_state: OPEN_STATE, wallet_open: { ok: { session: true } }, wallet_call: { ok: OVERVIEW } } });
    await emit(page, 'open', 'wallet');
    await page.waitForSelector('#wallet input[aria-label="PIN"]');
    expect(await texts(page, '#wallet h3')).toEqual(['🔒 Wallet — PIN required']);
    expect(await page.evaluate(() => document.activeElement?.getAttribute('aria-label'))).toBe('PIN');
    await page.fill('#wallet input[aria-label="PIN"]', '482615');
    await page.press('#wallet input[aria-label="PIN"]', 'Enter');
    await page.waitForSelector('#wallet .subtabs');
    expect(await calls(page, 'wallet_open')).toEqual([{ secret: '482615' }]);
    expect(await texts(page, '#wallet .subtabs button')).toEqual(['Balances', 'Withdraw', 'Settings', 'Trusted', '🔒']);
    expect(await texts(page, '#wallet .wrow b')).toEqual(['12.3457 SOL', '0.000123 ETH']);
    expect(await texts(page, '#wallet h4')).toEqual(['Solana', 'Base', 'Elysium']);
    expect(await page.textContent('#wallet')).toContain('No wallet yet — create one in the bot.');
    await page.click('#wallet .wallet:nth-of-type(2) button[title="Show a QR code for deposits"]');
    const qr = await page.waitForSelector('#wallet canvas.qr');
    expect(await qr.getAttribute('aria-label')).toBe(`QR code for ${ADDR}`);
    expect(await qr.boundingBox()).toMatchObject({ width: 148, height: 148 });
    const img = await page.evaluate(() => {
      const c = document.querySelector<HTMLCanvasElement>('#wallet canvas.qr')!;
      return { w: c.width, h: c.height, data: [...c.getContext('2d')!.getImageData(0, 0, c.width, c.height).data] };
    });
    expect(img.w).toBe((29 + 8) * 4);
    expect(jsQR(new Uint8ClampedArray(img.data), img.w, img.h)?.data).toBe(ADDR);
    await page.click('#wallet button[title="Show a QR code for deposits"] >> nth=1');
    expect(await page.$$('#wallet canvas.qr')).toHaveLength(0);
    await page.close();
  });

  it('goes back to its own PIN screen when the wallet relocks, without leaving the view', async () => {
    const page = await open({ answers: { wallet_state: OPEN_STATE, wallet_open: { ok: {} }, wallet_call: [{ ok: OVERVIEW }, { err: 'E_WALLET_LOCKED' }] } });
    await unlockWallet(page);
    await page.click('#wallet .subtabs button:has-text("Withdraw")');
    await page.fill('#wallet input[aria-label="Destination address"]', ` ${ADDR} `);
    await page.click('#wallet form label.row input');
    expect(await page.isDisabled('#wallet input[aria-label="Amount"]')).toBe(true);
    await page.click('#wallet button:has-text("Withdraw…")');
    await page.waitForSelector('#wallet input[aria-label="PIN"]');
    expect(await texts(page, '#wallet .muted')).toContain('Your wallet locked again — PIN to reopen.');
    expect(await visibleView(page)).toBe('wallet');
    expect((await calls(page, 'wallet_call')).at(-1)).toEqual({ action: 'withdraw', body: { chain: 'solana', to: ADDR, amount: 'all' } });
    await page.close();
  });

  it("checks a withdrawal's fields, and a declined confirmation sends nothing", async () => {
    const page = await open({ answers: { wallet_state: OPEN_STATE, wallet_open: { ok: {} }, wallet_call: [{ ok: OVERVIEW }, { ok: { cancelled: true } }, { ok: { status: 'refused', why: 'Daily cap reached' } }] } });
    await unlockWallet(page);
    await page.click('#wallet .subtabs button:has-text("Withdraw")');
    const note = () => page.textContent('#wallet form .note');
    await page.click('#wallet button:has-text("Withdraw…")');
    expect(await note()).toBe('Enter a destination address.');
    await page.fill('#wallet input[aria-label="Destination address"]', ADDR);
    await page.fill('#wallet input[aria-label="Amount"]', '0');
    await page.click('#wallet button:has-text("Withdraw…")');
    expect(await note()).toBe('Enter an amount (or tick Everything).');
    await page.selectOption('#wallet select[aria-label="Chain"]', 'base');
    expect(await page.textContent('#wallet .unit')).toBe('ETH');
    await page.fill('#wallet input[aria-label="Amount"]', '0.5');
    await page.click('#wallet button:has-text("Withdraw…")');
    await page.waitForFunction(() => document.querySelector('#wallet form .note')?.textContent === 'Not sent.');
    expect((await calls(page, 'wallet_call')).at(-1)).toEqual({ action: 'withdraw', body: { chain: 'base', to: ADDR, amount: 0.5 } });
    await page.click('#wallet button:has-text("Withdraw…")');
    await page.waitForFunction(() => document.querySelector('#wallet form .note')?.textContent === '⛔ Daily cap reached');
    await page.close();
  });

  it("keeps a sent withdrawal's outcome in view for its note's time before the balances reload", async () => {
    const page = await open({
      answers: {
        wallet_state: OPEN_STATE, wallet_open: { ok: {} },
        wallet_call: [
          { ok: OVERVIEW },
          { ok: { id: 'w1', amount: '0.5 SOL', expiresAt: Date.now() + 120_000, trusted: true } },
          { ok: { status: 'sent', amount: '0.5 SOL', hash: '5xYzAbCdEfGh1234' } },
          { ok: OVERVIEW },
        ],
      },
    });
    await unlockWallet(page);
    await page.click('#wallet .subtabs button:has-text("Withdraw")');
    await page.fill('#wallet input[aria-label="Destination address"]', ADDR);
    await page.fill('#wallet input[aria-label="Amount"]', '0.5');
    await page.click('#wallet button:has-text("Withdraw…")');
    const sent = '✅ Sent 0.5 SOL · tx 5xYzAb…1234';
    await page.waitForFunction((t) => document.querySelector('#wallet form .note')?.textContent === t, sent, { timeout: 5000 });
    const shownAt = Date.now();
    const overviews = async (): Promise<number> => (await calls(page, 'wallet_call')).filter((c: any) => c.action === 'overview').length;
    await page.waitForTimeout(4000);
    expect(await page.textContent('#wallet form .note')).toBe(sent);
    expect(await overviews()).toBe(1);
    await page.waitForFunction(() => document.querySelector('#wallet form .note')?.textContent === '', undefined, { timeout: 3000 });
    expect(Date.now() - shownAt).toBeGreaterThanOrEqual(4900);
    expect(await overviews()).toBe(2);
    await page.close();
  });

  it('asks for controls on a desktop whose key changed, and prefills TP 1 from a chip', async () => {
    let page = await open({ answers: { wallet_state: { ok: { enabled: true, keyMatches: false, last: 'rejected' } } } });
    await emit(page, 'open', 'wallet');
    await page.waitForSelector('#wallet button.p');
    expect(await texts(page, '#wallet h3')).toEqual(['💼 Wallet controls']);
    expect(await page.textContent('#wallet')).toContain("This desktop's wallet key changed (its PIN vault was reset), so wallet controls need your OK again.");
    expect(await texts(page, '#wallet button.p')).toEqual(['Enable wallet controls']);
    expect(await page.textContent('#wallet .note')).toBe('The last request was declined in Telegram.');
    await page.close();

    // Touch ID is promised only where the core offers it
    const offered: [string, FakeConfig['status'], string][] = [
      ['no biometrics (Linux)', UNLOCKED, 'Your PIN every time you open this tab; it relocks after 2 minutes idle'],
      ['biometrics, policy off', { ...UNLOCKED, lock: { ...UNLOCKED.lock, bio: true } }, 'Your PIN every time you open this tab; it relocks after 2 minutes idle'],
      ['biometrics in use', { ...UNLOCKED, lock: { ...UNLOCKED.lock, bio: true, policy: { touchId: true } } }, 'Your PIN (or Touch ID) every time you open this tab; it relocks after 2 minutes idle'],
    ];
    for (const [how, status, line] of offered) {
      page = await open({ status, answers: { wallet_state: { ok: { enabled: false } } } });
      await emit(page, 'open', 'wallet');
      await page.waitForSelector('#wallet ul li');
      expect([how, (await texts(page, '#wallet ul li'))[0]]).toEqual([how, line]);
      await page.close();
    }

    page = await open({ answers: { wallet_state: { ok: { enabled: true, keyMatches: true, session: true } }, wallet_call: { ok: OVERVIEW } } });
    await page.evaluate(() => (window as any).__zuzuTest.sayPhrase('buy_filled', { ticker: '$ZUZU', got: '1', spent: '1' }, {}));
    await page.click('#bubble .acts button:has-text("Set TP 2×")');
    await page.waitForSelector('#wallet input[aria-label="Take-profit 1 multiple"]');
    expect(await page.inputValue('#wallet input[aria-label="Take-profit 1 multiple"]')).toBe('2');
    expect(await page.inputValue('#wallet input[aria-label="Take-profit 1 percent sold"]')).toBe('40');
    expect(await page.textContent('#wallet form .note')).toBe('Prefilled TP 1 at 2× — review and Save.');
    expect(await texts(page, '#wallet .subtabs button.on')).toEqual(['Settings']);
    await page.close();
  });
  it('saves a stop-loss typed with "%", and refuses one it cannot read beside its field, sending nothing', async () => {
    const saved = { ok: { settings: OVERVIEW.settings, changed: ['Exit plan'] } };
    const page = await open({ answers: { wallet_state: OPEN_STATE, wallet_open: { ok: {} }, wallet_call: [{ ok: OVERVIEW }, saved] } });
    await unlockWallet(page);
    await page.click('#wallet .subtabs button:has-text("Settings")');
    const stopLoss = '#wallet label.field:has-text("Stop-loss") input';
    await page.fill(stopLoss, ' 20 %');
    await page.click('#wallet button:has-text("Save settings")');
    await page.waitForFunction(() => document.querySelector('#wallet form .note')?.textContent === '✅ Saved: Exit plan');
    expect((await calls(page, 'wallet_call')).at(-1)).toMatchObject({ action: 'settings', body: { patch: { exits: { slMult: 0.8 } } } });

    const sent = (await calls(page, 'wallet_call')).length;
    await page.fill(stopLoss, 'twenty');
    await page.click('#wallet button:has-text("Save settings")');
    expect(await texts(page, '#wallet .fielderr:not([hidden])')).toEqual(['Type a number, like 20 or 20% — or leave it empty.']);
    expect(await page.getAttribute(stopLoss, 'aria-invalid')).toBe('true');
    expect(await page.evaluate(() => document.activeElement?.closest('label')?.textContent)).toContain('Stop-loss');
    expect(await page.textContent('#wallet form .note')).toBe('Nothing saved — fix the marked field.');
    expect(await calls(page, 'wallet_call')).toHaveLength(sent);
    await page.close();
  });

  it('shows the idle relock on its PIN screen, bridges after a quote, and removes a trusted address on the second press', async () => {
    const overview = {
      ...OVERVIEW, bridge: true,
      trusted: [{ id: 't1', chain: 'base', address: ADDR, active: false, activeAfter: Date.now() + 5 * 3_600_000 }],
    };
    const page = await open({
      answers: {
        wallet_state: OPEN_STATE,
        wallet_open: { ok: {} },
        wallet_call: [{ ok: overview }, { ok: overview }, { ok: { amountInUsd: 100, amountOutUsd: 98.5, costPct: 1.5, etaSec: 120, large: false, draftId: 'd1' } }, { ok: { dryRun: true } }, { ok: null }],
      },
    });
    await unlockWallet(page);
    await emit(page, 'wallet_locked', 'idle');
    await page.waitForSelector('#wallet input[aria-label="PIN"]');
    expect(await texts(page, '#wallet p.muted')).toContain('Locked after 2 minutes idle — your PIN opens it again.');
    expect(await visibleView(page)).toBe('wallet');

    await page.fill('#wallet input[aria-label="PIN"]', '482615');
    await page.press('#wallet input[aria-label="PIN"]', 'Enter');
    await page.click('#wallet .subtabs button:has-text("Bridge")');
    expect(await page.$$eval('#wallet select[aria-label="Chain"]', (ss) => ss.map((s) => (s as HTMLSelectElement).value))).toEqual(['solana', 'base']);
    await page.click('#wallet form label.row input');
    await page.click('#wallet button:has-text("Get quote")');
    await page.waitForSelector('#wallet .card button.p');
    expect(await texts(page, '#wallet .card dd')).toEqual(['$100.00', '≈ $98.50', '1.50%', '~2 min']);
    await page.click('#wallet .card button.p');
    await page.waitForFunction(() => document.querySelector('#wallet .card .note')?.textContent === '🧪 Dry run — nothing moved.');
    const sent = await calls(page, 'wallet_call');
    expect(sent.slice(-2)).toEqual([
      { action: 'bridge', body: { op: 'quote', from: 'solana', to: 'base', amount: 'max' } },
      { action: 'bridge', body: { op: 'confirm', draftId: 'd1' } },
    ]);

    await page.click('#wallet .subtabs button:has-text("Trusted")');
    expect(await texts(page, '#wallet .wallet span')).toEqual(['BASE · 0x9e1e…c9d0', 'active in 5 h']);
    await page.click('#wallet button:has-text("Remove")');
    expect(await texts(page, '#wallet button.danger')).toEqual(['Sure?']);
    await page.click('#wallet button.danger');
    await page.waitForFunction(() => document.body.innerText.includes('No trusted addresses.'));
    expect((await calls(page, 'wallet_call')).at(-1)).toEqual({ action: 'trusted', body: { op: 'remove', id: 't1' } });
    await page.close();
  });
});
