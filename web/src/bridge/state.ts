// The page's copy of the core's status, its defaults, and view
// routing. Pure data and functions: the shell owns the one live snapshot.

import { isPlainObject } from './storage';

export interface Policy {
  onLaunch: boolean;
  everyTrade: boolean;
  idleMin: number;
  onSleep: boolean;
  gateViews: boolean;
  hideDetails: boolean;
  touchId: boolean;
}

export interface LockInfo {
  setup: boolean;
  locked: boolean;
  live: boolean;
  kind: string;
  policy: Policy;
  bio: boolean;
  fails: number;
  maxFails: number;
  waitMs: number;
  tampered: boolean;
  why: string | null;
  /** Why the core cannot read the system keyring, while it cannot: nobody knows yet whether a
   * secret is set, so the page offers neither setup nor unlock meanwhile. */
  keyring: string | null;
}

export interface Status {
  linked: boolean;
  paused: boolean;
  prefs: { clipboard: boolean; calls: boolean };
  origin: string;
  version: string;
  ai: number;
  lock: LockInfo;
}

export function defaultPolicy(): Policy {
  return {
    onLaunch: true,
    everyTrade: true,
    idleMin: 15,
    onSleep: true,
    gateViews: false,
    hideDetails: true,
    touchId: false,
  };
}

/** What the page assumes until the first `status` answer. */
export function defaultStatus(): Status {
  return {
    linked: false,
    paused: false,
    prefs: { clipboard: false, calls: false },
    origin: '',
    version: '',
    ai: 0,
    lock: {
      setup: true,
      locked: true,
      live: false,
      kind: '',
      policy: defaultPolicy(),
      bio: false,
      fails: 0,
      maxFails: 10,
      waitMs: 0,
      tampered: false,
      why: null,
      keyring: null,
    },
  };
}

const bool = (v: unknown, d: boolean): boolean => (typeof v === 'boolean' ? v : d);
const num = (v: unknown, d: number): number => (typeof v === 'number' && Number.isFinite(v) ? v : d);
const str = (v: unknown, d: string): string => (typeof v === 'string' ? v : d);

/**
 * Reads a `status` answer field by field; a missing or mistyped field keeps the value of `prev`,
 * so a partial or odd answer never leaves the snapshot half-typed.
 */
export function readStatus(raw: unknown, prev: Status = defaultStatus()): Status {
  if (!isPlainObject(raw)) return prev;
  const prefs = isPlainObject(raw.prefs) ? raw.prefs : {};
  const lock = isPlainObject(raw.lock) ? raw.lock : {};
  const pol = isPlainObject(lock.policy) ? lock.policy : {};
  const p = prev.lock.policy;
  return {
    linked: bool(raw.linked, prev.linked),
    paused: bool(raw.paused, prev.paused),
    prefs: {
      clipboard: bool(prefs.clipboard, prev.prefs.clipboard),
      calls: bool(prefs.calls, prev.prefs.calls),
    },
    origin: str(raw.origin, prev.origin),
    version: str(raw.version, prev.version),
    ai: num(raw.ai, prev.ai),
    lock: {
      setup: bool(lock.setup, prev.lock.setup),
      locked: bool(lock.locked, prev.lock.locked),
      live: bool(lock.live, prev.lock.live),
      // null means "no secret kind yet"; anything but "pass" reads as a PIN
      kind: lock.kind === null ? '' : str(lock.kind, prev.lock.kind),
      policy: {
        onLaunch: bool(pol.onLaunch, p.onLaunch),
        everyTrade: bool(pol.everyTrade, p.everyTrade),
        idleMin: num(pol.idleMin, p.idleMin),
        onSleep: bool(pol.onSleep, p.onSleep),
        gateViews: bool(pol.gateViews, p.gateViews),
        hideDetails: bool(pol.hideDetails, p.hideDetails),
        touchId: bool(pol.touchId, p.touchId),
      },
      bio: bool(lock.bio, prev.lock.bio),
      fails: num(lock.fails, prev.lock.fails),
      maxFails: num(lock.maxFails, prev.lock.maxFails),
      waitMs: num(lock.waitMs, prev.lock.waitMs),
      tampered: bool(lock.tampered, prev.lock.tampered),
      // `status` carries no reason; the last `lock` event's stays until another one comes
      why: 'why' in lock ? (typeof lock.why === 'string' ? lock.why : null) : prev.lock.why,
      // present only while the keyring is out of reach: its absence means it answers again
      keyring: isPlainObject(raw.lock) ? (typeof lock.keyring === 'string' && lock.keyring ? lock.keyring : null) : prev.lock.keyring,
    },
  };
}

// The core gives its lock reasons in fixed words, the same on every desktop; the ones that name
// another platform's machine are said in this desktop's words.
const REASON_WORDS: Readonly<Record<string, string>> = {
  'the Mac went to sleep': 'the computer went to sleep',
};

/** A lock reason as the user reads it. */
export const lockReason = (why: string): string => REASON_WORDS[why] ?? why;

export function lockedOrUnset(s: Status): boolean {
  return s.lock.setup || s.lock.locked;
}

/** Locked with a secret set: the character sleeps and wears the padlock. */
export function lockedWithSecret(s: Status): boolean {
  return s.lock.locked && !s.lock.setup;
}

export const VIEWS = ['lock', 'setup', 'connect', 'chat', 'alerts', 'positions', 'wallet', 'settings'] as const;
export type ViewName = (typeof VIEWS)[number];
export type MainView = 'chat' | 'alerts' | 'positions' | 'settings';

export const MAIN_VIEWS: readonly string[] = ['chat', 'alerts', 'positions', 'settings'];
const LIVE_VIEWS: readonly string[] = ['chat', 'positions', 'alerts'];
const LINKED_VIEWS: readonly string[] = ['chat', 'alerts', 'positions', 'settings', 'connect', 'wallet'];

/** View routing: the view actually shown for a request to show `v` (any text). */
export function route(v: string, s: Status): ViewName {
  if (s.lock.setup) return 'setup';
  if (s.lock.locked) {
    return LIVE_VIEWS.includes(v) && !s.lock.policy.gateViews && s.lock.live ? (v as ViewName) : 'lock';
  }
  if (s.linked) return LINKED_VIEWS.includes(v) ? (v as ViewName) : 'chat';
  return v === 'settings' ? 'settings' : 'connect';
}

/** The view the panel opens at when no view is asked for. */
export function defaultView(s: Status, lastMain: MainView): ViewName {
  if (lockedOrUnset(s)) return 'lock';
  return s.linked ? lastMain : 'connect';
}

/** Order in which the first visible view is searched for the first control. */
export const FIRST_CONTROL_ORDER: readonly ViewName[] = [
  'chat', 'lock', 'setup', 'connect', 'settings', 'wallet', 'alerts', 'positions',
];

/** The service's web host name for error texts, from the status origin. */
export function serviceHost(origin: string): string {
  try {
    if (origin) return new URL(origin).hostname || 'korvalle.trade';
  } catch {
    // fall through
  }
  return 'korvalle.trade';
}
