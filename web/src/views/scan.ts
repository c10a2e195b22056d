// The token scan on the page: scans from the chat, the quick menu, an alert chip and the clipboard
// prompt, printed into the chat log as cards with their chips; the recent scans replayed at boot;
// the watch list and its ten-minute check; the clipboard prompt. Every service comes in
// `ScanDeps`, so the view runs alone in tests.

import type { Level, NoteAction } from '../speech/bubble';
import type { Chip } from './chat';
import type { ChatHistory } from './history';
import type { Mood } from '../character/sprite';
import {
  DAY_MS, WATCH_CHECK_MS, addRecent, addWatch, chainLabel, chainName, chainOf, cardText,
  chooserChips, chooserText, liveWatch, plainCard, readCard, readLookup, recordCard, sameToken, shortAddr,
  summaryTurn, tokenLabel, watchChange, type ChainId, type Origin, type ScanRecord, type WatchEntry,
} from './scanText';

/** The chat log's side the scans use. */
export interface ScanLog {
  addEntry(role: 'user' | 'zuzu', text?: string): HTMLElement;
  showTyping(entry: HTMLElement): void;
  typeInto(entry: HTMLElement, text: string): Promise<void>;
  chips(entry: HTMLElement, chips: Chip[]): void;
  errorEntry(entry: HTMLElement, text: string, retry: (() => void) | null): void;
  setStick(): void;
  scroll(): void;
  sendToAgent(text: string): Promise<void>;
}

export interface ScanDeps {
  log(): ScanLog;
  history: ChatHistory;
  invoke<T = unknown>(cmd: string, args?: object): Promise<T>;
  errorAfterCall(err: unknown): Promise<string>;
  panelOpen(): boolean;
  open(view: string): Promise<void>;
  say(text: string, opts?: { level?: Level; ms?: number; alert?: boolean; actions?: NoteAction[] }): void;
  mood(m: Mood, ms?: number): void;
  markInput(): void;
  /** Linked, set up, unlocked (the clipboard prompt and the watch check run only then). */
  linked(): boolean;
  lockedOrUnset(): boolean;
  paused(): boolean;
  clipboardPref(): boolean;
  loadRecent(): ScanRecord[];
  saveRecent(list: ScanRecord[]): void;
  loadWatch(): WatchEntry[];
  saveWatch(list: WatchEntry[]): void;
  now(): number;
  setInterval(fn: () => void, ms: number): unknown;
  clearInterval(id: unknown): void;
}

export interface ScanOptions {
  /** The user entry is already shown (typed in the chat, or a retry). */
  said?: boolean;
  /** The chain was picked from the chooser. */
  picked?: boolean;
}

const MOOD_OF = (verdict: string): Mood => (verdict === 'green' ? 'happy' : verdict === 'red' ? 'sad' : 'alert');
const LEVEL_OF = (verdict: string): Level => (verdict === 'green' ? 'good' : verdict === 'red' ? 'bad' : 'warn');

export class ScanView {
  private recent: ScanRecord[];
  private offers = false;

  constructor(private readonly d: ScanDeps) {
    this.recent = d.loadRecent();
  }

  /** The recent scans, newest first. */
  recentScans(): readonly ScanRecord[] {
    return this.recent;
  }

