import { describe, expect, it } from 'vitest';
import { ChatHistory } from '../../src/views/history';
import { ScanView, type ScanDeps, type ScanLog } from '../../src/views/scan';
import {
  addRecent, cardText, chainOf, chooserChips, chooserText, money, readCard, readLookup, readRecent, readWatch,
  summaryTurn, watchChange, type ScanRecord, type WatchEntry,
} from '../../src/views/scanText';

const SOL = 'So1anaAddr9xYzAbCdEfGhJkLmNpQrStUvWx12345';
const EVM = '0xAbCdEf0123456789abcdef0123456789ABCDEF01';
const DAY = 86_400_000;

describe('scan texts', () => {
  it('turns chain words into chain ids in order', () => {
    const cases: [string | undefined, string | null][] = [
      [undefined, null], ['  ', null], ['SOL', 'solana'], ['on solana', 'solana'], ['ely', 'elysium'], ['hyperliquid', 'elysium'],
      ['robinhood chain', 'robinhood'], ['rh', 'robinhood'], ['rh chain', 'robinhood'], ['rhino', null], ['Base', 'base'],
      ['base chain', 'base'], ['basement', null], ['eth', 'ethereum'], ['mainnet', 'ethereum'], ['the ethereum one', 'ethereum'],
      ['polygon', null],
    ];
    for (const [word, id] of cases) expect([word, chainOf(word)]).toEqual([word, id]);
  });

  it('writes money by size', () => {
    const cases: [number, string][] = [[2_345_000_000, '$2.35B'], [1e9, '$1.00B'], [1_500_000, '$1.50M'], [130_000, '$130.0K'], [999.6, '$1000'], [12.4, '$12']];
    for (const [v, t] of cases) expect(money(v)).toBe(t);
  });

  it('builds the card with its lines, dropping a headline the verdict already says', () => {
    const card = readCard({ symbol: 'ZUZU', verdict: 'green', headline: 'Liquidity locked', mcUsd: 130_000, liqUsd: 40_000 });
    expect(cardText(SOL, 'solana', card)).toBe(`**$ZUZU** · ◎ Solana · ✅ No red flags found\nLiquidity locked\nMC $130.0K · liq $40.0K\n\`${SOL}\``);
    const bare = readCard({ verdict: 'red', headline: 'red' });
    expect(cardText(EVM, 'base', bare)).toBe(`**0xAbCd…EF01** · 🔵 Base · ⛔ RED\n\`${EVM}\``);
    expect(cardText(EVM, 'base', readCard({ verdict: 'odd', headline: 'x', liqUsd: 5 }))).toBe(`**0xAbCd…EF01** · 🔵 Base · ❔ Not checked\nx\nliq $5\n\`${EVM}\``);
  });

  it('writes the summary turn by origin', () => {
    const card = readCard({ symbol: 'ZUZU', verdict: 'amber', headline: 'New pool', mcUsd: 2_000_000 });
    expect(summaryTurn(SOL, 'solana', 'clipboard', card)).toBe(`[I scanned $ZUZU ${SOL} on Solana (from the clipboard): ⚠️ Caution — New pool, MC $2.00M.]`);
    expect(summaryTurn(EVM, 'robinhood', 'typed', readCard({ verdict: 'green', headline: 'ok' }))).toBe(`[I scanned ${EVM} on Robinhood Chain (you asked): ✅ No red flags found — ok.]`);
  });

  it('writes the chooser for none, unknown and several chains', () => {
    expect(chooserText(EVM, readLookup({ kind: 'none', options: [], searched: ['base', 'ethereum'] }))).toBe(
      "0xAbCd…EF01 isn't a token on Base or Ethereum — double-check the address?",
    );
    expect(chooserText(EVM, readLookup({ kind: 'none', searched: ['base', 'ethereum', 'robinhood'] }))).toBe(
      "0xAbCd…EF01 isn't a token on Base, Ethereum or Robinhood Chain — double-check the address?",
    );
    expect(chooserText(EVM, readLookup({ kind: 'unknown', options: [{ chain: 'base', checked: false }] }))).toBe(
      "I couldn't confirm which chain 0xAbCd…EF01 is on (a chain didn't answer). Pick one:",
    );
    const several = readLookup({ kind: 'many', options: [{ chain: 'base', liqUsd: 50_000, checked: true }, { chain: 'ethereum', checked: false }] });
    expect(chooserText(EVM, several)).toBe('0xAbCd…EF01 exists on more than one chain — most liquidity on Base. Which one?');
    expect(chooserChips(several)).toEqual([
      { label: '🔵 Base · $50.0K liq ⭐', chain: 'base' },
      { label: "🔹 Ethereum · couldn't check", chain: 'ethereum' },
    ]);
    const unchecked = readLookup({ kind: 'many', options: [{ chain: 'base', liqUsd: 50_000, checked: false }] });
    expect(chooserText(EVM, unchecked)).toBe('0xAbCd…EF01 exists on more than one chain. Which one?');
  });

  it('keeps one recent record per token, newest first, at most ten, none older than a day', () => {
    const rec = (address: string, at: number, chain: ScanRecord['chain'] = 'solana'): ScanRecord => ({
      address, chain, symbol: '', verdict: 'green', headline: '', mcUsd: null, at, via: 'typed',
    });
    let list: ScanRecord[] = [];
    list = addRecent(list, rec(EVM, 1, 'base'), 1);
    list = addRecent(list, rec(SOL, 2), 2);
    list = addRecent(list, rec(EVM.toLowerCase(), 3, 'base'), 3);
    expect(list.map((r) => [r.address, r.at])).toEqual([[EVM.toLowerCase(), 3], [SOL, 2]]);
    for (let i = 0; i < 10; i++) list = addRecent(list, rec(`addr${i}`, 10 + i), 10 + i);
    expect(list).toHaveLength(10);
    expect(list.at(-1)!.address).toBe('addr0');
    const now = 1_000 * DAY;
    const stored = [rec('young', now - DAY + 1), rec('old', now - DAY), { ...rec('bad', now), chain: 'polygon' }, { address: 5, at: now }, 'x', { ...rec('noat', now), at: 'now' }];
    expect(readRecent(JSON.parse(JSON.stringify(stored)), now).map((r) => r.address)).toEqual(['young']);
  });

  it('reports a 25 % move from the last baseline, and a turn to red', () => {
    const w: WatchEntry = { address: SOL, chain: 'solana', symbol: 'ZUZU', mcUsd: 100_000, verdict: 'green', until: 0 };
    expect(watchChange(w, readCard({ verdict: 'green', mcUsd: 130_000 }))).toBe('👁 $ZUZU pumped +30% — MC $100.0K → $130.0K');
    expect(watchChange({ ...w, mcUsd: 130_000 }, readCard({ verdict: 'green', mcUsd: 140_000 }))).toBeNull();
    expect(watchChange(w, readCard({ verdict: 'amber', mcUsd: 60_000 }))).toBe('👁 $ZUZU dumped -40% — MC $100.0K → $60.0K');
    expect(watchChange(w, readCard({ verdict: 'red', headline: 'LP pulled', mcUsd: 100_000 }))).toBe('👁 $ZUZU just turned ⛔ RED: LP pulled');
    expect(watchChange({ ...w, verdict: 'red' }, readCard({ verdict: 'red', mcUsd: 100_000 }))).toBeNull();
    expect(watchChange({ ...w, mcUsd: null }, readCard({ verdict: 'green', mcUsd: 999_999 }))).toBeNull();
  });

  it('drops expired and malformed watch entries at load', () => {
    const now = 5 * DAY;
    const e = (address: string, until: number) => ({ address, chain: 'base', symbol: 'X', mcUsd: 1, verdict: 'green', until });
    expect(readWatch([e('a', now + 1), e('b', now), { ...e('c', now + 1), chain: 'x' }, null], now).map((w) => w.address)).toEqual(['a']);
  });
});

