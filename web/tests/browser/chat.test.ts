import { describe, expect, it } from 'vitest';
import type { Page } from 'playwright-core';
import { BOOK } from '../../src/speech/phrases';
import { calls, emit, useBrowser, visibleView, type FakeConfig } from './harness';

const browser = useBrowser();
const open = (cfg: FakeConfig = {}): Promise<Page> => browser.open(cfg);

const sleep = (ms: number): Promise<void> => new Promise((r) => setTimeout(r, ms));
const texts = (page: Page, css: string): Promise<string[]> => page.$$eval(css, (es) => es.map((e) => e.textContent ?? ''));
const bubble = (page: Page): Promise<string | null> =>
  page.$eval('#bubble', (e) => (e.hasAttribute('data-gone') ? null : e.querySelector('.txt')?.textContent ?? ''));

async function send(page: Page, text: string): Promise<void> {
  await page.fill('#msg', text);
  await page.press('#msg', 'Enter');
}

const BUY = {
  id: 'pr_buy_0001',
  intent: { side: 'buy', symbol: 'ZUZU', token: 'Zuzu1111111111111111111111111111', chain: 'solana', amount: 0.5, via: 'bot' },
  card: { verdict: 'green', verdictReason: 'no red flags', amountUsd: 75 },
  needsOverride: false,
};
const RED = {
  id: 'pr_red_0001',
  intent: { side: 'buy', symbol: 'RUGME', token: 'Rug11111111111111111111111111111', chain: 'solana', amount: 0.1, via: 'bot' },
  card: { verdict: 'red', verdictReason: 'mint authority live' },
  needsOverride: true,
};
const reply = (text: string, proposals: unknown[] = [], perpProposals: unknown[] = []) => ({ ok: { text, proposals, perpProposals } });

