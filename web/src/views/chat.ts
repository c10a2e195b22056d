// The chat view: the message log, local answers, the agent round trip with replies typed out,
// and proposal cards that confirm or cancel a trade. Every service it needs comes in `ChatDeps`,
// so the view runs alone in tests and never reaches into the shell.

import type { Presented } from '../bridge/bridge';
import type { ChatHistory } from './history';
import { HELP_TEXT, SMALL_TALK, parseIntent, pick, type Intent } from './intents';
import { renderMarkup } from './markup';
import type { Kind, PhraseResult, Values } from '../speech/phrases';
import type { Mood } from '../character/sprite';
import type { Status } from '../bridge/state';
import { ELEMENT_TEXT_MAX, clean } from '../common/text';
import { typeOut } from './typing';
import { card, type CardDeps } from './proposalCard';

export const USER_TEXT_MAX = 2000;
export const STICK_PX = 40;
export const LOCAL_DELAY_MS = 280;
export const EMPTY_HINT =
  'Ask about a token, your positions, or say “buy 0.05 HYPE of $ZUZU”. Trades always wait for your confirm.';

export interface Chip {
  label: string;
  run: () => void;
}

export interface ChatDeps {
  log: HTMLElement;
  invoke<T = unknown>(cmd: string, args?: object): Promise<T>;
  history: ChatHistory;
  status(): Status;
  /** The service's web host name, for texts that name it. */
  host(): string;
  present(err: unknown): Presented;
  errorAfterCall(err: unknown): Promise<string>;
  busy<T>(p: Promise<T>): Promise<T>;
  phrase(kind: Kind, values: Values): PhraseResult;
  sayPhrase(p: PhraseResult): void;
  setMood(m: Mood, ms: number): void;
  openPanel(view: string, wallet?: { section: string }): void;
  showView(view: string): void;
  /** Titles of the alerts received, oldest first. */
  alertTitles(): string[];
  /** Starts a scan (origin "typed") of an address whose user entry is already shown. */
  scan?: (address: string, chain: string | undefined) => void;
  markInput(): void;
  reducedMotion(): boolean;
  random(): number;
  now(): number;
}

type Agent = { text?: unknown; proposals?: unknown; perpProposals?: unknown };

const RETRY_KINDS = new Set(['net', 'server', 'other']);
const WALLET_SECTION: Record<string, string> = { deposit: 'balances', withdraw: 'withdraw', bridge: 'bridge', settings: 'settings' };

/**
 * The entries the log keeps on screen. She runs for days, and a log that only grows holds every
 * message's elements for the page's whole life: past this many, the oldest leave the top. The
 * conversation the agent sees is kept apart (history.ts) and is not cut by this.
 */
export const LOG_ENTRIES_MAX = 500;

/** Takes the oldest entries off the top of `log` until at most `max` remain. */
export function trimLog(log: Pick<Element, 'childElementCount' | 'firstElementChild'>, max = LOG_ENTRIES_MAX): void {
  let over = log.childElementCount - max;
  while (over-- > 0) log.firstElementChild?.remove();
}

export class ChatView {
  /** True while the log is scrolled to within 40 px of its end. */
  private stick = true;

  constructor(private readonly d: ChatDeps) {
    d.log.addEventListener('scroll', () => {
      const l = d.log;
      this.stick = l.scrollHeight - l.scrollTop - l.clientHeight <= STICK_PX;
    });
  }

  // ---- log entries -------------------------------------------------------------------------

  /** Puts the empty-chat hint into an empty log. */
  hintIfEmpty(): void {
    if (this.d.log.childElementCount) return;
    const s = document.createElement('div');
    s.className = 'state';
    s.dataset.empty = '1';
    const big = document.createElement('div');
    big.className = 'big';
    big.textContent = '🍌';
    const t = document.createElement('div');
    t.textContent = EMPTY_HINT;
    s.append(big, t);
    this.d.log.append(s);
  }

  /** Adds a log entry: a user message as plain text, a character message with light markup. */
  addEntry(role: 'user' | 'zuzu', text = ''): HTMLElement {
    this.d.log.querySelector('[data-empty]')?.remove();
    const m = document.createElement('div');
    m.className = `m ${role}`;
    if (role === 'user') m.textContent = clean(text, USER_TEXT_MAX);
    else renderMarkup(m, text);
    this.d.log.append(m);
    trimLog(this.d.log);
    return m;
  }

