// The Positions view (the open bot positions with their hold controls) and the background
// position watcher that announces multiples reached and sharp drops.

import type { Level } from '../speech/bubble';
import type { PhraseOptions } from '../shell/page';
import type { Kind, PhraseResult, Values } from '../speech/phrases';
import type { Mood } from '../character/sprite';
import { ELEMENT_TEXT_MAX, clean } from '../common/text';
import { twoPress } from './twoPress';

export interface Position {
  symbol: string;
  chain: string;
  hold: string | null;
  pnlPct: number | null;
  valueSol: number | null;
  unit: string;
  mint: string | null;
}

const num = (v: unknown): number | null => (typeof v === 'number' && Number.isFinite(v) ? v : null);
const str = (v: unknown): string | null => (typeof v === 'string' && v !== '' ? v : null);

/** Reads a `positions` answer: whether linked, and the open positions. */
export function readPositions(raw: unknown): { linked: boolean; open: Position[] } {
  const r = (typeof raw === 'object' && raw !== null ? raw : {}) as { linked?: unknown; open?: unknown };
  const open = Array.isArray(r.open) ? r.open : [];
  return {
    linked: r.linked !== false,
    open: open
      .filter((p): p is Record<string, unknown> => typeof p === 'object' && p !== null)
      .map((p) => ({
        symbol: typeof p.symbol === 'string' ? p.symbol : String(p.symbol ?? ''),
        chain: str(p.chain) ?? 'solana',
        hold: str(p.hold),
        pnlPct: num(p.pnlPct),
        valueSol: num(p.valueSol),
        unit: str(p.unit) ?? 'SOL',
        mint: str(p.mint),
      })),
  };
}

/** The profit as the row shows it: "—", or a signed number with one decimal. */
export const pnlText = (pnl: number | null): string => (pnl == null ? '—' : `${pnl >= 0 ? '+' : ''}${pnl.toFixed(1)}%`);

export const HOLD_TOAST: Record<'all' | 'sl' | 'off', string> = {
  all: '🤚 On Hold — nothing sells it automatically, not even a stop-loss',
  sl: '🤚 On Hold — only the stop-loss sells it',
  off: 'Auto exits resumed',
};

export interface PositionsDeps {
  list: HTMLElement;
  invoke<T = unknown>(cmd: string, args?: object): Promise<T>;
  host(): string;
  errorAfterCall(err: unknown): Promise<string>;
  toast(text: string, level?: Level): void;
}

function block(icon: string, text: string): HTMLElement {
  const st = document.createElement('div');
  st.className = 'state';
  const big = document.createElement('div');
  big.className = 'big';
  big.textContent = icon;
  const t = document.createElement('div');
  t.textContent = clean(text, ELEMENT_TEXT_MAX);
  st.append(big, t);
  return st;
}

export class PositionsView {
  /** Loads overlap (a reload while one runs): only the newest one draws. */
  private generation = 0;

  constructor(private readonly d: PositionsDeps) {}

  async load(): Promise<void> {
    const d = this.d;
    const mine = ++this.generation;
    const loading = document.createElement('div');
    loading.className = 'state loading';
    loading.textContent = 'Loading positions';
    for (let i = 0; i < 3; i++) {
      const dot = document.createElement('i');
      dot.textContent = '.';
      loading.append(dot);
    }
    d.list.replaceChildren(loading);
    let r: { linked: boolean; open: Position[] };
    try {
      r = readPositions(await d.invoke('positions'));
    } catch (e) {
      const text = await d.errorAfterCall(e);
      if (mine !== this.generation) return;
      const st = block('⚠️', text);
      const retry = document.createElement('button');
      retry.type = 'button';
      retry.className = 'g';
      retry.textContent = 'Retry';
      retry.addEventListener('click', () => void this.load());
      st.append(retry);
      d.list.replaceChildren(st);
      return;
    }
    if (mine !== this.generation) return;
    if (!r.linked) {
      d.list.replaceChildren(block('🔗', `Link Telegram on ${d.host()}/account to see your bot positions.`));
    } else if (!r.open.length) {
      d.list.replaceChildren(block('🌱', 'No open positions.'));
    } else {
      d.list.replaceChildren(...r.open.flatMap((p) => this.row(p)));
    }
  }

  private row(p: Position): HTMLElement[] {
    const row = document.createElement('div');
    row.className = 'pos';
    const left = document.createElement('span');
    const hold = p.hold == null ? '' : p.hold === 'all' ? ' · 🤚 Hold' : ' · 🤚 Hold+SL';
    left.textContent = clean(`$${p.symbol} · ${p.chain}${hold}`, ELEMENT_TEXT_MAX);
    const right = document.createElement('span');
    right.append(`${p.valueSol == null ? '?' : p.valueSol.toFixed(4)} ${clean(p.unit, 20)} · `);
    const pnl = document.createElement('span');
    pnl.textContent = pnlText(p.pnlPct);
    if (p.pnlPct != null) pnl.className = p.pnlPct >= 0 ? 'up' : 'dn';
    right.append(pnl);
    row.append(left, right);
    if (!p.mint) return [row];
    return [row, this.actions(p.mint, p.hold != null)];
  }

