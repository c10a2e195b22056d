// The wallet view's figures and forms, free of the DOM: the countdown, balances, the settings
// patch, the quote card's lines and the trusted rows.

export const IDLE_MESSAGE = 'Locked after 2 minutes idle — your PIN opens it again.';
export const EXPIRED_MESSAGE = 'Your wallet session timed out.';
export const RELOCKED_MESSAGE = 'Your wallet locked again — PIN to reopen.';

/** The time left as m:ss. */
export function countdown(ms: number): string {
  const t = Math.max(0, Math.ceil(ms / 1000));
  return `${Math.floor(t / 60)}:${String(t % 60).padStart(2, '0')}`;
}

/** A balance with 4 decimals from 1 up, else 6, trailing zeros dropped; "—" when unknown. */
export function balance(v: number | null, unit: string): string {
  if (v == null || !Number.isFinite(v)) return '—';
  const s = v.toFixed(Math.abs(v) >= 1 ? 4 : 6).replace(/\.?0+$/, '');
  return `${s} ${unit}`;
}

export const shortAddress = (a: string): string => `${a.slice(0, 6)}…${a.slice(-4)}`;

export interface TakeProfit {
  mult: number;
  sellPct: number;
}

export interface Settings {
  buyPresetsSol: number[];
  buySlippageBps: number;
  sellSlippageBps: number;
  exits: { enabled: boolean; tps: TakeProfit[]; slMult: number | null; trailPct: number | null };
}

const num = (v: unknown): number | null => (typeof v === 'number' && Number.isFinite(v) ? v : null);

export function readSettings(raw: unknown): Settings {
  const s = (typeof raw === 'object' && raw !== null ? raw : {}) as Record<string, unknown>;
  const e = (typeof s.exits === 'object' && s.exits !== null ? s.exits : {}) as Record<string, unknown>;
  const tps = (Array.isArray(e.tps) ? e.tps : [])
    .map((t) => (typeof t === 'object' && t !== null ? (t as Record<string, unknown>) : {}))
    .map((t) => ({ mult: num(t.mult) ?? 0, sellPct: num(t.sellPct) ?? 0 }));
  return {
    buyPresetsSol: (Array.isArray(s.buyPresetsSol) ? s.buyPresetsSol : []).filter((x): x is number => num(x) != null),
    buySlippageBps: num(s.buySlippageBps) ?? 0,
    sellSlippageBps: num(s.sellSlippageBps) ?? 0,
    exits: { enabled: e.enabled === true, tps, slMult: num(e.slMult), trailPct: num(e.trailPct) },
  };
}

/** The settings form's texts, as typed. */
export interface SettingsForm {
  presets: string;
  buySlip: string;
  sellSlip: string;
  exitsOn: boolean;
  tps: { mult: string; pct: string }[];
  stopLoss: string;
  trail: string;
}

/** The form filled from the settings; a prefilled multiple replaces TP 1's, keeping its share or 50. */
export function settingsForm(s: Settings, prefillTp: number | null): SettingsForm {
  const tps = [0, 1, 2, 3].map((i) => {
    const t = s.exits.tps[i];
    return { mult: t ? String(t.mult) : '', pct: t ? String(t.sellPct) : '' };
  });
  if (prefillTp != null) tps[0] = { mult: String(prefillTp), pct: s.exits.tps[0] ? String(s.exits.tps[0].sellPct) : '50' };
  return {
    presets: s.buyPresetsSol.join(', '),
    buySlip: String(s.buySlippageBps / 100),
    sellSlip: String(s.sellSlippageBps / 100),
    exitsOn: s.exits.enabled,
    tps,
    stopLoss: s.exits.slMult == null ? '' : String(Math.round((1 - s.exits.slMult) * 100)),
    trail: s.exits.trailPct == null ? '' : String(s.exits.trailPct),
  };
}

/**
 * A typed figure: a plain decimal (no sign, no exponent), optionally followed by the field's
 * unit sign ("%" for shares, "×" or "x" for multiples), spaces allowed around both. Empty text
 * reads as null; anything else as NaN, so it can never slip into a patch as a number, and
 * `settingsProblems` names the field before anything is sent.
 */
export function figure(text: string, unit: Unit = 'pct'): number | null {
  const t = text.trim();
  if (t === '') return null;
  const m = FIGURE[unit].exec(t);
  return m ? Number(m[1]) : NaN;
}

