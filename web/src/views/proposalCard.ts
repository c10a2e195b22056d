// A trade proposal's card in the chat: what would be bought or sold, the scanner's verdict, and
// the confirm flow (the PIN when the policy asks, then the core's native dialog) or cancel.

import type { Presented } from '../bridge/bridge';
import type { Kind, PhraseResult, Values } from '../speech/phrases';
import type { Mood } from '../character/sprite';
import type { Status } from '../bridge/state';
import { secretField } from './secret';
import { ELEMENT_TEXT_MAX, clean } from '../common/text';

export interface CardDeps {
  invoke<T = unknown>(cmd: string, args?: object): Promise<T>;
  status(): Status;
  present(err: unknown): Presented;
  errorAfterCall(err: unknown): Promise<string>;
  busy<T>(p: Promise<T>): Promise<T>;
  phrase(kind: Kind, values: Values): PhraseResult;
  /** Says a phrase in the character's voice (bubble, or toast while the panel is open). */
  sayPhrase(p: PhraseResult): void;
  setMood(m: Mood, ms: number): void;
  /** Keeps the log at its end while it sticks there (the card grows and changes). */
  scroll(): void;
}

interface Intent {
  side?: unknown;
  symbol?: unknown;
  token?: unknown;
  chain?: unknown;
  amount?: unknown;
  pct?: unknown;
  via?: unknown;
}

const text = (v: unknown): string => (typeof v === 'string' ? v : v == null ? '' : String(v));
const obj = (v: unknown): Record<string, unknown> => (typeof v === 'object' && v !== null ? (v as Record<string, unknown>) : {});

export const coinOf = (chain: string): string => (chain === 'solana' ? 'SOL' : chain === 'elysium' ? 'HYPE' : 'ETH');
const capital = (s: string): string => s.charAt(0).toUpperCase() + s.slice(1);
const NOTE_ERROR_MAX = 200;

/** The texts a card shows for a proposal. Pure, so the wording is tested without a page. */
export function cardTexts(p: unknown, policy: { everyTrade: boolean }, bio: boolean) {
  const proposal = obj(p);
  const intent = obj(proposal.intent) as Intent;
  const c = obj(proposal.card);
  const buy = text(intent.side) === 'buy';
  const chain = text(intent.chain);
  const coin = coinOf(chain);
  const label = typeof intent.symbol === 'string' && intent.symbol ? `$${intent.symbol}` : `${text(intent.token).slice(0, 6)}…`;
  const usd = typeof c.amountUsd === 'number' && Number.isFinite(c.amountUsd) ? ` (~$${c.amountUsd.toFixed(0)})` : '';
  const size = buy ? `${text(intent.amount)} ${coin}${usd}` : `${text(intent.pct)}% of position`;
  const verdict = text(c.verdict);
  const check = policy.everyTrade ? ` with your PIN${bio ? ' / Touch ID' : ''}` : '';
  const what = buy
    ? `Confirm = buy ${label} with ${size} from your korvallebot wallet. You'll check it once more${check} before it's sent.`
    : `Confirm = sell ${text(intent.pct)}% of your ${label}. You'll check it once more${check} before it's sent.`;
  const bot = text(intent.via) === 'bot';
  let blocked: string | null = null;
  if (!bot) blocked = 'Signs with your own wallet — finish it in the Terminal.';
  if (proposal.needsOverride === true) blocked = "Scanner says DANGER — only the Terminal's typed override can buy this.";
  return {
    id: text(proposal.id),
    buy,
    header: `${buy ? 'BUY' : text(intent.side).toUpperCase()} ${label}`,
    verdict,
    label,
    chain,
    rows: [
      ['Size', size],
      ['Chain', chain],
      ['Wallet', bot ? 'korvallebot wallet' : 'your wallet (Terminal)'],
      ['Scanner', text(c.verdictReason)],
    ] as [string, string][],
    what,
    blocked,
    size,
  };
}

function el<K extends keyof HTMLElementTagNameMap>(tag: K, cls: string, content = ''): HTMLElementTagNameMap[K] {
  const e = document.createElement(tag);
  if (cls) e.className = cls;
  if (content) e.textContent = clean(content, ELEMENT_TEXT_MAX);
  return e;
}

