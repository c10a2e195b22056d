// The lock, setup and connect views in the built page with the fake core: flows and exact texts.
import { describe, expect, it } from 'vitest';
import type { BrowserContext, Page } from 'playwright-core';
import { answer, calls, emit, launch, useBrowser, visibleView, type FakeConfig } from './harness';

const browser = useBrowser();

const FIRST_RUN: FakeConfig['status'] = { linked: false, lock: { setup: true, locked: true } };
const LOCKED: FakeConfig['status'] = { linked: true, lock: { setup: false, locked: true, live: true } };
const UNLINKED: FakeConfig['status'] = { linked: false, lock: { setup: false, locked: false, live: false } };

const open = (status: FakeConfig['status'], ctx?: BrowserContext): Promise<Page> => browser.open({ status }, ctx);

const texts = (page: Page, view: string): Promise<string[]> =>
  page.$$eval(`#${view} :is(h3, p, div.code, div.url, b, button)`, (els) => els.map((e) => e.textContent ?? ''));
const note = (page: Page, view: string): Promise<string | null> => page.$eval(`#${view} .note`, (e) => e.textContent);
const toast = (page: Page): Promise<string | null> =>
  page.$eval('#toast', (e) => ((e as HTMLElement).hidden ? null : e.textContent));
const bubble = (page: Page): Promise<string | null> =>
  page.$eval('#bubble', (e) => (e.hasAttribute('data-gone') ? null : e.querySelector('.txt')?.textContent ?? ''));
const settle = (page: Page): Promise<void> => page.waitForTimeout(60);
// The installed clock still runs with real time, so a slow machine would add its own delays to
// every runFor; stopped, the page's time moves only when a test moves it.
const stopClock = async (page: Page): Promise<void> => {
  await page.clock.pauseAt((await page.evaluate(() => Date.now())) + 1000);
};

describe('setup view', () => {
  it('asks for the first PIN with its exact texts and focuses the first field', async () => {
    const page = await open(FIRST_RUN);
    await emit(page, 'open', 'chat');
    await settle(page);
    expect(await visibleView(page)).toBe('setup');
    expect(await texts(page, 'setup')).toEqual([
      '🔒 First, protect Zuzu with a PIN',
      "Your korvalle login is stored encrypted with this PIN, so it's useless to anyone without it. Use 4–8 digits, or a passphrase of 8+ characters.",
      'Set PIN',
      '',
      'Forgot it later? Unlink from the lock screen and connect again with /desktop in @korvallebot.',
    ]);
    const fields = await page.$$eval('#setup input', (els) =>
      els.map((e) => [(e as HTMLInputElement).type, e.className, (e as HTMLInputElement).placeholder, e.getAttribute('autocomplete'), (e as HTMLInputElement).maxLength]));
    expect(fields).toEqual([
      ['password', 'pin', 'New PIN or passphrase', 'off', 128],
      ['password', 'pin', 'Repeat it', 'off', 128],
    ]);
    expect(await page.$eval('#setup button', (b) => b.className)).toBe('p');
    expect(await page.evaluate(() => (document.activeElement as HTMLInputElement).placeholder)).toBe('New PIN or passphrase');
    await page.close();
  });

  it('refuses a weak or mismatched secret with the rule, and never sends it', async () => {
    const page = await open(FIRST_RUN);
    await emit(page, 'open', 'setup');
    await settle(page);
    const cases: [string, string, string][] = [
      ['1234', '1234', 'That PIN is too easy to guess — avoid 1111 or 1234-style PINs.'],
      ['4321', '4321', 'That PIN is too easy to guess — avoid 1111 or 1234-style PINs.'],
      ['7777', '7777', 'That PIN is too easy to guess — avoid 1111 or 1234-style PINs.'],
      ['123', '123', 'A PIN is 4–8 digits (or use a passphrase of 8+ characters).'],
      ['123456789', '123456789', 'A PIN is 4–8 digits (or use a passphrase of 8+ characters).'],
      ['bananas', 'bananas', 'A passphrase is at least 8 characters.'],
      ['482615', '482616', "The two entries don't match."],
    ];
    for (const [a, b, complaint] of cases) {
      await page.fill('#setup input >> nth=0', a);
      await page.fill('#setup input >> nth=1', b);
      await page.press('#setup input >> nth=1', 'Enter');
      expect(await note(page, 'setup')).toBe(complaint);
    }
    expect(await calls(page, 'lock_setup')).toEqual([]);
    await page.close();
  });

  it('sets the PIN, then moves on to connect; a core refusal shows as it comes', async () => {
    const page = await open(FIRST_RUN);
    await emit(page, 'open', 'setup');
    await settle(page);
    await answer(page, 'lock_setup', { err: 'keychain unavailable' }, {
      ok: { setup: false, locked: false }, delayMs: 200, status: { linked: false, lock: { setup: false, locked: false } },
    });
    await page.fill('#setup input >> nth=0', '482615');
    await page.fill('#setup input >> nth=1', '482615');
    await page.click('#setup button.p');
    await settle(page);
    expect(await note(page, 'setup')).toBe('keychain unavailable');
    expect(await page.$eval('#setup button.p', (b) => (b as HTMLButtonElement).disabled)).toBe(false);

    await page.click('#setup button.p');
    expect(await note(page, 'setup')).toBe('Locking things up…');
    expect(await page.$eval('#setup button.p', (b) => (b as HTMLButtonElement).disabled)).toBe(true);
    await page.waitForTimeout(400);
    expect(await calls(page, 'lock_setup')).toEqual([
      { secret: '482615', touchId: false },
      { secret: '482615', touchId: false },
    ]);
    expect(await visibleView(page)).toBe('connect');
    expect(await toast(page)).toBe("PIN set! Now let's connect your account.");
    expect(await page.evaluate(() => (window as any).__zuzuTest.mood())).toBe('happy');
    expect(await page.$$eval('#setup input', (els) => els.map((e) => (e as HTMLInputElement).value))).toEqual(['', '']);
    await page.close();
  });
});

