// The wallet view: the service-side bot wallets behind three gates the core decides (controls
// enabled by a Telegram approval, the PIN on every opening, the native confirmation and Telegram's
// OK for every withdrawal). The page shows state and sends requests; it never holds a key.

import { errorText } from '../bridge/bridge';
import { qrCanvas, type QrEncoder, encodeQr } from './qr';
import { secretField } from './secret';
import { serviceHost } from '../bridge/state';
import type { WalletOptions } from '../shell/page';
import type { ViewPlugin, ViewServices } from './views';
import { h, heading, loadingDots, muted } from './widgets';
import {
  EXPIRED_MESSAGE, IDLE_MESSAGE, RELOCKED_MESSAGE, balance, countdown, quoteRows, readSettings, settingsForm,
  settingsPatch, settingsProblems, shortAddress, trustedState, type Settings, type SettingsField,
} from './walletText';

export type Section = 'balances' | 'withdraw' | 'bridge' | 'settings' | 'trusted';
const SECTIONS: [Section, string][] = [
  ['balances', 'Balances'], ['withdraw', 'Withdraw'], ['bridge', 'Bridge'], ['settings', 'Settings'], ['trusted', 'Trusted'],
];
const isSection = (s: unknown): s is Section => SECTIONS.some(([k]) => k === s);

export const WAIT_DEFAULT_MS = 120_000;
export const STATUS_GRACE_MS = 60_000;
export const COPIED_MS = 1800;
export const REMOVE_ARM_MS = 3000;
/** How long a withdrawal's outcome stays in view, as long as the note said beside it. */
export const OUTCOME_MS = 5000;

interface Wallet { label: string; isDefault: boolean; balance: number | null; address: string }
interface Chain { chain: string; name: string; unit: string; wallets: Wallet[] }
interface Trusted { id: string; chain: string; address: string; active: boolean; activeAfter: number | null }
interface Overview { chains: Chain[]; bridge: boolean; settings: Settings; trusted: Trusted[] }

type Obj = Record<string, unknown>;
const obj = (v: unknown): Obj => (typeof v === 'object' && v !== null && !Array.isArray(v) ? (v as Obj) : {});
const list = (v: unknown): Obj[] => (Array.isArray(v) ? v.map(obj) : []);
const str = (v: unknown): string => (typeof v === 'string' ? v : '');
const num = (v: unknown): number | null => (typeof v === 'number' && Number.isFinite(v) ? v : null);

function readOverview(raw: unknown): Overview {
  const o = obj(raw);
  return {
    chains: list(o.chains).map((c) => ({
      chain: str(c.chain), name: str(c.name), unit: str(c.unit),
      wallets: list(c.wallets).map((w) => ({ label: str(w.label), isDefault: w.isDefault === true, balance: num(w.balance), address: str(w.address) })),
    })),
    bridge: o.bridge === true,
    settings: readSettings(o.settings),
    trusted: list(o.trusted).map((t) => ({
      id: str(t.id), chain: str(t.chain), address: str(t.address), active: t.active === true, activeAfter: num(t.activeAfter),
    })),
  };
}

/** A rejection that says the wallet session itself relocked (the page stays unlocked). */
const walletLocked = (e: unknown): boolean => errorText(e) === 'E_WALLET_LOCKED';

export class WalletView {
  private overview: Overview | null = null;
  private section: Section = 'balances';
  private prefillTp: number | null = null;
  private timers = new Set<unknown>();
  /** Bumped on every render, so a late answer of an earlier screen draws nothing. */
  private epoch = 0;

  constructor(
    private readonly root: HTMLElement,
    private readonly svc: ViewServices,
    private readonly encode: QrEncoder = encodeQr,
  ) {}

  /**
   * The error text: a relocked wallet session is told in the view's own words, never through the
   * shared path for a locked page, which would route away and close the wallet.
   */
  private async errText(e: unknown): Promise<string> {
    return walletLocked(e) ? this.svc.present(e).text : this.svc.errorAfterCall(e);
  }

