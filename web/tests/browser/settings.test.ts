// The settings view in the built page with the fake core: its texts, the preferences, the lock
// policy behind the secret, the new secret, the outfit and glow, and unlinking.
import { describe, expect, it } from 'vitest';
import type { Page } from 'playwright-core';
import { UNLOCKED, answer, calls, emit, useBrowser, visibleView, type FakeConfig } from './harness';

const browser = useBrowser();

async function openSettings(status: FakeConfig['status'] = UNLOCKED, storage: Record<string, string> = {}): Promise<Page> {
  const page = await browser.open({ status, storage });
  await emit(page, 'open', 'settings');
  await page.waitForTimeout(60);
  return page;
}

const settle = (page: Page): Promise<void> => page.waitForTimeout(60);
const box = (page: Page, title: string) => page.locator('#settings label.row', { hasText: title }).locator('input');
const toast = (page: Page): Promise<[string | null, string]> =>
  page.$eval('#toast', (e) => [(e as HTMLElement).hidden ? null : e.textContent, e.className]);

describe('settings view', () => {
  it('is drawn from the status snapshot with its exact texts', async () => {
    const page = await openSettings({ ...UNLOCKED, ai: 4, prefs: { calls: true } });
    expect(await visibleView(page)).toBe('settings');
    const seen = await page.$$eval('#settings > *', (els) => els.map((e) => {
      if (e.tagName === 'LABEL') return `[${(e.querySelector('input') as HTMLInputElement | null)?.checked ?? (e.querySelector('select') as HTMLSelectElement).value}] ${[...e.querySelectorAll('b, .muted')].map((x) => x.textContent).join(' / ')}`;
      if (e.tagName === 'FORM') return `form: ${[...e.querySelectorAll('input, button, p')].map((x) => (x as HTMLInputElement).placeholder || x.textContent).join(' | ')}`;
      return e.textContent;
    }));
    expect(seen).toEqual([
      'Alerts & privacy',
      '[false] Watch my clipboard for contract addresses / Off by default. Only a clipboard that is exactly one token address is noticed, and Zuzu asks before scanning it. Nothing else is read out or sent.',
      '[true] Tell me about new Tidebot calls / Off by default. Fills, TP/SL and Wallet Radar alerts are always on.',
      'Lock · 🔒 PIN',
      '[true] Ask every time Zuzu starts / Off: Zuzu opens unlocked (your login is then protected by your system keyring only).',
      '[true] Ask for every trade confirm / Your PIN for each trade, then the confirm window.',
      '[15] Auto-lock when idle for',
      '[true] Lock when the computer sleeps or the screen locks',
      '[false] Lock chat & positions too / Off: only trades and settings need the PIN while locked.',
      '[true] Hide alert details while locked / Locked alerts say what kind of thing happened, without tokens or amounts.',
      'form: Current PIN to save | Save lock settings',
      '',
      'form: Change PIN | Current PIN | New PIN or passphrase | Repeat new | Change PIN | ',
      'On this desktop',
      "[false] Start Zuzu when I log in / Off by default. Zuzu joins your desktop's startup programs.",
      '[true] Step aside for fullscreen windows / On by default. Zuzu hides while a video, game or presentation fills her screen and comes back after; alerts still arrive as notifications.',
      "Zuzu's outfit",
      '[] hat', '[] eyes', '[] neck', '[] top',
      '[always] glow',
      "A light outline + soft glow so Zuzu stays visible on black (X, dark mode) and busy backgrounds. Auto would glow only over dark backgrounds, but Zuzu can't see what's behind her window, so for now it glows like Always.",
      'Account',
      'This desktop is linked. Revoke it any time in the bot (/desktop) or on korvalle.trade/account.',
      'Unlink this desktop',
      'This session: 0 answered by Zuzu herself · 4 sent to the AI agent.',
      'Zuzu 0.3.1 · https://korvalle.trade · tip: double-click Zuzu to chat, right-click for options',
    ]);
    expect(await page.$$eval('#settings select', (els) => els.map((e) => e.getAttribute('aria-label')))).toEqual([
      'Auto-lock when idle for', "Zuzu's hat", "Zuzu's eyes", "Zuzu's neck", "Zuzu's top", "Zuzu's glow",
    ]);
    const options = await page.$$eval('#settings select', (els) => els.map((e) => [...(e as HTMLSelectElement).options].map((o) => `${o.value}:${o.text}`)));
    expect(options[0]).toEqual(['0:never', '5:5 min', '15:15 min', '30:30 min', '60:60 min']);
    expect(options[1]).toEqual([':no hat', 'cap:Chartreuse Cap', 'beanie:Cozy Beanie', 'party:Party Cone', 'bucket:Degen Bucket', 'tophat:Old Money Top Hat']);
    expect(options[4]![0]).toBe(':no top');
    expect(options[5]).toEqual(['always:Always', 'auto:Auto', 'off:Off']);
    // the first control has the focus; no Touch ID anywhere without biometrics
    expect(await page.evaluate(() => document.activeElement === document.querySelector('#settings input'))).toBe(true);
    expect(await page.$$eval('#settings b', (els) => els.some((e) => /Touch ID/.test(e.textContent ?? '')))).toBe(false);
    await page.close();
  });

  it('sends a changed preference; a refused one ticks back and says why in the toast', async () => {
    const page = await openSettings();
    await answer(page, 'set_prefs', { ok: { clipboard: true, calls: false } }, { err: 'E_LOCKED' });
    await box(page, 'clipboard').check();
    await settle(page);
    expect(await calls(page, 'set_prefs')).toEqual([{ prefs: { clipboard: true, calls: false } }]);
    // the box ticks back at once: a plain click, not uncheck(), which wants it to stay
    await box(page, 'clipboard').click();
    await settle(page);
    expect(await calls(page, 'set_prefs')).toEqual([
      { prefs: { clipboard: true, calls: false } },
      { prefs: { clipboard: false, calls: false } },
    ]);
    expect(await box(page, 'clipboard').isChecked()).toBe(true);
    expect(await toast(page)).toEqual(['Zuzu is locked — unlock her first.', 'warn']);
    await page.close();
  });

  it('shows the desktop choices as the core reads them each time, and sends a change of one', async () => {
    const page = await openSettings(UNLOCKED);
    // The entry exists on disk: the box reads it when the view is drawn, whatever it showed before.
    await answer(page, 'desktop_prefs', { ok: { autostart: true, hideFullscreen: false } });
    await emit(page, 'open', 'settings');
    await settle(page);
    expect(await box(page, 'Start Zuzu').isChecked()).toBe(true);
    expect(await box(page, 'Step aside').isChecked()).toBe(false);
    await answer(page, 'set_desktop_prefs',
      { ok: { autostart: false, hideFullscreen: false } },
      { err: "Zuzu can't start at login: Permission denied" });
    await box(page, 'Start Zuzu').uncheck();
    await settle(page);
    expect(await calls(page, 'set_desktop_prefs')).toEqual([{ prefs: { autostart: false, hideFullscreen: false } }]);
    expect(await box(page, 'Start Zuzu').isChecked()).toBe(false);
    // a refused change ticks back and says why; the other box is left alone
    await box(page, 'Start Zuzu').click();
    await settle(page);
    expect((await calls(page, 'set_desktop_prefs'))[1]).toEqual({ prefs: { autostart: true, hideFullscreen: false } });
    expect(await box(page, 'Start Zuzu').isChecked()).toBe(false);
    expect(await box(page, 'Step aside').isChecked()).toBe(false);
    expect(await toast(page)).toEqual(["Zuzu can't start at login: Permission denied", 'warn']);
    await page.close();
  });

  it('saves the lock policy only once it changed and with the secret; the secret field is then empty', async () => {
    const page = await openSettings();
    const save = page.locator('#settings button', { hasText: 'Save lock settings' });
    const pin = page.locator('#settings input[placeholder="Current PIN to save"]');
    expect(await save.isDisabled()).toBe(true);
    await box(page, 'Lock chat & positions too').check();
    await page.selectOption('#settings select[aria-label="Auto-lock when idle for"]', '5');
    expect(await save.isDisabled()).toBe(false);
    const note = page.locator('#settings form.policy + p');
    expect(await note.textContent()).toBe('Enter your current PIN to save.');
    await pin.press('Enter');
    expect(await calls(page, 'set_lock_policy')).toEqual([]);
    await answer(page, 'set_lock_policy', { err: 'E_WRONG 9 0' }, { ok: { setup: false, locked: false, policy: { gateViews: true, idleMin: 5 } } });
    await pin.fill('111111');
    await pin.press('Enter');
    await settle(page);
    expect(await note.textContent()).toBe('Wrong PIN. 9 tries left before Zuzu wipes her login.');
    expect(await pin.inputValue()).toBe('');
    await pin.fill('482615');
    await save.click();
    await settle(page);
    expect(await note.textContent()).toBe('✅ Saved.');
    expect(await pin.inputValue()).toBe('');
    const sent = (await calls(page, 'set_lock_policy')) as { secret: string; policy: Record<string, unknown> }[];
    expect(sent[1]).toEqual({
      secret: '482615',
      policy: { onLaunch: true, everyTrade: true, idleMin: 5, onSleep: true, gateViews: true, hideDetails: true, touchId: false },
    });
    expect(await page.evaluate(() => (window as any).__zuzuTest.mood())).toBe('happy');
    await page.close();
  });

  it('changes the PIN after the secret check; a new PIN that fails it is never sent', async () => {
    const page = await openSettings();
    const fill = async (a: string, b: string, c: string): Promise<void> => {
      await page.fill('#settings input[placeholder="Current PIN"]', a);
      await page.fill('#settings input[placeholder="New PIN or passphrase"]', b);
      await page.fill('#settings input[placeholder="Repeat new"]', c);
      await page.click('#settings button.g:has-text("Change PIN")');
      await settle(page);
    };
    const note = page.locator('#settings form.change p.note');
    await fill('482615', '1234', '1234');
    expect(await note.textContent()).toBe('That PIN is too easy to guess — avoid 1111 or 1234-style PINs.');
    expect(await calls(page, 'change_secret')).toEqual([]);
    await answer(page, 'change_secret', { ok: { setup: false, locked: false, kind: 'pass' } });
    await fill('482615', 'peel and bloom', 'peel and bloom');
    expect(await note.textContent()).toBe('✅ PIN changed.');
    expect(await calls(page, 'change_secret')).toEqual([{ oldSecret: '482615', newSecret: 'peel and bloom' }]);
    expect(await page.$$eval('#settings input.pin', (els) => els.map((e) => (e as HTMLInputElement).value))).toEqual(['', '', '', '']);
    await page.close();
  });

  it('a wipe from a wrong secret here starts over at setup', async () => {
    const page = await openSettings();
    await box(page, 'Hide alert details').uncheck();
    await answer(page, 'set_lock_policy', { err: 'E_WIPED', status: { linked: false, lock: { setup: true, locked: true } } });
    await page.fill('#settings input[placeholder="Current PIN to save"]', '000000');
    await page.press('#settings input[placeholder="Current PIN to save"]', 'Enter');
    await page.waitForTimeout(150);
    expect(await visibleView(page)).toBe('setup');
    await page.close();
  });

  it('dresses Zuzu: the outfit is stored, worn and its hit shapes sent again; the glow too', async () => {
    const page = await openSettings(UNLOCKED, { 'zuzu.outfit': JSON.stringify({ top: 'tee' }) });
    expect(await page.$eval('#settings select[aria-label="Zuzu\'s top"]', (e) => (e as HTMLSelectElement).value)).toBe('tee');
    const hits = (await calls(page, 'set_hit')).length;
    await page.selectOption('#settings select[aria-label="Zuzu\'s hat"]', 'cap');
    await settle(page);
    expect(await page.evaluate(() => localStorage.getItem('zuzu.outfit'))).toBe('{"top":"tee","hat":"cap"}');
    expect((await calls(page, 'set_hit')).length).toBe(hits + 1);
    expect(await page.evaluate(() => (window as any).__zuzuTest.mood())).toBe('happy');
    await page.selectOption('#settings select[aria-label="Zuzu\'s hat"]', '');
    expect(await page.evaluate(() => localStorage.getItem('zuzu.outfit'))).toBe('{"top":"tee"}');
    await page.selectOption('#settings select[aria-label="Zuzu\'s glow"]', 'off');
    expect(await page.evaluate(() => [document.documentElement.dataset.glow, localStorage.getItem('zuzu.glow')])).toEqual(['off', 'off']);
    // read back at the next start
    await page.reload();
    await page.waitForFunction(() => document.documentElement.dataset.booted === '1');
    await emit(page, 'open', 'settings');
    await settle(page);
    expect(await page.$eval('#settings select[aria-label="Zuzu\'s glow"]', (e) => (e as HTMLSelectElement).value)).toBe('off');
    expect(await page.evaluate(() => document.documentElement.dataset.glow)).toBe('off');
    await page.close();
  });

  it('unlinks on the second press only; while unlinked it says so', async () => {
    const page = await openSettings();
    const unlink = page.locator('#settings button.danger');
    await answer(page, 'unlink', { ok: { revoked: true } });
    await unlink.click();
    expect(await unlink.textContent()).toBe('Click again: unlink — Zuzu stops alerts and forgets this login (your PIN stays)');
    expect(await calls(page, 'unlink')).toEqual([]);
    await unlink.click();
    await settle(page);
    expect(await calls(page, 'unlink')).toHaveLength(1);
    await page.evaluate(() => (window as any).__fake.setStatus({ linked: false, lock: { setup: false, locked: false } }));
    await emit(page, 'linked', { linked: false, why: 'unlinked' });
    await settle(page);
    await emit(page, 'open', 'settings');
    await settle(page);
    expect(await page.$$eval('#settings > *', (els) => els.map((e) => e.textContent)).then((t) => t.slice(t.indexOf('Account'), t.indexOf('Account') + 2))).toEqual(['Account', 'Not linked.']);
    expect(await page.$$eval('#settings button.danger', (b) => b.length)).toBe(0);
    await page.close();
  });

  it("stays open while a drop-down's list shows, and only then: the drop-down keeps the focus long after", async () => {
    const page = await openSettings();
    await page.evaluate(() => (document.hasFocus = () => false));
    const glow = '#settings select[aria-label="Zuzu\'s glow"]';
    // What the page sees of a list: the gesture on the drop-down, then the window's focus loss.
    const cases: [string, string, boolean][] = [
      ['a press', 'mousedown', true],
      ['a click (the list opens as the button comes up)', 'click', true],
      ['Space', ' ', true],
      ['Alt+Down', 'Alt+ArrowDown', true],
      ['Down alone (steps to the next choice, no list)', 'ArrowDown', false],
      ['a right press', 'mousedown:2', false],
      ["a label's click passed on to its drop-down", 'click:0:0', false],
    ];
    const openList = async (gesture: string): Promise<void> => {
      await page.evaluate(() => (window as any).__fake.win('focus'));
      await emit(page, 'open', 'settings');
      await page.waitForFunction(() => !(document.getElementById('settings') as HTMLElement).hidden);
      await page.focus(glow);
      await page.$eval(glow, (sel, g) => {
        const [key, button, detail] = g.split(':');
        sel.dispatchEvent(key === 'mousedown' || key === 'click'
          ? new MouseEvent(key, { bubbles: true, button: Number(button ?? 0), detail: Number(detail ?? 1) })
          : new KeyboardEvent('keydown', { bubbles: true, key: key!.replace('Alt+', ''), altKey: key!.startsWith('Alt+') }));
        (window as any).__fake.win('blur');
      }, gesture);
      await page.waitForTimeout(300);
    };
    for (const [what, gesture, stays] of cases) {
      await openList(gesture);
      expect([what, await visibleView(page)]).toEqual([what, stays ? 'settings' : null]);
    }
    await openList('mousedown');
    expect(await visibleView(page)).toBe('settings');
    // The list closed: the window has the focus again, the drop-down still holds the page's.
    await page.evaluate(() => (window as any).__fake.win('focus'));
    expect(await page.evaluate(() => document.activeElement?.getAttribute('aria-label'))).toBe("Zuzu's glow");
    await page.evaluate(() => (window as any).__fake.win('blur'));
    await page.waitForFunction(() => (document.getElementById('panel') as HTMLElement).hidden);
    await page.close();
  });

  it('closes after a list that took the focus was closed by a choice and the focus never came back', async () => {
    const page = await openSettings();
    await page.evaluate(() => (document.hasFocus = () => false));
    await page.$eval('#settings select[aria-label="Zuzu\'s glow"]', (sel) => {
      sel.dispatchEvent(new MouseEvent('mousedown', { bubbles: true, button: 0 }));
      (window as any).__fake.win('blur');
    });
    await page.waitForTimeout(300);
    expect(await visibleView(page)).toBe('settings');
    await page.selectOption('#settings select[aria-label="Zuzu\'s glow"]', 'off');
    await page.waitForFunction(() => (document.getElementById('panel') as HTMLElement).hidden, undefined, { timeout: 3000 });
    await page.close();
  });

  it('shows Touch ID only with biometrics; secret fields are emptied when the panel closes', async () => {
    const page = await openSettings({ ...UNLOCKED, lock: { ...UNLOCKED.lock, bio: true, policy: { touchId: true } } });
    expect(await page.$eval('#settings h3:nth-of-type(2)', (e) => e.textContent)).toBe('Lock · 🔒 PIN + Touch ID');
    expect(await box(page, 'Unlock with Touch ID').isChecked()).toBe(true);
    await page.fill('#settings input[placeholder="Current PIN"]', '482615');
    await page.keyboard.press('Escape');
    await settle(page);
    expect(await page.$eval('#settings input[placeholder="Current PIN"]', (e) => (e as HTMLInputElement).value)).toBe('');
    await page.close();
  });
});