describe('lock view', () => {
  it('shows the reason, the tries left, the live line and the reset, with a PIN field focused', async () => {
    const page = await open({ ...LOCKED, lock: { ...LOCKED!.lock, fails: 3, tampered: true } });
    await emit(page, 'lock', { why: 'you were away' });
    await emit(page, 'open', 'wallet');
    await settle(page);
    expect(await visibleView(page)).toBe('lock');
    expect(await texts(page, 'lock')).toEqual([
      '🔒 Zuzu is locked',
      'Locked because you were away.',
      'Your lock settings were changed outside Zuzu, so they were reset to the safe defaults.',
      'Unlock',
      '7 tries left before Zuzu wipes her saved login.',
      'Chat, alerts and positions still work while locked (change that in ⚙︎ › Lock). Trades and settings need the PIN.',
      'Forgot your PIN?',
      'Reset it by unlinking this desktop: Zuzu forgets her login and PIN, then you set a new PIN and connect again with /desktop in @korvallebot.',
      'Forgot PIN — unlink & reset',
    ]);
    expect(await page.$eval('#lock .warn', (e) => getComputedStyle(e).fontSize)).toBe('12px');
    expect(await page.evaluate(() => (document.activeElement as HTMLInputElement).placeholder)).toBe('PIN');
    await page.close();
  });

  it('a lock on sleep says so in this desktop\'s words, in the bubble and in the view', async () => {
    const page = await open({ linked: true, lock: { setup: false, locked: false, live: true } });
    await page.evaluate(() => (window as any).__fake.setStatus({ linked: true, lock: { setup: false, locked: true, live: true } }));
    await emit(page, 'lock', { why: 'the Mac went to sleep' });
    await settle(page);
    expect(await bubble(page)).toBe('🔒 Locked — the computer went to sleep.');
    await emit(page, 'open', 'lock');
    await settle(page);
    expect((await texts(page, 'lock'))[1]).toBe('Locked because the computer went to sleep.');
    await page.close();
  });

  it('a passphrase asks for a passphrase; no live line while views are gated', async () => {
    const page = await open({ linked: true, lock: { setup: false, locked: true, live: true, kind: 'pass', policy: { gateViews: true } } });
    await emit(page, 'open', 'lock');
    await settle(page);
    expect(await page.$eval('#lock input', (e) => (e as HTMLInputElement).placeholder)).toBe('Passphrase');
    expect((await texts(page, 'lock')).some((t) => t.startsWith('Chat, alerts'))).toBe(false);
    await page.close();
  });

  it('unlocks with the typed secret and goes on to the chat', async () => {
    const page = await open(LOCKED);
    await emit(page, 'open', 'lock');
    await settle(page);
    await answer(page, 'unlock', { ok: { setup: false, locked: false }, status: { linked: true, lock: { setup: false, locked: false, live: true } } });
    await page.fill('#lock input', '482615');
    await page.press('#lock input', 'Enter');
    await page.waitForTimeout(150);
    expect(await calls(page, 'unlock')).toEqual([{ secret: '482615' }]);
    expect(await visibleView(page)).toBe('chat');
    expect(await toast(page)).toBe('Unlocked! 🍌');
    expect(await page.evaluate(() => (window as any).__zuzuTest.mood())).toBe('happy');
    await page.close();
  });

  it('an empty field does not unlock; a refused secret shows its text and the sad face', async () => {
    const page = await open(LOCKED);
    await emit(page, 'open', 'lock');
    await settle(page);
    await page.press('#lock input', 'Enter');
    expect(await calls(page, 'unlock')).toEqual([]);
    await answer(page, 'unlock', { err: 'E_WRONG 9 0' }, { err: 'E_NEED_PIN' });
    await page.fill('#lock input', '111111');
    await page.press('#lock input', 'Enter');
    await settle(page);
    expect(await note(page, 'lock')).toBe('Wrong PIN. 9 tries left before Zuzu wipes her login.');
    expect(await page.$eval('#lock input', (e) => [(e as HTMLInputElement).value, document.activeElement === e])).toEqual(['', true]);
    expect(await page.evaluate(() => (window as any).__zuzuTest.mood())).toBe('sad');
    expect(await page.$eval('#lock button.p', (b) => (b as HTMLButtonElement).disabled)).toBe(false);
    await page.fill('#lock input', '111111');
    await page.press('#lock input', 'Enter');
    await settle(page);
    expect(await note(page, 'lock')).toBe('Use your PIN.');
    await page.close();
  });

  it('the wipe moves to setup and says so in a red bubble beside the open panel for 12 s', async () => {
    const { context: ctx, close } = await launch();
    try {
      await ctx.clock.install();
      const p = await open(LOCKED, ctx);
      await stopClock(p);
      // the pointer stays off the bubble: hovering holds its hide timer
      await p.mouse.move(799, 799);
      await emit(p, 'open', 'lock');
      await answer(p, 'unlock', { err: 'E_WIPED', status: { linked: false, lock: { setup: true, locked: true, live: false } } });
      await p.fill('#lock input', '000000');
      await p.press('#lock input', 'Enter');
      await p.clock.runFor(100);
      expect(await visibleView(p)).toBe('setup');
      expect(await bubble(p)).toBe('Too many wrong PINs — Zuzu wiped her saved login. Set a new PIN and connect again.');
      expect(await p.$eval('#bubble', (e) => e.className)).toBe('bad');
      expect(await p.evaluate(() => (window as any).__zuzuTest.mood())).toBe('rekt');
      // both on screen: the panel and the bubble beside it, apart
      const [a, b] = await p.$$eval('#panel, #bubble', (els) => els.map((e) => {
        const r = e.getBoundingClientRect();
        return { x: r.x, y: r.y, r: r.right, b: r.bottom, v: getComputedStyle(e).visibility };
      }));
      expect(a!.v).toBe('visible');
      expect(b!.v).toBe('visible');
      expect(b!.r <= a!.x || b!.x >= a!.r || b!.b <= a!.y || b!.y >= a!.b).toBe(true);
      await p.clock.runFor(11_800);
      expect(await bubble(p)).not.toBeNull();
      await p.clock.runFor(300);
      expect(await bubble(p)).toBeNull();
      await p.close();
    } finally {
      await close();
    }
  });

  it('counts a wait down in whole seconds with Unlock disabled, then says "Try again."', async () => {
    const { context: ctx, close } = await launch();
    try {
      await ctx.clock.install();
      const p = await open(LOCKED, ctx);
      await stopClock(p);
      await emit(p, 'open', 'lock');
      await answer(p, 'unlock', { err: 'E_WRONG 6 60000' });
      await p.fill('#lock input', '111111');
      await p.press('#lock input', 'Enter');
      await p.clock.runFor(50);
      const seen = async (): Promise<[string | null, boolean]> => [
        await note(p, 'lock'), await p.$eval('#lock button.p', (b) => (b as HTMLButtonElement).disabled),
      ];
      expect(await seen()).toEqual(['Too many wrong PINs — wait 1 min.', true]);
      await p.clock.runFor(1000);
      expect(await seen()).toEqual(['Too many wrong PINs — wait 59s.', true]);
      await p.clock.runFor(58_000);
      expect(await seen()).toEqual(['Too many wrong PINs — wait 1s.', true]);
      await p.clock.runFor(1000);
      expect(await seen()).toEqual(['Try again.', false]);
      // a lock view opened during a wait starts from the lock state's wait, over the tries line
      await p.evaluate(() => (window as any).__fake.setStatus({ linked: true, lock: { setup: false, locked: true, live: true, fails: 4, waitMs: 125_000 } }));
      await emit(p, 'lock', { why: null });
      await p.evaluate(() => (window as any).__zuzuTest.closePanel());
      await emit(p, 'open', 'lock');
      await p.clock.runFor(50);
      expect(await seen()).toEqual(['Too many wrong PINs — wait 3 min.', true]);
      await p.close();
    } finally {
      await close();
    }
  });

  it('the reset needs two presses: the first only changes the label, for 4 s', async () => {
    const { context: ctx, close } = await launch();
    try {
      await ctx.clock.install();
      const p = await open(LOCKED, ctx);
      await stopClock(p);
      await emit(p, 'open', 'lock');
      await p.clock.runFor(50);
      const reset = p.locator('#lock button.danger');
      await reset.click();
      expect(await reset.textContent()).toBe("Click again: Zuzu forgets her login + PIN; you'll set a new PIN and re-link");
      await p.clock.runFor(4000);
      expect(await reset.textContent()).toBe('Forgot PIN — unlink & reset');
      expect(await calls(p, 'unlink')).toEqual([]);
      // a failed reset leaves the view as it was
      await answer(p, 'unlink', { err: 'E_NET' }, { ok: { revoked: true }, status: { linked: false, lock: { setup: true, locked: true } } });
      await reset.click();
      await reset.click();
      await p.clock.runFor(50);
      expect(await visibleView(p)).toBe('lock');
      expect(await note(p, 'lock')).toBe("Can't reach korvalle.trade — check your connection and try again.");
      expect(await reset.textContent()).toBe('Forgot PIN — unlink & reset');
      await reset.click();
      await reset.click();
      await p.clock.runFor(50);
      expect(await calls(p, 'unlink')).toHaveLength(2);
      expect(await visibleView(p)).toBe('setup');
      await p.close();
    } finally {
      await close();
    }
  });
});

