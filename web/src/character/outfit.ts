// What Zuzu wears and whether she glows: the page's stored look choices. Kept apart from the
// shell so that the settings view can change them without reaching into the shell, and the
// character and the layout learn of a change through a listener.

import { ITEMS, SLOTS, type Outfit, type Slot } from './sprite';
import { KEYS, isPlainObject, readJson, readText, writeJson, writeText } from '../bridge/storage';

export type GlowMode = 'always' | 'auto' | 'off';
export const GLOW_MODES: readonly GlowMode[] = ['always', 'auto', 'off'];

/** The stored outfit; anything but an object of texts counts as nothing worn. */
export function readOutfit(): Outfit {
  const raw = readJson<Record<string, unknown>>(KEYS.outfit, {}, isPlainObject);
  const out: Outfit = {};
  for (const slot of SLOTS) {
    const v = raw[slot];
    if (typeof v === 'string' && v) out[slot] = v;
  }
  return out;
}

/** The stored glow mode; any other value counts as "always". Accepts a JSON-quoted value too. */
export function readGlow(): GlowMode {
  let v = readText(KEYS.glow);
  if (v && v.startsWith('"')) {
    try {
      v = String(JSON.parse(v));
    } catch {
      v = null;
    }
  }
  return v === 'auto' || v === 'off' ? v : 'always';
}

/** Sets data-glow on the document root; "auto" cannot read the background, so it glows. */
export function applyGlow(mode: GlowMode, root: HTMLElement = document.documentElement): void {
  root.dataset.glow = mode === 'off' ? 'off' : 'on';
}

/** The outfit with one slot changed; an empty item takes the slot off. */
export function withSlot(outfit: Outfit, slot: Slot, item: string): Outfit {
  const next: Outfit = { ...outfit };
  if (item) next[slot] = item;
  else delete next[slot];
  return next;
}

/** The items of a slot in drawing-table order, for the settings view's choices. */
export function itemsOf(slot: Slot): { name: string; label: string }[] {
  return ITEMS.filter((it) => it.slot === slot).map((it) => ({ name: it.name, label: it.label }));
}

type Listener = (outfit: Outfit) => void;

/** The live look: read once at load, changed by the settings view. */
export class Looks {
  private outfitNow: Outfit = {};
  private glowNow: GlowMode = 'always';
  private readonly listeners: Listener[] = [];
  private readonly glowListeners: ((mode: GlowMode) => void)[] = [];

  /** Reads the stored choices and applies the glow. */
  load(): void {
    this.outfitNow = readOutfit();
    this.glowNow = readGlow();
    applyGlow(this.glowNow);
  }

  outfit(): Outfit {
    return { ...this.outfitNow };
  }

  glow(): GlowMode {
    return this.glowNow;
  }

  /** Listeners hear every new outfit (the renderer, the hit shapes). */
  onOutfit(fn: Listener): void {
    this.listeners.push(fn);
  }

  /** Listeners hear every new glow mode (her glow is drawn by the shell). */
  onGlow(fn: (mode: GlowMode) => void): void {
    this.glowListeners.push(fn);
  }

  /** Stores and wears a new outfit. */
  setOutfit(outfit: Outfit): void {
    this.outfitNow = { ...outfit };
    writeJson(KEYS.outfit, this.outfitNow);
    for (const fn of this.listeners) fn(this.outfit());
  }

  setGlow(mode: GlowMode): void {
    this.glowNow = GLOW_MODES.includes(mode) ? mode : 'always';
    writeText(KEYS.glow, this.glowNow);
    applyGlow(this.glowNow);
    for (const fn of this.glowListeners) fn(this.glowNow);
  }
}

export const looks = new Looks();
