import { readFileSync, readdirSync } from 'node:fs';
import { describe, expect, it } from 'vitest';
import type { Page } from 'playwright-core';
import { CSP_FILE, DIST, UNLOCKED, calls, emit, useBrowser, visibleView, type FakeConfig } from './harness';

// Every page must run without script errors and CSP violations.
const browser = useBrowser();
const open = (cfg: FakeConfig = {}): Promise<Page> => browser.open(cfg);

const panelHidden = (page: Page): Promise<boolean> => page.$eval('#panel', (e) => (e as HTMLElement).hidden);
const bubbleText = (page: Page): Promise<string | null> =>
  page.$eval('#bubble', (e) => (e.hasAttribute('data-gone') ? null : e.querySelector('.txt')?.textContent ?? ''));
const sleep = (ms: number): Promise<void> => new Promise((r) => setTimeout(r, ms));

describe('built page', () => {
  it('has one hashed script and one hashed stylesheet and nothing inline', () => {
    const assets = readdirSync(`${DIST}/assets`).sort();
    expect(assets).toHaveLength(2);
    expect(assets[0]).toMatch(/^index-[\w-]{8,}\.js$/);
    expect(assets[1]).toMatch(/^style-[\w-]{8,}\.css$/);
    const html = readFileSync(`${DIST}/index.html`, 'utf8');
    expect(html).not.toMatch(/<style/i);
    expect(html).not.toMatch(/\sstyle=/i);
    for (const tag of html.match(/<script[^>]*>[\s\S]*?<\/script>/gi) ?? []) {
      expect(tag).toMatch(/\ssrc="\.\/assets\/index-[\w-]+\.js"/);
      expect(tag).toMatch(/><\/script>$/);
    }
    expect(html).toContain(`./assets/${assets[0]}`);
    expect(html).toContain(`./assets/${assets[1]}`);
  });

  it('boots under the CSP: status, screens, place, set_hit, ready, and the fixed document', async () => {
    const page = await open();
    // what she is told (her look, the scheme) goes out as it is known: the rest keeps its order
    const order = await page.evaluate(() => (window as any).__fake.calls.map((c: any) => c.cmd).filter((c: string) => c !== 'character'));
    expect(order.slice(0, 2)).toEqual(['status', 'screens']);
    expect(order).toContain('place');
    expect(order).toContain('set_hit');
    expect(order.indexOf('ready')).toBeGreaterThan(order.indexOf('place'));
    const place = (await calls(page, 'place'))[0] as { x: number; y: number; w: number; h: number };
    expect(place).toEqual({ x: 1781, y: 912, w: 84, h: 128 });
    const doc = await page.evaluate(() => ({
      title: document.title,
      lang: document.documentElement.lang,
      tabs: [...document.querySelectorAll('#tabs > button')].map((b) => b.id || (b as HTMLElement).dataset.tab),
      views: [...document.querySelectorAll('.view')].map((v) => `${v.id}:${(v as HTMLElement).hidden ? 'h' : 'v'}`),
      bubble: [document.getElementById('bubble')!.hasAttribute('data-gone'), document.getElementById('bubble')!.getAttribute('role')],
      settings: document.querySelector('[data-tab="settings"]')!.textContent,
      msg: ['maxlength', 'autocomplete', 'placeholder', 'aria-label'].map((a) => document.getElementById('msg')!.getAttribute(a)),
    }));
    expect(doc).toEqual({
      title: 'Zuzu',
      lang: 'en',
      tabs: ['grip', 'chat', 'alerts', 'positions', 'wallet', 'settings', 'lockbtn', 'close'],
      views: ['lock:h', 'setup:h', 'connect:h', 'chat:v', 'alerts:h', 'positions:h', 'wallet:h', 'settings:h'],
      bubble: [true, 'status'],
      settings: '⚙\uFE0E',
      msg: ['2000', 'off', 'Ask Zuzu…', 'Message Zuzu'],
    });
    await page.close();
  });

  it('runs under the shell policy file, which keeps it off the network', async () => {
    const page = await browser.context.newPage();
    // openPage counts console errors as failures: a violation must show up there
    const logged: string[] = [];
    page.on('console', (m) => void (m.type() === 'error' && logged.push(m.text())));
    const res = await page.goto(`${browser.origin}/index.html`);
    expect(res!.headers()['content-security-policy']).toBe(readFileSync(CSP_FILE, 'utf8').trim());
    await page.waitForFunction(() => document.documentElement.dataset.booted === '1');
    const outcome = await page.evaluate(async () => {
      const seen: string[] = [];
      document.addEventListener('securitypolicyviolation', (e) => seen.push(e.effectiveDirective));
      const fetched = await fetch('http://127.0.0.2:9/').then(() => 'fetched', () => 'refused');
      const beacon = new Image();
      beacon.src = 'https://korvalle.trade/pixel.png';
      await new Promise((r) => setTimeout(r, 100));
      return { fetched, seen };
    });
    expect(outcome).toEqual({ fetched: 'refused', seen: ['connect-src', 'img-src'] });
    expect(logged.filter((t) => /violates .*"(connect|img)-src/.test(t))).toHaveLength(2);
    await page.close();
  });

  it('fails commands clearly without __zuzu', async () => {
    const page = await browser.context.newPage();
    const errors: string[] = [];
    page.on('pageerror', (e) => errors.push(String(e)));
    await page.goto(`${browser.origin}/index.html`);
    await page.waitForFunction(() => document.documentElement.dataset.booted === '1');
    expect(errors).toEqual([]);
    expect(await page.$eval('#zuzu', (c) => c.getAttribute('role'))).toBe('button');
    await page.close();
  });
});

describe('her pointer, seen by the shell', () => {
  const gesture = (page: Page, what: string): Promise<void> => emit(page, 'character', { do: what });

  it('her click toggles the panel; her double click opens at chat, even from another tab', async () => {
    const page = await open();
    await gesture(page, 'click');
    await page.waitForFunction(() => !(document.getElementById('panel') as HTMLElement).hidden);
    expect(await visibleView(page)).toBe('chat');
    await page.click('[data-tab="alerts"]');
    expect(await visibleView(page)).toBe('alerts');
    await gesture(page, 'chat');
    await sleep(100);
    expect(await visibleView(page)).toBe('chat');
    expect(await page.evaluate(() => document.activeElement?.id)).toBe('msg');
    await gesture(page, 'click');
    expect(await panelHidden(page)).toBe(true);
    await page.close();
  });

  it('her drag takes the bubble away, then starts one window drag, and tells her it runs', async () => {
    const page = await open();
    await page.evaluate(() => (window as any).__zuzuTest.say('hello there'));
    expect(await bubbleText(page)).not.toBeNull();
    await gesture(page, 'drag');
    expect(await bubbleText(page)).toBeNull();
    expect(await page.evaluate(() => (window as any).__fake.state.drags)).toBe(1);
    const told = (await calls(page, 'character')) as { set: { dragging?: boolean } }[];
    expect(told.some((c) => c.set.dragging === true)).toBe(true);
    await page.close();
  });

  it('a press on the grip that comes without its pointerdown, as the first one after a window drag, still counts', async () => {
    // The window manager keeps a drag's button release, so the web view still counts the button
    // as held and sends the next press as a mousedown only. Replayed here as it sends it.
    const page = await open();
    await gesture(page, 'click');
    await page.waitForFunction(() => !(document.getElementById('panel') as HTMLElement).hidden);
    await page.evaluate(() => {
      const init = { bubbles: true, button: 0, buttons: 1, screenX: 0, screenY: 0, clientX: 0, clientY: 0 };
      document.getElementById('grip')!.dispatchEvent(new MouseEvent('mousedown', init));
    });
    expect(await page.evaluate(() => (window as any).__fake.state.drags)).toBe(1);
    await page.mouse.up();
    const g = (await page.locator('#grip').boundingBox())!;
    await page.mouse.move(g.x + 5, g.y + 5);
    await page.mouse.down();
    expect(await page.evaluate(() => (window as any).__fake.state.drags)).toBe(2);
    await page.mouse.up();
    await page.close();
  });

  it('adopts a window move 220 ms after the last one and saves the spot', async () => {
    const page = await open();
    const moved = await page.evaluate(() => {
      const f = (window as any).__fake;
      f.state.winPos = { x: 8, y: 400 };
      f.win('move');
      f.win('move');
      return performance.now();
    });
    await page.waitForFunction(() => (window as any).__fake.count('win_pos') === 1);
    await sleep(100);
    const asked = await page.evaluate(() => (window as any).__fake.calls.find((c: any) => c.cmd === 'win_pos').t);
    expect(asked - moved).toBeGreaterThanOrEqual(215);
    const places = (await calls(page, 'place')) as { x: number; y: number }[];
    expect(places.at(-1)).toMatchObject({ x: 0, y: 400 });
    const spots = await page.evaluate(() => JSON.parse(localStorage.getItem('zuzu.spots') ?? '{}'));
    expect(spots['display-0|1920x1080'].rx).toBe(0);
    expect(await page.evaluate(() => localStorage.getItem('zuzu.screen'))).toBe('display-0|1920x1080');
    // a later start on the same screen layout restores the spot
    await page.reload();
    await page.waitForFunction(() => document.documentElement.dataset.booted === '1');
    expect((await calls(page, 'place'))[0]).toEqual({ x: 0, y: 400, w: 84, h: 128 });
    await page.close();
  });
});

describe('routing by lock state', () => {
  const LOCKED_LIVE: FakeConfig['status'] = { linked: true, lock: { setup: false, locked: true, live: true } };

  it.each([
    ['alerts while locked, live, gateViews off', LOCKED_LIVE, 'alerts', 'alerts'],
    ['wallet while locked', LOCKED_LIVE, 'wallet', 'lock'],
    ['alerts while locked, gateViews on', { linked: true, lock: { setup: false, locked: true, live: true, policy: { gateViews: true } } }, 'alerts', 'lock'],
    ['alerts while locked, not live', { linked: true, lock: { setup: false, locked: true, live: false } }, 'alerts', 'lock'],
    ['chat with no secret set', { linked: true, lock: { setup: true, locked: true } }, 'chat', 'setup'],
    ['chat while not linked', { linked: false, lock: { setup: false, locked: false } }, 'chat', 'connect'],
    ['settings while not linked', { linked: false, lock: { setup: false, locked: false } }, 'settings', 'settings'],
    ['anything else while linked and unlocked', UNLOCKED, 'bogus', 'chat'],
  ] as [string, FakeConfig['status'], string, string][])('%s', async (_n, status, asked, shown) => {
    const page = await open({ status });
    await emit(page, 'open', asked);
    await sleep(50);
    expect(await visibleView(page)).toBe(shown);
    expect(await page.$eval('#lockbtn', (e) => (e as HTMLElement).hidden)).toBe(shown === 'lock' || shown === 'setup' || status?.lock?.locked === true);
    await page.close();
  });

  it('moves tab selection with the arrow keys, wrapping around', async () => {
    const page = await open();
    await emit(page, 'open', 'chat');
    await sleep(50);
    await page.focus('[data-tab="chat"]');
    await page.keyboard.press('ArrowLeft');
    expect(await visibleView(page)).toBe('settings');
    expect(await page.evaluate(() => (document.activeElement as HTMLElement).dataset.tab)).toBe('settings');
    await page.keyboard.press('ArrowRight');
    expect(await visibleView(page)).toBe('chat');
    await page.keyboard.press('ArrowRight');
    expect(await visibleView(page)).toBe('alerts');
    const sel = await page.$$eval('[data-tab]', (bs) => bs.map((b) => `${(b as HTMLElement).dataset.tab}:${b.getAttribute('aria-selected')}:${(b as HTMLElement).tabIndex}`));
    expect(sel).toEqual(['chat:null:-1', 'alerts:true:0', 'positions:null:-1', 'wallet:null:-1', 'settings:null:-1']);
    await page.close();
  });

  // From a view without a tab, the first arrow starts at either end of the tabs; later arrows go
  // on from the focused tab even while routing keeps the view.
  it.each([
    ['lock', 'ArrowRight', { linked: true, lock: { setup: false, locked: true, live: false } }, ['chat:lock', 'alerts:lock', 'positions:lock']],
    ['lock', 'ArrowLeft', { linked: true, lock: { setup: false, locked: true, live: false } }, ['settings:lock', 'wallet:lock']],
    ['setup', 'ArrowLeft', { linked: true, lock: { setup: true, locked: true } }, ['settings:setup', 'wallet:setup']],
    ['connect', 'ArrowLeft', { linked: false, lock: { setup: false, locked: false } }, ['settings:settings', 'wallet:connect']],
    ['connect', 'ArrowRight', { linked: false, lock: { setup: false, locked: false } }, ['chat:connect', 'alerts:connect']],
  ] as [string, string, FakeConfig['status'], string[]][])('arrow keys from the %s view: %s', async (view, key, status, want) => {
    const page = await open({ status });
    await emit(page, 'open', view);
    await sleep(50);
    expect(await visibleView(page)).toBe(view);
    await page.focus('#close');
    const got: string[] = [];
    for (let i = 0; i < want.length; i++) {
      await page.keyboard.press(key);
      got.push(`${await page.evaluate(() => (document.activeElement as HTMLElement).dataset.tab)}:${await visibleView(page)}`);
    }
    expect(got).toEqual(want);
    await page.close();
  });
});

describe('keyboard', () => {
  it('Escape closes the panel; with the panel closed it drops the bubble and every queued alert', async () => {
    const page = await open();
    await emit(page, 'open', 'alerts');
    await sleep(50);
    await page.keyboard.press('Escape');
    await sleep(50);
    expect(await panelHidden(page)).toBe(true);

    await page.evaluate(() => {
      const t = (window as any).__zuzuTest;
      t.say('alert one', { alert: true, ms: 0 });
      t.say('alert two', { alert: true });
      t.say('alert three', { alert: true });
    });
    expect(await bubbleText(page)).toBe('alert one');
    expect(await page.$eval('#bubble .more', (e) => e.textContent)).toBe('+2 more — click to see all');
    await page.keyboard.press('Escape');
    await sleep(500);
    expect(await bubbleText(page)).toBeNull();
    expect(await page.evaluate(() => (window as any).__zuzuTest.queueLength())).toBe(0);
    await page.close();
  });

  it('Ctrl+L locks, even from the message input', async () => {
    const page = await open();
    await emit(page, 'open', 'chat');
    await sleep(50);
    await page.focus('#msg');
    await page.keyboard.press('Control+l');
    await page.keyboard.press('Control+L');
    expect(await calls(page, 'lock_now')).toHaveLength(2);
    await page.close();
  });

  it('reports activity at most every 10 s', async () => {
    const page = await open();
    await page.keyboard.press('a');
    await page.keyboard.press('b');
    await page.mouse.click(5, 5);
    expect(await calls(page, 'activity')).toHaveLength(1);
    await page.close();
  });
});

describe('panel focus and errors', () => {
  async function openWithoutFocus(): Promise<Page> {
    const page = await open();
    await emit(page, 'open', 'chat');
    // headless Chromium keeps the document focused; the shell's blur means it lost it
    await page.evaluate(() => (document.hasFocus = () => false));
    return page;
  }

  it('closes the panel 180 ms after the window lost focus', async () => {
    const page = await openWithoutFocus();
    const blurred = await page.evaluate(() => {
      const w = window as any;
      new MutationObserver(() => (w.__closedAt ??= performance.now())).observe(document.getElementById('panel')!, {
        attributes: true,
        attributeFilter: ['hidden'],
      });
      w.__fake.win('blur');
      return performance.now();
    });
    await page.waitForFunction(() => (document.getElementById('panel') as HTMLElement).hidden);
    const closed = await page.evaluate(() => (window as any).__closedAt);
    expect(closed - blurred).toBeGreaterThanOrEqual(175);
    await page.close();
  });

  it('stays open while a secret-entry call is busy', async () => {
    const page = await openWithoutFocus();
    await page.evaluate(() => {
      (window as any).__zuzuTest.busy(800);
      (window as any).__fake.win('blur');
    });
    await sleep(400);
    expect(await panelHidden(page)).toBe(false);
    await sleep(600);
    await page.evaluate(() => (window as any).__fake.win('blur'));
    await page.waitForFunction(() => (document.getElementById('panel') as HTMLElement).hidden);
    await page.close();
  });

  it('stays open during a drag from the grip', async () => {
    const page = await openWithoutFocus();
    const g = (await page.locator('#grip').boundingBox())!;
    await page.mouse.move(g.x + 5, g.y + 5);
    await page.mouse.down();
    expect(await page.evaluate(() => (window as any).__fake.state.drags)).toBe(1);
    await page.evaluate(() => (window as any).__fake.win('blur'));
    await sleep(400);
    expect(await panelHidden(page)).toBe(false);
    await page.mouse.up();
    await page.close();
  });

  it('a lock-related error refreshes the status and routes to the lock view', async () => {
    const page = await open();
    await emit(page, 'open', 'positions');
    await page.evaluate(() => (window as any).__fake.setStatus({ linked: true, lock: { setup: false, locked: true, live: false } }));
    const before = (await calls(page, 'status')).length;
    const text = await page.evaluate(() => (window as any).__zuzuTest.errorAfterCall('E_LOCKED'));
    expect(text).toBe('Zuzu is locked — unlock her first.');
    expect((await calls(page, 'status')).length).toBe(before + 1);
    expect(await visibleView(page)).toBe('lock');
    expect(await page.evaluate(() => (window as any).__zuzuTest.errorAfterCall('Error: nope'))).toBe('nope');
    expect((await calls(page, 'status')).length).toBe(before + 1);
    await page.close();
  });
});

describe('badge, toast and notes', () => {
  it('the tab labels fit the panel: each on one row, the badge beside "Alerts", none touching', async () => {
    const page = await open({ status: UNLOCKED });
    await page.evaluate(() => (window as any).__zuzuTest.setUnread(150));
    await emit(page, 'open', 'chat');
    await sleep(100);
    const tabs = await page.evaluate(() =>
      [...document.querySelectorAll<HTMLElement>('#tabs button')].filter((b) => !b.hidden).map((b) => {
        // the ink of the label: its text, and the badge where there is one
        const range = document.createRange();
        range.selectNodeContents(b);
        const ink = range.getBoundingClientRect();
        const text = document.createRange();
        text.selectNodeContents(b.firstChild!);
        const t = text.getBoundingClientRect();
        const badge = b.querySelector('.badge')?.getBoundingClientRect();
        return {
          name: b.dataset.tab ?? b.id,
          overflow: b.scrollWidth > b.clientWidth,
          ink: [ink.left, ink.right],
          line: [t.top, t.bottom, t.right],
          badge: badge && [badge.left, badge.top, badge.bottom],
        };
      }),
    );
    expect(tabs.map((t) => t.name)).toEqual(['grip', 'chat', 'alerts', 'positions', 'wallet', 'settings', 'lockbtn', 'close']);
    for (const t of tabs) expect(t.overflow, t.name).toBe(false);
    for (let i = 1; i < tabs.length; i++) {
      expect(tabs[i]!.ink[0]! - tabs[i - 1]!.ink[1]!, `${tabs[i - 1]!.name} to ${tabs[i]!.name}`).toBeGreaterThanOrEqual(6);
    }
    const alerts = tabs.find((t) => t.name === 'alerts')!;
    const [top, bottom, right] = alerts.line as number[];
    const [left, btop, bbottom] = alerts.badge as number[];
    expect(left).toBeGreaterThanOrEqual(right!);
    // on the label's row, not under it
    expect((btop! + bbottom!) / 2).toBeGreaterThan(top!);
    expect((btop! + bbottom!) / 2).toBeLessThan(bottom!);
    await page.close();
  });

  it('the badge reads 99 for 150 unread alerts and hides at 0', async () => {
    const page = await open();
    await page.evaluate(() => (window as any).__zuzuTest.setUnread(150));
    expect(await page.$eval('#abadge', (e) => [(e as HTMLElement).hidden, e.textContent])).toEqual([false, '99']);
    await page.evaluate(() => (window as any).__zuzuTest.setUnread(3));
    expect(await page.$eval('#abadge', (e) => e.textContent)).toBe('3');
    await emit(page, 'open', 'alerts');
    await sleep(50);
    expect(await page.$eval('#abadge', (e) => (e as HTMLElement).hidden)).toBe(true);
    await page.close();
  });

  it('a note said while the panel is open goes to the toast, cut and without actions', async () => {
    const page = await open();
    await emit(page, 'open', 'chat');
    await sleep(50);
    await page.evaluate(() => (window as any).__zuzuTest.say('x'.repeat(400) + '\u202E', { level: 'bad', actions: [{ label: 'go', run: () => 0 }] }));
    const t = await page.$eval('#toast', (e) => [(e as HTMLElement).hidden, e.className, e.textContent!.length]);
    expect(t).toEqual([false, 'bad', 300]);
    expect(await bubbleText(page)).toBeNull();
    await page.close();
  });

  it('an alert bubble click opens the alerts; chips run their actions', async () => {
    const page = await open();
    await page.evaluate(() =>
      (window as any).__zuzuTest.sayPhrase('buy_filled', { ticker: '$ZUZU', got: '1M', spent: '1 SOL', chain: 'sol', mc: '$1M' }, { alert: true }),
    );
    expect(await page.$eval('#bubble', (e) => [e.className, e.getAttribute('title')])).toEqual(['clickable', 'Click to see all alerts']);
    expect(await page.$$eval('#bubble .acts button', (bs) => bs.map((b) => b.textContent))).toEqual(['Set TP 2×', 'Show position', 'Scan again']);
    await page.click('#bubble .acts button:nth-child(2)');
    await sleep(100);
    expect(await visibleView(page)).toBe('positions');
    await page.keyboard.press('Escape');
    await sleep(50);
    await page.evaluate(() => (window as any).__zuzuTest.say('an alert', { alert: true, ms: 0 }));
    await page.click('#bubble .txt');
    await sleep(100);
    expect(await visibleView(page)).toBe('alerts');
    await page.close();
  });
});

describe('bubble with motion on', () => {
  /** The bubble's box, its content's extent and the last hit shape sent, once it settled. */
  async function sayAndMeasure(still: boolean) {
    const page = await browser.open({ still });
    await page.evaluate(() =>
      (window as any).__zuzuTest.say('Order filled: 1.5M $ZUZU for 0.42 SOL. A fresh banana for the bunch.', {
        ms: 0,
        actions: [{ label: 'Set TP 2×', run: () => 0 }, { label: 'Show position', run: () => 0 }, { label: 'Scan again', run: () => 0 }],
      }),
    );
    // well past its placing and the picture's renewal
    await sleep(500);
    const seen = await page.evaluate(() => {
      const b = document.getElementById('bubble')!;
      const r = b.getBoundingClientRect();
      const parts = [...b.querySelectorAll('.txt, .acts, .acts button')].map((e) => e.getBoundingClientRect());
      const txt = b.querySelector('.txt')!;
      return {
        box: [r.x, r.y, r.width, r.height].map(Math.round),
        transform: getComputedStyle(b).transform,
        // content inside the border and padding (2 + 12 across, 2 + 8 down)
        fits: parts.every((p) => p.right <= r.right - 14 + 0.5 && p.bottom <= r.bottom - 10 + 0.5),
        txtFits: txt.scrollHeight <= txt.clientHeight && txt.scrollWidth <= txt.clientWidth,
      };
    });
    const hits = (await calls(page, 'set_hit')) as { rects: number[][] }[];
    await page.close();
    return { ...seen, hit: hits.at(-1)!.rects.at(-1) };
  }

  it('measures the unscaled bubble: its text and chips fit and the hit shape covers it', async () => {
    const moving = await sayAndMeasure(false);
    expect(moving.transform).toBe('none');
    expect(moving.fits).toBe(true);
    expect(moving.txtFits).toBe(true);
    expect(moving.hit).toEqual(moving.box);
    // the same box as without the animation
    const still = await sayAndMeasure(true);
    expect(moving.box.slice(2)).toEqual(still.box.slice(2));
  });
});

describe('a bubble come and gone', () => {
  it('keeps its text and "more" line from note to note and refills them', async () => {
    // The web engine kept memory for every element taken out of the page: notes that come for
    // hours must not build the bubble afresh.
    const page = await open();
    const seen = await page.evaluate(async () => {
      const t = (window as any).__zuzuTest;
      const b = document.getElementById('bubble')!;
      const parts = () => [b.querySelector('.txt'), b.querySelector('.txt')?.firstChild, b.querySelector('.more')];
      const wait = (ms: number) => new Promise((r) => setTimeout(r, ms));
      t.say('First note.', { ms: 300, alert: true });
      t.say('Second note.', { ms: 3000, alert: true });
      await wait(100);
      const first = parts();
      const more = b.querySelector('.more')!.textContent;
      await wait(900); // the first goes, the second comes from the queue
      const second = parts();
      const text = b.querySelector('.txt')!.textContent;
      return { same: first.every((p, i) => p != null && p === second[i]), more, text };
    });
    expect(seen).toEqual({ same: true, more: '+1 more — click to see all', text: 'Second note.' });
    await page.close();
  });

  it('is drawn afresh once placed, and once gone is neither seen nor in the way', async () => {
    const page = await open();
    const hitsBefore = ((await calls(page, 'set_hit')) as { rects: number[][] }[]).at(-1);
    await page.evaluate(() => (window as any).__zuzuTest.say('Order filled: 1.5M $ZUZU.', { ms: 400 }));
    await sleep(200);
    const shown = await page.evaluate(() => {
      const b = document.getElementById('bubble')!;
      const r = b.getBoundingClientRect();
      const at = document.elementFromPoint(r.x + r.width / 2, r.y + r.height / 2);
      const tail = b.querySelector(':scope > .tail');
      return { box: [r.x, r.y, r.width, r.height], seen: getComputedStyle(b).visibility, hit: !!at && b.contains(at), tail: tail?.getAttribute('aria-hidden') };
    });
    expect(shown).toMatchObject({ seen: 'visible', hit: true, tail: 'true' });
    const sent = await page.evaluate(() => (window as any).__fake.calls.map((c: any) => c.cmd) as string[]);
    expect(sent.lastIndexOf('repaint')).toBeGreaterThan(sent.lastIndexOf('place'));
    await sleep(600);
    const gone = await page.evaluate((box) => {
      const b = document.getElementById('bubble')!;
      const at = document.elementFromPoint(box[0]! + box[2]! / 2, box[1]! + box[3]! / 2);
      const r = b.getBoundingClientRect();
      // nothing of the note is left; the tail and the emptied text and "more" line stay for the next one
      const parts = [...b.children].map((n) => n.className).sort().join();
      const empty = parts === 'more none,tail,txt' && (b.textContent ?? '').replaceAll('\u200B', '') === '';
      return { gone: b.hasAttribute('data-gone'), out: r.right <= 0, empty, hit: !!at && b.contains(at) };
    }, shown.box);
    expect(gone).toEqual({ gone: true, out: true, empty: true, hit: false });
    // her hit shape alone again, as before the bubble came
    expect(((await calls(page, 'set_hit')) as { rects: number[][] }[]).at(-1)).toEqual(hitsBefore);
    await page.close();
  });
});

describe('core events', () => {
  async function lockWith(page: Page, why: string): Promise<void> {
    await page.evaluate(() => (window as any).__fake.setStatus({ linked: true, lock: { setup: false, locked: true, live: true } }));
    await emit(page, 'lock', { locked: true, why });
    await sleep(100);
  }

  it('a lock with a reason says "🔒 Locked — why." and drops the queued alerts (hidden details)', async () => {
    const page = await open();
    await page.evaluate(() => {
      const t = (window as any).__zuzuTest;
      t.say('alert one', { alert: true, ms: 0 });
      t.say('alert two', { alert: true });
      t.setUnread(4);
    });
    await lockWith(page, 'idle');
    expect(await bubbleText(page)).toBe('🔒 Locked — idle.');
    expect(await page.evaluate(() => (window as any).__zuzuTest.queueLength())).toBe(0);
    expect(await page.$eval('#abadge', (e) => (e as HTMLElement).hidden)).toBe(true);
    expect(await page.$eval('#lockbtn', (e) => (e as HTMLElement).hidden)).toBe(true);
    await page.close();
  });

  it('a lock with why "locked" says nothing; the panel moves to the lock view and back', async () => {
    const page = await open();
    await emit(page, 'open', 'positions');
    await sleep(50);
    await lockWith(page, 'locked');
    expect(await visibleView(page)).toBe('lock');
    expect(await page.$eval('#toast', (e) => (e as HTMLElement).hidden)).toBe(true);
    await page.evaluate(() => (window as any).__fake.setStatus({ linked: true, lock: { setup: false, locked: false, live: true } }));
    await emit(page, 'lock', { locked: false, why: null });
    await sleep(100);
    expect(await visibleView(page)).toBe('positions');
    expect(await page.$eval('#lockbtn', (e) => (e as HTMLElement).hidden)).toBe(false);
    await page.close();
  });

  it('linked and unlinked speak and route', async () => {
    const page = await open({ status: { linked: false, lock: { setup: false, locked: false } } });
    await page.evaluate(() => (window as any).__fake.setStatus({ linked: true, lock: { setup: false, locked: false } }));
    await emit(page, 'linked', { linked: true });
    await sleep(100);
    expect(await bubbleText(page)).toBe("We're connected! 🍌 I'll ping you about fills, take-profits and stop-losses.");
    expect(await page.$eval('#bubble', (e) => e.className)).toBe('good');
    await page.evaluate(() => (window as any).__fake.setStatus({ linked: false, lock: { setup: false, locked: false } }));
    await emit(page, 'linked', { linked: false, why: 'unlinked' });
    await sleep(100);
    expect(await bubbleText(page)).toBe('Disconnected: unlinked');
    await page.close();
  });

  it("a wipe is told once, not also as a lost connection; a PIN reset's note and a real disconnection stay", async () => {
    const WIPE = '10 wrong PINs — Zuzu wiped her saved login. Set a new PIN and connect again (/desktop in @korvallebot).';
    const RESET = 'PIN reset — this desktop was unlinked. Set a new PIN and connect again.';
    const TOLD = 'Too many wrong PINs — Zuzu wiped her saved login. Set a new PIN and connect again.';
    const LOCKED = { linked: true, lock: { setup: false, locked: true, live: true } };
    const WIPED = { linked: false, lock: { setup: true, locked: true, live: false } };
    // name, status before, status after, the `lock` reason that follows `linked` (if any), notes seen
    const cases: [string, FakeConfig['status'], FakeConfig['status'], string | null, string, string[]][] = [
      ['a wipe at the lock view (the view tells it)', LOCKED, WIPED, 'wiped', WIPE, []],
      ['a wipe from a secret typed while unlocked', UNLOCKED, WIPED, 'wiped', WIPE, [TOLD]],
      ['a PIN reset (its one outcome note)', LOCKED, WIPED, 'reset', RESET, [`Disconnected: ${RESET}`]],
      ['the service dropped the login', UNLOCKED, { linked: false, lock: { setup: false, locked: false } }, null, 'device revoked', ['Disconnected: device revoked']],
    ];
    for (const [name, before, after, lockWhy, why, notes] of cases) {
      const page = await open({ status: before });
      await emit(page, 'open', 'settings');
      await page.evaluate(() => {
        const seen: string[] = ((window as any).__notes = []);
        const watch = (el: HTMLElement, read: () => string) =>
          new MutationObserver(() => {
            const t = read();
            if (!el.hidden && t && seen.at(-1) !== t) seen.push(t);
          }).observe(el, { childList: true, subtree: true, characterData: true, attributes: true });
        const toast = document.getElementById('toast')!;
        const bubble = document.getElementById('bubble')!;
        watch(toast, () => toast.textContent ?? '');
        watch(bubble, () => bubble.querySelector('.txt')?.textContent ?? '');
      });
      await page.evaluate((s) => (window as any).__fake.setStatus(s), after!);
      // as the core sends them: `linked`, then at once the `lock` of the same wipe
      await page.evaluate(([w, l]) => {
        const f = (window as any).__fake;
        f.emit('linked', { linked: false, why: w });
        if (l) f.emit('lock', { why: l });
      }, [why, lockWhy] as const);
      await sleep(300);
      expect([name, await page.evaluate(() => (window as any).__notes)]).toEqual([name, notes]);
      await page.close();
    }
  });

  it('pausing dismisses the bubble', async () => {
    const page = await open();
    await page.evaluate(() => (window as any).__zuzuTest.say('hello', { ms: 0 }));
    await emit(page, 'paused', true);
    expect(await bubbleText(page)).toBeNull();
    await page.close();
  });

  it('first words depend on the status', async () => {
    const cases: [FakeConfig['status'], string][] = [
      [{ linked: false, lock: { setup: true, locked: true } }, "Hi, I'm Zuzu! Click me to set a PIN and connect your korvalle account."],
      [{ linked: true, lock: { setup: true, locked: true } }, 'Hi again! I need a PIN now — click me to set one. 🔒'],
      [{ linked: true, lock: { setup: false, locked: true } }, "Zzz… I'm locked. Click me to unlock. 🔒"],
      [{ linked: false, lock: { setup: false, locked: false } }, "Hi, I'm Zuzu! Click me to connect your korvalle account."],
    ];
    for (const [status, text] of cases) {
      const page = await open({ status });
      expect(await bubbleText(page)).toBe(text);
      await page.close();
    }
  });
});