describe('keyring out of reach', () => {
  const KEYRING = "can't reach your system keyring — Zuzu will keep trying";
  const DOWN: FakeConfig['status'] = { linked: false, lock: { setup: false, locked: true, keyring: KEYRING } };

  it('says so in the lock view, without a PIN field or a reset, whatever view is asked for', async () => {
    const page = await open(DOWN);
    for (const asked of ['setup', 'chat', 'connect']) {
      await emit(page, 'open', asked);
      await settle(page);
      expect(await visibleView(page)).toBe('lock');
      expect(await texts(page, 'lock')).toEqual(['🔒 Zuzu is locked', KEYRING]);
      expect(await page.$eval('#lock p', (e) => e.className)).toBe('warn');
      expect(await page.$$('#lock input, #lock button')).toHaveLength(0);
    }
    await page.close();
  });

  it('moves on once the keyring answers: to setup with no secret behind it, else to unlocking', async () => {
    const cases: [FakeConfig['status'], string, string][] = [
      [{ linked: false, lock: { setup: true, locked: true } }, 'setup', 'New PIN or passphrase'],
      [{ linked: true, lock: { setup: false, locked: true } }, 'lock', 'PIN'],
    ];
    for (const [after, view, placeholder] of cases) {
      const page = await open(DOWN);
      await emit(page, 'open', 'lock');
      await settle(page);
      await page.evaluate((s) => (window as any).__fake.setStatus(s), after);
      await emit(page, 'lock', { why: null });
      await settle(page);
      expect(await visibleView(page)).toBe(view);
      expect(await page.$eval(`#${view} input`, (e) => (e as HTMLInputElement).placeholder)).toBe(placeholder);
      expect(await page.$$(`#${view} .warn`)).toHaveLength(0);
      await page.close();
    }
  });
});