  /** Scans an address with a chain word, from an origin. */
  async scan(address: string, word: string | undefined, origin: Origin, opts: ScanOptions = {}): Promise<void> {
    const d = this.d;
    d.markInput();
    const closed = !d.panelOpen();
    const id = chainOf(word);
    const log = d.log();
    if (!opts.said) {
      const text = opts.picked && id ? chainLabel(id) : `scan ${address}${word ? ` on ${word}` : ''}`;
      log.addEntry('user', text);
    }
    log.setStick();
    const entry = log.addEntry('zuzu');
    log.showTyping(entry);
    log.scroll();
    const s = shortAddr(address);
    if (closed) d.say(`Scanning ${s}…`, { ms: 0 });

    let chain: string | null = id ?? (/^0x/i.test(address) ? null : 'solana');
    if (chain == null) {
      let raw: unknown;
      try {
        raw = await d.invoke('where_is', { tokenAddress: address });
      } catch (e) {
        const text = `Couldn't tell which chain ${s} is on: ${await d.errorAfterCall(e)}`;
        log.errorEntry(entry, text, () => void this.scan(address, undefined, origin, { said: true }));
        log.scroll();
        if (closed) d.say(text, { level: 'bad' });
        return;
      }
      const l = readLookup(raw);
      if (l.kind === 'one' && l.options.length) {
        chain = l.options[0]!.chain;
      } else {
        const text = chooserText(address, l);
        d.history.add('user', `scan ${address}`);
        d.history.add('assistant', text);
        const chips = chooserChips(l).map((c) => ({
          label: c.label,
          run: () => void this.scan(address, c.chain, origin, { picked: true }),
        }));
        await log.typeInto(entry, text);
        log.chips(entry, chips);
        if (closed) {
          d.say(text, chips.length ? { ms: 20_000, actions: chips } : { ms: 9000, level: 'warn' });
        }
        return;
      }
    }

    let raw: unknown;
    try {
      raw = await d.invoke<{ card?: unknown }>('scan', { chain, tokenAddress: address });
    } catch (e) {
      const text = `Couldn't scan ${s} on ${chainName(chain)}: ${await d.errorAfterCall(e)}`;
      d.history.add('user', `scan ${address}`);
      d.history.add('assistant', text);
      const retryChain = chain;
      log.errorEntry(entry, text, () => void this.scan(address, retryChain, origin, { said: true }));
      log.scroll();
      if (closed) d.say(text, { level: 'bad' });
      return;
    }
    const card = readCard((raw as { card?: unknown } | null)?.card);
    const c = chain as ChainId;
    const rec: ScanRecord = {
      address, chain: c, symbol: card.symbol, verdict: card.verdict, headline: card.headline, mcUsd: card.mcUsd,
      at: d.now(), via: origin,
    };
    this.recent = addRecent(this.recent, rec, d.now());
    d.saveRecent(this.recent);
    const text = cardText(address, c, card);
    d.history.add('user', `scan ${address}`);
    d.history.add('assistant', `${summaryTurn(address, c, origin, card)}\n${plainCard(text)}`);
    const chips = this.actions(address, c, card.symbol, card);
    if (closed) {
      d.say(plainCard(text.split('\n').slice(0, 3).join('\n')), {
        level: LEVEL_OF(card.verdict),
        ms: 15_000,
        actions: [...chips, { label: 'Open chat', run: () => void d.open('chat') }],
      });
    }
    d.mood(MOOD_OF(card.verdict), 2000);
    await log.typeInto(entry, text);
    log.chips(entry, chips);
  }

  /** The chips under a scan: buy, ask about it, watch. */
  private actions(address: string, chain: ChainId, symbol: string, card: ReturnType<typeof readCard>): Chip[] {
    const label = tokenLabel(symbol, address);
    const where = `(${address} on ${chainName(chain)})`;
    return [
      { label: 'Buy', run: () => this.askAgent(`Buy ${label} ${where} — propose a buy with my usual size.`) },
      { label: 'Tell me about it', run: () => this.askAgent(`Tell me about ${label} ${where}.`) },
      { label: '👁 Watch', run: () => void this.watch(address, chain, symbol, card.mcUsd, card.verdict) },
    ];
  }

  private askAgent(text: string): void {
    void this.d.open('chat').then(() => this.d.log().sendToAgent(text));
  }

  /** Boot: the recent scans into the chat, oldest first, rendered at once. */
  replay(): void {
    const log = this.d.log();
    for (const r of [...this.recent].reverse()) {
      const card = recordCard(r);
      const text = cardText(r.address, r.chain, card);
      this.d.history.add('user', `scan ${r.address}`);
      this.d.history.add('assistant', `${summaryTurn(r.address, r.chain, r.via, card)}\n${plainCard(text)}`);
      log.addEntry('user', `scan ${r.address}`);
      const entry = log.addEntry('zuzu', text);
      log.chips(entry, this.actions(r.address, r.chain, r.symbol, card));
    }
  }

