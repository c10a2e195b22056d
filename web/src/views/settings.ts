// The settings view: the two preferences the core keeps, the lock policy behind the secret, a
// new PIN or passphrase, the outfit and glow, the account link, and a few lines of information.
// Rebuilt from the status snapshot every time it is shown.

import { accountPage } from './access';
import { itemsOf, type GlowMode } from '../character/outfit';
import type { ViewHooks } from '../shell/page';
import { checkSecret, secretField } from './secret';
import { SLOTS } from '../character/sprite';
import type { Policy } from '../bridge/state';
import { ELEMENT_TEXT_MAX, setText } from '../common/text';
import type { ViewServices } from './views';
import { checkRow, h, heading, muted, twoPress } from './widgets';

export const IDLE_CHOICES = [0, 5, 15, 30, 60] as const;

/** The lock section's heading after "Lock · ". */
export function lockSummary(setup: boolean, kind: string, touchId: boolean): string {
  if (setup) return '🔓 No PIN yet';
  return `🔒 ${kind === 'pass' ? 'Passphrase' : 'PIN'}${touchId ? ' + Touch ID' : ''}`;
}

type Flag = Exclude<keyof Policy, 'idleMin'>;

/** The policy's boxes in order: key, title, explanation (none for "onSleep"). */
export function policyRows(bio: boolean): [Flag, string, string | null][] {
  const rows: [Flag, string, string | null][] = [
    ['onLaunch', 'Ask every time Zuzu starts', 'Off: Zuzu opens unlocked (your login is then protected by your system keyring only).'],
    ['everyTrade', 'Ask for every trade confirm', bio ? 'PIN or Touch ID for each trade.' : 'Your PIN for each trade, then the confirm window.'],
    ['onSleep', 'Lock when the computer sleeps or the screen locks', null],
    ['gateViews', 'Lock chat & positions too', 'Off: only trades and settings need the PIN while locked.'],
    ['hideDetails', 'Hide alert details while locked', 'Locked alerts say what kind of thing happened, without tokens or amounts.'],
  ];
  if (bio) rows.push(['touchId', 'Unlock with Touch ID', 'Your PIN always works too.']);
  return rows;
}

const PREFS: ['clipboard' | 'calls', string, string][] = [
  [
    'clipboard',
    'Watch my clipboard for contract addresses',
    'Off by default. Only a clipboard that is exactly one token address is noticed, and Zuzu asks before scanning it. ' +
      'Nothing else is read out or sent.',
  ],
  ['calls', 'Tell me about new Tidebot calls', 'Off by default. Fills, TP/SL and Wallet Radar alerts are always on.'],
];

/** The desktop's own choices, kept by the core (the autostart entry, desktop.json). */
export interface DesktopPrefs {
  autostart: boolean;
  hideFullscreen: boolean;
}

export const DESKTOP_DEFAULTS: DesktopPrefs = { autostart: false, hideFullscreen: true };

/** A `desktop_prefs` answer; anything unexpected keeps what was known. */
export function readDesktopPrefs(raw: unknown, known: DesktopPrefs): DesktopPrefs {
  const o = (raw && typeof raw === 'object' ? raw : {}) as Record<string, unknown>;
  return {
    autostart: typeof o.autostart === 'boolean' ? o.autostart : known.autostart,
    hideFullscreen: typeof o.hideFullscreen === 'boolean' ? o.hideFullscreen : known.hideFullscreen,
  };
}

const DESKTOP: [keyof DesktopPrefs, string, string][] = [
  ['autostart', 'Start Zuzu when I log in', 'Off by default. Zuzu joins your desktop\'s startup programs.'],
  [
    'hideFullscreen',
    'Step aside for fullscreen windows',
    'On by default. Zuzu hides while a video, game or presentation fills her screen and comes back after; alerts still arrive as notifications.',
  ],
];

const GLOWS: [GlowMode, string][] = [['always', 'Always'], ['auto', 'Auto'], ['off', 'Off']];

function select(label: string, options: [string, string][], value: string): HTMLSelectElement {
  const sel = h('select', { 'aria-label': label });
  for (const [v, text] of options) sel.append(h('option', { value: v }, text));
  sel.value = value;
  return sel;
}

