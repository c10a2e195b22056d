// The Alerts view and the alert intake: the list (de-duplicated by id, at most 100), the unread
// badge, the connection banner, and each new alert said in the character's voice.

import type { Level, Note } from '../speech/bubble';
import type { PhraseOptions } from '../shell/page';
import { BOOK, type Kind, type PhraseResult, type Values } from '../speech/phrases';
import type { Mood } from '../character/sprite';
import { lockedOrUnset, type Status } from '../bridge/state';
import { ELEMENT_TEXT_MAX, clean } from '../common/text';

export const ALERTS_MAX = 100;
/** Ids remembered past the list, so a stream's replay after a reconnect is not shown twice; bounded
 * because a page left open for days sees an unending stream of ids. */
export const SEEN_IDS_MAX = 1000;
export const ALERT_NOTE_MS = 9000;
export const ALERT_MOOD_MS = 4000;

export interface AlertRecord {
  id: string;
  title: string;
  body: string;
  level: string;
  at: number | null;
  token?: string;
  chain?: string;
  redacted: boolean;
  event?: string;
  ev: Record<string, unknown>;
}

const str = (v: unknown): string | undefined => (typeof v === 'string' ? v : undefined);

/** Reads an `alert` payload; null when it has no id. */
export function readAlert(raw: unknown): AlertRecord | null {
  if (typeof raw !== 'object' || raw === null) return null;
  const a = raw as Record<string, unknown>;
  const id = typeof a.id === 'string' || typeof a.id === 'number' ? String(a.id) : null;
  if (id == null) return null;
  const ev = typeof a.ev === 'object' && a.ev !== null && !Array.isArray(a.ev) ? (a.ev as Record<string, unknown>) : {};
  const out: AlertRecord = {
    id,
    title: str(a.title) ?? '',
    body: str(a.body) ?? '',
    level: str(a.level) ?? 'info',
    at: typeof a.at === 'number' && Number.isFinite(a.at) ? a.at : null,
    redacted: a.redacted === true,
    ev,
  };
  if (str(a.token)) out.token = a.token as string;
  if (str(a.chain)) out.chain = a.chain as string;
  if (str(a.event)) out.event = a.event as string;
  return out;
}

/** The received alerts in arrival order and the ids seen lately. Page memory only. */
export class AlertStore {
  readonly list: AlertRecord[] = [];
  private readonly seen = new Set<string>();

  /** Adds a new alert; answers false for a repeated id. */
  add(a: AlertRecord): boolean {
    if (this.seen.has(a.id)) return false;
    this.seen.add(a.id);
    // A Set iterates in insertion order: its first id is the oldest.
    while (this.seen.size > SEEN_IDS_MAX) this.seen.delete(this.seen.values().next().value as string);
    this.list.push(a);
    while (this.list.length > ALERTS_MAX) this.list.shift();
    return true;
  }

  clear(): void {
    this.list.length = 0;
    this.seen.clear();
  }
}

/** The phrase-book kind an alert names, if any. */
export function alertKind(a: AlertRecord): Kind | null {
  const k = str(a.ev.e) ?? a.event;
  return k && Object.prototype.hasOwnProperty.call(BOOK, k) ? (k as Kind) : null;
}

/** The placeholder values an alert's `ev` carries (not its kind or hash). */
export function alertValues(a: AlertRecord): Values {
  const v: Record<string, unknown> = {};
  for (const [k, x] of Object.entries(a.ev)) {
    if (k === 'e' || k === 'tx') continue;
    if (typeof x === 'string' || typeof x === 'number') v[k] = x;
  }
  return v as Values;
}

const MOOD_BY_LEVEL: Record<string, Mood> = { good: 'hype', bad: 'rekt', warn: 'alert' };
const LEVELS = new Set(['good', 'bad', 'warn', 'info']);
const level = (l: string): Level => (LEVELS.has(l) ? (l as Level) : 'info');
const EXPLORER_CHAIN = /^(sol|solana|rh|robinhood|eth|ethereum|base)$/i;

/** A hash as a short text: its first 6 characters, "…" and its last 4 when it is long. */
export const shortHash = (h: string): string => (h.length > 14 ? `${h.slice(0, 6)}…${h.slice(-4)}` : h);

export interface AlertDeps {
  list: HTMLElement;
  conn: HTMLElement;
  store: AlertStore;
  status(): Status;
  host(): string;
  connState(): { ok: boolean; retryS: number | null };
  panelOpen(): boolean;
  /** True when the panel shows the Alerts view. */
  showing(): boolean;
  unread(): number;
  setUnread(n: number): void;
  phrase(kind: Kind, values: Values, locked: boolean): PhraseResult;
  sayPhrase(p: PhraseResult, opts: PhraseOptions): void;
  say(text: string, opts: Omit<Note, 'text'>): void;
  setMood(m: Mood, ms: number): void;
  invoke<T = unknown>(cmd: string, args?: object): Promise<T>;
  copy(text: string): Promise<void>;
}

export class AlertsView {
  constructor(private readonly d: AlertDeps) {}

