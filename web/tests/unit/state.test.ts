import { describe, expect, it } from 'vitest';
import { defaultStatus, defaultView, lockReason, readStatus, route, serviceHost, type Status } from '../../src/bridge/state';

function make(o: { setup?: boolean; locked?: boolean; live?: boolean; gateViews?: boolean; linked?: boolean }): Status {
  const s = defaultStatus();
  s.linked = o.linked ?? false;
  s.lock.setup = o.setup ?? false;
  s.lock.locked = o.locked ?? false;
  s.lock.live = o.live ?? false;
  s.lock.policy.gateViews = o.gateViews ?? false;
  return s;
}

const ALL = ['chat', 'alerts', 'positions', 'wallet', 'settings', 'connect', 'lock', 'setup', 'bogus'];

describe('view routing', () => {
  it('shows setup for every request while no secret is set', () => {
    for (const v of ALL) expect(route(v, make({ setup: true, locked: true, linked: true }))).toBe('setup');
  });

  it.each([
    // v, live, gateViews, expected
    ['alerts', true, false, 'alerts'],
    ['chat', true, false, 'chat'],
    ['positions', true, false, 'positions'],
    ['alerts', false, false, 'lock'],
    ['alerts', true, true, 'lock'],
    ['wallet', true, false, 'lock'],
    ['settings', true, false, 'lock'],
    ['connect', true, false, 'lock'],
  ])('locked: %s with live=%s gateViews=%s → %s', (v, live, gateViews, want) => {
    expect(route(v, make({ locked: true, live, gateViews, linked: true }))).toBe(want);
  });

  it.each([
    ['chat', 'chat'], ['alerts', 'alerts'], ['positions', 'positions'], ['settings', 'settings'],
    ['connect', 'connect'], ['wallet', 'wallet'], ['lock', 'chat'], ['setup', 'chat'], ['bogus', 'chat'],
  ])('linked and unlocked: %s → %s', (v, want) => {
    expect(route(v, make({ linked: true }))).toBe(want);
  });

  it.each([
    ['chat', 'connect'], ['settings', 'settings'], ['wallet', 'connect'], ['alerts', 'connect'], ['lock', 'connect'],
  ])('not linked: %s → %s', (v, want) => {
    expect(route(v, make({ linked: false }))).toBe(want);
  });

  it('opens at lock, the last main view or connect when no view is asked for', () => {
    expect(defaultView(make({ locked: true, linked: true }), 'alerts')).toBe('lock');
    expect(defaultView(make({ linked: true }), 'alerts')).toBe('alerts');
    expect(defaultView(make({ linked: false }), 'alerts')).toBe('connect');
  });
});

describe('status snapshot', () => {
  it('starts as not linked, locked and without a secret', () => {
    const s = defaultStatus();
    expect(s).toEqual({
      linked: false,
      paused: false,
      prefs: { clipboard: false, calls: false },
      origin: '',
      version: '',
      ai: 0,
      lock: {
        setup: true, locked: true, live: false, kind: '', bio: false, fails: 0, maxFails: 10, waitMs: 0,
        tampered: false, why: null, keyring: null,
        policy: { onLaunch: true, everyTrade: true, idleMin: 15, onSleep: true, gateViews: false, hideDetails: true, touchId: false },
      },
    });
  });

  it('reads an answer field by field and keeps the previous value for odd fields', () => {
    const s = readStatus({
      linked: true, paused: 'yes', prefs: { clipboard: true }, origin: 'https://korvalle.trade', version: '0.3.1', ai: 2,
      lock: { setup: false, locked: false, live: true, kind: null, policy: { idleMin: 5 }, fails: 1 },
    });
    expect(s.linked).toBe(true);
    expect(s.paused).toBe(false);
    expect(s.prefs).toEqual({ clipboard: true, calls: false });
    expect(s.lock.setup).toBe(false);
    expect(s.lock.kind).toBe('');
    expect(s.lock.policy.idleMin).toBe(5);
    expect(s.lock.policy.hideDetails).toBe(true);
    expect(s.ai).toBe(2);
    expect(readStatus(null, s)).toBe(s);
  });

  it('keeps the keyring text only while the lock state carries it', () => {
    const TEXT = "can't reach your system keyring — Zuzu will keep trying";
    const down = readStatus({ lock: { setup: false, locked: true, keyring: TEXT } });
    expect(down.lock.keyring).toBe(TEXT);
    // an answer without a lock state (a preferences change) says nothing about the keyring
    expect(readStatus({ prefs: { clipboard: true } }, down).lock.keyring).toBe(TEXT);
    // a lock state without the member: the keyring answers again
    expect(readStatus({ lock: { setup: true } }, down).lock.keyring).toBeNull();
    for (const odd of [5, '', null]) expect(readStatus({ lock: { keyring: odd } }, down).lock.keyring).toBeNull();
  });

  it('says a lock reason in this desktop\'s words', () => {
    expect(lockReason('the Mac went to sleep')).toBe('the computer went to sleep');
    for (const why of ['you were away', 'wiped', 'setup']) expect(lockReason(why)).toBe(why);
  });

  it('takes the host name from the origin', () => {
    expect(serviceHost('https://korvalle.trade')).toBe('korvalle.trade');
    expect(serviceHost('https://127.0.0.1:8443')).toBe('127.0.0.1');
    expect(serviceHost('')).toBe('korvalle.trade');
  });
});