// ---- the view, with a fake log and fake services ------------------------------------------------

type Said = { text: string; opts: Parameters<ScanDeps['say']>[1] };

function fixture(answers: Record<string, (args: unknown) => unknown>, opts: { panel?: boolean; store?: { recent?: unknown; watch?: unknown } } = {}) {
  const state = {
    entries: [] as { role: string; text: string; error?: string; chips: string[]; retry?: (() => void) | null; chipRuns: (() => void)[] }[],
    said: [] as Said[],
    calls: [] as [string, unknown][],
    recent: opts.store?.recent ?? [],
    watch: opts.store?.watch ?? [],
    now: 10 * DAY,
    intervals: [] as { fn: () => void; ms: number; id: number }[],
    opened: [] as string[],
    agent: [] as string[],
    moods: [] as string[],
    pref: true,
    linked: true,
  };
  const find = (el: HTMLElement) => state.entries[(el as unknown as { i: number }).i]!;
  const log: ScanLog = {
    addEntry: (role, text = '') => {
      state.entries.push({ role, text, chips: [], chipRuns: [] });
      return { i: state.entries.length - 1 } as unknown as HTMLElement;
    },
    showTyping: () => undefined,
    typeInto: async (el, text) => void (find(el).text = text),
    chips: (el, chips) => {
      find(el).chips = chips.map((c) => c.label);
      find(el).chipRuns = chips.map((c) => c.run);
    },
    errorEntry: (el, text, retry) => Object.assign(find(el), { error: `⚠️ ${text}`, retry }),
    setStick: () => undefined,
    scroll: () => undefined,
    sendToAgent: async (t) => void state.agent.push(t),
  };
  const history = new ChatHistory();
  let nextId = 1;
  const deps: ScanDeps = {
    log: () => log,
    history,
    invoke: async <T,>(cmd: string, args?: object): Promise<T> => {
      state.calls.push([cmd, args]);
      const a = answers[cmd];
      if (!a) throw new Error(`no answer for ${cmd}`);
      return a(args) as T;
    },
    errorAfterCall: async (e) => (e instanceof Error ? e.message : String(e)),
    panelOpen: () => opts.panel ?? true,
    open: async (v) => void state.opened.push(v),
    say: (text, o) => void state.said.push({ text, opts: o }),
    mood: (m) => void state.moods.push(m),
    markInput: () => undefined,
    linked: () => state.linked,
    lockedOrUnset: () => false,
    paused: () => false,
    clipboardPref: () => state.pref,
    loadRecent: () => readRecent(state.recent, state.now),
    saveRecent: (l) => void (state.recent = JSON.parse(JSON.stringify(l))),
    loadWatch: () => readWatch(state.watch, state.now),
    saveWatch: (l) => void (state.watch = JSON.parse(JSON.stringify(l))),
    now: () => state.now,
    setInterval: (fn, ms) => {
      const id = nextId++;
      state.intervals.push({ fn, ms, id });
      return id;
    },
    clearInterval: (id) => void (state.intervals = state.intervals.filter((i) => i.id !== id)),
  };
  return { view: new ScanView(deps), state, history };
}

