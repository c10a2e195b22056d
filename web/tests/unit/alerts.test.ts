import { describe, expect, it } from 'vitest';
import { ALERTS_MAX, AlertStore, SEEN_IDS_MAX, alertKind, alertValues, readAlert, shortHash } from '../../src/views/alerts';

const alert = (id: unknown, extra: Record<string, unknown> = {}) => readAlert({ id, title: 't', body: 'b', level: 'good', ...extra });

describe('alert store', () => {
  it('the same id twice is kept once; an alert without id is refused', () => {
    const s = new AlertStore();
    expect(s.add(alert('a')!)).toBe(true);
    expect(s.add(alert('a')!)).toBe(false);
    expect(s.list).toHaveLength(1);
    expect(readAlert({ title: 'x' })).toBeNull();
    expect(readAlert({ id: null, redacted: true })).toBeNull();
    expect(readAlert('nope')).toBeNull();
  });

  it('the 101st alert drops the oldest, whose id stays seen', () => {
    const s = new AlertStore();
    for (let i = 0; i < 101; i++) s.add(alert(`id${i}`)!);
    expect(s.list).toHaveLength(100);
    expect(s.list[0]!.id).toBe('id1');
    expect(s.add(alert('id0')!)).toBe(false);
    s.clear();
    expect(s.add(alert('id0')!)).toBe(true);
  });

  it('an endless stream keeps the list and the remembered ids bounded; recent ids stay seen', () => {
    const s = new AlertStore();
    const total = SEEN_IDS_MAX * 3;
    for (let i = 0; i < total; i++) expect(s.add(alert(`id${i}`)!)).toBe(true);
    expect(s.list).toHaveLength(ALERTS_MAX);
    expect((s as unknown as { seen: Set<string> }).seen.size).toBe(SEEN_IDS_MAX);
    expect(s.add(alert(`id${total - SEEN_IDS_MAX}`)!)).toBe(false);
    expect(s.add(alert('id0')!)).toBe(true);
  });

  it('reads the kind from ev.e, else event; only phrase-book kinds count', () => {
    expect(alertKind(alert(1, { ev: { e: 'tp_hit' }, event: 'sl_hit' })!)).toBe('tp_hit');
    expect(alertKind(alert(1, { event: 'sl_hit' })!)).toBe('sl_hit');
    expect(alertKind(alert(1, { ev: { e: 'toString' } })!)).toBeNull();
    expect(alertKind(alert(1, { ev: { e: 'mystery' } })!)).toBeNull();
  });

  it('hands the phrase every ev value but the kind and the hash', () => {
    expect(alertValues(alert(1, { ev: { e: 'buy_filled', tx: 'h', ticker: '$Z', got: 5, x: { o: 1 } } })!)).toEqual({ ticker: '$Z', got: 5 });
  });

  it('shortens hashes longer than 14 characters', () => {
    expect(shortHash('abcdef1234567890')).toBe('abcdef…7890');
    expect(shortHash('abcdef12345678')).toBe('abcdef12345678');
  });
});
