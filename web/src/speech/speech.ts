// What the character says: the note entry point, phrases with their chips and
// chip actions, the first words at boot, the start greeting, idle chatter and the last-seen
// stamp; plus the view services handed to the wallet view.

import type { Level, Note } from './bubble';
import { openPanel, busy } from '../shell/panel';
import { hooks, page, panelOpen, phrases, ui, type PhraseOptions } from '../shell/page';
import { ACK_ANSWERS, startGreeting, type Chip, type PhraseResult } from './phrases';
import type { Mood } from '../character/sprite';
import { lockedOrUnset } from '../bridge/state';
import { KEYS, readText, writeText } from '../bridge/storage';

export const PHRASE_MS = 9000;
export const GREETING_MS = 8000;
export const IDLE_CHECK_MS = 5 * 60_000;
export const LAST_SEEN_EVERY_MS = 60_000;
const HOUR = 3600_000;

/** Say a note: the bubble, or the toast while the panel is open. */
export function say(text: string, opts: Omit<Note, 'text'> = {}): void {
  ui.bubble.say({ text, ...opts });
}

export function setMood(m: Mood, ms?: number): void {
  ui.character.setMood(m, ms);
}

/** Says a phrase as a note whose actions are its chips. */
export function sayPhrase(p: PhraseResult, opts: PhraseOptions = {}): void {
  say(p.text, {
    level: opts.level,
    ms: opts.ms ?? PHRASE_MS,
    alert: opts.alert,
    meta: opts.meta,
    actions: p.chips.map((c) => ({ label: c.label, run: () => runChip(c, opts) })),
  });
}

/** Puts a text into the chat input and focuses it, once the chat view shows. */
function fillMessage(text: string): void {
  const el = ui.el;
  if (el.views.chat.hidden) return;
  el.msg.value = text;
  el.msg.focus();
}

/** Chip actions; those reaching views not built yet open the panel at that view. */
export function runChip(chip: Chip, ctx: { ticker?: string; token?: string; chain?: string } = {}): void {
  switch (chip.act) {
    case 'positions':
    case 'alerts':
    case 'wallet':
    case 'chat':
      void openPanel(chip.act);
      return;
    case 'tp': {
      const n = chip.arg != null && chip.arg !== '' ? Number(chip.arg) : NaN;
      page.pendingWallet = { section: 'settings', tp1: Number.isFinite(n) ? n : 2 };
      void openPanel('wallet');
      return;
    }
    case 'ack':
      say(ACK_ANSWERS[Math.floor(Math.random() * ACK_ANSWERS.length)] ?? '👍', { ms: 2000 });
      return;
    case 'sell':
      void openPanel('chat').then(() => fillMessage(`sell 25% of ${ctx.ticker || 'it'}`));
      return;
    case 'why': {
      const where = ctx.token ? ` (${ctx.token}${ctx.chain ? ` on ${ctx.chain}` : ''})` : '';
      const question = `${ctx.ticker || 'it'}${where}: look it up and tell me what happened — why did it move?`;
      void openPanel('chat').then(() => {
        if (ui.el.views.chat.hidden) return;
        // until the chat view registers its sender, the question waits in the input
        if (hooks.askAgent) hooks.askAgent(question);
        else fillMessage(question);
      });
      return;
    }
    case 'scan':
      if (ctx.token && hooks.scan) hooks.scan(ctx.token, 'alert');
      else void openPanel('chat');
      return;
  }
}

/** Services the wallet view receives by name. */
export const services = {
  busy,
  say: (text: string, level?: Level): void => say(text, { level, ms: 5000 }),
  react: (mood: Mood): void => setMood(mood, 2500),
  bio: (): boolean => page.status.lock.bio && page.status.lock.policy.touchId,
};

function readLastSeen(): number {
  const n = Number(readText(KEYS.lastSeen));
  return Number.isFinite(n) && n > 0 ? n : 0;
}

/** The greeting at start, for a linked and unlocked page. */
function greet(): void {
  const now = new Date();
  const kind = startGreeting(readLastSeen(), now.getTime(), now.getHours());
  if (!kind) return;
  sayPhrase(phrases.say(kind, {}, { locked: lockedOrUnset(page.status) }), { ms: GREETING_MS });
}

/** The first words at boot, by the status. */
export function firstWords(): void {
  const s = page.status;
  if (s.lock.setup) {
    say(
      s.linked
        ? 'Hi again! I need a PIN now — click me to set one. 🔒'
        : "Hi, I'm Zuzu! Click me to set a PIN and connect your korvalle account.",
      { ms: 9000 },
    );
  } else if (s.lock.locked) {
    say("Zzz… I'm locked. Click me to unlock. 🔒", { ms: 7000 });
  } else if (s.linked) {
    greet();
  } else {
    say("Hi, I'm Zuzu! Click me to connect your korvalle account.", { ms: 7000 });
  }
}

let lastIdle = Date.now();

/** Idle chatter: only for an idle user in daytime, at most every 3 hours. */
function idleChatter(): void {
  const now = Date.now();
  const h = new Date(now).getHours();
  const s = page.status;
  const ok =
    !s.paused && !lockedOrUnset(s) && s.linked && !panelOpen() && !ui.bubble.showing() &&
    h >= 8 && h <= 21 && now - page.lastInput >= 2 * HOUR && now - lastIdle >= 3 * HOUR;
  if (!ok) return;
  lastIdle = now;
  sayPhrase(phrases.say('idle'), { ms: GREETING_MS });
}

/** The background timers at boot: the last-seen stamp, idle chatter and the position watcher. */
export function startBackground(): void {
  const stamp = (): void => writeText(KEYS.lastSeen, String(Date.now()));
  stamp();
  setInterval(stamp, LAST_SEEN_EVERY_MS);
  setInterval(idleChatter, IDLE_CHECK_MS);
  hooks.startPositionWatch?.();
}