  /** The alert intake. */
  intake(raw: unknown): void {
    const d = this.d;
    const a = readAlert(raw);
    if (!a || !d.store.add(a)) return;
    if (d.showing()) this.render();
    else d.setUnread(d.unread() + 1);

    const locked = lockedOrUnset(d.status());
    // An alert can still come in on the stream that was open when she was paused: it is listed
    // and counted, but she said she would keep quiet, so no note pops up.
    const speak = !d.panelOpen() && !d.status().paused;
    const kind = alertKind(a);
    if (kind) {
      const p = d.phrase(kind, alertValues(a), locked || a.redacted);
      d.setMood(p.mood, ALERT_MOOD_MS);
      if (speak) {
        const opts: PhraseOptions = { alert: true, level: locked ? 'info' : level(a.level), ms: ALERT_NOTE_MS, meta: () => this.meta(a) };
        if (a.token) opts.token = a.token;
        if (a.chain) opts.chain = a.chain;
        if (typeof a.ev.ticker === 'string') opts.ticker = a.ev.ticker;
        d.sayPhrase(p, opts);
      }
      return;
    }
    if (!locked) d.setMood(MOOD_BY_LEVEL[a.level] ?? 'happy', ALERT_MOOD_MS);
    if (speak) d.say(`${a.title}\n${a.body}`, { alert: true, level: level(a.level), ms: ALERT_NOTE_MS, meta: () => this.meta(a) });
  }

  /** Titles of the alerts received, oldest first (the chat's "catch me up"). */
  titles(): string[] {
    return this.d.store.list.map((a) => a.title);
  }

  /** The row under an alert's text: its contract address and transaction, when it has them. */
  meta(a: AlertRecord): HTMLElement | null {
    const tx = str(a.ev.tx);
    if (a.redacted || (!a.token && !tx)) return null;
    const row = document.createElement('div');
    row.className = 'meta';
    if (a.token) {
      const ca = document.createElement('code');
      ca.className = 'ca';
      ca.textContent = clean(a.token, ELEMENT_TEXT_MAX);
      ca.title = 'Click to copy the contract address';
      const address = a.token;
      // The answer is a note, not the panel's toast: clicked in the bubble, the panel (and its
      // toast) is closed, and the user would see nothing come of the click.
      ca.addEventListener('click', (e) => {
        e.stopPropagation();
        this.d.copy(address).then(
          () => this.d.say('📋 CA copied', {}),
          () => this.d.say(address, {}),
        );
      });
      row.append(ca);
    }
    if (tx && a.chain && EXPLORER_CHAIN.test(a.chain)) {
      const b = document.createElement('button');
      b.type = 'button';
      b.className = 'tx';
      b.textContent = 'View tx ↗';
      const chain = a.chain;
      b.addEventListener('click', (e) => {
        e.stopPropagation();
        this.d.invoke('open_tx', { chain, hash: tx }).catch((err: unknown) =>
          this.d.say(`Couldn't open the explorer: ${String(err)}`, { level: 'warn' }),
        );
      });
      row.append(b);
    } else if (tx) {
      const s = document.createElement('span');
      s.className = 'tx';
      s.textContent = clean(`tx ${shortHash(tx)}`, ELEMENT_TEXT_MAX);
      row.append(s);
    }
    return row;
  }

  /** Redraws the connection banner. */
  renderConn(): void {
    const c = this.d.conn;
    const s = this.d.connState();
    c.hidden = !this.d.status().linked;
    c.className = `conn ${s.ok ? 'ok' : 'bad'}`;
    c.textContent = s.ok
      ? '● Live — new alerts arrive within about 10 seconds.'
      : `Can't reach ${this.d.host()} — retrying${s.retryS != null ? ` in ${s.retryS}s` : ''}…`;
  }

  /** Rebuilds the view: banner, then the alerts newest first, or the empty state. */
  render(): void {
    const d = this.d;
    this.renderConn();
    const list = d.store.list;
    if (!list.length) {
      const st = document.createElement('div');
      st.className = 'state';
      const big = document.createElement('div');
      big.className = 'big';
      big.textContent = '🔔';
      const t = document.createElement('div');
      const s = d.status();
      t.textContent =
        lockedOrUnset(s) && s.lock.policy.hideDetails
          ? 'Locked — new alerts show without details until you unlock.'
          : 'Nothing yet. Fills, take-profits, stop-losses and Wallet Radar moves show up here.';
      st.append(big, t);
      d.list.replaceChildren(st);
      return;
    }
    d.list.replaceChildren(
      ...[...list].reverse().map((a) => {
        const e = document.createElement('div');
        e.className = `a ${level(a.level)}`;
        const t = document.createElement('div');
        t.className = 't';
        t.textContent = clean(a.title, ELEMENT_TEXT_MAX);
        const b = document.createElement('div');
        b.className = 'b';
        b.textContent = clean(a.body, ELEMENT_TEXT_MAX);
        e.append(t, b);
        const m = this.meta(a);
        if (m) e.append(m);
        const at = document.createElement('div');
        at.className = 's';
        at.textContent = a.at != null ? new Date(a.at).toLocaleTimeString() : '';
        e.append(at);
        return e;
      }),
    );
  }
}