  private actions(mint: string, onHold: boolean): HTMLElement {
    const row = document.createElement('div');
    row.className = 'pos-actions';
    row.dataset.mint = mint;
    const button = (label: string): HTMLButtonElement => {
      const b = document.createElement('button');
      b.type = 'button';
      b.textContent = label;
      row.append(b);
      return b;
    };
    if (onHold) {
      const resume = button('▶️ Resume auto exits');
      resume.addEventListener('click', () => void this.setHold(mint, 'off'));
      return row;
    }
    const all = button('🤚 Hold');
    all.title = 'Nothing automated sells it — no take-profit, trailing, lock, time exits, and NO stop-loss';
    twoPress(all, 'No stop-loss! Click again', () => this.setHold(mint, 'all'));
    const sl = button('🤚 Hold (keep stop-loss)');
    sl.addEventListener('click', () => void this.setHold(mint, 'sl'));
    return row;
  }

  async setHold(mint: string, mode: 'all' | 'sl' | 'off'): Promise<void> {
    // The reload replaces the pressed button: a keyboard user keeps their place on the same
    // position rather than falling back to the start of the page.
    const hadFocus = this.d.list.contains(document.activeElement);
    try {
      await this.d.invoke('set_hold', { tokenAddress: mint, mode, warned: mode === 'all' });
    } catch (e) {
      this.d.toast(await this.d.errorAfterCall(e), 'warn');
      return;
    }
    this.d.toast(HOLD_TOAST[mode]);
    await this.load();
    if (!hadFocus || this.d.list.contains(document.activeElement)) return;
    const same = [...this.d.list.querySelectorAll<HTMLElement>('.pos-actions')].find((r) => r.dataset.mint === mint);
    (same?.querySelector('button') ?? this.d.list.querySelector('button'))?.focus();
  }
}

// ---- the watcher -----------------------------------------------------------------------------

export const WATCH_FIRST_MS = 20_000;
export const WATCH_CHECK_MS = 30_000;
export const WATCH_ACTIVE_MS = 90_000;
export const WATCH_IDLE_MS = 300_000;
export const ACTIVE_INPUT_MS = 600_000;
export const SAMPLE_WINDOW_MS = 15 * 60_000;
export const DROP_POINTS = 25;
export const DROP_QUIET_MS = 3600_000;
const MILESTONES = [10, 5, 2] as const;

export interface WatchDeps {
  invoke<T = unknown>(cmd: string, args?: object): Promise<T>;
  now(): number;
  /** Not paused, not locked-or-unset, linked. */
  awake(): boolean;
  panelOpen(): boolean;
  lastInput(): number;
  phrase(kind: Kind, values: Values): PhraseResult;
  sayPhrase(p: PhraseResult, opts: PhraseOptions): void;
  setMood(m: Mood, ms: number): void;
  loadMilestones(): Record<string, number>;
  saveMilestones(m: Record<string, number>): void;
}

export class PositionWatcher {
  private milestones: Record<string, number>;
  private readonly samples = new Map<string, { t: number; pnl: number }[]>();
  private readonly lastDrop = new Map<string, number>();
  private lastRun = -Infinity;

  constructor(private readonly d: WatchDeps) {
    this.milestones = { ...d.loadMilestones() };
  }

  /** The schedule: the first run after 20 s, then a check every 30 s. */
  start(): void {
    setTimeout(() => {
      void this.run();
      setInterval(() => this.check(), WATCH_CHECK_MS);
    }, WATCH_FIRST_MS);
  }

  /** The period between runs: short while the user is around, long otherwise. */
  period(): number {
    const active = this.d.now() - this.d.lastInput() < ACTIVE_INPUT_MS || this.d.panelOpen();
    return active ? WATCH_ACTIVE_MS : WATCH_IDLE_MS;
  }

  check(): void {
    if (this.d.now() - this.lastRun >= this.period() - 1000) void this.run();
  }

  async run(): Promise<void> {
    const d = this.d;
    this.lastRun = d.now();
    if (!d.awake()) return;
    let r: { linked: boolean; open: Position[] };
    try {
      r = readPositions(await d.invoke('positions'));
    } catch {
      return;
    }
    if (!r.linked) return;
    const now = d.now();
    const keys = new Set<string>();
    for (const p of r.open) {
      const key = `${p.chain}:${p.symbol}`;
      keys.add(key);
      if (p.pnlPct == null) continue;
      const ticker = `$${p.symbol}`;
      const mult = 1 + p.pnlPct / 100;
      const stored = this.milestones[key] ?? 0;
      const reached = MILESTONES.find((m) => mult >= m && m > stored);
      if (reached) {
        this.milestones[key] = reached;
        d.saveMilestones(this.milestones);
        this.announce('milestone', { ticker, mult: `${reached}×`, pct: `+${p.pnlPct.toFixed(0)}%`, chain: p.chain }, 'good', ticker, p.chain);
      }
      const kept = (this.samples.get(key) ?? []).filter((s) => now - s.t < SAMPLE_WINDOW_MS);
      kept.push({ t: now, pnl: p.pnlPct });
      this.samples.set(key, kept);
      const peak = Math.max(...kept.map((s) => s.pnl));
      const drop = peak - p.pnlPct;
      if (drop >= DROP_POINTS && now - (this.lastDrop.get(key) ?? -Infinity) > DROP_QUIET_MS) {
        this.lastDrop.set(key, now);
        this.announce('big_dump', { ticker, pct: `\u2212${drop.toFixed(0)}%`, chain: p.chain }, 'warn', ticker, p.chain);
      }
    }
    for (const k of Object.keys(this.milestones)) if (!keys.has(k)) delete this.milestones[k];
  }

  private announce(kind: Kind, values: Values, level: Level, ticker: string, chain: string): void {
    const p = this.d.phrase(kind, values);
    this.d.setMood(p.mood, 4000);
    if (!this.d.panelOpen()) this.d.sayPhrase(p, { alert: true, level, ticker, chain });
  }
}