type Unit = 'pct' | 'mult' | 'plain';
const FIGURE: Record<Unit, RegExp> = {
  pct: /^(\d+(?:\.\d*)?|\.\d+)\s*%?$/,
  mult: /^(\d+(?:\.\d*)?|\.\d+)\s*[×xX]?$/,
  plain: /^(\d+(?:\.\d*)?|\.\d+)$/,
};

const field = (t: string, unit: Unit = 'pct'): number => figure(t, unit) ?? NaN;

/** The settings form's fields that hold one figure each, named as `settingsProblems` reports them. */
export type SettingsField = 'buySlip' | 'sellSlip' | 'stopLoss' | 'trail' | `tp${number}`;

export const FIGURE_NEEDED = 'Type a number, like 1.5 or 1.5%.';
export const FIGURE_OR_EMPTY = 'Type a number, like 20 or 20% — or leave it empty.';
export const TP_FIGURES = 'Type a multiple (like 2 or 2×) and a share sold (like 50 or 50%) — or leave both empty.';

/**
 * What is wrong with the typed form, field by field (empty when it can be sent). Slippage must be
 * a figure; stop-loss and trailing may be empty; a take-profit row is either empty or holds two
 * figures. Presets are read leniently (numbers above 0 are kept), as their placeholder shows a list.
 */
export function settingsProblems(f: SettingsForm): Partial<Record<SettingsField, string>> {
  const out: Partial<Record<SettingsField, string>> = {};
  const bad = (t: string): boolean => Number.isNaN(figure(t));
  if (figure(f.buySlip) == null || bad(f.buySlip)) out.buySlip = FIGURE_NEEDED;
  if (figure(f.sellSlip) == null || bad(f.sellSlip)) out.sellSlip = FIGURE_NEEDED;
  if (bad(f.stopLoss)) out.stopLoss = FIGURE_OR_EMPTY;
  if (bad(f.trail)) out.trail = FIGURE_OR_EMPTY;
  f.tps.forEach((t, i) => {
    const mult = figure(t.mult, 'mult');
    const pct = figure(t.pct);
    const empty = mult == null && pct == null;
    if (!empty && (mult == null || pct == null || Number.isNaN(mult) || Number.isNaN(pct))) out[`tp${i}`] = TP_FIGURES;
  });
  return out;
}

/** The patch the form asks for (a form `settingsProblems` passed). */
export function settingsPatch(f: SettingsForm): Settings {
  const presets = f.presets.split(/[\s,]+/).map((t) => field(t, 'plain')).filter((n) => n > 0);
  const tps = f.tps.map((t) => ({ mult: field(t.mult, 'mult'), sellPct: field(t.pct) })).filter((t) => t.mult > 1 && t.sellPct > 0);
  return {
    buyPresetsSol: presets,
    buySlippageBps: Math.round(field(f.buySlip) * 100),
    sellSlippageBps: Math.round(field(f.sellSlip) * 100),
    exits: {
      enabled: f.exitsOn,
      tps,
      slMult: f.stopLoss.trim() === '' ? null : 1 - field(f.stopLoss) / 100,
      trailPct: f.trail.trim() === '' ? null : field(f.trail),
    },
  };
}

/** The quote card's rows. */
export function quoteRows(q: Record<string, unknown>): [string, string][] {
  const usd = (v: unknown): string | null => (num(v) == null ? null : (v as number).toFixed(2));
  const inUsd = usd(q.amountInUsd);
  const outUsd = usd(q.amountOutUsd);
  const cost = usd(q.costPct);
  const eta = num(q.etaSec);
  return [
    ['Send', inUsd == null ? '?' : `$${inUsd}`],
    ['Receive', outUsd == null ? '?' : `≈ $${outUsd}`],
    ['Cost', cost == null ? '?' : `${cost}%`],
    ['Time', eta ? `~${Math.ceil(eta / 60)} min` : 'a few minutes'],
  ];
}

/** "active", or how long until a trusted address becomes active. */
export function trustedState(active: boolean, activeAfter: number | null, now: number): string {
  if (active) return 'active';
  const h = Math.max(0, Math.ceil(((activeAfter ?? now) - now) / 3_600_000));
  return `active in ${h} h`;
}
