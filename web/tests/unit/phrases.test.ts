import { describe, expect, it } from 'vitest';
import { BOOK, KINDS, PhraseBook, greetingKind, placeholdersOf, startGreeting, type Kind } from '../../src/speech/phrases';

/** A random source that walks through a fixed list of values. */
const seq = (...values: number[]): (() => number) => {
  let i = 0;
  return () => values[i++ % values.length]!;
};

const TELLING: Record<Kind, [string, string]> = {
  buy_submitted: ["Order's out: {spent} into {ticker}. I'll tell you when it lands.", "Buy sent — I'll tell you when it fills."],
  buy_filled: ['Got your {ticker} — {got}. A fresh banana for the bunch.', "Order filled — it's in your bot wallet."],
  sell_filled: ['Sold {ticker} — {pnl} ({pct}).', 'Sold — proceeds are back in your bot wallet.'],
  partial_fill: ['Partly filled on {ticker} — {left} still working.', 'Partial fill — still working on the rest.'],
  failed: ['Hmm, {ticker} failed: {reason}. Nothing was spent on the swap.', 'An order failed — unlock me for the reason.'],
  tp_hit: ['Bananas banked: {ticker} TP, {pct}.', 'TP triggered — unlock me for the numbers.'],
  sl_hit: ['Bruised banana: {ticker} stopped at {pct}.', 'Your stop did its job.'],
  trail_exit: ['{ticker} pulled back and the trail sold it — {pnl}.', 'Trailing stop filled.'],
  limit_placed: ["Okay — I'll {side} {ticker} if it reaches {price}.", "Limit set — I'll ping you if it fills."],
  limit_filled: ['That patient {ticker} limit paid off — filled at {price}.', 'Limit executed.'],
  limit_expired: ["{ticker} never reached {price} — that limit's expired.", 'Limit expired — nothing traded.'],
  bridge_sent: ['{spent} is taking the banana boat to {dest}.', "Bridge sent — I'll tell you when it lands."],
  bridge_landed: ['Touchdown: {got} on {dest}.', 'Funds arrived on the other chain.'],
  bridge_refunded: ['The bridge to {dest} was refunded — {got} back on {chain}.', "Bridge didn't complete — funds returned."],
  wr_sell: ['👀 {who} sold {ticker} ({pct} of their bag).', 'Wallet Radar: a sell.'],
  wr_move: ['{who} transferred {ticker}. Following it for 48h.', 'Wallet Radar: a transfer.'],
  new_call: ['🏃 New call: {ticker} on {chain} (MC {mc}).', "There's a new call."],
  perps_liq: ['⚠️ Your {ticker} perp is getting close to liquidation ({pct} away).', '⚠️ Liquidation risk rising.'],
  milestone: ['{ticker} hit {mult}. Your call what to do with it.', 'One of your positions crossed a multiple.'],
  big_dump: ['{ticker} just dropped hard — {pct} in a few minutes.', 'Sharp drop on one of your positions.'],
  swarm_flag: ['⛔ The network flagged {ticker}, which you hold: {reason}.', '⚠️ A token you hold was flagged.'],
  idle: ['Just stretching my peel. All good here.', 'All quiet.'],
  welcome_back: ["Welcome back — I'm all ears. Well, all peel.", 'Welcome back!'],
  greet_morning: ['Morning! Coffee first, charts second.', 'Good morning!'],
  greet_afternoon: ["Afternoon snack? I'm a banana, so, no comment.", 'Good afternoon!'],
  greet_evening: ['Evening! The night shift begins.', 'Good evening!'],
  greet_night: ['Hi! Moonlit banana, at your service.', 'Hey, night owl.'],
};

