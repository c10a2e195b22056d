// Reactions to core events and window notifications.

import { listen, present, win } from '../bridge/bridge';
import { DropDowns, LIST_BLUR_MS } from './dropDowns';
import { endDrag, onCharacterGesture } from './input';
import { closePanel, openPanel, refreshStatus, setUnread, showView } from './panel';
import { currentView, hooks, page, panelOpen, ui } from './page';
import { say, setMood } from '../speech/speech';
import { lockReason, lockedOrUnset, serviceHost } from '../bridge/state';

export const BLUR_CLOSE_MS = 180;
export const MOVE_SETTLE_MS = 220;

/**
 * The reason of the last `lock` event, noted the moment it arrives. A wipe after wrong PINs sends
 * `linked` and then `lock` "wiped" at once, long before the `linked` reaction's status read
 * answers, so that reaction finds the wipe here.
 */
let lastLockWhy: unknown = null;

async function onLinked(payload: unknown): Promise<void> {
  await refreshStatus();
  hooks.linkedChanged?.();
  const p = (payload ?? {}) as { linked?: unknown; why?: unknown };
  const wiped = lastLockWhy === 'wiped' && page.status.lock.setup;
  lastLockWhy = null;
  if (p.linked === true) {
    say("We're connected! 🍌 I'll ping you about fills, take-profits and stop-losses.", { level: 'good' });
    setMood('hype', 4000);
    if (panelOpen()) showView('chat');
  } else {
    // A wipe is no lost connection: it is told once, by the view whose secret caused it or by the
    // lock reaction, and a second note here would only repeat it.
    const why = typeof p.why === 'string' && p.why ? p.why : null;
    if (!wiped) say(why ? `Disconnected: ${why}` : 'Disconnected.', { level: 'warn', ms: 10_000 });
    if (panelOpen()) showView('connect');
  }
  hooks.clipboardOffers?.(!page.status.paused);
}

async function onLock(payload: unknown): Promise<void> {
  const was = lockedOrUnset(page.status);
  const keyringWasDown = page.status.lock.keyring != null;
  await refreshStatus();
  const now = lockedOrUnset(page.status);
  const why = (payload as { why?: unknown } | null)?.why;
  // the lock view says why it closed
  page.status = { ...page.status, lock: { ...page.status.lock, why: typeof why === 'string' ? why : null } };
  if (now && !was) {
    if (page.status.lock.policy.hideDetails) {
      hooks.clearAlerts?.();
      setUnread(0);
      ui.bubble.dismiss(true);
    }
    setMood('idle', 0);
    if (panelOpen()) showView('lock');
    // A wipe from a secret typed while unlocked: its view went to setup with the error unseen.
    if (why === 'wiped') say(present('E_WIPED', serviceHost(page.status.origin)).text, { level: 'bad', ms: 12_000, overPanel: true });
    else if (typeof why === 'string' && why && why !== 'locked') say(`🔒 Locked — ${lockReason(why)}.`, { ms: 4000 });
  } else if (!now && panelOpen() && currentView() === 'lock') {
    showView(page.lastMain);
  } else if (keyringWasDown && !page.status.lock.keyring && panelOpen() && currentView() === 'lock') {
    // the keyring answers again: what it holds decides between setting a PIN and unlocking
    showView('lock');
  }
  ui.el.lockbtn.hidden = now;
  hooks.clipboardOffers?.(!page.status.paused);
}

function onPaused(payload: unknown): void {
  page.status = { ...page.status, paused: payload === true };
  if (page.status.paused) ui.bubble.dismiss(true);
  hooks.clipboardOffers?.(!page.status.paused);
}

/** Subscribes to the core events, `alert` and `scan` first; `between` runs before `linked`. */
export function subscribeCore(between: () => void = () => undefined): void {
  listen('alert', (p) => hooks.alert?.(p));
  listen('clipboard', (p) => hooks.clipboard?.(p));
  listen('scan', (p) => {
    if (!lockedOrUnset(page.status) && typeof p === 'string') hooks.scan?.(p, 'menu');
  });
  between();
  listen('linked', (p) => void onLinked(p));
  listen('link_hint', (p) => hooks.linkHint?.(p));
  listen('conn', (p) => {
    const c = (p ?? {}) as { ok?: unknown; retryS?: unknown };
    page.conn = { ok: c.ok !== false, retryS: typeof c.retryS === 'number' ? c.retryS : null };
    if (currentView() === 'alerts') hooks.conn?.();
  });
  listen('open', (p) => void openPanel(typeof p === 'string' ? p : ''));
  listen('lock', (p) => {
    lastLockWhy = (p as { why?: unknown } | null)?.why ?? null;
    void onLock(p);
  });
  listen('wallet_locked', (p) => hooks.walletLocked?.(p));
  listen('paused', onPaused);
  listen('character', onCharacterGesture);
  listen('screens', (p) => void ui.layout.screensChanged(p));
}

/** Subscribes to window moves, scale changes, viewport resizes and focus loss. */
export function subscribeWindow(): void {
  let moveTimer: ReturnType<typeof setTimeout> | null = null;
  win.on('move', () => {
    if (moveTimer != null) clearTimeout(moveTimer);
    moveTimer = setTimeout(() => {
      moveTimer = null;
      // the window has stopped: a drag whose release the page never saw is over too
      endDrag();
      void ui.layout.adoptMove();
    }, MOVE_SETTLE_MS);
  });
  win.on('scale', () => void ui.layout.relayout());
  // A shell renewing its picture lets the view reach one row below the window and back (see
  // ZuzuHost.repaint): the window kept its size, so there is nothing to lay out again.
  let viewport = { w: innerWidth, h: innerHeight };
  window.addEventListener('resize', () => {
    const renewal = innerWidth === viewport.w && Math.abs(innerHeight - viewport.h) === 1;
    viewport = { w: innerWidth, h: innerHeight };
    if (!renewal) void ui.layout.relayout();
  });
  const closeUnlessFocused = (): void => {
    if (!document.hasFocus() && page.busy === 0 && !page.dragging && panelOpen()) void closePanel();
  };
  // A list that took the focus and closed without giving it back (its choice's focus-in may take
  // a moment to arrive, so this waits longer than a plain focus loss does).
  const lists = new DropDowns(ui.el.panel, () => setTimeout(closeUnlessFocused, LIST_BLUR_MS));
  win.on('focus', () => lists.focused());
  win.on('blur', () => {
    if (lists.claimBlur()) return;
    setTimeout(closeUnlessFocused, BLUR_CLOSE_MS);
  });
}