  /** Biometrics are available and the policy lets them open the wallet. */
  private bioOffered(): boolean {
    const lock = this.svc.status().lock;
    return lock.bio && lock.policy.touchId;
  }

  currentSection(): Section {
    return this.section;
  }

  // ---- timers ----------------------------------------------------------------------------------

  private every(fn: () => void, ms: number): unknown {
    const id = this.svc.clock.setInterval(fn, ms);
    this.timers.add(id);
    return id;
  }

  private after(fn: () => void, ms: number): unknown {
    const id = this.svc.clock.setTimeout(() => {
      this.timers.delete(id);
      fn();
    }, ms);
    this.timers.add(id);
    return id;
  }

  private stop(id: unknown): void {
    this.svc.clock.clearInterval(id);
    this.svc.clock.clearTimeout(id);
    this.timers.delete(id);
  }

  private stopAll(): void {
    for (const id of [...this.timers]) this.stop(id);
  }

  // ---- entry points ----------------------------------------------------------------------------

  open(opts?: WalletOptions): Promise<void> {
    this.stopAll();
    this.overview = null;
    if (opts?.section && isSection(opts.section)) this.section = opts.section;
    if (opts?.tp1 != null) {
      this.prefillTp = opts.tp1;
      this.section = 'settings';
    }
    return this.render();
  }

  closing(): void {
    this.stopAll();
    this.overview = null;
    this.epoch++;
  }

  lockNotice(why: unknown): void {
    if (this.svc.currentView() !== 'wallet') return;
    this.overview = null;
    this.stopAll();
    void this.render(why === 'idle' ? IDLE_MESSAGE : why === 'expired' ? EXPIRED_MESSAGE : undefined);
  }

  private draw(...children: (Node | null)[]): void {
    this.root.replaceChildren(...children.filter((c): c is Node => c != null));
  }

  private errorBlock(text: string, retry: () => void): void {
    const b = h('button', { type: 'button', class: 'g' }, 'Retry');
    b.addEventListener('click', retry);
    this.draw(h('div', { class: 'state' }, h('div', { class: 'big' }, '⚠️'), h('div', {}, text), b));
  }

  async render(message?: string): Promise<void> {
    const epoch = ++this.epoch;
    this.draw(loadingDots('Checking your wallet controls'));
    let st: Obj;
    try {
      st = obj(await this.svc.invoke('wallet_state'));
    } catch (e) {
      if (epoch !== this.epoch) return;
      this.errorBlock(await this.errText(e), () => void this.render(message));
      return;
    }
    if (epoch !== this.epoch) return;
    if (st.enabled !== true || st.keyMatches !== true) this.enableScreen(st);
    else if (st.session === true) await this.loadOverview();
    else this.pinScreen(message);
  }

  // ---- enable ----------------------------------------------------------------------------------

  private enableScreen(st: Obj): void {
    const changed = st.enabled === true && st.keyMatches === false;
    const host = serviceHost(this.svc.status().origin);
    const button = h('button', { type: 'button', class: 'p' }, st.pending ? 'Waiting for Telegram…' : 'Enable wallet controls');
    const note = h('p', { class: 'muted note' }, st.last === 'rejected' ? 'The last request was declined in Telegram.' : '');
    this.draw(
      heading('💼 Wallet controls'),
      muted(
        changed
          ? "This desktop's wallet key changed (its PIN vault was reset), so wallet controls need your OK again."
          : "Balances, deposit addresses, settings, bridges and withdrawals — right here, behind your PIN. They're off until you approve this desktop in Telegram.",
      ),
      h(
        'ul',
        { class: 'muted' },
        // Touch ID is named only where it is offered (never on Linux, which has none)
        h('li', {}, `Your PIN${this.bioOffered() ? ' (or Touch ID)' : ''} every time you open this tab; it relocks after 2 minutes idle`),
        h('li', {}, 'Every withdrawal also needs a ✅ in @korvallebot (unless the address is on your trusted list)'),
        h('li', {}, "All the bot's limits still apply: new-address cooldown, daily caps, the audit log"),
        h('li', {}, 'Keys and seeds can never be exported from the desktop'),
        h('li', {}, `Turn it off any time in /desktop or on ${host}/account`),
      ),
      button,
      note,
    );
    const pending = obj(st.pending);
    if (st.pending) this.waitApproval(button, note, num(pending.expiresAt) ?? this.svc.clock.now() + WAIT_DEFAULT_MS);
    button.addEventListener('click', () => {
      button.disabled = true;
      note.textContent = 'Asking…';
      this.svc.invoke('wallet_enable').then(
        (raw) => {
          const r = obj(raw);
          if (r.enabled === true) {
            void this.render();
            return;
          }
          this.svc.say('Check Telegram — I asked @korvallebot for your OK. 📲', { level: 'info', ms: 5000 });
          this.waitApproval(button, note, num(r.expiresAt) ?? this.svc.clock.now() + WAIT_DEFAULT_MS);
        },
        async (e: unknown) => {
          note.textContent = await this.errText(e);
          button.disabled = false;
        },
      );
    });
  }

