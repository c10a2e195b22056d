import { describe, expect, it } from 'vitest';
import { cutDangling, parseMarkup } from '../../src/views/markup';
import { MAX_TOTAL_MS, dueCount, schedule } from '../../src/views/typing';

describe('light markup', () => {
  it('reads list items, headings, bold and code; nothing else', () => {
    expect(parseMarkup('## Title\n- one **b**\n  • two `c`\n*x* <b>y</b>')).toEqual([
      { item: false, spans: [{ kind: 'text', text: 'Title' }] },
      { item: true, spans: [{ kind: 'text', text: 'one ' }, { kind: 'bold', text: 'b' }] },
      { item: true, spans: [{ kind: 'text', text: 'two ' }, { kind: 'code', text: 'c' }] },
      { item: false, spans: [{ kind: 'text', text: '*x* <b>y</b>' }] },
    ]);
  });

  it('leaves empty pairs and a lone dash as text', () => {
    expect(parseMarkup('****  ``  -x')).toEqual([{ item: false, spans: [{ kind: 'text', text: '****  ``  -x' }] }]);
  });

  it.each([
    ['half **bo', 'half '],
    ['**bold** and **ha', '**bold** and '],
    ['code `x', 'code '],
    ['**a** `b` c', '**a** `b` c'],
    ['**x `y', ''],
  ])('cuts dangling marks: %j → %j', (prefix, shown) => {
    expect(cutDangling(prefix)).toBe(shown);
  });
});

describe('typing schedule', () => {
  it('a long reply without punctuation takes 3.5 s in all', () => {
    const due = schedule('a'.repeat(300));
    expect(due).toHaveLength(300);
    expect(due[299]).toBeCloseTo(MAX_TOTAL_MS, 6);
  });

  it('pauses after stops, commas and line breaks, counting code points', () => {
    const base = 1000 / 45;
    const due = schedule('Hi. 🍌,\nx');
    const steps = due.map((d, i) => d - (i ? due[i - 1]! : 0));
    expect(steps.map((s) => Math.round(s - base) + 0)).toEqual([0, 0, 180, 0, 0, 70, 120, 0]);
    expect(schedule('a.b')[1]! - schedule('a.b')[0]!).toBeCloseTo(base);
  });

  it('counts the characters due at a time', () => {
    const due = [10, 20, 30];
    expect([0, 10, 25, 30, 99].map((t) => dueCount(due, t))).toEqual([0, 1, 2, 3, 3]);
  });
});
