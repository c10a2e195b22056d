// Page-wide state of the shell: the status snapshot, the counters and flags the panel,
// the character and the bubble consult, the elements of the document, and the extension points
// through which the views built later plug in. Holds data only; the behaviour lives in panel,
// speech, input and events.

import type { Bubble, Level } from '../speech/bubble';
import type { Character } from '../character/character';
import type { LayoutDriver } from '../layout/layoutDriver';
import { PhraseBook } from '../speech/phrases';
import { VIEWS, defaultStatus, type MainView, type Status, type ViewName } from '../bridge/state';

/** Options handed to the wallet view on its next opening. */
export interface WalletOptions {
  section?: string;
  tp1?: number;
}

/** How a phrase is said: note options plus the alert's token for the chips. */
export interface PhraseOptions {
  level?: Level;
  ms?: number;
  alert?: boolean;
  meta?: () => HTMLElement | null;
  ticker?: string;
  token?: string;
  chain?: string;
}

/**
 * Extension points for the views (chat, alerts, positions, access, wallet, settings, scan). Boot
 * receives them (see views.ts) and installs them before its first step, so no reaction can run
 * before the views that answer it exist. Each is optional: without it the shell does only its own
 * share of the reaction.
 */
export interface ViewHooks {
  /**
   * A view was shown (rebuild, reload); the wallet gets the pending options. A view that draws
   * from data it must fetch answers a promise: the first control gets the focus once it settles.
   */
  shown?: Partial<Record<ViewName, (opts?: WalletOptions) => void | Promise<void>>>;
  /** The wallet view is being left: stop its timers (the shell sends `wallet_close`). */
  walletClosing?: () => void;
  alert?: (payload: unknown) => void;
  scan?: (address: string, origin: 'menu' | 'alert') => void;
  /** Boot step 4, between the `scan` and `linked` subscriptions: draw the recent scans. */
  drawRecentScans?: () => void;
  /** Boot step 6: the empty-chat hint, when the chat log is empty. */
  emptyChatHint?: () => void;
  /** The number of chat answers given by the page itself this session (Settings shows it). */
  answerCount?: () => number;
  linkHint?: (hint: unknown) => void;
  /** After a `linked` event: forget the pending link code and hint. */
  linkedChanged?: () => void;
  /** Redraw the connection banner (the Alerts view is showing). */
  conn?: () => void;
  walletLocked?: (why: unknown) => void;
  /** Empties the alert list and the seen alert ids (lock with hidden details, PIN reset). */
  clearAlerts?: () => void;
  /** Chat form submit with the message text. */
  chatSubmit?: (text: string) => void;
  /** Sends a question to the service agent from the chat view (chip "why"). */
  askAgent?: (text: string) => void;
  /** Takes or stops taking the clipboard watch's addresses (preference, link, lock, pause). */
  clipboardOffers?: (on: boolean) => void;
  /** A new address on the clipboard, told by the shell's watch. */
  clipboard?: (found: unknown) => void;
  /** Starts the position watcher. */
  startPositionWatch?: () => void;
}

/** The hooks boot installed; empty until then. */
export const hooks: ViewHooks = {};

export const page = {
  status: defaultStatus() as Status,
  lastMain: 'chat' as MainView,
  /** Secret-entry calls in flight: the panel must not auto-close meanwhile. */
  busy: 0,
  /** Set while a window drag runs and for 400 ms after it. */
  dragging: false,
  unread: 0,
  conn: { ok: true, retryS: null as number | null },
  pendingWallet: null as WalletOptions | null,
  /** Last pointer press, key press, typed message or started scan (idle chatter). */
  lastInput: Date.now(),
};

export interface Elements {
  wrap: HTMLElement;
  /**
   * Her stand-in at her box: the shell draws her over it, and it keeps her keyboard focus, her
   * accessible name and role.
   */
  her: HTMLElement;
  bubble: HTMLElement;
  panel: HTMLElement;
  tabs: HTMLElement;
  grip: HTMLElement;
  lockbtn: HTMLElement;
  close: HTMLElement;
  toast: HTMLElement;
  badge: HTMLElement;
  form: HTMLFormElement;
  msg: HTMLInputElement;
  views: Record<ViewName, HTMLElement>;
}

/** The document's elements and the page's three machines, filled once at boot. */
export const ui = {} as {
  el: Elements;
  character: Character;
  layout: LayoutDriver;
  bubble: Bubble;
};

export const phrases = new PhraseBook();

function byId<T extends HTMLElement = HTMLElement>(id: string): T {
  const el = document.getElementById(id);
  if (!el) throw new Error(`missing element #${id}`);
  return el as T;
}

export function findElements(): Elements {
  const views = {} as Record<ViewName, HTMLElement>;
  for (const v of VIEWS) views[v] = byId(v);
  return {
    wrap: byId('zuzuWrap'),
    her: byId('zuzu'),
    bubble: byId('bubble'),
    panel: byId('panel'),
    tabs: byId('tabs'),
    grip: byId('grip'),
    lockbtn: byId('lockbtn'),
    close: byId('close'),
    toast: byId('toast'),
    badge: byId('abadge'),
    form: byId<HTMLFormElement>('form'),
    msg: byId<HTMLInputElement>('msg'),
    views,
  };
}

export const panelOpen = (): boolean => !ui.el.panel.hidden;

export function currentView(): ViewName | null {
  if (!panelOpen()) return null;
  return VIEWS.find((v) => !ui.el.views[v].hidden) ?? null;
}

// One live query: building a new one each time costs more than the answer.
let motionQuery: MediaQueryList | null | undefined;
export const reducedMotion = (): boolean => {
  motionQuery ??= typeof matchMedia === 'function' ? matchMedia('(prefers-reduced-motion: reduce)') : null;
  return motionQuery?.matches ?? false;
};
