import { afterEach, describe, expect, it } from 'vitest';
import { NO_CORE, invoke, present, useHost, type ZuzuHost } from '../../src/bridge/bridge';

const H = 'korvalle.trade';

describe('error presentation', () => {
  it.each([
    ['E_LOCKED', 'locked', 'Zuzu is locked — unlock her first.'],
    ['E_SETUP', 'setup', 'Set a PIN first.'],
    ['E_NEED_PIN', 'needPin', 'Enter your PIN to confirm.'],
    ['E_WALLET_LOCKED', 'locked', 'Your wallet locked again — PIN to reopen.'],
    ['E_NET', 'net', "Can't reach korvalle.trade — check your connection and try again."],
    ['E_SERVER', 'server', 'korvalle.trade is having a moment — try again in a minute.'],
    ['E_WIPED', 'wiped', 'Too many wrong PINs — Zuzu wiped her saved login. Set a new PIN and connect again.'],
    ['E_WRONG 1 0', 'wrong', 'Wrong PIN. 1 try left before Zuzu wipes her login.'],
    ['E_WRONG 3 0', 'wrong', 'Wrong PIN. 3 tries left before Zuzu wipes her login.'],
    ['E_WRONG 0 30000', 'wrong', 'Wrong PIN. 0 tries left before Zuzu wipes her login · wait 30s.'],
    ['E_WRONG 4 90000', 'wrong', 'Wrong PIN. 4 tries left before Zuzu wipes her login · wait 2 min.'],
    ['E_WAIT 61000', 'wait', 'Too many wrong PINs — try again in 2 min.'],
    ['E_WAIT 45000', 'wait', 'Too many wrong PINs — try again in 45s.'],
    ['E_WAIT 7200000', 'wait', 'Too many wrong PINs — try again in 2 h.'],
    ['Error: boom', 'other', 'boom'],
    ['Error:   spaced', 'other', 'spaced'],
    ['bad token', 'other', 'bad token'],
    ['E_WRONG 1', 'other', 'E_WRONG 1'],
    ['E_WRONG 1 0 extra', 'other', 'E_WRONG 1 0 extra'],
    ['E_LOCKED ', 'other', 'E_LOCKED '],
    ['e_locked', 'other', 'e_locked'],
    ['toString', 'other', 'toString'],
  ])('%j → %s: %s', (input, kind, text) => {
    const p = present(input, H);
    expect(p.kind).toBe(kind);
    expect(p.text).toBe(text);
  });

  it('carries the wait for wrong and wait kinds', () => {
    expect(present('E_WRONG 2 5000', H).wait).toBe(5000);
    expect(present('E_WAIT 61000', H).wait).toBe(61000);
  });

  it('names the service host given', () => {
    expect(present('E_NET', 'example.test').text).toBe("Can't reach example.test — check your connection and try again.");
  });

  it('reads Error objects by their message', () => {
    expect(present(new Error('Error: kaput'), H).text).toBe('kaput');
  });
});

describe('bridge', () => {
  afterEach(() => useHost(null));

  it('fails commands clearly without the desktop shell', async () => {
    await expect(invoke('status')).rejects.toBe(NO_CORE);
  });

  it('passes commands to the host and turns rejections into texts', async () => {
    const calls: [string, object | undefined][] = [];
    const fake: ZuzuHost = {
      invoke: (cmd, args) => {
        calls.push([cmd, args]);
        return cmd === 'boom' ? Promise.reject(new Error('E_NET')) : Promise.resolve({ ok: cmd });
      },
      listen: () => undefined,
      startDrag: () => undefined,
      focus: () => undefined,
      onWindow: () => undefined,
    };
    useHost(fake);
    await expect(invoke('status')).resolves.toEqual({ ok: 'status' });
    await expect(invoke('place', { x: 1 })).resolves.toEqual({ ok: 'place' });
    await expect(invoke('boom')).rejects.toBe('E_NET');
    expect(calls).toEqual([['status', undefined], ['place', { x: 1 }], ['boom', undefined]]);
  });

  it('turns a throwing host into a rejection', async () => {
    useHost({
      invoke: () => {
        throw new Error('gone');
      },
      listen: () => undefined,
      startDrag: () => undefined,
      focus: () => undefined,
      onWindow: () => undefined,
    });
    await expect(invoke('status')).rejects.toBe('gone');
  });
});