  private waitApproval(button: HTMLButtonElement, note: HTMLElement, deadline: number): void {
    button.disabled = true;
    const again = (text: string): void => {
      this.stop(id);
      button.disabled = false;
      button.textContent = 'Ask again';
      note.textContent = text;
    };
    const tick = (): void => {
      const left = deadline - this.svc.clock.now();
      if (left <= 0) {
        again('That request expired.');
        return;
      }
      note.textContent = `Approve it in @korvallebot — ${countdown(left)} left.`;
      if (Math.round(left / 1000) % 3 !== 0) return;
      this.svc.invoke('wallet_state').then(
        (raw) => {
          if (!this.timers.has(id)) return;
          const st = obj(raw);
          if (st.enabled === true && st.keyMatches === true) {
            this.stop(id);
            this.svc.say('Wallet controls are on. 💼 Your PIN opens them.', { level: 'good', ms: 5000 });
            this.svc.mood('happy', 2500);
            void this.render();
          } else if (st.last === 'rejected') {
            again('Declined in Telegram — nothing changed.');
          }
        },
        () => undefined,
      );
    };
    const id = this.every(tick, 1000);
    tick();
  }

  // ---- PIN -------------------------------------------------------------------------------------

  private pinScreen(message?: string): void {
    const field = secretField('PIN');
    const open = h('button', { type: 'submit', class: 'p' }, 'Open wallet');
    const touch = this.bioOffered() ? h('button', { type: 'button', class: 'g' }, 'Use Touch ID') : null;
    const note = h('p', { class: 'muted note' });
    const form = h('form', { class: 'pinform' }, field, open, touch, note);
    this.draw(
      heading('🔒 Wallet — PIN required'),
      muted(message ?? 'Enter your PIN to open your wallet. It locks again after 2 minutes idle.'),
      form,
    );
    const epoch = this.epoch;
    const unlock = async (secret: string | null): Promise<void> => {
      open.disabled = true;
      note.textContent = secret == null ? 'Touch ID…' : 'Unlocking…';
      try {
        await this.svc.busy(this.svc.invoke('wallet_open', { secret }));
      } catch (e) {
        field.value = '';
        const p = this.svc.present(e);
        note.textContent = p.kind === 'needPin' ? 'Use your PIN.' : await this.errText(e);
        this.svc.mood('sad', 2500);
        if (p.wait) this.after(() => void (open.disabled = false), p.wait);
        else open.disabled = false;
        field.focus();
        return;
      }
      field.value = '';
      if (epoch !== this.epoch) return;
      this.svc.mood('happy', 2500);
      await this.loadOverview();
    };
    form.addEventListener('submit', (ev) => {
      ev.preventDefault();
      if (field.value && !open.disabled) void unlock(field.value);
    });
    touch?.addEventListener('click', () => void unlock(null));
    field.focus();
  }

