import { describe, expect, it } from 'vitest';
import { HELP_TEXT, SMALL_TALK, normalise, parseIntent, pick, type Intent } from '../../src/views/intents';

const EVM = '0x' + 'aB'.repeat(20);
const SOL = 'So11111111111111111111111111111111111111112';

describe('intent parser', () => {
  it.each([
    // local answers
    ['show my positions', { kind: 'positions' }],
    ['positions', { kind: 'positions' }],
    ['my bags?', { kind: 'positions' }],
    ['P&L', { kind: 'positions' }],
    ['how are my bags doing', { kind: 'positions' }],
    ['alerts', { kind: 'alerts' }],
    ['Catch me up!', { kind: 'alerts' }],
    ["what's new", { kind: 'alerts' }],
    ['open my wallet', { kind: 'wallet' }],
    ['balance', { kind: 'wallet' }],
    ['deposit address', { kind: 'wallet', section: 'deposit' }],
    ['withdraw', { kind: 'wallet', section: 'withdraw' }],
    ['bridge', { kind: 'wallet', section: 'bridge' }],
    ['presets', { kind: 'wallet', section: 'settings' }],
    ['Lock Zuzu!', { kind: 'lock' }],
    ['lock', { kind: 'lock' }],
    ['shhhh', { kind: 'pause' }],
    ['wake up', { kind: 'resume' }],
    ['what can you do?', { kind: 'help' }],
    // small talk
    ['', { kind: 'small', topic: 'ack' }],
    ['?!', { kind: 'small', topic: 'ack' }],
    ['gm', { kind: 'small', topic: 'gm' }],
    ['Good night 🍌', { kind: 'small', topic: 'gn' }],
    ['hey zuzu', { kind: 'small', topic: 'hi' }],
    ['Hello!!', { kind: 'small', topic: 'hi' }],
    ['thank you zuzu', { kind: 'small', topic: 'thanks' }],
    ['cya', { kind: 'small', topic: 'bye' }],
    ['lol', { kind: 'small', topic: 'ack' }],
    ['how r u doing?', { kind: 'small', topic: 'how' }],
    // the agent
    ['show me how to buy', { kind: 'agent' }],
    ['buy 0.05 HYPE of $ZUZU', { kind: 'agent' }],
    ['buy $ZUZU', { kind: 'agent' }],
    ['set a tp at 2x', { kind: 'agent' }],
    ['what do you think of my positions', { kind: 'agent' }],
    ['is it a rug?', { kind: 'agent' }],
    ['hello there friend', { kind: 'agent' }],
    ['tell me about $ZUZU', { kind: 'agent' }],
    // scans
    [`scan ${EVM}`, { kind: 'scan', address: EVM }],
    [`  ${EVM}  `, { kind: 'scan', address: EVM }],
    [`${SOL} on sol`, { kind: 'scan', address: SOL, chain: 'sol' }],
    [`check ${SOL} Robinhood Chain`, { kind: 'scan', address: SOL, chain: 'robinhood chain' }],
    [`${EVM} BASE`, { kind: 'scan', address: EVM, chain: 'base' }],
    [`is ${EVM} any good for me`, { kind: 'agent' }],
    [`${EVM}f`, { kind: 'agent' }],
    [`look up ${EVM}`, { kind: 'agent' }],
  ] as [string, Intent][])('%j → %j', (text, intent) => {
    expect(parseIntent(text)).toEqual(intent);
  });

  it('normalises case, punctuation runs, bananas and white space', () => {
    expect(normalise('  Lock   Zuzu!!🍌🍌 ')).toBe('lock zuzu');
    expect(normalise('a,b.c?d')).toBe('a b c d');
  });

  it('answers small talk from its table and has seven help lines', () => {
    expect(SMALL_TALK.hi).toHaveLength(7);
    expect(SMALL_TALK.ack).toEqual(['👍', 'Cool.', '🍌', 'Got it.', 'Okay!', 'Nice.']);
    expect(HELP_TEXT.split('\n')).toHaveLength(7);
    expect(pick(['a', 'b', 'c'], () => 0.99)).toBe('c');
    expect(pick(['a', 'b', 'c'], () => 0)).toBe('a');
  });
});
