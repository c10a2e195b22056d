// The token scan's data and texts, free of the DOM: chains and chain words, money, the scan card,
// the agent's summary turn, the chain chooser, the recent scans and the watch list with its
// change check. The scan view (scan.ts) puts them on the page.

export type ChainId = 'solana' | 'robinhood' | 'elysium' | 'ethereum' | 'base';
export type Origin = 'typed' | 'menu' | 'alert' | 'clipboard';
export type Verdict = string;

export const CHAINS: Record<ChainId, { label: string; name: string }> = {
  solana: { label: '◎ Solana', name: 'Solana' },
  robinhood: { label: '🟩 Robinhood', name: 'Robinhood Chain' },
  elysium: { label: '🔷 Elysium', name: 'Elysium' },
  ethereum: { label: '🔹 Ethereum', name: 'Ethereum' },
  base: { label: '🔵 Base', name: 'Base' },
};

export const isChain = (v: unknown): v is ChainId => typeof v === 'string' && Object.hasOwn(CHAINS, v);
export const chainName = (c: string): string => (isChain(c) ? CHAINS[c].name : c);
export const chainLabel = (c: string): string => (isChain(c) ? CHAINS[c].label : c);

export const DAY_MS = 86_400_000;
export const RECENT_MAX = 10;
export const WATCH_MAX = 5;
export const WATCH_CHECK_MS = 600_000;
export const MOVE_RATIO = 0.25;

/** A chain word ("sol", "on base", "mainnet"…) as a chain id, or null. Tested in this order. */
export function chainOf(word: string | undefined | null): ChainId | null {
  const w = (word ?? '').trim().toLowerCase();
  if (!w) return null;
  if (w.includes('sol')) return 'solana';
  if (w.includes('ely') || w.includes('hype')) return 'elysium';
  if (w.includes('robin') || w === 'rh' || /^rh\b/.test(w)) return 'robinhood';
  if (w === 'base' || /^base\b/.test(w)) return 'base';
  if (w.startsWith('eth') || w.includes('ethereum') || w.includes('mainnet')) return 'ethereum';
  return null;
}

export const shortAddr = (a: string): string => `${a.slice(0, 6)}…${a.slice(-4)}`;

export function money(v: number): string {
  if (v >= 1e9) return `$${(v / 1e9).toFixed(2)}B`;
  if (v >= 1e6) return `$${(v / 1e6).toFixed(2)}M`;
  if (v >= 1e3) return `$${(v / 1e3).toFixed(1)}K`;
  return `$${Math.round(v)}`;
}

const num = (v: unknown): number | null => (typeof v === 'number' && Number.isFinite(v) ? v : null);
const str = (v: unknown): string => (typeof v === 'string' ? v : '');

export function verdictText(v: Verdict): string {
  if (v === 'green') return '✅ No red flags found';
  if (v === 'red') return '⛔ RED';
  if (v === 'amber') return '⚠️ Caution';
  return '❔ Not checked';
}

/** The fields of a scanner's card the page reads. */
export interface Card {
  symbol: string;
  verdict: Verdict;
  headline: string;
  mcUsd: number | null;
  liqUsd: number | null;
}

export function readCard(raw: unknown): Card {
  const c = (typeof raw === 'object' && raw !== null ? raw : {}) as Record<string, unknown>;
  return { symbol: str(c.symbol), verdict: str(c.verdict), headline: str(c.headline), mcUsd: num(c.mcUsd), liqUsd: num(c.liqUsd) };
}

/** "$SYMBOL", or the short address. */
export const tokenLabel = (symbol: string, address: string): string => (symbol ? `$${symbol}` : shortAddr(address));

/** The card in the chat's light markup, lines joined by line breaks. */
export function cardText(address: string, chain: string, c: Card): string {
  const vt = verdictText(c.verdict);
  const head = c.headline.trim();
  const lines = [
    `**${tokenLabel(c.symbol, address)}** · ${chainLabel(chain)} · ${vt}`,
    vt.toLowerCase().includes(head.toLowerCase()) ? '' : c.headline,
    [c.mcUsd != null ? `MC ${money(c.mcUsd)}` : '', c.liqUsd != null ? `liq ${money(c.liqUsd)}` : ''].filter(Boolean).join(' · '),
    `\`${address}\``,
  ];
  return lines.filter((l) => l !== '').join('\n');
}

export const plainCard = (text: string): string => text.replace(/\*\*/g, '').replace(/`/g, '');

const FROM: Record<Origin, string> = {
  clipboard: 'from the clipboard',
  alert: 'from an alert',
  menu: 'from the quick menu',
  typed: 'you asked',
};

/** The turn the agent sees for a scan. */
export function summaryTurn(address: string, chain: string, origin: Origin, c: Card): string {
  const sym = c.symbol ? `$${c.symbol} ` : '';
  const mc = c.mcUsd != null ? `, MC ${money(c.mcUsd)}` : '';
  return `[I scanned ${sym}${address} on ${chainName(chain)} (${FROM[origin]}): ${verdictText(c.verdict)} — ${c.headline}${mc}.]`;
}

export interface ChainOption {
  chain: string;
  liqUsd: number | null;
  checked: boolean;
}

export interface Lookup {
  kind: string;
  options: ChainOption[];
  searched: string[];
}

export function readLookup(raw: unknown): Lookup {
  const r = (typeof raw === 'object' && raw !== null ? raw : {}) as Record<string, unknown>;
  const options = (Array.isArray(r.options) ? r.options : [])
    .filter((o): o is Record<string, unknown> => typeof o === 'object' && o !== null && typeof (o as { chain?: unknown }).chain === 'string')
    .map((o) => ({ chain: o.chain as string, liqUsd: num(o.liqUsd), checked: o.checked === true }));
  const searched = (Array.isArray(r.searched) ? r.searched : []).filter((s): s is string => typeof s === 'string');
  return { kind: str(r.kind), options, searched };
}

/** "a", "a or b", "a, b or c". */
function orList(names: string[]): string {
  if (names.length <= 1) return names.join('');
  return `${names.slice(0, -1).join(', ')} or ${names.at(-1)!}`;
}

const bestFirst = (l: Lookup): boolean => {
  const o = l.options[0];
  return !!o && o.checked && o.liqUsd != null && o.liqUsd > 0;
};

/** The chooser's text for a lookup that did not give one chain. */
export function chooserText(address: string, l: Lookup): string {
  const s = shortAddr(address);
  if (l.kind === 'none') return `${s} isn't a token on ${orList(l.searched.map(chainName))} — double-check the address?`;
  if (l.kind === 'unknown') return `I couldn't confirm which chain ${s} is on (a chain didn't answer). Pick one:`;
  const best = bestFirst(l) ? ` — most liquidity on ${chainName(l.options[0]!.chain)}` : '';
  return `${s} exists on more than one chain${best}. Which one?`;
}