describe('chat', () => {
  it('answers small talk on the page, without the agent, and drops the empty hint', async () => {
    const page = await open();
    await emit(page, 'open', 'chat');
    expect(await texts(page, '#log [data-empty]')).toEqual(['🍌Ask about a token, your positions, or say “buy 0.05 HYPE of $ZUZU”. Trades always wait for your confirm.']);
    await send(page, 'hey zuzu!');
    await page.waitForSelector('#log .m.zuzu');
    expect(await texts(page, '#log .m.user')).toEqual(['hey zuzu!']);
    const answer = (await texts(page, '#log .m.zuzu'))[0]!;
    expect(['Hey! 🍌', 'Hi there.', 'Hello! What can I do?', 'Hey hey.', 'Hi! Ask me anything, or paste a CA to scan.', 'Yo! 🍌', 'Hello hello.']).toContain(answer);
    expect(await page.$$('#log [data-empty]')).toHaveLength(0);
    expect(await page.inputValue('#msg')).toBe('');
    expect(await calls(page, 'chat')).toEqual([]);
    await send(page, '   ');
    expect(await page.$$('#log .m')).toHaveLength(2);
    await page.close();
  });

  it('lock, pause and resume act while the answer types; help and alerts answer from the page', async () => {
    const page = await open({ answers: { set_pause: { ok: null } } });
    await emit(page, 'open', 'chat');
    await emit(page, 'alert', { id: 'a1', title: 'First', body: 'b', level: 'info' });
    await send(page, 'catch me up');
    await send(page, 'pause');
    await send(page, 'Lock Zuzu!');
    await sleep(100);
    expect(await texts(page, '#log .m.zuzu')).toEqual([
      "Here's the latest:\n• First".replace('\n', ''),
      'Going quiet. Say “resume” or use the tray to wake me.',
      'Locking up. 🔒',
    ]);
    expect(await calls(page, 'set_pause')).toEqual([{ on: true }]);
    expect(await calls(page, 'lock_now')).toHaveLength(1);
    expect(await texts(page, '#log .chips button')).toEqual(['All alerts']);
    await page.click('#log .chips button');
    expect(await visibleView(page)).toBe('alerts');
    await page.close();
  });

  it('a wallet word answers, then opens the wallet', async () => {
    const page = await open();
    await emit(page, 'open', 'chat');
    await send(page, 'deposit');
    await sleep(150);
    expect(await texts(page, '#log .m.zuzu')).toEqual(['Opening your wallet — PIN first. 🔒']);
    expect(await visibleView(page)).toBe('wallet');
    expect(await calls(page, 'chat')).toEqual([]);
    await page.close();
  });

  it('summarises positions locally with the best and the worst', async () => {
    const page = await open({
      answers: {
        positions: [
          { ok: { linked: true, open: [{ symbol: 'A', pnlPct: 12.34 }, { symbol: 'B', pnlPct: -3 }, { symbol: 'C' }] } },
          { ok: { linked: false } },
        ],
      },
    });
    await emit(page, 'open', 'chat');
    await send(page, 'show my positions');
    await page.waitForSelector('#log .chips');
    await send(page, 'bags');
    await sleep(100);
    expect(await page.$$eval('#log .m.zuzu', (es) => es.map((e) => (e as HTMLElement).innerText))).toEqual([
      "You've got 3 open positions.\nBest: $A +12.3% · Worst: $B -3.0%",
      "Link Telegram on korvalle.trade/account and I'll show your bot positions.",
    ]);
    await page.click('#log .chips button');
    await sleep(50);
    expect(await visibleView(page)).toBe('positions');
    await page.close();
  });

  it('asks the agent with the last turns, types the reply out and draws the cards', async () => {
    const page = await open({ still: false, answers: { chat: reply('Here is **bold** and `code`\n- an item ' + 'x'.repeat(200), [BUY, RED], [{ id: 'pp' }]) } });
    await emit(page, 'open', 'chat');
    for (let i = 0; i < 7; i++) await send(page, 'hi');
    await sleep(400);
    await send(page, 'buy $ZUZU');
    await page.waitForSelector('#log .typing-out', { timeout: 3000 });
    expect(await page.$$('#log .typing-out .caret')).toHaveLength(1);
    expect(await page.$eval('#log .typing-out', (e) => e.textContent!.includes('**'))).toBe(false);
    await page.keyboard.press('Shift');
    await sleep(100);
    expect(await page.$$('#log .typing-out')).toHaveLength(0);
    const last = page.locator('#log .m.zuzu').last();
    expect(await last.locator('b').textContent()).toBe('bold');
    expect(await last.locator('code').textContent()).toBe('code');
    expect(await last.locator('.li').textContent()).toMatch(/^• an item x+$/);
    const sent = (await calls(page, 'chat'))[0] as { messages: { role: string; text: string }[]; focus: unknown };
    expect(sent.focus).toBeNull();
    expect(sent.messages).toHaveLength(12);
    expect(sent.messages.at(-1)).toEqual({ role: 'user', text: 'buy $ZUZU' });
    expect(await texts(page, '#log .card .head')).toEqual(['BUY $ZUZUGREEN', 'BUY $RUGMERED']);
    expect(await last.locator('.muted').last().textContent()).toBe('📈 Perps proposals are confirmed in the Terminal or the bot.');
    // the red token: only the Terminal can buy it
    const red = page.locator('#log .card').nth(1);
    expect(await red.locator('button.p').first().isDisabled()).toBe(true);
    expect(await red.locator('.note').textContent()).toBe("Scanner says DANGER — only the Terminal's typed override can buy this.");
    await page.close();
  });

  it('confirms with the PIN: declined, wrong PIN with a wait, then sent with the phrase', async () => {
    const page = await open({
      answers: {
        chat: reply('Here you go.', [BUY]),
        confirm_proposal: [{ ok: { cancelled: true } }, { err: 'E_WRONG 8 1500' }, { ok: { ok: true, kind: 'swap' } }],
      },
    });
    await emit(page, 'open', 'chat');
    await send(page, 'buy $ZUZU');
    const c = page.locator('#log .card');
    await c.waitFor();
    await c.locator('button.p', { hasText: 'Confirm…' }).click();
    expect(await c.locator('.pinrow').isVisible()).toBe(true);
    expect(await c.locator('.note').textContent()).toBe('Enter your PIN for this trade.');
    expect(await page.evaluate(() => (document.activeElement as HTMLElement).getAttribute('aria-label'))).toBe('PIN for this trade');
    expect(await calls(page, 'confirm_proposal')).toEqual([]);

    await page.fill('#log .pinrow input', '482615');
    await page.press('#log .pinrow input', 'Enter');
    await sleep(50);
    expect(await calls(page, 'confirm_proposal')).toEqual([{ id: 'pr_buy_0001', secret: '482615' }]);
    expect(await c.locator('.note').textContent()).toBe('Not confirmed — nothing was sent.');
    expect(await c.locator('.pinrow').isVisible()).toBe(false);
    expect(await c.locator('.btns button.p').isEnabled()).toBe(true);

    await c.locator('.btns button.p').click();
    await page.fill('#log .pinrow input', '000000');
    await page.press('#log .pinrow input', 'Enter');
    await sleep(50);
    expect(await c.locator('.note').textContent()).toBe('Wrong PIN. 8 tries left before Zuzu wipes her login · wait 2s.');
    expect(await c.locator('.pinrow button').isDisabled()).toBe(true);
    expect(await c.locator('.pinrow input').inputValue()).toBe('');
    await sleep(1600);
    expect(await c.locator('.pinrow button').isEnabled()).toBe(true);

    await page.fill('#log .pinrow input', '482615');
    await page.press('#log .pinrow input', 'Enter');
    await sleep(50);
    const note = (await c.locator('.note').textContent())!;
    expect(note.startsWith('✅ ')).toBe(true);
    expect(note).toMatch(/ZUZU|Buy|buy|Order|order|Sent|sent/);
    // the panel is open: the phrase is said in the toast
    expect(await page.$eval('#toast', (e) => e.textContent)).toBe(note.slice(2));
    expect(await c.locator('.btns button').evaluateAll((bs) => bs.map((b) => (b as HTMLButtonElement).disabled))).toEqual([true, true]);
    await page.close();
  });

  it('cancels a proposal, and shows an agent failure with a retry', async () => {
    const page = await open({
      answers: { chat: [{ err: 'E_NET' }, reply('ok', [BUY])], cancel_proposal: { ok: { ok: true } } },
    });
    await emit(page, 'open', 'chat');
    await send(page, 'buy $ZUZU');
    await page.waitForSelector('#log .m.err');
    expect(await texts(page, '#log .m.err div')).toEqual(["⚠️ Can't reach korvalle.trade — check your connection and try again."]);
    await page.click('#log .m.err button');
    const c = page.locator('#log .card');
    await c.waitFor();
    expect(await page.$$('#log .m.err')).toHaveLength(0);
    await c.locator('button.g', { hasText: 'Cancel' }).click();
    await sleep(50);
    expect(await calls(page, 'cancel_proposal')).toEqual([{ id: 'pr_buy_0001' }]);
    expect(await c.locator('.note').textContent()).toBe('Cancelled — nothing was sent.');
    expect(await c.locator('.btns button').evaluateAll((bs) => bs.map((b) => (b as HTMLButtonElement).disabled))).toEqual([true, true]);
    await page.close();
  });

  it('Cancel closes the PIN row for good, also while a wrong PIN is making it wait', async () => {
    const page = await open({
      answers: { chat: reply('Here you go.', [BUY]), confirm_proposal: { err: 'E_WRONG 8 300' }, cancel_proposal: { ok: { ok: true } } },
    });
    await emit(page, 'open', 'chat');
    await send(page, 'buy $ZUZU');
    const c = page.locator('#log .card');
    await c.waitFor();
    await c.locator('button.p', { hasText: 'Confirm…' }).click();
    await page.fill('#log .pinrow input', '000000');
    await page.press('#log .pinrow input', 'Enter');
    await sleep(50);
    expect(await c.locator('.pinrow button').isDisabled()).toBe(true);
    await page.fill('#log .pinrow input', '482615');
    await c.locator('button.g', { hasText: 'Cancel' }).click();
    await sleep(400);
    expect(await c.locator('.note').textContent()).toBe('Cancelled — nothing was sent.');
    expect(await c.locator('.pinrow').isVisible()).toBe(false);
    expect(await c.locator('.pinrow input').inputValue()).toBe('');
    // the wrong PIN's wait is over by now and must not bring the row's Confirm back
    expect(await c.locator('.pinrow button').isDisabled()).toBe(true);
    await c.locator('.pinrow input').evaluate((i) => {
      (i as HTMLInputElement).value = '482615';
      (i as HTMLInputElement).form!.requestSubmit();
    });
    await sleep(50);
    expect(await calls(page, 'confirm_proposal')).toEqual([{ id: 'pr_buy_0001', secret: '000000' }]);
    await page.close();
  });

  it("empties the card's PIN when the chat is left and when the panel closes", async () => {
    const page = await open({ answers: { chat: reply('Here you go.', [BUY]) } });
    await emit(page, 'open', 'chat');
    await send(page, 'buy $ZUZU');
    const c = page.locator('#log .card');
    await c.waitFor();
    await c.locator('button.p', { hasText: 'Confirm…' }).click();
    const pin = c.locator('.pinrow input');
    const leave: [string, () => Promise<unknown>][] = [
      ['another tab', () => page.click('#tabs [data-tab="alerts"]')],
      ['closing the panel', () => page.keyboard.press('Escape')],
    ];
    for (const [how, go] of leave) {
      await pin.fill('482615');
      await go();
      await emit(page, 'open', 'chat');
      await page.waitForFunction(() => !document.getElementById('chat')!.hidden);
      expect([how, await pin.inputValue()]).toEqual([how, '']);
    }
    await page.close();
  });
});

