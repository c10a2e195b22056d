// How the views plug into the page: boot hands every view its services (a plain object of
// functions, so a view never imports the shell and a test can hand it fakes) and takes back the
// hooks it answers. Several views may answer the same hook: all of them run, in the order given.

import type { Presented } from '../bridge/bridge';
import type { Level, Note } from '../speech/bubble';
import type { ViewHooks } from '../shell/page';
import type { GlowMode } from '../character/outfit';
import type { Mood, Outfit } from '../character/sprite';
import type { LockInfo, Status, ViewName } from '../bridge/state';

/** Timers and time, handed in so tests can drive them. */
export interface Clock {
  now(): number;
  setTimeout(fn: () => void, ms: number): unknown;
  clearTimeout(id: unknown): void;
  setInterval(fn: () => void, ms: number): unknown;
  clearInterval(id: unknown): void;
}

export const realClock: Clock = {
  now: () => Date.now(),
  setTimeout: (fn, ms) => setTimeout(fn, ms),
  clearTimeout: (id) => clearTimeout(id as ReturnType<typeof setTimeout>),
  setInterval: (fn, ms) => setInterval(fn, ms),
  clearInterval: (id) => clearInterval(id as ReturnType<typeof setInterval>),
};

export interface ViewServices {
  /** Calls a core command; rejects with the command's error text. */
  invoke<T = unknown>(cmd: string, args?: object): Promise<T>;
  /** The status snapshot as it is now. */
  status(): Status;
  refreshStatus(): Promise<Status>;
  /** Replaces the snapshot's lock with a lock command's answer. */
  setLock(raw: unknown): LockInfo;
  /** Replaces the snapshot's prefs with a `set_prefs` answer. */
  setPrefs(raw: unknown): void;
  /** Shows a view (routing applies); answers the view shown. */
  show(v: string): ViewName;
  open(v?: string): Promise<void>;
  panelOpen(): boolean;
  currentView(): ViewName | null;
  say(text: string, opts?: Omit<Note, 'text'>): void;
  mood(m: Mood, ms?: number): void;
  toast(text: string, level?: Level): void;
  /** Counts a secret-entry call until it settles (no auto-close meanwhile). */
  busy<T>(p: Promise<T>): Promise<T>;
  /** The error presentation of a rejection. */
  present(err: unknown): Presented;
  /** The status-aware error text (lock errors refresh the status and route to the lock view). */
  errorAfterCall(err: unknown): Promise<string>;
  /** Empties the alert list (when the alerts view is there). */
  clearAlerts(): void;
  /** Takes the clipboard prompt up again, or stops it, as the settings and the pause allow. */
  restartClipboardOffers(): void;
  /** Chat answers the page gave itself this session. */
  answerCount(): number;
  looks: {
    outfit(): Outfit;
    setOutfit(o: Outfit): void;
    glow(): GlowMode;
    setGlow(g: GlowMode): void;
  };
  clock: Clock;
}

/** A view: takes its services, answers the hooks it serves. */
export type ViewPlugin = (svc: ViewServices) => ViewHooks;

type AnyFn = (...args: unknown[]) => unknown;

/** Runs every function in turn; answers the last answer (or the promise of all of them). */
function chain(fns: AnyFn[]): AnyFn {
  if (fns.length === 1) return fns[0]!;
  return (...args) => {
    const out = fns.map((f) => f(...args));
    if (out.some((r) => r instanceof Promise)) return Promise.all(out).then(() => undefined);
    return out.at(-1);
  };
}

/** Folds the hooks of several views into one set. */
export function mergeHooks(list: readonly ViewHooks[]): ViewHooks {
  const fns = new Map<string, AnyFn[]>();
  const shown = new Map<string, AnyFn[]>();
  for (const h of list) {
    for (const [key, value] of Object.entries(h)) {
      if (value == null) continue;
      if (key === 'shown') {
        for (const [view, fn] of Object.entries(value as Record<string, AnyFn | undefined>)) {
          if (fn) shown.set(view, [...(shown.get(view) ?? []), fn]);
        }
      } else {
        fns.set(key, [...(fns.get(key) ?? []), value as AnyFn]);
      }
    }
  }
  const out: Record<string, unknown> = {};
  for (const [key, list2] of fns) out[key] = chain(list2);
  if (shown.size) out.shown = Object.fromEntries([...shown].map(([v, l]) => [v, chain(l)]));
  return out as ViewHooks;
}