  showTyping(entry: HTMLElement): void {
    entry.className = 'm zuzu';
    const t = document.createElement('span');
    t.className = 'typing';
    t.setAttribute('aria-label', 'Zuzu is typing');
    const muted = document.createElement('span');
    muted.className = 'muted';
    muted.textContent = 'Zuzu is typing';
    t.append(muted);
    for (let i = 0; i < 3; i++) {
      const dot = document.createElement('i');
      dot.textContent = '.';
      t.append(dot);
    }
    entry.replaceChildren(t);
  }

  /** Types a text out into a character entry. */
  typeInto(entry: HTMLElement, text: string): Promise<void> {
    return typeOut(entry, text, {
      render: (shown, caret) => {
        renderMarkup(entry, shown);
        if (caret) {
          const c = document.createElement('span');
          c.className = 'caret';
          entry.append(c);
        }
      },
      reducedMotion: this.d.reducedMotion,
      talk: (ms) => this.d.setMood('talk', ms),
      now: this.d.now,
      done: () => this.scroll(),
    });
  }

  scroll(): void {
    if (this.stick) this.d.log.scrollTop = this.d.log.scrollHeight;
  }

  setStick(): void {
    this.stick = true;
  }

  /** A row of chips below an entry. */
  chips(entry: HTMLElement, chips: Chip[]): void {
    if (!chips.length) return;
    const row = document.createElement('div');
    row.className = 'chips';
    for (const c of chips) {
      const b = document.createElement('button');
      b.type = 'button';
      b.textContent = clean(c.label, ELEMENT_TEXT_MAX);
      b.addEventListener('click', c.run);
      row.append(b);
    }
    entry.after(row);
    this.scroll();
  }

  // ---- typed messages ----------------------------------------------------------------------

  /** The form's submit: answers the trimmed message; an empty one does nothing. */
  submit(raw: string, input?: HTMLInputElement): void {
    const text = raw.trim();
    if (!text) return;
    if (input) input.value = '';
    this.stick = true;
    void this.handle(text);
  }

  async handle(text: string): Promise<void> {
    this.addEntry('user', text);
    this.d.markInput();
    const intent = parseIntent(text);
    if (intent.kind === 'agent') {
      this.d.history.add('user', text);
      await this.ask(this.addEntry('zuzu'));
      return;
    }
    if (intent.kind === 'scan' && this.d.scan) {
      this.d.history.countLocal();
      this.d.scan(intent.address, intent.chain);
      return;
    }
    // Without a scanner on the page, a pasted address is a question for the agent.
    if (intent.kind === 'scan') {
      this.d.history.add('user', text);
      await this.ask(this.addEntry('zuzu'));
      return;
    }
    this.d.history.countLocal();
    const entry = this.addEntry('zuzu');
    this.showTyping(entry);
    this.scroll();
    const answer = await this.localAnswer(intent);
    this.d.history.add('user', text);
    this.d.history.add('assistant', answer.text);
    if (!this.d.reducedMotion()) await new Promise((r) => setTimeout(r, LOCAL_DELAY_MS));
    answer.act?.();
    await this.typeInto(entry, answer.text);
    this.chips(entry, answer.chips ?? []);
    answer.after?.();
  }

  /** A local answer: its text, its chips, what runs while it types (`act`) and once typed (`after`). */
  private async localAnswer(
    intent: Exclude<Intent, { kind: 'agent' | 'scan' }>,
  ): Promise<{ text: string; chips?: Chip[]; act?: () => void; after?: () => void }> {
    const d = this.d;
    switch (intent.kind) {
      case 'small':
        return { text: pick(SMALL_TALK[intent.topic], d.random) };
      case 'help':
        return { text: HELP_TEXT };
      case 'positions':
        return { text: await this.positionsSummary(), chips: [{ label: 'Open positions', run: () => d.openPanel('positions') }] };
      case 'alerts': {
        const titles = d.alertTitles().slice(-5).reverse();
        const text = titles.length ? ["Here's the latest:", ...titles.map((t) => `• ${t}`)].join('\n') : 'Nothing new since you opened me. 🍌';
        return { text, chips: [{ label: 'All alerts', run: () => d.showView('alerts') }] };
      }
      case 'wallet':
        return {
          text: 'Opening your wallet — PIN first. 🔒',
          after: () => d.openPanel('wallet', intent.section ? { section: WALLET_SECTION[intent.section]! } : undefined),
        };
      case 'lock':
        return { text: 'Locking up. 🔒', act: () => void d.invoke('lock_now').catch(() => undefined) };
      case 'pause':
        return {
          text: 'Going quiet. Say “resume” or use the tray to wake me.',
          act: () => void d.invoke('set_pause', { on: true }).catch(() => undefined),
        };
      case 'resume':
        return { text: "I'm back! 🍌", act: () => void d.invoke('set_pause', { on: false }).catch(() => undefined) };
    }
  }