/** The chips of the chooser: their labels, with the chain each picks. */
export function chooserChips(l: Lookup): { label: string; chain: string }[] {
  const best = bestFirst(l);
  return l.options.map((o, i) => {
    let label = chainLabel(o.chain);
    if (o.liqUsd != null) label += ` · ${money(o.liqUsd)} liq`;
    if (i === 0 && best) label += ' ⭐';
    if (!o.checked) label += ' · couldn\'t check';
    return { label, chain: o.chain };
  });
}

// ---- recent scans -------------------------------------------------------------------------

export interface ScanRecord {
  address: string;
  chain: ChainId;
  symbol: string;
  verdict: Verdict;
  headline: string;
  mcUsd: number | null;
  at: number;
  via: Origin;
}

/** Stored recent scans as the page keeps them: good entries younger than a day, at most ten. */
export function readRecent(raw: unknown, now: number): ScanRecord[] {
  if (!Array.isArray(raw)) return [];
  const out: ScanRecord[] = [];
  for (const e of raw) {
    if (typeof e !== 'object' || e === null) continue;
    const r = e as Record<string, unknown>;
    const at = num(r.at);
    if (typeof r.address !== 'string' || !r.address || !isChain(r.chain) || at == null || now - at >= DAY_MS) continue;
    const via = (['typed', 'menu', 'alert', 'clipboard'] as const).find((o) => o === r.via) ?? 'typed';
    out.push({ address: r.address, chain: r.chain, symbol: str(r.symbol), verdict: str(r.verdict), headline: str(r.headline), mcUsd: num(r.mcUsd), at, via });
  }
  return out.slice(0, RECENT_MAX);
}

/** The recent scans with `rec` at the front, one record per token. */
export function addRecent(list: readonly ScanRecord[], rec: ScanRecord, now: number): ScanRecord[] {
  const same = (r: ScanRecord): boolean => r.chain === rec.chain && r.address.toLowerCase() === rec.address.toLowerCase();
  return [rec, ...list.filter((r) => !same(r) && now - r.at < DAY_MS)].slice(0, RECENT_MAX);
}

export const recordCard = (r: ScanRecord): Card => ({ symbol: r.symbol, verdict: r.verdict, headline: r.headline, mcUsd: r.mcUsd, liqUsd: null });

// ---- the watch list -----------------------------------------------------------------------

export interface WatchEntry {
  address: string;
  chain: ChainId;
  symbol: string;
  mcUsd: number | null;
  verdict: Verdict;
  until: number;
}

export function readWatch(raw: unknown, now: number): WatchEntry[] {
  if (!Array.isArray(raw)) return [];
  const out: WatchEntry[] = [];
  for (const e of raw) {
    if (typeof e !== 'object' || e === null) continue;
    const r = e as Record<string, unknown>;
    const until = num(r.until);
    if (typeof r.address !== 'string' || !r.address || !isChain(r.chain) || until == null) continue;
    out.push({ address: r.address, chain: r.chain, symbol: str(r.symbol), mcUsd: num(r.mcUsd), verdict: str(r.verdict), until });
  }
  return liveWatch(out, now).slice(-WATCH_MAX);
}

export const liveWatch = (list: readonly WatchEntry[], now: number): WatchEntry[] => list.filter((w) => w.until > now);

export const sameToken = (a: { address: string; chain: string }, b: { address: string; chain: string }): boolean =>
  a.chain === b.chain && a.address === b.address;

/** The list with `entry` appended, keeping the last five. */
export const addWatch = (list: readonly WatchEntry[], entry: WatchEntry): WatchEntry[] => [...list, entry].slice(-WATCH_MAX);

/** What a fresh scan of a watched token says: a turn to red or a 25 % move from the last baseline. */
export function watchChange(w: WatchEntry, c: Card): string | null {
  const label = tokenLabel(w.symbol, w.address);
  if (c.verdict === 'red' && w.verdict !== 'red') return `👁 ${label} just turned ⛔ RED: ${c.headline}`;
  if (w.mcUsd != null && c.mcUsd != null && w.mcUsd > 0) {
    const ratio = c.mcUsd / w.mcUsd;
    if (Math.abs(ratio - 1) >= MOVE_RATIO) {
      const up = ratio > 1;
      const pct = Math.round((ratio - 1) * 100);
      return `👁 ${label} ${up ? 'pumped' : 'dumped'} ${up ? '+' : ''}${pct}% — MC ${money(w.mcUsd)} → ${money(c.mcUsd)}`;
    }
  }
  return null;
}
