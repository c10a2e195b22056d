// Typing a reply out character by character: the schedule (pure) and the driver that renders
// the growing prefix every 30 ms until it is all due or the user asks to see it whole.

import { cutDangling } from './markup';

export const RATE_CPS = 45;
export const MAX_TOTAL_MS = 3500;
export const FRAME_MS = 30;
const LINE_BREAK_MS = 120;
const STOP_MS = 180;
const PAUSE_MS = 70;

const STOPS = new Set(['.', '!', '?', '…']);
const PAUSES = new Set([',', ';', ':', '—']);
const endsWord = (next: string | undefined): boolean => next === undefined || next === ' ' || next === '\n';

/** Due time of each code point of `text`, in ms from the start, the whole at most 3.5 s. */
export function schedule(text: string): number[] {
  const chars = Array.from(text);
  const delays = chars.map((c, i) => {
    let d = 1000 / Math.min(60, Math.max(30, RATE_CPS));
    if (c === '\n') d += LINE_BREAK_MS;
    if (STOPS.has(c) && endsWord(chars[i + 1])) d += STOP_MS;
    if (PAUSES.has(c) && endsWord(chars[i + 1])) d += PAUSE_MS;
    return d;
  });
  const total = delays.reduce((a, b) => a + b, 0);
  const scale = total > MAX_TOTAL_MS ? MAX_TOTAL_MS / total : 1;
  let sum = 0;
  return delays.map((d) => (sum += d * scale));
}

/** How many of the sorted due times have passed at `t`. */
export function dueCount(due: readonly number[], t: number): number {
  let lo = 0;
  let hi = due.length;
  while (lo < hi) {
    const mid = (lo + hi) >> 1;
    if (due[mid]! <= t) lo = mid + 1;
    else hi = mid;
  }
  return lo;
}

export interface TypingDeps {
  /** Renders a (possibly partial) text; `caret` asks for the blinking caret after it. */
  render(text: string, caret: boolean): void;
  reducedMotion(): boolean;
  talk(ms: number): void;
  now(): number;
  /** Called once when the whole text shows. */
  done(): void;
}

/**
 * Types `text` out into `entry`. A click on the entry or any key press shows it whole at once.
 * Answers a promise that settles when the whole text shows.
 */
export function typeOut(entry: HTMLElement, text: string, deps: TypingDeps): Promise<void> {
  if (deps.reducedMotion() || text === '') {
    deps.render(text, false);
    deps.done();
    return Promise.resolve();
  }
  const chars = Array.from(text);
  const due = schedule(text);
  const total = due[due.length - 1] ?? 0;
  deps.talk(Math.min(4000, total + 300));
  entry.classList.add('typing-out');
  entry.title = 'Click to show it all';
  const start = deps.now();
  let shown = -1;
  return new Promise((resolve) => {
    const finish = (): void => {
      clearInterval(timer);
      entry.removeEventListener('click', finish);
      document.removeEventListener('keydown', finish, true);
      entry.classList.remove('typing-out');
      entry.removeAttribute('title');
      deps.render(text, false);
      deps.done();
      resolve();
    };
    const frame = (): void => {
      const n = dueCount(due, deps.now() - start);
      if (n >= chars.length) return finish();
      if (n === shown) return;
      shown = n;
      deps.render(cutDangling(chars.slice(0, n).join('')), true);
    };
    const timer = setInterval(frame, FRAME_MS);
    entry.addEventListener('click', finish);
    document.addEventListener('keydown', finish, true);
    frame();
  });
}