  // ---- overview and sections -------------------------------------------------------------------

  async loadOverview(): Promise<void> {
    const epoch = ++this.epoch;
    this.draw(loadingDots('Loading balances'));
    try {
      const raw = await this.svc.invoke('wallet_call', { action: 'overview', body: {} });
      if (epoch !== this.epoch) return;
      this.overview = readOverview(raw);
    } catch (e) {
      if (epoch !== this.epoch) return;
      if (walletLocked(e)) return this.render(RELOCKED_MESSAGE);
      this.errorBlock(await this.errText(e), () => void this.loadOverview());
      return;
    }
    this.drawSections();
  }

  /** A wallet call of a section: a relocked wallet goes back to the PIN screen (answers null). */
  private async call(action: string, body: object, note: HTMLElement): Promise<Obj | null> {
    try {
      return obj(await this.svc.invoke('wallet_call', { action, body }));
    } catch (e) {
      if (walletLocked(e) && action !== 'trusted') {
        this.stopAll();
        this.overview = null;
        void this.render(RELOCKED_MESSAGE);
        return null;
      }
      note.textContent = await this.errText(e);
      return null;
    }
  }

  drawSections(): void {
    const ov = this.overview;
    if (!ov) return;
    const row = h('div', { class: 'subtabs' });
    for (const [key, label] of SECTIONS) {
      if (key === 'bridge' && !ov.bridge) continue;
      const b = h('button', { type: 'button', class: key === this.section ? 'on' : undefined }, label);
      b.addEventListener('click', () => {
        this.section = key;
        this.drawSections();
      });
      row.append(b);
    }
    const lock = h('button', { type: 'button', class: 'icon', title: 'Lock the wallet now' }, '🔒');
    lock.addEventListener('click', () => {
      this.stopAll();
      this.overview = null;
      void this.svc.invoke('wallet_close').catch(() => undefined).then(() => this.render('Wallet locked.'));
    });
    row.append(lock);
    const body = h('div', { class: 'wbody' });
    this.draw(row, body, muted("🔐 Keys and seeds can't be exported from Zuzu Desktop — that stays in Telegram."));
    const build: Record<Section, (el: HTMLElement, ov: Overview) => void> = {
      balances: (el, o) => this.balances(el, o),
      withdraw: (el, o) => this.withdraw(el, o),
      bridge: (el, o) => this.bridge(el, o),
      settings: (el, o) => this.settings(el, o),
      trusted: (el, o) => this.trusted(el, o),
    };
    build[this.section](body, ov);
  }

  private chainChoice(ov: Overview, pick = 0): HTMLSelectElement {
    const s = h('select', { 'aria-label': 'Chain' });
    ov.chains.forEach((c, i) => {
      const o = h('option', { value: c.chain }, c.name);
      if (i === pick) o.selected = true;
      s.append(o);
    });
    return s;
  }

  private balances(el: HTMLElement, ov: Overview): void {
    for (const c of ov.chains) {
      el.append(h('h4', {}, c.name));
      if (!c.wallets.length) el.append(muted('No wallet yet — create one in the bot.'));
      for (const w of c.wallets) {
        const copy = h('button', { type: 'button', class: 'small', title: 'Copy the address' }, 'Copy');
        const qr = h('button', { type: 'button', class: 'small', title: 'Show a QR code for deposits' }, 'QR');
        const frame = h(
          'div',
          { class: 'wallet' },
          h('div', { class: 'wrow' }, h('span', {}, w.label + (w.isDefault ? ' · default' : '')), h('b', {}, balance(w.balance, c.unit))),
          h('div', { class: 'addr' }, w.address),
          h('div', { class: 'btns' }, copy, qr),
        );
        copy.addEventListener('click', () => {
          const done = (t: string): void => {
            copy.textContent = t;
            this.after(() => void (copy.textContent = 'Copy'), COPIED_MS);
          };
          const clip = navigator.clipboard;
          (clip ? clip.writeText(w.address) : Promise.reject(new Error('no clipboard'))).then(
            () => done('Copied ✓'),
            () => done('Select it ↑'),
          );
        });
        qr.addEventListener('click', () => {
          const shown = frame.querySelector('canvas.qr');
          if (shown) shown.remove();
          else frame.append(qrCanvas(w.address, this.encode));
        });
        el.append(frame);
      }
    }
    const refresh = h('button', { type: 'button', class: 'g' }, 'Refresh');
    refresh.addEventListener('click', () => void this.loadOverview());
    el.append(refresh);
  }

