// Small pieces the views build with: elements with plain text, headings and muted lines,
// checkbox rows, the two-press confirm and the waiting dots.

import { ELEMENT_TEXT_MAX, clean } from '../common/text';
import type { Clock } from './views';

type Attrs = Record<string, string | boolean | number | undefined>;

/** An element with attributes and children; texts go in as plain text, cleaned and cut. */
export function h<K extends keyof HTMLElementTagNameMap>(
  tag: K,
  attrs: Attrs = {},
  ...children: (Node | string | null | undefined | false)[]
): HTMLElementTagNameMap[K] {
  const el = document.createElement(tag);
  for (const [k, v] of Object.entries(attrs)) {
    if (v === undefined || v === false) continue;
    if (k === 'class') el.className = String(v);
    else el.setAttribute(k, v === true ? '' : String(v));
  }
  for (const c of children) {
    if (c == null || c === false) continue;
    el.append(typeof c === 'string' ? document.createTextNode(clean(c, ELEMENT_TEXT_MAX)) : c);
  }
  return el;
}

export const muted = (...children: (Node | string)[]): HTMLElement => h('p', { class: 'muted' }, ...children);

export const heading = (text: string): HTMLElement => h('h3', {}, text);

/** A checkbox row: the box, a title and, when given, a muted explanation. */
export function checkRow(title: string, explain: string | null, checked: boolean): { row: HTMLElement; box: HTMLInputElement } {
  const box = h('input', { type: 'checkbox' });
  box.checked = checked;
  const row = h('label', { class: 'row' }, box, h('span', {}, h('b', {}, title), explain ? h('span', { class: 'muted' }, explain) : null));
  return { row, box };
}

export const CONFIRM_MS = 4000;

/**
 * Two-press confirm: the first press shows `warning` on the button for 4 s; a second press in
 * that time disables the button and runs `action`; when it ends, either way, the button comes
 * back with its own label.
 */
export function twoPress(button: HTMLButtonElement, warning: string, action: () => Promise<unknown>, clock: Clock): void {
  const label = button.textContent ?? '';
  let armed: unknown = null;
  const disarm = (): void => {
    if (armed != null) clock.clearTimeout(armed);
    armed = null;
    button.textContent = label;
  };
  button.addEventListener('click', () => {
    if (button.disabled) return;
    if (armed == null) {
      button.textContent = clean(warning, ELEMENT_TEXT_MAX);
      armed = clock.setTimeout(disarm, CONFIRM_MS);
      return;
    }
    clock.clearTimeout(armed);
    armed = null;
    button.disabled = true;
    const done = (): void => {
      button.disabled = false;
      button.textContent = label;
    };
    action().then(done, done);
  });
}

/** A muted line followed by three dots that grow in turn over 1.2 s. */
export function loadingDots(text: string): HTMLElement {
  return h('p', { class: 'muted loading' }, text, h('span', { class: 'dots', 'aria-hidden': 'true' }));
}
