// The lock, setup and connect views: the first PIN or passphrase, unlocking with the wait after
// wrong secrets counted down, the reset for a forgotten secret, and linking this desktop with a
// short code. Each is rebuilt from the status snapshot whenever it is shown.

import { checkSecret, secretField } from './secret';
import type { ViewHooks } from '../shell/page';
import { lockReason, serviceHost } from '../bridge/state';
import { duration, setText, ELEMENT_TEXT_MAX } from '../common/text';
import type { ViewServices } from './views';
import { checkRow, h, heading, loadingDots, muted, twoPress } from './widgets';

export const BOT = '@korvallebot';

/** The service's account page as the views write it: web host and "/account". */
export const accountPage = (origin: string): string => `${serviceHost(origin)}/account`;

/** The callout a hint word brings, or null for words the page has nothing to say about. */
export function hintCallout(hint: string, origin: string, code: string | null): { title: string; text: string } | null {
  if (hint !== 'no_account') return null;
  const host = serviceHost(origin);
  return {
    title: `Link your ${host} account first`,
    text:
      `${BOT} says this Telegram isn't linked to a ${host} account yet. Open the page below, sign in with the wallet ` +
      'that holds your $ZUZU, press “Link Telegram”, ' +
      (code ? `then send /desktop ${code} again — this code keeps working until it expires.` : 'then press Connect again.'),
  };
}

/** The lock view's line about tries left, shown from the third wrong secret on. */
export function triesLeftLine(fails: number, maxFails: number): string | null {
  return fails >= 3 ? `${maxFails - fails} tries left before Zuzu wipes her saved login.` : null;
}

const calloutBox = (c: { title: string; text: string }, account: string): HTMLElement =>
  h('div', { class: 'callout' }, h('b', {}, c.title), h('p', {}, c.text), h('div', { class: 'url' }, account));

const byId = (id: string): HTMLElement => {
  const el = document.getElementById(id);
  if (!el) throw new Error(`missing element #${id}`);
  return el;
};