  private withdraw(el: HTMLElement, ov: Overview): void {
    const chain = this.chainChoice(ov);
    const to = h('input', { type: 'text', placeholder: 'Destination address', 'aria-label': 'Destination address', spellcheck: 'false' });
    const amount = h('input', { type: 'text', inputmode: 'decimal', placeholder: 'Amount', 'aria-label': 'Amount' });
    const unit = h('span', { class: 'unit' });
    const showUnit = (): void => void (unit.textContent = ov.chains.find((c) => c.chain === chain.value)?.unit ?? '');
    showUnit();
    chain.addEventListener('change', showUnit);
    const all = h('input', { type: 'checkbox' });
    all.addEventListener('change', () => void (amount.disabled = all.checked));
    const send = h('button', { type: 'submit', class: 'p' }, 'Withdraw…');
    const note = h('p', { class: 'muted note' });
    const form = h(
      'form', {},
      chain, to, h('div', { class: 'amount' }, amount, unit),
      h('label', { class: 'row' }, all, h('span', {}, 'Everything (minus gas)')),
      send, note,
    );
    el.append(muted("Sends from your default wallet on that chain. You'll confirm here, then approve in Telegram. Every limit (new-address cooldown, daily cap) applies."), form);
    form.addEventListener('submit', (ev) => {
      ev.preventDefault();
      if (send.disabled) return;
      const n = Number(amount.value.trim());
      const value: number | 'all' = all.checked ? 'all' : n;
      if (!to.value.trim()) {
        note.textContent = 'Enter a destination address.';
        return;
      }
      if (value !== 'all' && (!(n > 0) || amount.value.trim() === '')) {
        note.textContent = 'Enter an amount (or tick Everything).';
        return;
      }
      send.disabled = true;
      note.textContent = 'Check the confirmation window…';
      void this.svc.busy(this.call('withdraw', { chain: chain.value, to: to.value.trim(), amount: value }, note)).then((r) => {
        if (!r) {
          send.disabled = false;
          return;
        }
        if (r.cancelled === true) {
          note.textContent = 'Not sent.';
          send.disabled = false;
        } else if (r.status === 'refused') {
          note.textContent = `⛔ ${str(r.why)}`;
          send.disabled = false;
          this.svc.mood('sad', 2500);
        } else {
          this.follow(str(r.id), str(r.amount), num(r.expiresAt) ?? this.svc.clock.now() + WAIT_DEFAULT_MS, r.trusted === true, send, note);
        }
      });
    });
  }