export function settingsView(svc: ViewServices): ViewHooks {
  // The core's answer is the record (the user may remove the autostart entry by other means), so
  // it is asked again every time the view is drawn.
  let desktop: DesktopPrefs = { ...DESKTOP_DEFAULTS };

  function desktopSection(): Node[] {
    const out: Node[] = [heading('On this desktop')];
    const boxes = new Map<keyof DesktopPrefs, HTMLInputElement>();
    const sync = (): void => boxes.forEach((b, key) => (b.checked = desktop[key]));
    for (const [key, title, explain] of DESKTOP) {
      const { row, box } = checkRow(title, explain, desktop[key]);
      boxes.set(key, box);
      box.addEventListener('change', () => {
        const prefs = { ...desktop, [key]: box.checked };
        svc.invoke('set_desktop_prefs', { prefs }).then(
          (stored) => {
            desktop = readDesktopPrefs(stored, prefs);
            sync();
          },
          async (err) => {
            sync();
            svc.toast(await svc.errorAfterCall(err), 'warn');
          },
        );
      });
      out.push(row);
    }
    svc.invoke('desktop_prefs').then(
      (raw) => {
        desktop = readDesktopPrefs(raw, desktop);
        sync();
      },
      () => {},
    );
    return out;
  }

  /** After a wipe from a secret typed here: the page starts over at setup. */
  async function afterWipe(err: unknown): Promise<void> {
    if (svc.present(err).kind !== 'wiped') return;
    await svc.refreshStatus();
    svc.show('setup');
  }

  function prefsSection(): Node[] {
    const out: Node[] = [heading('Alerts & privacy')];
    for (const [key, title, explain] of PREFS) {
      const { row, box } = checkRow(title, explain, svc.status().prefs[key]);
      box.addEventListener('change', () => {
        const prefs = { ...svc.status().prefs, [key]: box.checked };
        svc.invoke('set_prefs', { prefs }).then(
          (stored) => {
            svc.setPrefs(stored);
            svc.restartClipboardOffers();
          },
          async (err) => {
            box.checked = svc.status().prefs[key];
            svc.toast(await svc.errorAfterCall(err), 'warn');
            svc.restartClipboardOffers();
          },
        );
      });
      out.push(row);
    }
    return out;
  }

  function lockSection(): Node[] {
    const lock = svc.status().lock;
    const working: Policy = { ...lock.policy };
    const save = h('button', { type: 'submit', class: 'p', disabled: true }, 'Save lock settings');
    const note = h('p', { class: 'muted note', role: 'status' });
    const dirty = (): void => {
      save.disabled = false;
      note.textContent = 'Enter your current PIN to save.';
    };
    const rows: Node[] = [];
    for (const [key, title, explain] of policyRows(lock.bio)) {
      const { row, box } = checkRow(title, explain, working[key]);
      box.addEventListener('change', () => {
        working[key] = box.checked;
        dirty();
      });
      rows.push(row);
      if (key === 'everyTrade') {
        const idle = select('Auto-lock when idle for', IDLE_CHOICES.map((n) => [String(n), n === 0 ? 'never' : `${n} min`]), String(working.idleMin));
        idle.addEventListener('change', () => {
          working.idleMin = Number(idle.value);
          dirty();
        });
        rows.push(h('label', { class: 'row' }, h('span', {}, h('b', {}, 'Auto-lock when idle for')), idle));
      }
    }
    const current = secretField('Current PIN to save');
    const form = h('form', { class: 'stack policy' }, current, save);
    form.addEventListener('submit', (e) => {
      e.preventDefault();
      if (save.disabled || !current.value) return;
      const secret = current.value;
      save.disabled = true;
      svc.busy(svc.invoke('set_lock_policy', { secret, policy: { ...working } })).then(
        (answer) => {
          current.value = '';
          svc.setLock(answer);
          note.textContent = '✅ Saved.';
          svc.mood('happy', 2500);
        },
        async (err) => {
          current.value = '';
          setText(note, svc.present(err).text, ELEMENT_TEXT_MAX);
          save.disabled = false;
          await afterWipe(err);
        },
      );
    });

    const old = secretField('Current PIN');
    const fresh = secretField('New PIN or passphrase');
    const again = secretField('Repeat new');
    const change = h('button', { type: 'submit', class: 'g' }, 'Change PIN');
    const changeNote = h('p', { class: 'muted note', role: 'status' });
    const changeForm = h('form', { class: 'stack change' }, muted('Change PIN'), old, fresh, again, change, changeNote);
    changeForm.addEventListener('submit', (e) => {
      e.preventDefault();
      const complaint = checkSecret(fresh.value, again.value);
      if (complaint) {
        changeNote.textContent = complaint;
        return;
      }
      change.disabled = true;
      svc.busy(svc.invoke('change_secret', { oldSecret: old.value, newSecret: fresh.value })).then(
        (answer) => {
          svc.setLock(answer);
          changeNote.textContent = '✅ PIN changed.';
        },
        async (err) => {
          setText(changeNote, svc.present(err).text, ELEMENT_TEXT_MAX);
          await afterWipe(err);
        },
      ).finally(() => {
        old.value = '';
        fresh.value = '';
        again.value = '';
        change.disabled = false;
      });
    });

    return [
      heading(`Lock · ${lockSummary(lock.setup, lock.kind, lock.policy.touchId)}`),
      ...rows,
      form,
      note,
      changeForm,
    ];
  }

  function looksSection(): Node[] {
    const out: Node[] = [heading("Zuzu's outfit")];
    for (const slot of SLOTS) {
      const worn = svc.looks.outfit()[slot] ?? '';
      const choices: [string, string][] = [['', `no ${slot}`], ...itemsOf(slot).map((it): [string, string] => [it.name, it.label])];
      const sel = select(`Zuzu's ${slot}`, choices, choices.some(([v]) => v === worn) ? worn : '');
      sel.addEventListener('change', () => {
        const next = { ...svc.looks.outfit() };
        if (sel.value) next[slot] = sel.value;
        else delete next[slot];
        svc.looks.setOutfit(next);
        svc.mood('happy', 2500);
      });
      out.push(h('label', { class: 'row' }, h('span', {}, h('b', {}, slot)), sel));
    }
    const glow = select("Zuzu's glow", GLOWS, svc.looks.glow());
    glow.addEventListener('change', () => svc.looks.setGlow(glow.value as GlowMode));
    out.push(
      h('label', { class: 'row' }, h('span', {}, h('b', {}, 'glow')), glow),
      muted(
        'A light outline + soft glow so Zuzu stays visible on black (X, dark mode) and busy backgrounds. Auto would glow ' +
          "only over dark backgrounds, but Zuzu can't see what's behind her window, so for now it glows like Always.",
      ),
    );
    return out;
  }

  function accountSection(): Node[] {
    const s = svc.status();
    const out: Node[] = [heading('Account')];
    if (!s.linked) {
      out.push(muted('Not linked.'));
      return out;
    }
    out.push(muted(`This desktop is linked. Revoke it any time in the bot (/desktop) or on ${accountPage(s.origin)}.`));
    const unlink = h('button', { type: 'button', class: 'g danger' }, 'Unlink this desktop');
    twoPress(unlink, 'Click again: unlink — Zuzu stops alerts and forgets this login (your PIN stays)', async () => {
      try {
        await svc.invoke('unlink');
      } catch (err) {
        svc.toast(await svc.errorAfterCall(err), 'warn');
      }
    }, svc.clock);
    out.push(unlink);
    return out;
  }

  function draw(): void {
    const root = document.getElementById('settings');
    if (!root) return;
    const s = svc.status();
    root.replaceChildren(
      ...prefsSection(),
      ...lockSection(),
      ...desktopSection(),
      ...looksSection(),
      ...accountSection(),
      muted(`This session: ${svc.answerCount()} answered by Zuzu herself · ${s.ai} sent to the AI agent.`),
      muted(`Zuzu ${s.version} · ${s.origin} · tip: double-click Zuzu to chat, right-click for options`),
    );
  }

  return { shown: { settings: draw } };
}