  // ---- the watch list ------------------------------------------------------------------------

  watching(): WatchEntry[] {
    return liveWatch(this.d.loadWatch(), this.d.now());
  }

  async watch(address: string, chain: ChainId, symbol: string, mcUsd: number | null, verdict: string): Promise<void> {
    const d = this.d;
    const label = tokenLabel(symbol, address);
    const list = this.watching();
    if (list.some((w) => sameToken(w, { address, chain }))) {
      d.say(`Already watching ${label}. 👁`, { ms: 3000 });
      return;
    }
    d.saveWatch(addWatch(list, { address, chain, symbol, mcUsd, verdict, until: d.now() + DAY_MS }));
    const text = `👁 Watching ${label} on ${chainName(chain)} for 24 h — I'll tell you if it moves 25% or turns red.`;
    d.history.add('assistant', text);
    const log = d.log();
    log.setStick();
    const entry = log.addEntry('zuzu');
    if (!d.panelOpen()) d.say(text, { ms: 5000 });
    await log.typeInto(entry, text);
  }

  /** Starts the ten-minute watch check for the page's life. */
  startWatchCheck(): void {
    this.d.setInterval(() => void this.checkWatch(), WATCH_CHECK_MS);
  }

  async checkWatch(): Promise<void> {
    const d = this.d;
    let list = this.watching();
    d.saveWatch(list);
    if (!list.length || d.lockedOrUnset() || d.paused() || !d.linked()) return;
    for (const w of list) {
      let raw: unknown;
      try {
        raw = await d.invoke('scan', { chain: w.chain, tokenAddress: w.address });
      } catch {
        continue;
      }
      const card = readCard((raw as { card?: unknown } | null)?.card);
      const text = watchChange(w, card);
      if (!text) continue;
      // the new figures become the baseline, so the next note needs a further move
      list = this.watching().map((x) => (sameToken(x, w) ? { ...x, mcUsd: card.mcUsd ?? x.mcUsd, verdict: card.verdict } : x));
      d.saveWatch(list);
      d.history.add('assistant', text);
      d.log().addEntry('zuzu', text);
      const red = card.verdict === 'red';
      const label = w.symbol ? `$${w.symbol}` : w.address;
      d.say(text, {
        alert: true,
        level: red ? 'bad' : 'warn',
        ms: 12_000,
        actions: [
          {
            label: 'Tell me why',
            run: () => this.askAgent(`${label} (${w.address} on ${chainName(w.chain)}): why did it move?`),
          },
          { label: 'Stop watching', run: () => d.saveWatch(this.watching().filter((x) => !sameToken(x, w))) },
        ],
      });
      d.mood(red ? 'sad' : 'alert', 3000);
    }
  }

  // ---- the clipboard prompt ------------------------------------------------------------------

  /**
   * Whether a copied address is offered: while the preference is on and the page linked and
   * open. The shell watches the clipboard itself and tells each new address (the `clipboard`
   * event), so the page is not woken every second and a half to ask.
   */
  restartOffers(notPaused: boolean): void {
    const d = this.d;
    this.offers = notPaused && d.clipboardPref() && d.linked() && !d.lockedOrUnset();
  }

  offering(): boolean {
    return this.offers;
  }

  /** A new address on the clipboard (`{kind, address}`): offered in the bubble for a scan. */
  clipboardFound(r: unknown): void {
    if (!this.offers) return;
    const address = (r as { address?: unknown } | null)?.address;
    if (typeof address !== 'string' || !address) return;
    this.d.say(`You copied a contract address (${shortAddr(address)}). Scan it?`, {
      ms: 12_000,
      actions: [
        { label: 'Scan', run: () => void this.scan(address, undefined, 'clipboard') },
        { label: 'Ignore', run: () => undefined },
      ],
    });
  }
}
