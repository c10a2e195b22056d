import { describe, expect, it } from 'vitest';
import { clean, duration } from '../../src/common/text';

describe('clean', () => {
  it('removes control and bidi characters but keeps tabs and line breaks', () => {
    expect(clean('a\u0000b\u0007c\u000Bd\u001Fe\u007Ff\u202Eg\u2066h\u2069i\tj\nk')).toBe('abcdefghi\tj\nk');
  });
  it('cuts to the limit (4000 by default)', () => {
    expect(clean('x'.repeat(5000))).toHaveLength(4000);
    expect(clean('x'.repeat(700), 600)).toHaveLength(600);
    expect(clean('x'.repeat(400), 300)).toHaveLength(300);
  });
  it('treats null and undefined as empty', () => {
    expect(clean(null)).toBe('');
    expect(clean(undefined)).toBe('');
    expect(clean(42)).toBe('42');
  });
});

describe('duration', () => {
  it.each([
    [0, '0s'],
    [1, '1s'],
    [45_000, '45s'],
    [59_000, '59s'],
    [59_001, '1 min'],
    [60_000, '1 min'],
    [61_000, '2 min'],
    [3_540_000, '59 min'],
    [3_540_001, '1 h'],
    [3_600_000, '1 h'],
    [3_600_001, '2 h'],
  ])('%i ms reads %s', (ms, text) => {
    expect(duration(ms)).toBe(text);
  });
});
