import { afterEach, describe, expect, it } from 'vitest';
import { isPlainObject, readJson, readText, writeJson, writeText } from '../../src/bridge/storage';

const g = globalThis as { localStorage?: unknown };

function memoryStorage(): Storage {
  const m = new Map<string, string>();
  return {
    getItem: (k: string) => m.get(k) ?? null,
    setItem: (k: string, v: string) => void m.set(k, v),
    removeItem: (k: string) => void m.delete(k),
    clear: () => m.clear(),
    key: () => null,
    get length() {
      return m.size;
    },
  };
}

describe('guarded storage', () => {
  afterEach(() => delete g.localStorage);

  it('reads back what it wrote', () => {
    g.localStorage = memoryStorage();
    writeJson('zuzu.outfit', { hat: 'cap' });
    expect(readJson('zuzu.outfit', {}, isPlainObject)).toEqual({ hat: 'cap' });
    writeText('zuzu.glow', 'off');
    expect(readText('zuzu.glow')).toBe('off');
  });

  it('falls back to the default on bad JSON or the wrong shape', () => {
    g.localStorage = memoryStorage();
    writeText('zuzu.spots', '{not json');
    expect(readJson('zuzu.spots', { ok: 1 }, isPlainObject)).toEqual({ ok: 1 });
    writeText('zuzu.spots', '[1,2]');
    expect(readJson('zuzu.spots', { ok: 2 }, isPlainObject)).toEqual({ ok: 2 });
  });

  it('never throws when storage fails or is missing', () => {
    g.localStorage = {
      getItem: () => {
        throw new Error('denied');
      },
      setItem: () => {
        throw new Error('quota');
      },
    };
    expect(readText('x')).toBeNull();
    expect(() => writeText('x', 'y')).not.toThrow();
    expect(readJson('x', 5, (v): v is number => typeof v === 'number')).toBe(5);
    delete g.localStorage;
    expect(readText('x')).toBeNull();
    expect(() => writeJson('x', { a: 1 })).not.toThrow();
  });
});
