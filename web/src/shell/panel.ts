// The panel: status refresh, view routing and showing, first control, opening,
// closing and toggling, toast, badge, the busy counter and the status-aware error text.

import { invoke, present, quiet, win } from '../bridge/bridge';
import type { Level } from '../speech/bubble';
import { hooks, page, panelOpen, currentView, ui } from './page';
import {
  FIRST_CONTROL_ORDER, MAIN_VIEWS, VIEWS, defaultView, lockedOrUnset, readStatus, route, serviceHost,
  type MainView, type Status, type ViewName,
} from '../bridge/state';
import { clearSecrets } from '../views/secret';
import { TOAST_MAX, clean } from '../common/text';

export const TOAST_MS = 5000;

/** Fetches `status` into the snapshot; a failure keeps the old one. */
export async function refreshStatus(): Promise<Status> {
  try {
    page.status = readStatus(await invoke('status'), page.status);
  } catch {
    // the snapshot stays as it was
  }
  return page.status;
}

/** The plain error text for a rejection. */
export function errorText(err: unknown): string {
  return present(err, serviceHost(page.status.origin)).text;
}

/** Status-aware error text: a lock-related error refreshes status and routes to the lock view. */
export async function errorAfterCall(err: unknown): Promise<string> {
  const p = present(err, serviceHost(page.status.origin));
  if (p.kind === 'locked' || p.kind === 'setup' || p.kind === 'wiped') {
    await refreshStatus();
    if (panelOpen()) showView('lock');
  }
  return p.text;
}

/** Leaves the wallet: its timers stop and the session closes. */
function closeWallet(): void {
  hooks.walletClosing?.();
  quiet('wallet_close');
}

/** Settles when the view shown last has drawn its data. */
let drawn: Promise<void> = Promise.resolve();

/** Shows view `v` after routing; answers the view shown. */
export function showView(v: string): ViewName {
  const el = ui.el;
  const t = route(v, page.status);
  if (t !== 'wallet' && currentView() === 'wallet') closeWallet();
  if (MAIN_VIEWS.includes(t)) page.lastMain = t as MainView;
  for (const name of VIEWS) {
    // a secret typed into a view never outlives the view being left
    if (name !== t && !el.views[name].hidden) clearSecrets(el.views[name]);
    el.views[name].hidden = name !== t;
  }
  for (const b of el.tabs.querySelectorAll<HTMLElement>('[data-tab]')) {
    const on = b.dataset.tab === t;
    b.classList.toggle('on', on);
    if (on) b.setAttribute('aria-selected', 'true');
    else b.removeAttribute('aria-selected');
    b.tabIndex = on ? 0 : -1;
  }
  el.lockbtn.hidden = lockedOrUnset(page.status);
  if (t === 'alerts') setUnread(0);
  let drawing: void | Promise<void>;
  if (t === 'wallet') {
    const opts = page.pendingWallet ?? undefined;
    page.pendingWallet = null;
    drawing = hooks.shown?.wallet?.(opts);
  } else {
    drawing = hooks.shown?.[t]?.();
  }
  if (drawing instanceof Promise) {
    // the first control is the one the view draws from its data: wait for it
    drawn = drawing.catch(() => undefined).then(() => {
      if (currentView() === t) focusFirst();
    });
  } else {
    drawn = Promise.resolve();
    focusFirst();
  }
  return t;
}


/** Moves focus to the first control of the first visible view. */
export function focusFirst(): void {
  if (!panelOpen()) return;
  const el = ui.el;
  const v = FIRST_CONTROL_ORDER.find((name) => !el.views[name].hidden);
  if (!v) return;
  if (v === 'chat') {
    el.msg.focus();
    return;
  }
  const view = el.views[v];
  // a view may name its first control when it is not the first field (a biometric button)
  const target =
    view.querySelector<HTMLElement>('[data-first]') ??
    view.querySelector<HTMLElement>('input') ??
    view.querySelector<HTMLElement>('button.p') ??
    view.querySelector<HTMLElement>('button');
  target?.focus();
}

/** Opens the panel at `v` (routing applies) or, without `v`, at the default view. */
export async function openPanel(v?: string): Promise<void> {
  const wasOpen = panelOpen();
  ui.bubble.dismiss(true);
  ui.el.panel.hidden = false;
  showView(v ?? defaultView(page.status, page.lastMain));
  await ui.layout.relayout(!wasOpen);
  win.focus();
  await drawn;
  focusFirst();
}

export async function closePanel(): Promise<void> {
  if (!panelOpen()) return;
  if (currentView() === 'wallet') closeWallet();
  ui.el.panel.hidden = true;
  ui.el.toast.hidden = true;
  clearSecrets(ui.el.panel);
  await ui.layout.relayout(true);
}

export function togglePanel(): void {
  if (panelOpen()) void closePanel();
  else void openPanel();
}

let toastTimer: ReturnType<typeof setTimeout> | null = null;

/** A one-line note in the panel for 5 s; a new one replaces it. */
export function toast(text: string, level?: Level): void {
  const t = ui.el.toast;
  t.textContent = clean(text, TOAST_MAX);
  t.className = level === 'good' || level === 'bad' || level === 'warn' ? level : '';
  t.hidden = false;
  if (toastTimer != null) clearTimeout(toastTimer);
  toastTimer = setTimeout(() => {
    t.hidden = true;
    toastTimer = null;
  }, TOAST_MS);
}

/** The unread alert count (the alert intake raises it), shown in the badge capped at 99. */
export function setUnread(n: number): void {
  page.unread = Math.max(0, Math.floor(n));
  // past 99 each alert would write the same text again
  const text = String(Math.min(99, page.unread));
  if (ui.el.badge.textContent !== text) ui.el.badge.textContent = text;
  ui.el.badge.hidden = page.unread === 0;
}

/** Counts a pending secret-entry call until it settles: no auto-close meanwhile. */
export function busy<T>(p: Promise<T>): Promise<T> {
  page.busy++;
  const done = (): void => {
    page.busy = Math.max(0, page.busy - 1);
  };
  p.then(done, done);
  return p;
}