const CHIPS: Record<Kind, string> = {
  buy_submitted: '',
  buy_filled: 'Set TP 2×→tp:2|Show position→positions|Scan again→scan',
  sell_filled: "Nice 🍌→ack|What's next?→chat|Positions→positions",
  partial_fill: 'Show position→positions',
  failed: 'Why?→why|Positions→positions',
  tp_hit: "Nice 🍌→ack|What's next?→chat|Positions→positions",
  sl_hit: 'Okay→ack|What happened?→why|Positions→positions',
  trail_exit: 'Nice 🍌→ack|Positions→positions',
  limit_placed: 'Wallet→wallet',
  limit_filled: 'Show position→positions',
  limit_expired: 'Wallet→wallet',
  bridge_sent: '',
  bridge_landed: 'Wallet→wallet',
  bridge_refunded: 'Wallet→wallet',
  wr_sell: 'Scan it→scan|All alerts→alerts',
  wr_move: 'Scan it→scan|All alerts→alerts',
  new_call: 'Scan it→scan|Tell me about it→why',
  perps_liq: 'All alerts→alerts',
  milestone: 'Show position→positions|Sell…→sell',
  big_dump: 'Why did it dump?→why|Show position→positions|Sell…→sell',
  swarm_flag: 'Scan it→scan|Show position→positions|Sell…→sell',
  idle: 'Positions→positions|All good→ack',
  welcome_back: 'Catch me up→alerts|Positions→positions',
  greet_morning: 'Catch me up→alerts|Positions→positions',
  greet_afternoon: 'Catch me up→alerts|Positions→positions',
  greet_evening: 'Catch me up→alerts|Positions→positions',
  greet_night: 'Catch me up→alerts|Positions→positions',
};

describe('phrase book data', () => {
  it('has all 27 kinds', () => {
    expect(KINDS.sort()).toEqual(Object.keys(TELLING).sort());
  });

  it.each(KINDS)('%s: 25 distinct lines, 5 distinct bare texts, the telling ones, listed placeholders only', (kind) => {
    const e = BOOK[kind];
    expect(e.lines).toHaveLength(25);
    expect(new Set(e.lines).size).toBe(25);
    expect(e.bare).toHaveLength(5);
    expect(new Set(e.bare).size).toBe(5);
    expect(e.lines).toContain(TELLING[kind][0]);
    expect(e.bare).toContain(TELLING[kind][1]);
    for (const line of e.lines) {
      for (const p of placeholdersOf(line)) expect(e.uses as readonly string[]).toContain(p);
      expect(line.replace(/\{\w+\}/g, '')).not.toMatch(/[{}]/);
    }
    for (const b of e.bare) expect(placeholdersOf(b)).toEqual([]);
    const chips = e.chips.map((c) => `${c.label}→${c.act}${'arg' in c ? `:${c.arg}` : ''}`).join('|');
    expect(chips).toBe(CHIPS[kind]);
  });

  it('failed: every line uses the reason; the side only in the two quoted lines', () => {
    const lines = BOOK.failed.lines;
    for (const l of lines) expect(l).toContain('{reason}');
    expect(lines.filter((l) => l.includes('{side}'))).toEqual([
      'Failed to {side} {ticker} ({reason}).',
      "That {ticker} {side} didn't land. {reason}.",
    ]);
  });
});

