// The chat's intent parser: which typed messages the page answers or acts on itself, and which go
// to the service's agent. The rules are a table tried in order; the first match decides. Pure.

import { ACK_ANSWERS } from '../speech/phrases';

export type Topic = 'hi' | 'thanks' | 'gm' | 'gn' | 'bye' | 'ack' | 'how';
export type WalletSection = 'deposit' | 'withdraw' | 'bridge' | 'settings';

export type Intent =
  | { kind: 'small'; topic: Topic }
  | { kind: 'agent' }
  | { kind: 'scan'; address: string; chain?: string }
  | { kind: 'positions' }
  | { kind: 'alerts' }
  | { kind: 'wallet'; section?: WalletSection }
  | { kind: 'lock' }
  | { kind: 'pause' }
  | { kind: 'resume' }
  | { kind: 'help' };

/** Lower case, punctuation and bananas turned into spaces, white space collapsed. */
export function normalise(text: string): string {
  return text
    .toLowerCase()
    .replace(/(?:[!?.,]|🍌)+/gu, ' ')
    .replace(/\s+/g, ' ')
    .trim();
}

// Questions that need thinking: always the agent, even when they mention a local word.
const THINKING =
  /\b(look ?(it |this |that )?up|tell me (about|more)|what do you think|thoughts on|why (did|is|was|has)|explain|research|analy[sz]e|deep dive|is (it|this) (a )?(rug|scam|legit))\b/;
// Trade words go to the agent, unless the message asks to be shown something.
const TRADING = /\b(buy|sell|ape|swap|long|short|take profit|set (a )?(tp|sl|stop))\b/;
const SHOWING = /^(show|what|how)/;

const EVM = /0x[a-fA-F0-9]{40}/;
const BASE58 = /\b[1-9A-HJ-NP-Za-km-z]{32,44}\b/;
const SCAN_ONLY =
  /^(?:(?:scan|check)\s+)?(\S+)(?:\s+(?:on\s+)?(solana|sol|robinhood(?: chain)?|rh|elysium|ely|ethereum|eth|base))?$/i;

/** The local rules after the address test, in order: a message matching any pattern gets the intent. */
export const RULES: readonly { patterns: readonly RegExp[]; intent: Intent }[] = [
  {
    patterns: [
      /^(show |see |check )?(me )?(my )?(positions?|bags?|holdings|portfolio|pnl|p ?& ?l|open trades)$/,
      /^how are my (bags|positions)/,
    ],
    intent: { kind: 'positions' },
  },
  { patterns: [/^(show |see )?(my )?alerts$/, /^(what'?s new|anything new|catch me up|what did i miss)$/], intent: { kind: 'alerts' } },
  { patterns: [/^(show |open )?(my )?(wallet|balances?)$/], intent: { kind: 'wallet' } },
  { patterns: [/^(deposit|deposit address|my address)$/], intent: { kind: 'wallet', section: 'deposit' } },
  { patterns: [/^withdraw$/], intent: { kind: 'wallet', section: 'withdraw' } },
  { patterns: [/^bridge$/], intent: { kind: 'wallet', section: 'bridge' } },
  { patterns: [/^(settings|my settings|presets)$/], intent: { kind: 'wallet', section: 'settings' } },
  { patterns: [/^lock( zuzu| it| up)?$/], intent: { kind: 'lock' } },
  { patterns: [/^(pause|mute|quiet|shh+|be quiet)$/], intent: { kind: 'pause' } },
  { patterns: [/^(resume|unmute|unpause|wake up)$/], intent: { kind: 'resume' } },
  { patterns: [/^(help|commands|what can you do|how does this work)$/], intent: { kind: 'help' } },
  { patterns: [/^(gm|good morning|morning)$/], intent: { kind: 'small', topic: 'gm' } },
  { patterns: [/^(gn|good night|night)$/], intent: { kind: 'small', topic: 'gn' } },
  { patterns: [/^(hi|hey|hello|yo|sup|hiya|howdy)( zuzu)?$/], intent: { kind: 'small', topic: 'hi' } },
  { patterns: [/^(thanks|thank you|ty|thx|tysm|cheers)( zuzu)?$/], intent: { kind: 'small', topic: 'thanks' } },
  { patterns: [/^(bye|cya|see ya|later|ttyl)$/], intent: { kind: 'small', topic: 'bye' } },
  { patterns: [/^(ok|okay|k|cool|nice|lol|lmao|great|sweet|got it|all good|alright)$/], intent: { kind: 'small', topic: 'ack' } },
  { patterns: [/^how (are|r) (you|u)( doing)?$/], intent: { kind: 'small', topic: 'how' } },
];

/** A pasted address, alone or as "scan ADDRESS [on CHAIN]": the scan it asks for, else null. */
function scanOf(raw: string): Intent | null {
  const address = (EVM.exec(raw) ?? BASE58.exec(raw))?.[0];
  if (!address) return null;
  const m = SCAN_ONLY.exec(raw.trim());
  if (!m || m[1] !== address) return null;
  return m[2] ? { kind: 'scan', address, chain: m[2].toLowerCase() } : { kind: 'scan', address };
}

/** Classifies a typed message. */
export function parseIntent(raw: string): Intent {
  const text = normalise(raw);
  if (text === '') return { kind: 'small', topic: 'ack' };
  if (THINKING.test(text)) return { kind: 'agent' };
  if (TRADING.test(text) && !SHOWING.test(text)) return { kind: 'agent' };
  const scan = scanOf(raw);
  if (scan) return scan;
  for (const rule of RULES) {
    if (rule.patterns.some((p) => p.test(text))) return rule.intent;
  }
  return { kind: 'agent' };
}

/** What the character answers to small talk, one picked at random per message. */
export const SMALL_TALK: Readonly<Record<Topic, readonly string[]>> = {
  hi: ['Hey! 🍌', 'Hi there.', 'Hello! What can I do?', 'Hey hey.', 'Hi! Ask me anything, or paste a CA to scan.', 'Yo! 🍌', 'Hello hello.'],
  thanks: ['Anytime!', 'You got it. 🍌', 'Happy to help.', 'No problem.', 'Of course!', 'Glad to.'],
  gm: ['GM! ☀️', 'Good morning! 🍌', 'GM — coffee first.', 'Morning! Ready when you are.'],
  gn: ["Good night! I'll keep watch. 🌙", 'GN — alerts stay on.', 'Sleep well. 🍌', "Night! I've got the watch."],
  bye: ["See you! I'll be right here.", 'Later! 🍌', 'Bye for now.', 'Catch you later.'],
  ack: ACK_ANSWERS,
  how: ['Doing great — ripe and ready. You?', 'All good here! Watching your bags.', 'Pretty peachy. Well, banana-y.', 'Good! Quiet day on my end.'],
};

export const HELP_TEXT = [
  'Things I can do without thinking too hard:',
  '• “positions” — your open bags',
  "• paste a contract address — I'll scan it",
  '• “alerts” / “catch me up” — what happened',
  '• “wallet”, “deposit”, “withdraw”, “bridge”, “settings” — wallet controls (PIN)',
  '• “lock”, “pause”, “resume”',
  "For anything else — “tell me about $X”, “why did it dump?”, “buy 0.05 HYPE of $ZUZU” — I'll ask the agent.",
].join('\n');

/** Picks one entry of a list with `random` in [0, 1). */
export function pick<T>(list: readonly T[], random: () => number = Math.random): T {
  const n = list.length;
  return list[((Math.floor(random() * n) % n) + n) % n]!;
}