  private follow(id: string, amount: string, expiresAt: number, trusted: boolean, send: HTMLButtonElement, note: HTMLElement): void {
    const clock = this.svc.clock;
    const approve = (): void => void (note.textContent = `📲 Approve ${amount} in @korvallebot — ${countdown(expiresAt - clock.now())} left.`);
    if (trusted) note.textContent = `Sending ${amount} to your trusted address…`;
    else approve();
    this.svc.say(trusted ? 'Sending to your trusted address…' : 'Check Telegram — tap ✅ to send it. 📲', { level: 'info', ms: 5000 });
    let ticks = 0;
    let asking = false;
    const done = (): void => {
      this.stop(timer);
      send.disabled = false;
    };
    const timer = this.every(() => {
      if (!trusted) approve();
      if (++ticks % 2 !== 0 || asking) return;
      asking = true;
      this.svc
        .invoke('wallet_call', { action: 'withdraw-status', body: { id } })
        .then(obj, () => null)
        .then((r) => {
          asking = false;
          if (!this.timers.has(timer)) return;
          const status = r ? str(r.status) : '';
          if (!r || status === 'awaiting_telegram' || status === 'sending') {
            if (clock.now() - expiresAt > STATUS_GRACE_MS) {
              done();
              note.textContent = 'No answer from Telegram — nothing was sent.';
            }
            return;
          }
          done();
          const amt = str(r.amount) || amount;
          if (status === 'sent') {
            const hash = str(r.hash);
            note.textContent = r.dryRun === true
              ? `🧪 Dry run — ${amt} planned, nothing sent.`
              : `✅ Sent ${amt}${hash ? ` · tx ${shortAddress(hash)}` : ''}`;
            this.svc.say(`Sent ${amt}. ✅`, { level: 'good', ms: OUTCOME_MS });
            this.svc.mood('happy', 2500);
            // The new balances wait until the outcome has been read: reloading redraws the form.
            const epoch = this.epoch;
            this.after(() => void (epoch === this.epoch && this.loadOverview()), OUTCOME_MS);
          } else if (status === 'rejected') {
            note.textContent = '❌ Rejected in Telegram — nothing was sent.';
          } else if (status === 'expired') {
            note.textContent = 'That request expired — nothing was sent.';
          } else {
            note.textContent = `⛔ ${str(r.why) || 'Not sent.'}`;
            this.svc.mood('sad', 2500);
          }
        });
    }, 1000);
  }

  private bridge(el: HTMLElement, ov: Overview): void {
    const from = this.chainChoice(ov);
    const to = this.chainChoice(ov, ov.chains.length >= 2 ? 1 : 0);
    const amount = h('input', { type: 'text', inputmode: 'decimal', placeholder: 'Amount (in the source coin)', 'aria-label': 'Amount (in the source coin)' });
    const max = h('input', { type: 'checkbox' });
    max.addEventListener('change', () => void (amount.disabled = max.checked));
    const quote = h('button', { type: 'submit', class: 'g' }, 'Get quote');
    const result = h('div', { class: 'result' });
    const form = h(
      'form', {},
      h('label', {}, 'From', from), h('label', {}, 'To', to), amount,
      h('label', { class: 'row' }, max, h('span', {}, 'Max')), quote, result,
    );
    el.append(muted("Moves funds between your own wallets on two chains. You'll see the quote, then confirm."), form);
    form.addEventListener('submit', (ev) => {
      ev.preventDefault();
      if (quote.disabled) return;
      const say = (t: string): void => result.replaceChildren(muted(t));
      if (from.value === to.value) return say('Pick two different chains.');
      const n = Number(amount.value.trim());
      if (!max.checked && (!(n > 0) || amount.value.trim() === '')) return say('Enter an amount.');
      quote.disabled = true;
      result.replaceChildren(loadingDots('Quoting'));
      const note = h('p', { class: 'muted note' });
      void this.call('bridge', { op: 'quote', from: from.value, to: to.value, amount: max.checked ? 'max' : n }, note).then((q) => {
        quote.disabled = false;
        if (!q) return void result.replaceChildren(note);
        const confirm = h('button', { type: 'button', class: 'p' }, q.large === true ? 'Confirm large bridge…' : 'Confirm bridge…');
        const cnote = h('p', { class: 'muted note' }, "Once sent it can't be undone; a failed bridge refunds.");
        const rows = h('dl', { class: 'rows' });
        for (const [k, v] of quoteRows(q)) rows.append(h('dt', {}, k), h('dd', {}, v));
        result.replaceChildren(h('div', { class: 'card' }, h('div', { class: 'head' }, 'Quote'), rows, confirm, cnote));
        confirm.addEventListener('click', () => {
          confirm.disabled = true;
          void this.svc.busy(this.call('bridge', { op: 'confirm', draftId: q.draftId }, cnote)).then((r) => {
            if (!r) return void (confirm.disabled = false);
            if (r.cancelled === true) {
              cnote.textContent = 'Not sent.';
              confirm.disabled = false;
              return;
            }
            cnote.textContent = r.dryRun === true ? '🧪 Dry run — nothing moved.' : "🌉 Bridge sent — I'll tell you when it lands.";
            this.svc.mood('happy', 2500);
          });
        });
      });
    });
  }