describe('alerts', () => {
  const FILL = {
    id: 'f1', kind: 'fill', level: 'good', title: '🍌 Bought $ZUZU', body: '0.5 SOL → ZUZU', at: Date.now(),
    token: 'Zuzu1111111111111111111111111111', chain: 'solana',
    ev: { e: 'buy_filled', ticker: '$ZUZU', spent: '0.5 SOL', got: 'ZUZU', chain: 'solana', mc: '$1M', tx: '5xTxHash0123456789abcdef' },
  };

  it('speaks a new alert with its chips, counts it once and lists it', async () => {
    const page = await open();
    await emit(page, 'alert', FILL);
    await emit(page, 'alert', FILL);
    expect(await page.$eval('#abadge', (e) => [(e as HTMLElement).hidden, e.textContent])).toEqual([false, '1']);
    expect(await bubble(page)).toBeTruthy();
    expect(await texts(page, '#bubble .acts button')).toEqual(['Set TP 2×', 'Show position', 'Scan again']);
    expect(await texts(page, '#bubble .meta .ca')).toEqual([FILL.token]);
    expect(await texts(page, '#bubble .meta .tx')).toEqual(['View tx ↗']);
    expect(await page.$eval('#bubble', (e) => e.className)).toBe('good clickable');
    await emit(page, 'open', 'alerts');
    await sleep(50);
    expect(await page.$eval('#abadge', (e) => (e as HTMLElement).hidden)).toBe(true);
    expect(await texts(page, '#alist .a .t')).toEqual(['🍌 Bought $ZUZU']);
    expect(await page.$eval('#alist .a', (e) => e.className)).toBe('a good');
    // while the Alerts view shows, a new alert lands in the list, not in the badge or bubble
    await emit(page, 'alert', { id: 'n2', title: 'Second', body: 'two', level: 'warn', ev: { tx: 'abcdef1234567890', e: 'odd' }, chain: 'zzz' });
    expect(await texts(page, '#alist .a .t')).toEqual(['Second', '🍌 Bought $ZUZU']);
    expect(await texts(page, '#alist .a.warn .meta .tx')).toEqual(['tx abcdef…7890']);
    expect(await page.$eval('#abadge', (e) => (e as HTMLElement).hidden)).toBe(true);
    expect(await bubble(page)).toBeNull();
    await page.close();
  });

  it('answers a click on the CA or "View tx ↗" where the user looks: the bubble, or the toast over the list', async () => {
    const page = await open({ answers: { open_tx: { err: 'locked' } } });
    const clipboard = (works: boolean) => page.evaluate((ok) => {
      const w = window as unknown as { copied?: string[] };
      w.copied ??= [];
      const writeText = async (t: string): Promise<void> => {
        if (!ok) throw new Error('denied');
        w.copied!.push(t);
      };
      Object.defineProperty(navigator, 'clipboard', { configurable: true, value: { writeText } });
    }, works);
    const copied = () => page.evaluate(() => (window as unknown as { copied: string[] }).copied);
    const toast = () => page.$eval('#toast', (e) => ((e as HTMLElement).hidden ? null : [e.textContent, e.className]));
    await clipboard(true);
    await emit(page, 'alert', FILL);
    // The panel, and so its toast, is closed: the bubble says it.
    await page.click('#bubble .meta .ca');
    await sleep(50);
    expect(await copied()).toEqual([FILL.token]);
    expect(await bubble(page)).toBe('📋 CA copied');
    expect(await toast()).toBeNull();
    // Over the open list the toast does.
    await emit(page, 'open', 'alerts');
    await sleep(50);
    await page.click('#alist .a .meta .tx');
    await sleep(50);
    expect(await calls(page, 'open_tx')).toEqual([{ chain: 'solana', hash: FILL.ev.tx }]);
    const [failed, level] = (await toast())!;
    expect(failed).toMatch(/^Couldn't open the explorer: .*locked/);
    expect(level).toBe('warn');
    await clipboard(false);
    await page.click('#alist .a .meta .ca');
    await sleep(50);
    expect(await toast()).toEqual([FILL.token, '']);
    await page.close();
  });

  it('the chip "What happened?" asks the agent in the chat', async () => {
    const page = await open({ answers: { chat: reply('It dumped because…') } });
    await emit(page, 'alert', {
      id: 's1', level: 'bad', title: 'Stopped', body: 'x', token: 'Tok111', chain: 'solana',
      ev: { e: 'sl_hit', ticker: '$ZUZU', pct: '-20%' },
    });
    expect(await texts(page, '#bubble .acts button')).toEqual(['Okay', 'What happened?', 'Positions']);
    await page.click('#bubble .acts button:nth-child(2)');
    await page.waitForSelector('#log .m.zuzu');
    await sleep(100);
    const question = '$ZUZU (Tok111 on solana): look it up and tell me what happened — why did it move?';
    expect(await visibleView(page)).toBe('chat');
    expect(await texts(page, '#log .m.user')).toEqual([question]);
    expect(((await calls(page, 'chat'))[0] as { messages: unknown[] }).messages).toEqual([{ role: 'user', text: question }]);
    await page.close();
  });

  it('a lock with hidden details empties the list and the seen ids', async () => {
    const page = await open();
    await emit(page, 'alert', FILL);
    await page.evaluate(() => (window as any).__fake.setStatus({ linked: true, lock: { setup: false, locked: true, live: true } }));
    await emit(page, 'lock', { locked: true, why: 'locked' });
    await sleep(50);
    await emit(page, 'open', 'alerts');
    await sleep(50);
    expect(await texts(page, '#alist .state div:last-child')).toEqual(['Locked — new alerts show without details until you unlock.']);
    await emit(page, 'alert', FILL);
    expect(await texts(page, '#alist .a .t')).toEqual(['🍌 Bought $ZUZU']);
    await page.close();
  });

  it('while paused, a new alert is counted and listed but not said; after resuming it is said again', async () => {
    const page = await open();
    await emit(page, 'paused', true);
    for (const alert of [FILL, { id: 'x', title: 'Heads up', body: 'Something moved', level: 'warn' }]) await emit(page, 'alert', alert);
    await sleep(50);
    expect(await bubble(page)).toBeNull();
    expect(await page.$eval('#abadge', (e) => [(e as HTMLElement).hidden, e.textContent])).toEqual([false, '2']);
    await emit(page, 'paused', false);
    await emit(page, 'alert', { id: 'y', title: 'Awake', body: 'again', level: 'info' });
    expect(await bubble(page)).toBe('Awake\nagain');
    await emit(page, 'open', 'alerts');
    await sleep(50);
    expect(await texts(page, '#alist .a .t')).toEqual(['Awake', 'Heads up', '🍌 Bought $ZUZU']);
    await page.close();
  });

  it('an alert outside the phrase book is said as title and body', async () => {
    const page = await open();
    await emit(page, 'alert', { id: 'x', title: 'Heads up', body: 'Something moved', level: 'warn' });
    expect(await bubble(page)).toBe('Heads up\nSomething moved');
    expect(await page.$eval('#bubble', (e) => e.className)).toBe('warn clickable');
    await page.close();
  });

  it('while locked, a redacted alert shows as such: bare words, info level, no chips, no details', async () => {
    const page = await open({ status: { linked: true, lock: { setup: false, locked: true, live: true } } });
    await page.keyboard.press('Escape'); // the first words
    await emit(page, 'alert', { id: 'r1', kind: 'fill', level: 'info', title: '🍌 A trade filled', body: 'Unlock Zuzu for the details.', at: Date.now(), event: 'tp_hit', redacted: true });
    expect(BOOK.tp_hit.bare).toContain(await bubble(page));
    expect(await page.$$('#bubble .acts button')).toHaveLength(0);
    expect(await page.$$('#bubble .meta')).toHaveLength(0);
    expect(await page.$eval('#bubble', (e) => e.className)).toBe('clickable');
    await emit(page, 'open', 'alerts');
    await sleep(50);
    expect(await visibleView(page)).toBe('alerts');
    expect(await texts(page, '#alist .a .t')).toEqual(['🍌 A trade filled']);
    expect(await texts(page, '#alist .a > div:nth-child(2)')).toEqual(['Unlock Zuzu for the details.']);
    expect(await page.$$('#alist .meta')).toHaveLength(0);
    await page.close();
  });

  it('shows the connection banner and the empty state', async () => {
    const page = await open();
    await emit(page, 'open', 'alerts');
    await sleep(50);
    expect(await page.$eval('#conn', (e) => [(e as HTMLElement).hidden, e.className, e.textContent])).toEqual([
      false, 'conn ok', '● Live — new alerts arrive within about 10 seconds.',
    ]);
    expect(await texts(page, '#alist .state div:last-child')).toEqual(['Nothing yet. Fills, take-profits, stop-losses and Wallet Radar moves show up here.']);
    await emit(page, 'conn', { ok: false, retryS: 20 });
    expect(await page.$eval('#conn', (e) => [e.className, e.textContent])).toEqual(['conn bad', "Can't reach korvalle.trade — retrying in 20s…"]);
    await page.close();
  });
});

describe('positions', () => {
  const OPEN = {
    linked: true,
    open: [
      { symbol: 'ZUZU', chain: 'solana', hold: null, pnlPct: 12.5, valueSol: 0.61234, unit: 'SOL', mint: 'Zuzu1111' },
      { symbol: 'HYPEB', chain: 'elysium', hold: 'all', pnlPct: -4, valueSol: 1, unit: 'HYPE', mint: 'Hype1111' },
      { symbol: 'ODD', hold: 'sl' },
    ],
  };

  it("moves the focus to the list's first control once it has loaded", async () => {
    const cases: [string, { ok?: unknown; err?: string }, string][] = [
      ['positions', { ok: OPEN }, '🤚 Hold'],
      ['a failure', { err: 'E_NET' }, 'Retry'],
    ];
    for (const [what, a, first] of cases) {
      const page = await open({ answers: { positions: { ...a, delayMs: 150 } } });
      await emit(page, 'open', 'positions');
      await page.waitForSelector('#plist button');
      await sleep(50);
      expect([what, await page.evaluate(() => document.activeElement?.textContent)]).toEqual([what, first]);
      await page.close();
    }
  });

  it('lists positions with their holds, profits and controls', async () => {
    const page = await open({ answers: { positions: { ok: OPEN }, set_hold: { ok: { ok: true } } } });
    await emit(page, 'open', 'positions');
    await page.waitForSelector('#plist .pos');
    expect(await page.$$eval('#plist .pos', (es) => es.map((e) => [...e.children].map((c) => c.textContent)))).toEqual([
      ['$ZUZU · solana', '0.6123 SOL · +12.5%'],
      ['$HYPEB · elysium · 🤚 Hold', '1.0000 HYPE · -4.0%'],
      ['$ODD · solana · 🤚 Hold+SL', '? SOL · —'],
    ]);
    expect(await texts(page, '#plist .up')).toEqual(['+12.5%']);
    expect(await texts(page, '#plist .dn')).toEqual(['-4.0%']);
    expect(await texts(page, '#plist .pos-actions')).toEqual(['🤚 Hold🤚 Hold (keep stop-loss)', '▶️ Resume auto exits']);

    // hold everything: the first press only warns
    const hold = page.locator('#plist .pos-actions button').first();
    await hold.click();
    expect(await hold.textContent()).toBe('No stop-loss! Click again');
    expect(await calls(page, 'set_hold')).toEqual([]);
    await hold.click();
    await sleep(100);
    expect(await calls(page, 'set_hold')).toEqual([{ tokenAddress: 'Zuzu1111', mode: 'all', warned: true }]);
    expect(await page.$eval('#toast', (e) => e.textContent)).toBe('🤚 On Hold — nothing sells it automatically, not even a stop-loss');
    expect((await calls(page, 'positions')).length).toBe(2);

    await page.locator('#plist .pos-actions button', { hasText: 'keep stop-loss' }).click();
    await sleep(100);
    // The list drew afresh: the focus stays on that position's controls, not lost to the page.
    expect(await page.evaluate(() => (document.activeElement?.parentElement as HTMLElement)?.dataset.mint)).toBe('Zuzu1111');
    await page.locator('#plist .pos-actions button', { hasText: 'Resume' }).click();
    await sleep(100);
    expect((await calls(page, 'set_hold')).slice(1)).toEqual([
      { tokenAddress: 'Zuzu1111', mode: 'sl', warned: false },
      { tokenAddress: 'Hype1111', mode: 'off', warned: false },
    ]);
    await page.close();
  });

  it.each([
    ['not linked', { ok: { linked: false } }, '🔗Link Telegram on korvalle.trade/account to see your bot positions.'],
    ['nothing open', { ok: { linked: true, open: [] } }, '🌱No open positions.'],
    ['a failure', { err: 'E_SERVER' }, '⚠️korvalle.trade is having a moment — try again in a minute.Retry'],
  ] as [string, { ok: unknown } | { err: string }, string][])('%s', async (_n, answer, shown) => {
    const page = await open({ answers: { positions: answer } });
    await emit(page, 'open', 'positions');
    await sleep(100);
    expect(await texts(page, '#plist .state')).toEqual([shown]);
    await page.close();
  });

  it('a failed hold shows the error as a warning', async () => {
    const page = await open({ answers: { positions: { ok: OPEN }, set_hold: { err: 'bad token' } } });
    await emit(page, 'open', 'positions');
    await page.waitForSelector('#plist .pos');
    await page.locator('#plist .pos-actions button', { hasText: 'keep stop-loss' }).click();
    await sleep(50);
    expect(await page.$eval('#toast', (e) => [e.className, e.textContent])).toEqual(['warn', 'bad token']);
    await page.close();
  });
});
