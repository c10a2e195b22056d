// Guarded local storage: a read that fails or holds bad JSON gives the
// default, a write that fails is ignored. Local storage can throw (quota, disabled storage), so
// nothing here lets an exception escape.

export const KEYS = {
  spots: 'zuzu.spots',
  screen: 'zuzu.screen',
  outfit: 'zuzu.outfit',
  glow: 'zuzu.glow',
  scans: 'zuzu.scans',
  watch: 'zuzu.watch',
  lastSeen: 'zuzu.lastSeen',
  milestones: 'zuzu.milestones',
} as const;

function store(): Storage | null {
  try {
    return globalThis.localStorage ?? null;
  } catch {
    return null;
  }
}

export function readText(key: string): string | null {
  try {
    return store()?.getItem(key) ?? null;
  } catch {
    return null;
  }
}

export function writeText(key: string, value: string): void {
  try {
    store()?.setItem(key, value);
  } catch {
    // storage full or disabled: the in-memory value applies until the page ends
  }
}

/** Reads JSON under `key`; `accept` decides whether the parsed value has the expected shape. */
export function readJson<T>(key: string, fallback: T, accept: (v: unknown) => v is T): T {
  const raw = readText(key);
  if (raw == null) return fallback;
  try {
    const v: unknown = JSON.parse(raw);
    return accept(v) ? v : fallback;
  } catch {
    return fallback;
  }
}

export function writeJson(key: string, value: unknown): void {
  let raw: string;
  try {
    raw = JSON.stringify(value);
  } catch {
    return;
  }
  writeText(key, raw);
}

export function isPlainObject(v: unknown): v is Record<string, unknown> {
  return typeof v === 'object' && v !== null && !Array.isArray(v);
}