  private settings(el: HTMLElement, ov: Overview): void {
    const prefill = this.prefillTp;
    this.prefillTp = null;
    const f = settingsForm(ov.settings, prefill);
    const input = (value: string, attrs: Record<string, string> = {}): HTMLInputElement => {
      const i = h('input', { type: 'text', inputmode: 'decimal', ...attrs });
      i.value = value;
      return i;
    };
    // Each checked field has its complaint line right under it, tied to its inputs for screen readers.
    const problems = new Map<SettingsField, { line: HTMLElement; inputs: HTMLInputElement[] }>();
    const problemLine = (key: SettingsField, ...inputs: HTMLInputElement[]): HTMLElement => {
      const line = h('p', { class: 'fielderr', id: `wset-${key}`, hidden: true });
      for (const i of inputs) i.setAttribute('aria-describedby', line.id);
      problems.set(key, { line, inputs });
      return line;
    };
    const labelled = (label: string, i: HTMLInputElement, key?: SettingsField): HTMLElement[] => [
      h('label', { class: 'field' }, h('span', {}, label), i),
      ...(key ? [problemLine(key, i)] : []),
    ];
    const presets = input(f.presets, { placeholder: '0.1, 0.25, 0.5' });
    const buySlip = input(f.buySlip);
    const sellSlip = input(f.sellSlip);
    const exitsOn = h('input', { type: 'checkbox' });
    exitsOn.checked = f.exitsOn;
    const tps = f.tps.map((t, i) => ({
      mult: input(t.mult, { placeholder: '×', 'aria-label': `Take-profit ${i + 1} multiple` }),
      pct: input(t.pct, { placeholder: '% sold', 'aria-label': `Take-profit ${i + 1} percent sold` }),
    }));
    const stopLoss = input(f.stopLoss);
    const trail = input(f.trail);
    const save = h('button', { type: 'submit', class: 'p' }, 'Save settings');
    const note = h('p', { class: 'muted note' }, prefill != null ? `Prefilled TP 1 at ${prefill}× — review and Save.` : '');
    const form = h(
      'form', {},
      h('h4', {}, 'Buying'),
      ...labelled('Buy presets (SOL)', presets),
      ...labelled('Buy slippage %', buySlip, 'buySlip'),
      ...labelled('Sell slippage %', sellSlip, 'sellSlip'),
      h('h4', {}, 'Exit plan (new positions)'),
      h('label', { class: 'row' }, exitsOn, h('span', {}, 'Automatic exits on')),
      ...tps.flatMap((t, i) => [
        h('div', { class: 'tp' }, h('span', {}, `TP ${i + 1}`), t.mult, h('span', {}, '× sell'), t.pct, h('span', {}, '%')),
        problemLine(`tp${i}`, t.mult, t.pct),
      ]),
      ...labelled('Stop-loss (% down from entry, empty = none)', stopLoss, 'stopLoss'),
      ...labelled('Trailing stop % (empty = off)', trail, 'trail'),
      save, note,
      muted("Changes are clamped to the bot's safe ranges, and you get a Telegram notice for every change made from the desktop."),
    );
    el.append(form);
    form.addEventListener('submit', (ev) => {
      ev.preventDefault();
      if (save.disabled) return;
      const typed = {
        presets: presets.value, buySlip: buySlip.value, sellSlip: sellSlip.value, exitsOn: exitsOn.checked,
        tps: tps.map((t) => ({ mult: t.mult.value, pct: t.pct.value })), stopLoss: stopLoss.value, trail: trail.value,
      };
      // A figure that can't be read is refused where it was typed: sent on, it would arrive as
      // null, which the service takes as "none" and quietly clears the setting.
      const found = settingsProblems(typed);
      let first: HTMLInputElement | null = null;
      for (const [key, { line, inputs }] of problems) {
        const text = found[key];
        line.textContent = text ?? '';
        line.hidden = !text;
        for (const i of inputs) {
          if (text) i.setAttribute('aria-invalid', 'true');
          else i.removeAttribute('aria-invalid');
        }
        if (text) first ??= inputs[0] ?? null;
      }
      if (first) {
        note.textContent = 'Nothing saved — fix the marked field.';
        first.focus();
        return;
      }
      const patch = settingsPatch(typed);
      save.disabled = true;
      note.textContent = 'Saving…';
      void this.call('settings', { patch }, note).then((r) => {
        save.disabled = false;
        if (!r) return;
        if (this.overview) this.overview.settings = readSettings(r.settings);
        const changed = Array.isArray(r.changed) ? r.changed.filter((c): c is string => typeof c === 'string') : [];
        note.textContent = changed.length ? `✅ Saved: ${changed.join(' · ')}` : 'Nothing changed.';
        this.svc.mood('happy', 2500);
      });
    });
  }