/** Builds the card of one proposal with its confirm and cancel flows. */
export function card(p: unknown, d: CardDeps): HTMLElement {
  const policy = d.status().lock.policy;
  const t = cardTexts(p, policy, d.status().lock.bio);
  const root = el('div', 'card');

  const head = el('div', 'head');
  const chipClass = ['green', 'amber', 'red'].includes(t.verdict) ? t.verdict : 'other';
  head.append(el('span', '', t.header), el('span', `chip ${chipClass}`, t.verdict.toUpperCase()));
  const list = el('dl', 'rows');
  for (const [k, v] of t.rows) list.append(el('dt', '', k), el('dd', '', v));
  const what = el('div', 'what', t.what);

  const confirm = el('button', 'p', 'Confirm…');
  confirm.type = 'button';
  confirm.title = 'Opens a final check before anything is sent';
  const cancel = el('button', 'g', 'Cancel');
  cancel.type = 'button';
  cancel.title = 'Drop this proposal — nothing is sent';
  const buttons = el('div', 'btns');
  buttons.append(confirm, cancel);

  const row = el('form', 'pinrow');
  row.hidden = true;
  // a secret field, so leaving the chat or closing the panel empties it like every other PIN
  const pin = secretField('PIN for this trade');
  const rowConfirm = el('button', 'p', 'Confirm');
  rowConfirm.type = 'submit';
  row.append(pin, rowConfirm);
  const note = el('div', 'note muted');
  const setNote = (s: string): void => {
    note.textContent = clean(s, ELEMENT_TEXT_MAX);
    d.scroll();
  };

  if (t.blocked) {
    confirm.disabled = true;
    setNote(t.blocked);
  }
  root.append(head, list, what, buttons, row, note);

  let waitTimer: ReturnType<typeof setTimeout> | null = null;
  const showRow = (): void => {
    row.hidden = false;
    confirm.hidden = true;
    // a declined dialog left the row's button disabled; only a pending wait keeps it so
    if (waitTimer == null) rowConfirm.disabled = false;
  };

  const run = async (secret: string | null): Promise<void> => {
    const pol = d.status().lock.policy;
    confirm.disabled = cancel.disabled = rowConfirm.disabled = true;
    setNote(secret == null && pol.everyTrade && pol.touchId ? 'Touch ID…' : 'Check the confirmation window…');
    const call = d.busy(d.invoke<{ cancelled?: unknown; kind?: unknown } | null>('confirm_proposal', { id: t.id, secret }));
    pin.value = '';
    let r: { cancelled?: unknown; kind?: unknown } | null;
    try {
      r = await call;
    } catch (e) {
      const shown = d.present(e);
      if (shown.kind === 'needPin' || shown.kind === 'wrong' || shown.kind === 'wait') {
        showRow();
        setNote(shown.text);
        cancel.disabled = false;
        rowConfirm.disabled = false;
        if (shown.wait) {
          rowConfirm.disabled = true;
          if (waitTimer) clearTimeout(waitTimer);
          waitTimer = setTimeout(() => {
            waitTimer = null;
            rowConfirm.disabled = false;
          }, shown.wait);
        }
        pin.focus();
        return;
      }
      setNote(`⚠️ ${(await d.errorAfterCall(e)).slice(0, NOTE_ERROR_MAX)}`);
      d.setMood('sad', 2500);
      cancel.disabled = false;
      if (shown.kind === 'net' || shown.kind === 'server') {
        confirm.disabled = false;
        confirm.textContent = 'Try again';
        // With the PIN row showing, "Try again" is hidden behind it: the row retries instead.
        if (!row.hidden) rowConfirm.disabled = false;
      }
      return;
    }
    if (r && r.cancelled === true) {
      setNote('Not confirmed — nothing was sent.');
      confirm.disabled = cancel.disabled = false;
      confirm.hidden = false;
      row.hidden = true;
      return;
    }
    row.hidden = true;
    if (t.buy) {
      const phrase = d.phrase('buy_submitted', { ticker: t.label, spent: t.size, chain: capital(t.chain) });
      // said first: the toast it shows shortens the log, and the note then scrolls into view
      d.sayPhrase(phrase);
      setNote(`✅ ${phrase.text}`);
      d.setMood(phrase.mood, 2500);
    } else {
      setNote(r && r.kind === 'order' ? "✅ Sell sent to your bot wallet — I'll tell you when it fills." : '✅ Confirmed.');
      d.setMood('happy', 2500);
    }
  };

  confirm.addEventListener('click', () => {
    const pol = d.status().lock.policy;
    if (pol.everyTrade && !pol.touchId) {
      showRow();
      setNote('Enter your PIN for this trade.');
      pin.focus();
      return;
    }
    void run(null);
  });
  row.addEventListener('submit', (e) => {
    e.preventDefault();
    if (!pin.value || rowConfirm.disabled) return;
    void run(pin.value);
  });
  cancel.addEventListener('click', async () => {
    // The PIN row goes with the buttons: left open, its Confirm would still send the proposal.
    confirm.disabled = cancel.disabled = rowConfirm.disabled = true;
    row.hidden = true;
    pin.value = '';
    if (waitTimer) clearTimeout(waitTimer);
    waitTimer = null;
    try {
      await d.invoke('cancel_proposal', { id: t.id });
      setNote('Cancelled — nothing was sent.');
    } catch (e) {
      setNote(await d.errorAfterCall(e));
      cancel.disabled = false;
    }
  });
  return root;
}