const GREEN = { card: { symbol: 'ZUZU', verdict: 'green', headline: 'Liquidity locked', mcUsd: 100_000, liqUsd: 40_000 } };

describe('scan view', () => {
  it('scans a base58 address on solana without asking where it lives', async () => {
    const { view, state, history } = fixture({ scan: () => GREEN });
    await view.scan(SOL, undefined, 'typed', { said: true });
    expect(state.calls).toEqual([['scan', { chain: 'solana', tokenAddress: SOL }]]);
    expect(state.entries).toHaveLength(1);
    expect(state.entries[0]!.text).toContain('**$ZUZU** · ◎ Solana · ✅ No red flags found');
    expect(state.entries[0]!.chips).toEqual(['Buy', 'Tell me about it', '👁 Watch']);
    expect(history.recent().map((t) => t.role)).toEqual(['user', 'assistant']);
    expect(history.recent()[1]!.text).toMatch(/^\[I scanned \$ZUZU .* \(you asked\): .*\]\n\$ZUZU · ◎ Solana/);
    expect(state.said).toEqual([]); // the panel is open: only the chat log
    expect(state.moods).toEqual(['happy']);
    expect((state.recent as ScanRecord[]).map((r) => r.via)).toEqual(['typed']);
  });

  it('asks where a 0x address lives and offers the chains when there are several', async () => {
    const { view, state } = fixture(
      { where_is: () => ({ kind: 'many', options: [{ chain: 'base', liqUsd: 9000, checked: true }, { chain: 'ethereum', liqUsd: 100, checked: true }], searched: [] }), scan: () => GREEN },
      { panel: false },
    );
    await view.scan(EVM, undefined, 'menu');
    expect(state.calls).toEqual([['where_is', { tokenAddress: EVM }]]);
    expect(state.entries.map((e) => e.text)).toEqual([`scan ${EVM}`, '0xAbCd…EF01 exists on more than one chain — most liquidity on Base. Which one?']);
    expect(state.said.map((s) => s.text)).toEqual(['Scanning 0xAbCd…EF01…', '0xAbCd…EF01 exists on more than one chain — most liquidity on Base. Which one?']);
    expect(state.said[1]!.opts!.ms).toBe(20_000);
    expect(state.said[1]!.opts!.actions!.map((a) => a.label)).toEqual(['🔵 Base · $9.0K liq ⭐', '🔹 Ethereum · $100 liq']);
    state.entries[1]!.chipRuns[1]!();
    await new Promise((r) => setTimeout(r, 0));
    expect(state.calls.at(-1)).toEqual(['scan', { chain: 'ethereum', tokenAddress: EVM }]);
    expect(state.entries[2]!.text).toBe('🔹 Ethereum');
  });

  it('takes the one chain a lookup found, and says the card when the panel is closed', async () => {
    const { view, state } = fixture({ where_is: () => ({ kind: 'one', options: [{ chain: 'base', checked: true }] }), scan: () => ({ card: { verdict: 'red', headline: 'Honeypot' } }) }, { panel: false });
    await view.scan(EVM, undefined, 'clipboard');
    expect(state.calls.map((c) => c[0])).toEqual(['where_is', 'scan']);
    const note = state.said.at(-1)!;
    expect(note.text).toBe(`0xAbCd…EF01 · 🔵 Base · ⛔ RED\nHoneypot\n${EVM}`);
    expect(note.opts).toMatchObject({ level: 'bad', ms: 15_000 });
    expect(note.opts!.actions!.map((a) => a.label)).toEqual(['Buy', 'Tell me about it', '👁 Watch', 'Open chat']);
  });

  it('shows failures with a retry that scans again', async () => {
    let fail = true;
    const { view, state, history } = fixture({
      where_is: () => { throw new Error('no connection'); },
      scan: () => { if (fail) throw new Error('Scanner is busy'); return GREEN; },
    }, { panel: false });
    await view.scan(EVM, undefined, 'alert');
    expect(state.entries[1]!.error).toBe("⚠️ Couldn't tell which chain 0xAbCd…EF01 is on: no connection");
    expect(state.said.at(-1)).toEqual({ text: "Couldn't tell which chain 0xAbCd…EF01 is on: no connection", opts: { level: 'bad' } });
    await view.scan(SOL, 'eth', 'typed');
    expect(state.entries.at(-1)!.error).toBe("⚠️ Couldn't scan So1ana…2345 on Ethereum: Scanner is busy");
    expect(history.recent().at(-1)!.text).toBe("Couldn't scan So1ana…2345 on Ethereum: Scanner is busy");
    fail = false;
    const before = state.entries.length;
    state.entries.at(-1)!.retry!();
    await new Promise((r) => setTimeout(r, 0));
    expect(state.calls.at(-1)).toEqual(['scan', { chain: 'ethereum', tokenAddress: SOL }]);
    expect(state.entries.length).toBe(before + 1); // "said": no second user entry
  });

  it('replays the recent scans oldest first with their chips', () => {
    const rec = (address: string, at: number) => ({ address, chain: 'solana', symbol: 'A', verdict: 'green', headline: 'h', mcUsd: 5, at, via: 'menu' });
    const { view, state, history } = fixture({}, { store: { recent: [rec('newer', 10 * DAY - 5), rec('older', 10 * DAY - 9)] } });
    view.replay();
    expect(state.entries.map((e) => e.text.split('\n')[0])).toEqual(['scan older', '**$A** · ◎ Solana · ✅ No red flags found', 'scan newer', '**$A** · ◎ Solana · ✅ No red flags found']);
    expect(state.entries[1]!.chips).toEqual(['Buy', 'Tell me about it', '👁 Watch']);
    expect(history.recent()).toHaveLength(4);
  });

  it('watches up to five tokens once each, and reports a move from the new baseline only', async () => {
    let mc = 100_000;
    const { view, state } = fixture({ scan: () => ({ card: { symbol: 'ZUZU', verdict: 'green', headline: 'ok', mcUsd: mc } }) });
    await view.watch(SOL, 'solana', 'ZUZU', 100_000, 'green');
    await view.watch(SOL, 'solana', 'ZUZU', 100_000, 'green');
    expect(state.said.map((s) => s.text)).toEqual(['Already watching $ZUZU. 👁']);
    expect(state.entries.map((e) => e.text)).toEqual(["👁 Watching $ZUZU on Solana for 24 h — I'll tell you if it moves 25% or turns red."]);
    for (let i = 0; i < 5; i++) await view.watch(`tok${i}`, 'base', '', 1, 'green');
    expect(view.watching().map((w) => w.address)).toEqual(['tok0', 'tok1', 'tok2', 'tok3', 'tok4']);

    const one = fixture({ scan: () => ({ card: { symbol: 'ZUZU', verdict: 'green', headline: 'ok', mcUsd: mc } }) });
    await one.view.watch(SOL, 'solana', 'ZUZU', 100_000, 'green');
    mc = 130_000;
    await one.view.checkWatch();
    expect(one.state.said.at(-1)!.text).toBe('👁 $ZUZU pumped +30% — MC $100.0K → $130.0K');
    expect(one.state.said.at(-1)!.opts).toMatchObject({ alert: true, level: 'warn', ms: 12_000 });
    mc = 140_000;
    const n = one.state.said.length;
    await one.view.checkWatch();
    expect(one.state.said).toHaveLength(n);
    one.state.said.at(-1)!.opts!.actions![0]!.run(); // Tell me why
    await new Promise((r) => setTimeout(r, 0));
    expect(one.state.agent).toEqual([`$ZUZU (${SOL} on Solana): why did it move?`]);
    one.state.said.at(-1)!.opts!.actions![1]!.run(); // Stop watching
    expect(one.view.watching()).toEqual([]);
    one.state.now += DAY; // nothing left to check
    await one.view.checkWatch();
    expect(one.state.calls.filter((c) => c[0] === 'scan')).toHaveLength(2);
  });

  it('offers a copied address only while the preference is on and the page linked', async () => {
    const { view, state } = fixture({ scan: () => GREEN, where_is: () => ({ kind: 'one', options: [{ chain: 'base', checked: true }] }) });
    const found = { kind: 'evm', address: EVM };
    const offered = (): number => state.said.length;
    for (const [why, set] of [
      ['paused', () => view.restartOffers(false)],
      ['the preference off', () => ((state.pref = false), view.restartOffers(true))],
      ['not linked', () => ((state.pref = true), (state.linked = false), view.restartOffers(true))],
    ] as const) {
      set();
      expect(view.offering(), why).toBe(false);
      view.clipboardFound(found);
      expect(offered(), why).toBe(0);
    }
    state.linked = true;
    view.restartOffers(true);
    expect(view.offering()).toBe(true);
    expect(state.intervals.filter((i) => i.ms < 60_000)).toEqual([]); // the shell watches, the page never polls
    view.clipboardFound(null);
    view.clipboardFound({ kind: 'evm' });
    expect(state.said).toEqual([]);
    view.clipboardFound(found);
    expect(state.said[0]!.text).toBe('You copied a contract address (0xAbCd…EF01). Scan it?');
    expect(state.said[0]!.opts!.ms).toBe(12_000);
    expect(state.said[0]!.opts!.actions!.map((a) => a.label)).toEqual(['Scan', 'Ignore']);
    state.said[0]!.opts!.actions![0]!.run();
    await new Promise((r) => setTimeout(r, 0));
    expect(state.recent).toMatchObject([{ address: EVM, chain: 'base', via: 'clipboard' }]);
  });
});
