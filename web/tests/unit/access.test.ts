import { describe, expect, it } from 'vitest';
import { accountPage, hintCallout, triesLeftLine } from '../../src/views/access';
import { checkSecret } from '../../src/views/secret';
import { lockSummary, policyRows } from '../../src/views/settings';

const EASY = 'That PIN is too easy to guess — avoid 1111 or 1234-style PINs.';
const PIN_LENGTH = 'A PIN is 4–8 digits (or use a passphrase of 8+ characters).';
const PASS_LENGTH = 'A passphrase is at least 8 characters.';

describe('the secret check', () => {
  it.each([
    ['1234', EASY], ['9876', EASY], ['0000', EASY], ['23456', EASY], ['12345678', EASY],
    ['123', PIN_LENGTH], ['', PASS_LENGTH], ['123456789', PIN_LENGTH],
    ['bananas', PASS_LENGTH], ['abc1234', PASS_LENGTH], ['ééééééé', PASS_LENGTH],
    ['1357', null], ['8901', null], ['1243', null], ['482615', null],
    ['bananasx', null], ['éééééééé', null], ['🍌🍌🍌🍌🍌🍌🍌🍌', null], ['12 34 56', null],
  ] as [string, string | null][])('%j → %s', (secret, complaint) => {
    expect(checkSecret(secret)).toBe(complaint);
  });

  it('compares the repeat first', () => {
    expect(checkSecret('482615', '482615')).toBeNull();
    expect(checkSecret('1234', '12345')).toBe("The two entries don't match.");
    expect(checkSecret('1234', '1234')).toBe(EASY);
  });
});

describe('lock and connect texts', () => {
  it('counts the tries left from the third wrong secret', () => {
    expect(triesLeftLine(2, 10)).toBeNull();
    expect(triesLeftLine(3, 10)).toBe('7 tries left before Zuzu wipes her saved login.');
  });

  it('names the account page and the callout by the service host', () => {
    expect(accountPage('https://korvalle.trade')).toBe('korvalle.trade/account');
    expect(accountPage('')).toBe('korvalle.trade/account');
    expect(hintCallout('slow_down', 'https://korvalle.trade', 'AB')).toBeNull();
    const c = hintCallout('no_account', 'https://korvalle.trade', 'ZUZU-7Q4K')!;
    expect(c.title).toBe('Link your korvalle.trade account first');
    expect(c.text.endsWith('then send /desktop ZUZU-7Q4K again — this code keeps working until it expires.')).toBe(true);
    expect(hintCallout('no_account', 'https://korvalle.trade', null)!.text.endsWith('then press Connect again.')).toBe(true);
  });

  it('sums up the lock and offers Touch ID only with biometrics', () => {
    expect(lockSummary(true, '', false)).toBe('🔓 No PIN yet');
    expect(lockSummary(false, 'pin', false)).toBe('🔒 PIN');
    expect(lockSummary(false, 'pass', true)).toBe('🔒 Passphrase + Touch ID');
    expect(policyRows(false).map((r) => r[0])).toEqual(['onLaunch', 'everyTrade', 'onSleep', 'gateViews', 'hideDetails']);
    expect(policyRows(true).at(-1)![0]).toBe('touchId');
    expect(policyRows(true)[1]![2]).toBe('PIN or Touch ID for each trade.');
  });
});
