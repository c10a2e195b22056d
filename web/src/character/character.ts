// Her on the desktop: the shell draws her and runs her tick, walk and pointer natively. The page
// tells her what only the page knows — a mood for a time, the bubble's talk, what she wears, the
// glow mode and scheme, where her box and an open popup sit — as one `character` command on
// change only, so nothing of hers wakes the page while she just stands there.

import { invoke } from '../bridge/bridge';
import type { Rect, Side } from '../layout/layout';
import type { Mood, Outfit } from './sprite';

export const DEFAULT_MOOD_MS = 2500;

export type GlowWish = 'always' | 'auto' | 'off';

/** What the page can tell her; each member present changes that one thing. */
export interface Wishes {
  mood?: Mood;
  ms?: number;
  talk?: number;
  outfit?: Outfit;
  glow?: GlowWish;
  light?: boolean;
  reduced?: boolean;
  dragging?: boolean;
  popups?: boolean;
  box?: Rect;
  work?: Rect;
  at?: { x: number; y: number };
  popup?: { side: Side; rect: Rect } | null;
}

type StateKey = Exclude<keyof Wishes, 'mood' | 'ms' | 'talk'>;

const sendToShell = (w: Wishes): void => void invoke('character', { set: w }).catch(() => undefined);

export class Character {
  private moodName: Mood = 'idle';
  private moodEnd = 0;
  private outfitNow: Outfit = {};
  /** What was last told of each state member, as JSON: only a change is sent. */
  private readonly told = new Map<StateKey, string>();

  constructor(
    private readonly send: (w: Wishes) => void = sendToShell,
    private readonly now: () => number = Date.now,
  ) {}

  /** Her mood as she shows it now (she keeps the same rule and clock). */
  get mood(): Mood {
    return this.moodName !== 'idle' && this.now() >= this.moodEnd ? 'idle' : this.moodName;
  }

  get outfit(): Outfit {
    return this.outfitNow;
  }

  /** Sets a mood for `ms` (default 2500); "idle" ends any mood at once. */
  setMood(m: Mood, ms: number = DEFAULT_MOOD_MS): void {
    this.moodName = m;
    this.moodEnd = this.now() + ms;
    this.send({ mood: m, ms });
  }

  /**
   * The bubble's talking face. It never cuts into a mood someone set on purpose: the talk shows
   * only while she would otherwise be idle, or is talking already.
   */
  talk(ms: number): void {
    const m = this.mood;
    if (m === 'idle' || m === 'talk') {
      this.moodName = 'talk';
      this.moodEnd = this.now() + ms;
    }
    this.send({ talk: ms });
  }

  setOutfit(outfit: Outfit): void {
    this.outfitNow = { ...outfit };
    this.tell({ outfit: this.outfitNow });
  }

  /** Members she was heard to hold already (her walk moved her box): none of them is sent. */
  heard(w: Omit<Wishes, 'mood' | 'ms' | 'talk'>): void {
    for (const [key, value] of Object.entries(w) as [StateKey, unknown][]) {
      this.told.set(key, JSON.stringify(value ?? null));
    }
  }

  /** Sends the members that changed since they were last told; nothing when none did. */
  tell(w: Omit<Wishes, 'mood' | 'ms' | 'talk'>): void {
    const changed: Wishes = {};
    let any = false;
    for (const [key, value] of Object.entries(w) as [StateKey, unknown][]) {
      const text = JSON.stringify(value ?? null);
      if (this.told.get(key) === text) continue;
      this.told.set(key, text);
      (changed as Record<string, unknown>)[key] = value ?? null;
      any = true;
    }
    if (any) this.send(changed);
  }
}