  /** The one-line summary of the open positions for a local answer. */
  async positionsSummary(): Promise<string> {
    let r: { linked?: unknown; open?: unknown };
    try {
      r = ((await this.d.invoke('positions')) ?? {}) as typeof r;
    } catch (e) {
      return `⚠️ ${await this.d.errorAfterCall(e)}`;
    }
    if (r.linked === false) return `Link Telegram on ${this.d.host()}/account and I'll show your bot positions.`;
    const open = Array.isArray(r.open) ? (r.open as { symbol?: unknown; pnlPct?: unknown }[]) : [];
    if (!open.length) return pick(['No open positions right now.', 'Flat — no open bags.', 'Nothing open at the moment.'], this.d.random);
    const n = open.length;
    let text = `You've got ${n} open position${n === 1 ? '' : 's'}.`;
    const priced = open.filter((p) => typeof p.pnlPct === 'number' && Number.isFinite(p.pnlPct));
    if (priced.length) {
      const sorted = [...priced].sort((a, b) => (b.pnlPct as number) - (a.pnlPct as number));
      const write = (p: { symbol?: unknown; pnlPct?: unknown }): string => {
        const v = p.pnlPct as number;
        return `$${String(p.symbol ?? '')} ${v >= 0 ? '+' : ''}${v.toFixed(1)}%`;
      };
      text += `\nBest: ${write(sorted[0]!)}`;
      if (priced.length >= 2) text += ` · Worst: ${write(sorted[sorted.length - 1]!)}`;
    }
    return text;
  }

  // ---- the agent ---------------------------------------------------------------------------

  /** Sends a text to the agent as if typed: the user entry, then the answer. */
  async sendToAgent(text: string): Promise<void> {
    this.stick = true;
    this.addEntry('user', text);
    this.d.markInput();
    this.d.history.add('user', text);
    await this.ask(this.addEntry('zuzu'));
  }

  /** Asks the agent with the last turns and shows its answer in `entry`. */
  async ask(entry: HTMLElement): Promise<void> {
    const d = this.d;
    this.showTyping(entry);
    this.scroll();
    d.setMood('talk', 30_000);
    let answer: Agent;
    try {
      answer = ((await d.invoke('chat', { messages: d.history.recent(), focus: null })) ?? {}) as Agent;
    } catch (e) {
      const kind = d.present(e).kind;
      const text = await d.errorAfterCall(e);
      this.errorEntry(entry, text, RETRY_KINDS.has(kind) ? () => void this.ask(entry) : null);
      d.setMood('sad', 2500);
      this.scroll();
      return;
    }
    const text = typeof answer.text === 'string' ? answer.text : '';
    d.history.add('assistant', text);
    await this.typeInto(entry, text || '(no reply)');
    const proposals = Array.isArray(answer.proposals) ? answer.proposals : [];
    for (const p of proposals) entry.append(card(p, this.cardDeps()));
    if (Array.isArray(answer.perpProposals) && answer.perpProposals.length) {
      const line = document.createElement('div');
      line.className = 'muted';
      line.textContent = '📈 Perps proposals are confirmed in the Terminal or the bot.';
      entry.append(line);
    }
    this.scroll();
    d.setMood('happy', 1500);
  }

  /** Turns an entry into an error entry, with a "Retry" button when `retry` is given. */
  errorEntry(entry: HTMLElement, text: string, retry: (() => void) | null): void {
    entry.className = 'm zuzu err';
    const line = document.createElement('div');
    line.textContent = clean(`⚠️ ${text}`, ELEMENT_TEXT_MAX);
    entry.replaceChildren(line);
    if (retry) {
      const b = document.createElement('button');
      b.type = 'button';
      b.className = 'g';
      b.textContent = 'Retry';
      b.addEventListener('click', retry);
      entry.append(b);
    }
  }

  private cardDeps(): CardDeps {
    const d = this.d;
    return {
      invoke: d.invoke,
      status: d.status,
      present: d.present,
      errorAfterCall: d.errorAfterCall,
      busy: d.busy,
      phrase: d.phrase,
      sayPhrase: d.sayPhrase,
      setMood: d.setMood,
      scroll: () => this.scroll(),
    };
  }
}
