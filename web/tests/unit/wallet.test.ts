import jsQR from 'jsqr';
import { describe, expect, it } from 'vitest';
import { QUIET_MODULES, encodeQr } from '../../src/views/qr';
import {
  FIGURE_NEEDED, FIGURE_OR_EMPTY, TP_FIGURES, balance, countdown, quoteRows, readSettings, settingsForm, settingsPatch,
  settingsProblems, trustedState, type SettingsForm,
} from '../../src/views/walletText';

/** Decodes a module matrix back to its text, as a phone's camera would. */
function decode(modules: boolean[][]): string | null {
  const px = 4;
  const n = (modules.length + 2 * QUIET_MODULES) * px;
  const data = new Uint8ClampedArray(n * n * 4).fill(255);
  modules.forEach((row, r) =>
    row.forEach((dark, c) => {
      if (!dark) return;
      for (let y = 0; y < px; y++)
        for (let x = 0; x < px; x++) {
          const i = (((r + QUIET_MODULES) * px + y) * n + (c + QUIET_MODULES) * px + x) * 4;
          data[i] = data[i + 1] = data[i + 2] = 0;
        }
    }),
  );
  return jsQR(data, n, n)?.data ?? null;
}

describe('wallet figures', () => {
  it('writes the countdown as m:ss, never below zero', () => {
    const cases: [number, string][] = [[120_000, '2:00'], [119_001, '2:00'], [61_000, '1:01'], [9_000, '0:09'], [1, '0:01'], [0, '0:00'], [-5000, '0:00']];
    for (const [ms, t] of cases) expect([ms, countdown(ms)]).toEqual([ms, t]);
  });

  it('writes balances with 4 or 6 decimals, trailing zeros dropped', () => {
    const cases: [number | null, string][] = [[0.000123456, '0.000123 SOL'], [12.3456789, '12.3457 SOL'], [2, '2 SOL'], [1.5, '1.5 SOL'], [0, '0 SOL'], [null, '—']];
    for (const [v, t] of cases) expect(balance(v, 'SOL')).toBe(t);
  });

  it('fills the settings form, with a take-profit prefill keeping TP 1 share or 50', () => {
    const s = readSettings({
      buyPresetsSol: [0.1, 0.25], buySlippageBps: 150, sellSlippageBps: 300,
      exits: { enabled: true, tps: [{ mult: 3, sellPct: 40 }, { mult: 5, sellPct: 30 }], slMult: 0.7, trailPct: null },
    });
    const f = settingsForm(s, null);
    expect(f).toEqual({
      presets: '0.1, 0.25', buySlip: '1.5', sellSlip: '3', exitsOn: true,
      tps: [{ mult: '3', pct: '40' }, { mult: '5', pct: '30' }, { mult: '', pct: '' }, { mult: '', pct: '' }],
      stopLoss: '30', trail: '',
    });
    expect(settingsForm(s, 2).tps[0]).toEqual({ mult: '2', pct: '40' });
    expect(settingsForm(readSettings({}), 2).tps[0]).toEqual({ mult: '2', pct: '50' });
  });

  it('builds the patch: presets split on spaces and commas, rows with multiple 1 or share 0 left out', () => {
    const patch = settingsPatch({
      presets: '0.1, 0.25 0.5,,-1 x', buySlip: '1.5', sellSlip: '2.25', exitsOn: false,
      tps: [{ mult: '2', pct: '50' }, { mult: '1', pct: '20' }, { mult: '4', pct: '0' }, { mult: '', pct: '' }],
      stopLoss: '30', trail: '',
    });
    expect(patch).toEqual({
      buyPresetsSol: [0.1, 0.25, 0.5], buySlippageBps: 150, sellSlippageBps: 225,
      exits: { enabled: false, tps: [{ mult: 2, sellPct: 50 }], slMult: 0.7, trailPct: null },
    });
    expect(settingsPatch({ ...settingsForm(readSettings({}), null), stopLoss: ' ', trail: '5' }).exits).toMatchObject({ slMult: null, trailPct: 5 });
  });

  it('reads a percent sign and spaces as the figure, and names every field it cannot read', () => {
    const base: SettingsForm = { ...settingsForm(readSettings({}), null), buySlip: '1', sellSlip: '1' };
    const typed = { ...base, buySlip: ' 1.5 %', sellSlip: '2%', stopLoss: '20%', trail: ' 7.5 % ', tps: [{ mult: '2×', pct: '50 %' }, { mult: '3x', pct: '25' }, { mult: '', pct: '' }, { mult: ' ', pct: '' }] };
    expect(settingsProblems(typed)).toEqual({});
    expect(settingsPatch(typed)).toMatchObject({
      buySlippageBps: 150, sellSlippageBps: 200,
      exits: { tps: [{ mult: 2, sellPct: 50 }, { mult: 3, sellPct: 25 }], slMult: 0.8, trailPct: 7.5 },
    });
    // Each of these used to reach the service as null (or drop the row), which clears the setting.
    const refused: [Partial<SettingsForm>, Record<string, string>][] = [
      [{ stopLoss: '20 percent' }, { stopLoss: FIGURE_OR_EMPTY }],
      [{ stopLoss: '-20' }, { stopLoss: FIGURE_OR_EMPTY }],
      [{ trail: '%' }, { trail: FIGURE_OR_EMPTY }],
      [{ trail: '1e1' }, { trail: FIGURE_OR_EMPTY }],
      [{ buySlip: '' }, { buySlip: FIGURE_NEEDED }],
      [{ sellSlip: '1,5' }, { sellSlip: FIGURE_NEEDED }],
      [{ buySlip: '20%%', sellSlip: 'Infinity' }, { buySlip: FIGURE_NEEDED, sellSlip: FIGURE_NEEDED }],
      [{ tps: [{ mult: '2', pct: '' }, ...base.tps.slice(1)] }, { tp0: TP_FIGURES }],
      [{ tps: [...base.tps.slice(0, 3), { mult: 'x', pct: '50' }] }, { tp3: TP_FIGURES }],
    ];
    for (const [change, problems] of refused) expect([change, settingsProblems({ ...base, ...change })]).toEqual([change, problems]);
  });

  it("writes the quote card's rows and the trusted state", () => {
    expect(quoteRows({ amountInUsd: 100, amountOutUsd: 98.456, costPct: 1.5, etaSec: 61 })).toEqual([
      ['Send', '$100.00'], ['Receive', '≈ $98.46'], ['Cost', '1.50%'], ['Time', '~2 min'],
    ]);
    expect(quoteRows({ etaSec: 0 })).toEqual([['Send', '?'], ['Receive', '?'], ['Cost', '?'], ['Time', 'a few minutes']]);
    expect(trustedState(true, null, 0)).toBe('active');
    expect(trustedState(false, 5 * 3_600_000 + 1, 0)).toBe('active in 6 h');
  });
});

describe('deposit QR code', () => {
  it('encodes addresses in the smallest version at level M and decodes back to them', () => {
    const cases: [string, number][] = [
      ['0x9e1e1ba4a5b6c7d8e9f0a1b2c3d4e5f6a7b8c9d0', 29], // 42 bytes: version 3 holds exactly 42 at M
      ['ZuzuB4nanaPee1Mint7x9QkR2dLwYcVfHs3tUeA1pump', 33], // 44 bytes: version 4
      ['Zuzu', 21],
    ];
    for (const [text, size] of cases) {
      const m = encodeQr(text);
      expect([text, m.length, m[0]!.length]).toEqual([text, size, size]);
      expect(decode(m)).toBe(text);
    }
  });

  it('encodes text as UTF-8 bytes', () => {
    expect(decode(encodeQr('bañana ✓'))).toBe('bañana ✓');
  });
});