describe('connect view', () => {
  it('gets a code, shows it with where to send it, and cancels', async () => {
    const page = await open(UNLINKED);
    await emit(page, 'open', 'connect');
    await settle(page);
    expect(await texts(page, 'connect')).toEqual([
      'Connect Zuzu to your korvalle account',
      "You'll get a short code. Approve it in @korvallebot (/desktop CODE) or on korvalle.trade/account. Zuzu can chat, alert you and propose trades for you to confirm — she can never withdraw, export keys or change your settings.",
      'You need your Telegram linked to a korvalle.trade account for this.',
      'Connect',
      '',
    ]);
    expect(await page.evaluate(() => document.activeElement?.textContent)).toBe('Connect');
    await answer(page, 'link_start', { err: 'E_NET' }, { ok: { userCode: 'ZUZU-7Q4K', expiresIn: 600 } });
    await page.click('#connect button.p');
    await settle(page);
    expect(await note(page, 'connect')).toBe("⚠️ Can't reach korvalle.trade — check your connection and try again.");
    expect(await page.$eval('#connect button.p', (b) => [b.textContent, (b as HTMLButtonElement).disabled])).toEqual(['Try again', false]);
    await page.click('#connect button.p');
    await settle(page);
    expect(await texts(page, 'connect')).toEqual([
      'Connect Zuzu to your korvalle account',
      "Approve this code — it's only valid for 10 minutes:",
      'ZUZU-7Q4K',
      'In Telegram: send @korvallebot  /desktop ZUZU-7Q4K',
      'Or on korvalle.trade/account → Zuzu Desktop → type the code.',
      'Waiting for approval',
      'Cancel',
    ]);
    const code = await page.$eval('#connect .code', (e) => {
      const s = getComputedStyle(e);
      return [s.fontSize, s.fontWeight, s.letterSpacing, s.textAlign, s.color];
    });
    // --yel: #ffd400 on dark, #8a6d00 under a light scheme (headless Chromium's)
    expect(code.slice(0, 4)).toEqual(['26px', '700', '3px', 'center']);
    expect(['rgb(255, 212, 0)', 'rgb(138, 109, 0)']).toContain(code[4]);
    expect(await page.$eval('#connect .keep', (e) => getComputedStyle(e).whiteSpace)).toBe('pre-wrap');
    await answer(page, 'link_cancel', { ok: null });
    await page.click('#connect button.g');
    await settle(page);
    expect(await calls(page, 'link_cancel')).toHaveLength(1);
    expect(await page.$eval('#connect button.p', (b) => b.textContent)).toBe('Connect');
    await page.close();
  });

  it('a "no_account" hint shows its callout in the view; the same hint again does nothing', async () => {
    const page = await open(UNLINKED);
    await emit(page, 'open', 'connect');
    await answer(page, 'link_start', { ok: { userCode: 'ZUZU-7Q4K' } });
    await page.click('#connect button.p');
    await settle(page);
    await emit(page, 'link_hint', 'no_account');
    await settle(page);
    expect(await page.$$eval('#connect .callout > *', (els) => els.map((e) => e.textContent))).toEqual([
      'Link your korvalle.trade account first',
      "@korvallebot says this Telegram isn't linked to a korvalle.trade account yet. Open the page below, sign in with the wallet that holds your $ZUZU, press “Link Telegram”, then send /desktop ZUZU-7Q4K again — this code keeps working until it expires.",
      'korvalle.trade/account',
    ]);
    expect(await page.evaluate(() => (window as any).__zuzuTest.mood())).toBe('sad');
    await page.evaluate(() => (window as any).__zuzuTest.setMood('idle', 0));
    await emit(page, 'link_hint', 'no_account');
    expect(await page.evaluate(() => (window as any).__zuzuTest.mood())).toBe('idle');
    // linked: the code and the hint are forgotten
    await page.evaluate(() => (window as any).__fake.setStatus({ linked: true, lock: { setup: false, locked: false, live: true } }));
    await emit(page, 'linked', { linked: true });
    await settle(page);
    expect(await visibleView(page)).toBe('chat');
    await emit(page, 'open', 'connect');
    await settle(page);
    expect(await page.$eval('#connect button.p', (b) => b.textContent)).toBe('Connect');
    await page.close();
  });

  it('a hint while the panel is closed says so in the bubble, and "Show me" opens the connect view', async () => {
    const page = await open(UNLINKED);
    await emit(page, 'link_hint', 'no_account');
    await settle(page);
    expect(await bubble(page)).toBe('Link your korvalle.trade account first — click me for the details.');
    expect(await page.$eval('#bubble', (e) => e.className)).toBe('warn');
    await page.click('#bubble .acts button');
    await settle(page);
    expect(await visibleView(page)).toBe('connect');
    expect(await page.$eval('#connect .callout b', (e) => e.textContent)).toBe('Link your korvalle.trade account first');
    expect(await page.$eval('#connect .callout p', (e) => e.textContent)).toMatch(/then press Connect again\.$/);
    await page.close();
  });
});
