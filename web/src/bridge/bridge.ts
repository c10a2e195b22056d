// The page's only door to the core. The shell injects `window.__zuzu`;
// nothing else in the page touches it, so tests swap in a fake by defining `window.__zuzu` before
// the script runs. Also holds the shared error presentation table.

import { duration } from '../common/text';

export type WindowEventKind = 'focus' | 'blur' | 'move' | 'scale';

/** What the desktop shell injects as `window.__zuzu`. */
export interface ZuzuHost {
  /** Calls a core command; rejects with the command's error string. */
  invoke(cmd: string, args?: object): Promise<unknown>;
  /** Subscribes to a core event. */
  listen(event: string, cb: (payload: unknown) => void): void;
  /** Starts a native window drag at the current pointer press. */
  startDrag(): void;
  /** Gives the window keyboard focus. */
  focus(): void;
  /**
   * Has the shell draw the whole page afresh, for a shell whose rendering keeps pixels the page
   * made transparent again. Absent where no shell needs it.
   */
  repaint?(): void;
  /** Window notifications: focus gained or lost, moved, display scale changed. */
  onWindow(kind: WindowEventKind, cb: () => void): void;
}

declare global {
  interface Window {
    __zuzu?: ZuzuHost;
  }
}

/** The text every command fails with when the page runs without the desktop shell. */
export const NO_CORE = "Zuzu's core isn't connected — open Zuzu from the desktop app.";

/** Stands in for the shell in a plain browser: commands fail clearly, nothing else happens. */
const detached: ZuzuHost = {
  invoke: () => Promise.reject(NO_CORE),
  listen: () => undefined,
  startDrag: () => undefined,
  focus: () => undefined,
  onWindow: () => undefined,
};

let current: ZuzuHost | null = null;

function host(): ZuzuHost {
  if (current) return current;
  const injected = typeof window !== 'undefined' ? window.__zuzu : undefined;
  const ok =
    injected != null &&
    typeof injected.invoke === 'function' &&
    typeof injected.listen === 'function';
  current = ok ? injected : detached;
  return current;
}

/** Replaces the host (unit tests); `null` goes back to `window.__zuzu` on next use. */
export function useHost(h: ZuzuHost | null): void {
  current = h;
}

export function connected(): boolean {
  return host() !== detached;
}

/**
 * True when the host asks for the page's test surface (`exposeForTests: true` on a fake
 * `__zuzu`). The desktop shell never sets it.
 */
export function testSurfaceWanted(): boolean {
  const h = host() as ZuzuHost & { exposeForTests?: unknown };
  return h !== detached && h.exposeForTests === true;
}

/** Turns whatever a rejection carries into the one error text `present` reads. */
export function errorText(err: unknown): string {
  if (typeof err === 'string') return err;
  if (err instanceof Error) return err.message;
  if (err == null) return 'unknown error';
  try {
    return typeof err === 'object' ? JSON.stringify(err) : String(err);
  } catch {
    return String(err);
  }
}

/** Calls a command; the promise rejects with a text, never with anything else. */
export function invoke<T = unknown>(cmd: string, args?: object): Promise<T> {
  let p: Promise<unknown>;
  try {
    p = args === undefined ? host().invoke(cmd) : host().invoke(cmd, args);
  } catch (e) {
    return Promise.reject(errorText(e));
  }
  return Promise.resolve(p).then(
    (v) => v as T,
    (e: unknown) => Promise.reject(errorText(e)),
  );
}

/** Calls a command whose failure changes nothing for the user. */
export function quiet(cmd: string, args?: object): void {
  invoke(cmd, args).catch(() => undefined);
}

/** Subscribes to a core event; a throwing handler never breaks the shell's dispatch. */
export function listen(event: string, cb: (payload: unknown) => void): void {
  const guarded = (payload: unknown): void => {
    try {
      cb(payload);
    } catch (e) {
      console.error(`[zuzu] ${event} handler failed`, e);
    }
  };
  try {
    host().listen(event, guarded);
  } catch (e) {
    console.error(`[zuzu] cannot listen to ${event}`, e);
  }
}

function safely(fn: () => void): void {
  try {
    fn();
  } catch (e) {
    console.error('[zuzu] window operation failed', e);
  }
}

/** Window operations, by role. */
export const win = {
  startDrag: (): void => safely(() => host().startDrag()),
  focus: (): void => safely(() => host().focus()),
  repaint: (): void => safely(() => host().repaint?.()),
  on: (kind: WindowEventKind, cb: () => void): void => safely(() => host().onWindow(kind, cb)),
};

// ---------------------------------------------------------------------------------------------
// Error presentation: one table for every view.

export type ErrorKind = 'locked' | 'setup' | 'needPin' | 'net' | 'server' | 'wiped' | 'wrong' | 'wait' | 'other';

export interface Presented {
  kind: ErrorKind;
  text: string;
  /** Wait in ms for the wrong and wait kinds. */
  wait?: number;
}

const FIXED = new Map<string, (host: string) => Presented>([
  ['E_LOCKED', () => ({ kind: 'locked', text: 'Zuzu is locked — unlock her first.' })],
  ['E_SETUP', () => ({ kind: 'setup', text: 'Set a PIN first.' })],
  ['E_NEED_PIN', () => ({ kind: 'needPin', text: 'Enter your PIN to confirm.' })],
  ['E_WALLET_LOCKED', () => ({ kind: 'locked', text: 'Your wallet locked again — PIN to reopen.' })],
  ['E_NET', (h) => ({ kind: 'net', text: `Can't reach ${h} — check your connection and try again.` })],
  ['E_SERVER', (h) => ({ kind: 'server', text: `${h} is having a moment — try again in a minute.` })],
  [
    'E_WIPED',
    () => ({
      kind: 'wiped',
      text: 'Too many wrong PINs — Zuzu wiped her saved login. Set a new PIN and connect again.',
    }),
  ],
]);

const WRONG = /^E_WRONG (\d+) (\d+)$/;
const WAIT = /^E_WAIT (\d+)$/;

/** Turns a rejection into kind, text and wait; `host` is the service's web host name. */
export function present(err: unknown, host: string): Presented {
  const input = errorText(err);
  const fixed = FIXED.get(input);
  if (fixed) return fixed(host);
  const wrong = WRONG.exec(input);
  if (wrong) {
    const n = Number(wrong[1]);
    const w = Number(wrong[2]);
    const text =
      `Wrong PIN. ${n} ${n === 1 ? 'try' : 'tries'} left before Zuzu wipes her login` +
      (w !== 0 ? ` · wait ${duration(w)}` : '') +
      '.';
    return { kind: 'wrong', text, wait: w };
  }
  const wait = WAIT.exec(input);
  if (wait) {
    const w = Number(wait[1]);
    return { kind: 'wait', text: `Too many wrong PINs — try again in ${duration(w)}.`, wait: w };
  }
  return { kind: 'other', text: input.replace(/^Error: */, '') };
}