describe('phrase picker', () => {
  const full = { ticker: '$ZUZU', spent: '0.5 SOL', got: '1.2M $ZUZU', chain: 'sol', mc: '$1.2M' };

  // The picker remembers the last 5 picks and skips them, so a pick can come back once
  // five others have followed it: with a source stuck at 0 the 7th pick repeats the 1st.
  it('never repeats within 5 picks when 25 lines are usable; a line may come back after that', () => {
    const book = new PhraseBook(seq(0));
    const picks = Array.from({ length: 7 }, () => book.say('buy_filled', full).text);
    expect(new Set(picks.slice(0, 6)).size).toBe(6);
    expect(picks[6]).toBe(picks[0]);
  });

  it('never repeats within 5 picks with a random source either', () => {
    const book = new PhraseBook();
    const picks = Array.from({ length: 200 }, () => book.say('idle').text);
    for (let i = 5; i < picks.length; i++) expect(picks.slice(i - 4, i)).not.toContain(picks[i]);
  });

  it('locked: a bare text and no chips, whatever values were given', () => {
    const book = new PhraseBook(seq(0.3, 0.9, 0.1));
    for (let i = 0; i < 10; i++) {
      const p = book.say('buy_filled', full, { locked: true });
      expect(BOOK.buy_filled.bare).toContain(p.text);
      expect(p.chips).toEqual([]);
      expect(p.text).not.toContain('$ZUZU');
    }
  });

  it('locked kinds without placeholders still say bare texts', () => {
    const p = new PhraseBook().say('idle', {}, { locked: true });
    expect(BOOK.idle.bare).toContain(p.text);
  });

  it('fills placeholders and gives the kind chips and mood', () => {
    const p = new PhraseBook(seq(0)).say('buy_filled', full);
    expect(p.text).toBe('Got your $ZUZU — 1.2M $ZUZU. A fresh banana for the bunch.');
    expect(p.mood).toBe('happy');
    expect(p.chips.map((c) => c.act)).toEqual(['tp', 'positions', 'scan']);
  });

  it('sell_filled and trail_exit turn sad when pct starts with "-"', () => {
    const b = new PhraseBook();
    expect(b.say('sell_filled', { ticker: '$A', pct: '-12%', pnl: '-0.1 SOL' }).mood).toBe('sad');
    expect(b.say('sell_filled', { ticker: '$A', pct: '+12%', pnl: '0.1 SOL' }).mood).toBe('happy');
    expect(b.say('trail_exit', { ticker: '$A', pct: '-3%' }).mood).toBe('sad');
    expect(b.say('trail_exit', { ticker: '$A', pct: '+3%' }).mood).toBe('happy');
    expect(b.say('tp_hit', { ticker: '$A', pct: '-3%' }).mood).toBe('hype');
  });

  it('never chooses a template whose value is empty while another line is usable', () => {
    const b = new PhraseBook();
    for (let i = 0; i < 100; i++) {
      const p = b.say('sell_filled', { ticker: '$A', pct: '', pnl: '1 SOL', got: '', mult: '', chain: '' });
      expect(p.text).not.toMatch(/\(\)|: \.|— \.$/);
      const line = BOOK.sell_filled.lines.find((l) => l.replace('{ticker}', '$A').replace('{pnl}', '1 SOL') === p.text);
      expect(line).toBeDefined();
      expect(placeholdersOf(line!).every((x) => x === 'ticker' || x === 'pnl')).toBe(true);
    }
  });

  it('falls back to bare texts when no line has its values', () => {
    const p = new PhraseBook().say('bridge_landed', { got: '' });
    expect(BOOK.bridge_landed.bare).toContain(p.text);
  });

  it('takes the random position modulo the count', () => {
    const p = new PhraseBook(seq(0.9999999)).say('idle');
    expect(p.text).toBe(BOOK.idle.lines[24]);
    const q = new PhraseBook(seq(1)).say('idle');
    expect(q.text).toBe(BOOK.idle.lines[0]);
  });
});

describe('greetings', () => {
  it.each([
    [4, 'greet_night'], [5, 'greet_morning'], [11, 'greet_morning'], [12, 'greet_afternoon'], [16, 'greet_afternoon'],
    [17, 'greet_evening'], [21, 'greet_evening'], [22, 'greet_night'], [0, 'greet_night'],
  ])('hour %i → %s', (h, kind) => {
    expect(greetingKind(h)).toBe(kind);
  });

  it('stays quiet within 30 minutes, welcomes back within 12 hours, else greets by the hour', () => {
    const now = 1_800_000_000_000;
    expect(startGreeting(now - 29 * 60_000, now, 9)).toBeNull();
    expect(startGreeting(now - 31 * 60_000, now, 9)).toBe('welcome_back');
    expect(startGreeting(now - 11 * 3600_000, now, 9)).toBe('welcome_back');
    expect(startGreeting(now - 13 * 3600_000, now, 9)).toBe('greet_morning');
    expect(startGreeting(0, now, 4)).toBe('greet_night');
  });
});
