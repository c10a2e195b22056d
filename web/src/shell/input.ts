// Pointer and keyboard: what her clicks, double clicks and drags (seen by the shell, which draws
// her) do here, Enter and Space on her stand-in, the grip, document-wide keys, the tab bar, the
// chat form and activity reports.

import { quiet, win } from '../bridge/bridge';
import { closePanel, openPanel, showView, togglePanel } from './panel';
import { hooks, page, panelOpen, ui } from './page';
import { lockedOrUnset } from '../bridge/state';

export const DRAG_SETTLE_MS = 400;
export const ACTIVITY_EVERY_MS = 10_000;

let dragEnd: ReturnType<typeof setTimeout> | null = null;

/** A press on her or the grip began a drag: the window manager moves the window from here on. */
function beginDrag(): void {
  if (dragEnd != null) clearTimeout(dragEnd);
  dragEnd = null;
  page.dragging = true;
  ui.character.tell({ dragging: true });
  win.startDrag();
}

/** Clears the dragging flag 400 ms after the drag ended. */
export function endDrag(): void {
  if (!page.dragging || dragEnd != null) return;
  dragEnd = setTimeout(() => {
    dragEnd = null;
    page.dragging = false;
    ui.character.tell({ dragging: false });
  }, DRAG_SETTLE_MS);
}

/** Notes user input for idle chatter (also called by the chat and scan views). */
export function markInput(): void {
  page.lastInput = Date.now();
}

/**
 * Calls `fn` once for every left-button press on `el`. A native window drag leaves the button's
 * release with the window manager, so the web view still counts the button as held afterwards and
 * gives the next press only as a mousedown, without its pointerdown: that press counts too.
 */
function onPress(el: HTMLElement, fn: (e: MouseEvent) => void): void {
  let viaPointer = false;
  el.addEventListener('pointerdown', (e) => {
    if (e.button !== 0) return;
    // the same press's mousedown follows in this task, unless a handler cancelled it
    viaPointer = true;
    setTimeout(() => (viaPointer = false), 0);
    fn(e);
  });
  el.addEventListener('mousedown', (e) => {
    if (e.button !== 0) return;
    if (viaPointer) viaPointer = false;
    else fn(e);
  });
}

/** What the pointer did on her, as the shell saw it (she is drawn and clicked natively). */
export function onCharacterGesture(payload: unknown): void {
  const what = (payload as { do?: unknown } | null)?.do;
  if (what === 'click') togglePanel();
  else if (what === 'chat') void openPanel('chat');
  else if (what === 'drag') {
    // the bubble goes first: the window has its new size before the window manager takes it
    ui.bubble.dismiss(false);
    beginDrag();
  }
}

function wireCharacter(): void {
  // Her stand-in holds the keyboard focus for her: Enter or Space opens or closes the panel.
  ui.el.her.addEventListener('keydown', (e) => {
    if (e.key !== 'Enter' && e.key !== ' ') return;
    e.preventDefault();
    togglePanel();
  });
  onPress(ui.el.grip, beginDrag);

  window.addEventListener('pointerup', (e) => {
    if (e.button === 0) endDrag();
  });
  // A native window drag swallows the button release, so the page may never see it: the first
  // move without a button held ends the drag too.
  window.addEventListener('pointermove', (e) => {
    if (e.buttons === 0) endDrag();
  });
  // No native context menu except on text fields.
  document.addEventListener('contextmenu', (e) => {
    if ((e.target as Element | null)?.closest('input, textarea')) return;
    e.preventDefault();
  });
}

function wireKeyboard(): void {
  const el = ui.el;
  document.addEventListener('keydown', (e) => {
    if (e.key === 'Escape') {
      if (panelOpen()) void closePanel();
      else ui.bubble.dismiss(true);
      return;
    }
    if ((e.ctrlKey || e.metaKey) && e.key.toLowerCase() === 'l') {
      e.preventDefault();
      quiet('lock_now');
      return;
    }
    if ((e.key === 'ArrowRight' || e.key === 'ArrowLeft') && el.tabs.contains(document.activeElement)) {
      const buttons = [...el.tabs.querySelectorAll<HTMLElement>('[data-tab]')];
      const n = buttons.length;
      const step = e.key === 'ArrowRight' ? 1 : -1;
      // The lock, setup and connect views have no tab, so none is selected: go on from the tab
      // that has the focus (routing may have kept the view), else start at either end.
      let at = buttons.findIndex((b) => b.classList.contains('on'));
      if (at < 0) at = buttons.indexOf(document.activeElement as HTMLElement);
      const next = at < 0 ? buttons[step > 0 ? 0 : n - 1]! : buttons[(at + step + n) % n]!;
      e.preventDefault();
      showView(next.dataset.tab ?? 'chat');
      next.focus();
    }
  });
}

/** Activity for the idle lock: seen before any other handler, reported at most every 10 s. */
function wireActivity(): void {
  let last = -Infinity;
  const seen = (): void => {
    markInput();
    if (lockedOrUnset(page.status)) return;
    const now = Date.now();
    if (now - last < ACTIVITY_EVERY_MS) return;
    last = now;
    quiet('activity');
  };
  window.addEventListener('pointerdown', seen, true);
  window.addEventListener('keydown', seen, true);
}

function wirePanel(): void {
  const el = ui.el;
  for (const b of el.tabs.querySelectorAll<HTMLElement>('[data-tab]')) {
    b.addEventListener('click', () => showView(b.dataset.tab ?? 'chat'));
  }
  el.close.addEventListener('click', () => void closePanel());
  el.lockbtn.addEventListener('click', () => quiet('lock_now'));
  // Enter in the input submits; the chat view handles the message.
  el.form.addEventListener('submit', (e) => {
    e.preventDefault();
    if (!hooks.chatSubmit) return;
    markInput();
    hooks.chatSubmit(el.msg.value);
  });
}

export function wireInput(): void {
  wireActivity();
  wireCharacter();
  wireKeyboard();
  wirePanel();
}