export function accessView(svc: ViewServices): ViewHooks {
  let pendingCode: string | null = null;
  let pendingHint: string | null = null;
  let countdown: unknown = null;

  const stopCountdown = (): void => {
    if (countdown != null) svc.clock.clearInterval(countdown);
    countdown = null;
  };

  /** Disables "Unlock" for `w` ms and counts the wait down in the note, once a second. */
  function startCountdown(w: number, button: HTMLButtonElement, note: HTMLElement): void {
    stopCountdown();
    if (w <= 0) {
      button.disabled = false;
      return;
    }
    const deadline = svc.clock.now() + w;
    button.disabled = true;
    const tick = (): void => {
      if (!button.isConnected) return stopCountdown();
      const left = deadline - svc.clock.now();
      if (left <= 0) {
        stopCountdown();
        button.disabled = false;
        note.textContent = 'Try again.';
        return;
      }
      note.textContent = `Too many wrong PINs — wait ${duration(left)}.`;
    };
    tick();
    countdown = svc.clock.setInterval(tick, 1000);
  }

  // ---- setup ---------------------------------------------------------------------------------

  function drawSetup(): void {
    const root = byId('setup');
    const lock = svc.status().lock;
    const first = secretField('New PIN or passphrase');
    const again = secretField('Repeat it');
    const bio = lock.bio ? checkRow('Also unlock with Touch ID', 'Your PIN always works too.', true) : null;
    const button = h('button', { type: 'submit', class: 'p' }, 'Set PIN');
    const note = h('p', { class: 'muted note', role: 'status' });
    const form = h('form', { class: 'stack' }, first, again, bio?.row ?? null, button, note);
    form.addEventListener('submit', (e) => {
      e.preventDefault();
      void submit();
    });
    async function submit(): Promise<void> {
      const complaint = checkSecret(first.value, again.value);
      if (complaint) {
        note.textContent = complaint;
        return;
      }
      button.disabled = true;
      note.textContent = 'Locking things up…';
      try {
        svc.setLock(await svc.busy(svc.invoke('lock_setup', { secret: first.value, touchId: bio?.box.checked ?? false })));
      } catch (err) {
        setText(note, svc.present(err).text, ELEMENT_TEXT_MAX);
        button.disabled = false;
        return;
      }
      first.value = '';
      again.value = '';
      const linked = (await svc.refreshStatus()).linked;
      svc.say(linked ? 'PIN set! Your login is now encrypted. 🍌' : "PIN set! Now let's connect your account.", { level: 'good' });
      svc.mood('happy', 2500);
      svc.show(linked ? 'chat' : 'connect');
    }
    root.replaceChildren(
      heading('🔒 First, protect Zuzu with a PIN'),
      muted(
        "Your korvalle login is stored encrypted with this PIN, so it's useless to anyone without it. " +
          'Use 4–8 digits, or a passphrase of 8+ characters.',
      ),
      form,
      muted(`Forgot it later? Unlink from the lock screen and connect again with /desktop in ${BOT}.`),
    );
  }

  // ---- lock ----------------------------------------------------------------------------------

  function drawLock(): void {
    const root = byId('lock');
    const lock = svc.status().lock;
    if (lock.keyring) {
      // Until the keyring answers nobody knows whether a secret is set: a PIN typed now could not
      // be checked, and a reset could not reach the saved login. The core retries by itself and
      // tells the page when it got through.
      stopCountdown();
      root.replaceChildren(heading('🔒 Zuzu is locked'), h('p', { class: 'warn', role: 'status' }, lock.keyring));
      return;
    }
    const field = secretField(lock.kind === 'pass' ? 'Passphrase' : 'PIN');
    const button = h('button', { type: 'submit', class: 'p' }, 'Unlock');
    const withBio = lock.policy.touchId && lock.bio;
    const bioButton = withBio ? h('button', { type: 'button', class: 'g' }, 'Use Touch ID') : null;
    const note = h('p', { class: 'muted note', role: 'status' });
    const form = h('form', { class: 'stack' }, field, h('div', { class: 'buttons' }, button, bioButton), note);

    async function unlock(secret: string | null): Promise<void> {
      button.disabled = true;
      try {
        svc.setLock(await svc.busy(svc.invoke('unlock', { secret })));
      } catch (err) {
        field.value = '';
        const p = svc.present(err);
        if (p.kind === 'wiped') {
          stopCountdown();
          await svc.refreshStatus();
          svc.mood('rekt', 4000);
          svc.show('setup');
          svc.say(p.text, { level: 'bad', ms: 12_000, overPanel: true });
          return;
        }
        setText(note, p.kind === 'needPin' ? 'Use your PIN.' : p.text, ELEMENT_TEXT_MAX);
        button.disabled = false;
        if (p.wait !== undefined) startCountdown(p.wait, button, note);
        svc.mood('sad', 1500);
        field.focus();
        return;
      }
      field.value = '';
      stopCountdown();
      const linked = (await svc.refreshStatus()).linked;
      svc.say('Unlocked! 🍌', { level: 'good', ms: 2500 });
      svc.mood('happy', 2500);
      svc.show(linked ? 'chat' : 'connect');
    }
    form.addEventListener('submit', (e) => {
      e.preventDefault();
      if (!button.disabled && field.value) void unlock(field.value);
    });
    bioButton?.addEventListener('click', () => void unlock(null));

    const reset = h('button', { type: 'button', class: 'g danger' }, 'Forgot PIN — unlink & reset');
    twoPress(reset, "Click again: Zuzu forgets her login + PIN; you'll set a new PIN and re-link", async () => {
      try {
        await svc.invoke('unlink');
      } catch (err) {
        setText(note, svc.present(err).text, ELEMENT_TEXT_MAX);
        return;
      }
      stopCountdown();
      await svc.refreshStatus();
      svc.clearAlerts();
      svc.show('setup');
    }, svc.clock);

    // "locked" is the user's own lock: there is no reason to give
    const why = lock.why && lock.why !== 'locked' ? lockReason(lock.why) : null;
    root.replaceChildren(
      heading('🔒 Zuzu is locked'),
      why ? muted(`Locked because ${why}.`) : '',
      lock.tampered ? h('p', { class: 'warn' }, 'Your lock settings were changed outside Zuzu, so they were reset to the safe defaults.') : '',
      form,
      !lock.policy.gateViews && lock.live
        ? muted('Chat, alerts and positions still work while locked (change that in ⚙︎ › Lock). Trades and settings need the PIN.')
        : '',
      heading('Forgot your PIN?'),
      muted(
        'Reset it by unlinking this desktop: Zuzu forgets her login and PIN, then you set a new PIN and connect ' +
          `again with /desktop in ${BOT}.`,
      ),
      reset,
    );
    const tries = triesLeftLine(lock.fails, lock.maxFails);
    if (tries) note.textContent = tries;
    startCountdown(lock.waitMs, button, note);
    // with the biometric button offered, the user may not want to type at all
    if (bioButton) bioButton.dataset.first = '';
  }

  // ---- connect -------------------------------------------------------------------------------

  function drawConnect(): void {
    const root = byId('connect');
    const origin = svc.status().origin;
    const account = accountPage(origin);
    const host = serviceHost(origin);
    const parts: (Node | string)[] = [heading('Connect Zuzu to your korvalle account')];
    if (pendingCode == null) {
      const button = h('button', { type: 'button', class: 'p' }, 'Connect');
      const note = h('p', { class: 'muted note', role: 'status' });
      button.addEventListener('click', () => void start());
      async function start(): Promise<void> {
        button.disabled = true;
        button.textContent = 'Getting a code…';
        try {
          const res = (await svc.invoke<{ userCode?: unknown }>('link_start')) ?? {};
          pendingCode = typeof res.userCode === 'string' || typeof res.userCode === 'number' ? String(res.userCode) : '';
          pendingHint = null;
          if (svc.currentView() === 'connect') drawConnect();
        } catch (err) {
          setText(note, `⚠️ ${await svc.errorAfterCall(err)}`, ELEMENT_TEXT_MAX);
          button.disabled = false;
          button.textContent = 'Try again';
        }
      }
      // a hint can outlive its code (the code expired): its callout still says what to do
      const callout = pendingHint ? hintCallout(pendingHint, origin, null) : null;
      parts.push(
        muted(
          `You'll get a short code. Approve it in ${BOT} (/desktop CODE) or on ${account}. Zuzu can chat, alert you ` +
            'and propose trades for you to confirm — she can never withdraw, export keys or change your settings.',
        ),
        muted(`You need your Telegram linked to a ${host} account for this.`),
        callout ? calloutBox(callout, account) : '',
        button,
        note,
      );
    } else {
      const code = pendingCode;
      const callout = pendingHint ? hintCallout(pendingHint, origin, code) : null;
      const cancel = h('button', { type: 'button', class: 'g' }, 'Cancel');
      cancel.addEventListener('click', () => {
        svc.invoke('link_cancel').then(() => {
          pendingCode = null;
          pendingHint = null;
          if (svc.currentView() === 'connect') drawConnect();
        }, () => undefined);
      });
      parts.push(
        muted("Approve this code — it's only valid for 10 minutes:"),
        h('div', { class: 'code' }, code),
        h('p', { class: 'keep' }, `In Telegram: send ${BOT}  /desktop ${code}`),
        h('p', {}, `Or on ${account} → Zuzu Desktop → type the code.`),
        callout ? calloutBox(callout, account) : loadingDots('Waiting for approval'),
        cancel,
      );
    }
    root.replaceChildren(...parts);
  }

  return {
    shown: { setup: drawSetup, lock: drawLock, connect: drawConnect },
    linkedChanged: () => {
      pendingCode = null;
      pendingHint = null;
    },
    linkHint: (word) => {
      if (typeof word !== 'string' || word === pendingHint) return;
      pendingHint = word;
      const callout = hintCallout(word, svc.status().origin, pendingCode);
      if (svc.panelOpen() && svc.currentView() === 'connect') drawConnect();
      else if (callout) {
        svc.say(`${callout.title} — click me for the details.`, {
          level: 'warn',
          ms: 12_000,
          actions: [{ label: 'Show me', run: () => void svc.open('connect') }],
        });
      }
      svc.mood('sad', 2000);
    },
  };
}
