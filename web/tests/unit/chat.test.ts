import { describe, expect, it } from 'vitest';
import { trimLog } from '../../src/views/chat';
import { CONTEXT_TURNS, ChatHistory, HISTORY_MAX } from '../../src/views/history';
import { cardTexts } from '../../src/views/proposalCard';

const buy = {
  id: 'pr_1',
  intent: { side: 'buy', symbol: 'ZUZU', token: 'Zuzu1111', chain: 'solana', amount: 0.5, via: 'bot' },
  card: { verdict: 'green', verdictReason: 'no red flags', amountUsd: 74.6 },
  needsOverride: false,
};

describe('proposal card texts', () => {
  it('a buy names size, coin, dollars and the PIN check', () => {
    const t = cardTexts(buy, { everyTrade: true }, false);
    expect(t.header).toBe('BUY $ZUZU');
    expect(t.rows).toEqual([['Size', '0.5 SOL (~$75)'], ['Chain', 'solana'], ['Wallet', 'korvallebot wallet'], ['Scanner', 'no red flags']]);
    expect(t.what).toBe("Confirm = buy $ZUZU with 0.5 SOL (~$75) from your korvallebot wallet. You'll check it once more with your PIN before it's sent.");
    expect(t.blocked).toBeNull();
    expect(cardTexts(buy, { everyTrade: true }, true).what).toContain('with your PIN / Touch ID before');
    expect(cardTexts(buy, { everyTrade: false }, true).what).toContain("once more before it's sent.");
  });

  it('a sell of a nameless token on another chain', () => {
    const t = cardTexts({ id: 'x', intent: { side: 'sell', token: '0xabcdef0123', chain: 'base', pct: 25, via: 'bot' }, card: {} }, { everyTrade: false }, false);
    expect(t.header).toBe('SELL 0xabcd…');
    expect(t.rows[0]).toEqual(['Size', '25% of position']);
    expect(t.what).toBe("Confirm = sell 25% of your 0xabcd…. You'll check it once more before it's sent.");
  });

  it('blocks trades of the own wallet, and DANGER tokens above all', () => {
    expect(cardTexts({ ...buy, intent: { ...buy.intent, via: 'wallet' } }, { everyTrade: true }, false).blocked).toBe(
      'Signs with your own wallet — finish it in the Terminal.',
    );
    expect(cardTexts({ ...buy, intent: { ...buy.intent, via: 'wallet' }, needsOverride: true }, { everyTrade: true }, false).blocked).toBe(
      "Scanner says DANGER — only the Terminal's typed override can buy this.",
    );
  });
});

describe('chat history', () => {
  it('hands out copies of the last twelve turns and counts local answers', () => {
    const h = new ChatHistory();
    for (let i = 0; i < 20; i++) h.add(i % 2 ? 'assistant' : 'user', `t${i}`);
    const r = h.recent();
    expect(r).toHaveLength(12);
    expect(r[0]).toEqual({ role: 'user', text: 't8' });
    r[0]!.text = 'changed';
    expect(h.recent()[0]!.text).toBe('t8');
    h.countLocal();
    expect(h.localAnswers).toBe(1);
  });

  it('keeps a bounded number of turns, the newest, and still sends the last twelve', () => {
    const h = new ChatHistory();
    const n = HISTORY_MAX * 3 + 7;
    for (let i = 0; i < n; i++) h.add('user', `t${i}`);
    expect(h.length).toBe(HISTORY_MAX);
    expect(h.recent().map((t) => t.text)).toEqual(
      Array.from({ length: CONTEXT_TURNS }, (_, i) => `t${n - CONTEXT_TURNS + i}`),
    );
  });
});

describe('chat log on screen', () => {
  it('keeps the newest entries: the oldest leave the top past the bound', () => {
    const entries = Array.from({ length: 7 }, (_, i) => i);
    const log = {
      get childElementCount() {
        return entries.length;
      },
      get firstElementChild() {
        return entries.length ? ({ remove: () => entries.shift() } as unknown as Element) : null;
      },
    };
    trimLog(log, 5);
    expect(entries).toEqual([2, 3, 4, 5, 6]);
    trimLog(log, 5);
    expect(entries).toHaveLength(5);
  });
});