  private trusted(el: HTMLElement, ov: Overview): void {
    el.append(muted('Withdrawals from Zuzu to a trusted address skip the Telegram ✅ (your PIN and every limit still apply). Adding one needs a ✅ in Telegram and a 24 h cooldown.'));
    if (!ov.trusted.length) el.append(muted('No trusted addresses.'));
    for (const t of ov.trusted) {
      const state = trustedState(t.active, t.activeAfter, this.svc.clock.now());
      const remove = h('button', { type: 'button', class: 'small danger', title: 'Stop trusting this address' }, 'Remove');
      let armed: unknown = null;
      remove.addEventListener('click', () => {
        if (armed == null) {
          remove.textContent = 'Sure?';
          armed = this.after(() => {
            armed = null;
            remove.textContent = 'Remove';
          }, REMOVE_ARM_MS);
          return;
        }
        this.stop(armed);
        armed = null;
        this.svc.invoke('wallet_call', { action: 'trusted', body: { op: 'remove', id: t.id } }).then(
          () => {
            if (this.overview) this.overview.trusted = this.overview.trusted.filter((x) => x.id !== t.id);
            this.drawSections();
          },
          async (e: unknown) => void (remove.textContent = (await this.errText(e)).slice(0, 20)),
        );
      });
      el.append(h('div', { class: 'wallet wrow' },
        h('span', {}, `${t.chain.toUpperCase()} · ${shortAddress(t.address)}`),
        h('span', { class: t.active ? 'good' : 'muted' }, state),
        remove));
    }
    const chain = this.chainChoice(ov);
    const address = h('input', { type: 'text', placeholder: 'Address to trust', 'aria-label': 'Address to trust', spellcheck: 'false', autocomplete: 'off' });
    const add = h('button', { type: 'submit', class: 'g' }, 'Add (approve in Telegram)');
    const note = h('p', { class: 'muted note' });
    const form = h('form', {}, h('h4', {}, 'Add an address'), chain, address, add, note);
    el.append(form);
    form.addEventListener('submit', (ev) => {
      ev.preventDefault();
      const a = address.value.trim();
      if (!a || add.disabled) return;
      add.disabled = true;
      void this.call('trusted', { op: 'add', chain: chain.value, address: a }, note).then((r) => {
        add.disabled = false;
        if (!r) return;
        note.textContent = '📲 Approve it in @korvallebot within 2 minutes. It becomes active after the cooldown.';
        address.value = '';
      });
    });
  }
}

/** The wallet tab as boot takes it. */
export const walletView: ViewPlugin = (svc) => {
  let view: WalletView | null = null;
  const get = (): WalletView => (view ??= new WalletView(document.getElementById('wallet')!, svc));
  return {
    shown: { wallet: (opts) => get().open(opts) },
    walletClosing: () => view?.closing(),
    walletLocked: (why) => view?.lockNotice(why),
  };
};
