import { describe, expect, it } from 'vitest';
import { PositionWatcher, pnlText, readPositions, type WatchDeps } from '../../src/views/positions';
import { PhraseBook, type Kind, type Values } from '../../src/speech/phrases';

function watcher(opts: { stored?: Record<string, number>; panel?: boolean } = {}) {
  const book = new PhraseBook(() => 0);
  const state = {
    now: 1_000_000,
    lastInput: 1_000_000,
    open: [] as unknown[],
    said: [] as { kind: Kind; values: Values; level: unknown }[],
    saved: [] as Record<string, number>[],
    polls: 0,
    awake: true,
  };
  let lastPhrase: { kind: Kind; values: Values } | null = null;
  const deps: WatchDeps = {
    invoke: async () => {
      state.polls++;
      return { linked: true, open: state.open } as never;
    },
    now: () => state.now,
    awake: () => state.awake,
    panelOpen: () => opts.panel ?? false,
    lastInput: () => state.lastInput,
    phrase: (kind, values) => {
      lastPhrase = { kind, values };
      return book.say(kind, values);
    },
    sayPhrase: (_p, o) => state.said.push({ ...lastPhrase!, level: o.level }),
    setMood: () => undefined,
    loadMilestones: () => opts.stored ?? {},
    saveMilestones: (m) => state.saved.push({ ...m }),
  };
  return { w: new PositionWatcher(deps), state };
}

const pos = (pnlPct: number, symbol = 'ZUZU') => ({ symbol, pnlPct, mint: 'M' });

describe('position watcher', () => {
  it('from 1.5× straight to 12× announces only 10×; 20× later announces nothing', async () => {
    const { w, state } = watcher();
    state.open = [pos(50)];
    await w.run();
    expect(state.said).toEqual([]);
    state.open = [pos(1100)];
    await w.run();
    expect(state.said.map((s) => [s.kind, s.values.mult, s.values.pct, s.level])).toEqual([['milestone', '10×', '+1100%', 'good']]);
    expect(state.saved).toEqual([{ 'solana:ZUZU': 10 }]);
    state.open = [pos(1900)];
    await w.run();
    expect(state.said).toHaveLength(1);
  });

  it('a stored milestone is not said again; keys without a position are forgotten', async () => {
    const { w, state } = watcher({ stored: { 'solana:ZUZU': 2, 'solana:GONE': 5 } });
    state.open = [pos(120)];
    await w.run();
    expect(state.said).toEqual([]);
    state.open = [pos(420)];
    await w.run();
    expect(state.saved.at(-1)).toEqual({ 'solana:ZUZU': 5 });
  });

  it('a fall from +80 % to +50 % within 15 minutes is a big dump of 30 points, once an hour', async () => {
    const { w, state } = watcher();
    state.open = [pos(80)];
    await w.run();
    state.now += 5 * 60_000;
    state.open = [pos(50)];
    await w.run();
    expect(state.said.map((s) => [s.kind, s.values.pct, s.level])).toEqual([['big_dump', '\u221230%', 'warn']]);
    state.now += 5 * 60_000;
    state.open = [pos(20)];
    await w.run();
    expect(state.said).toHaveLength(1);
  });

  it('samples older than 15 minutes no longer make a peak', async () => {
    const { w, state } = watcher();
    state.open = [pos(80)];
    await w.run();
    state.now += 16 * 60_000;
    state.open = [pos(50)];
    await w.run();
    expect(state.said).toEqual([]);
  });

  it('runs every 300 s when idle with the panel closed, every 90 s after input', async () => {
    const { w, state } = watcher();
    await w.run();
    state.lastInput = state.now - 11 * 60_000;
    expect(w.period()).toBe(300_000);
    state.now += 120_000;
    w.check();
    expect(state.polls).toBe(1);
    state.lastInput = state.now;
    expect(w.period()).toBe(90_000);
    w.check();
    expect(state.polls).toBe(2);
    expect(watcher({ panel: true }).w.period()).toBe(90_000);
  });

  it('asks nothing while paused, locked or unlinked', async () => {
    const { w, state } = watcher();
    state.awake = false;
    await w.run();
    expect(state.polls).toBe(0);
  });
});

describe('positions answer', () => {
  it('defaults the chain and unit and reads missing numbers as unknown', () => {
    expect(readPositions({ linked: true, open: [{ symbol: 'A', hold: null }] }).open[0]).toEqual({
      symbol: 'A', chain: 'solana', hold: null, pnlPct: null, valueSol: null, unit: 'SOL', mint: null,
    });
    expect(readPositions({ linked: false }).linked).toBe(false);
    expect(readPositions(null)).toEqual({ linked: true, open: [] });
    expect([null, 0, 12.34, -3.06].map(pnlText)).toEqual(['—', '+0.0%', '+12.3%', '-3.1%']);
  });
});
