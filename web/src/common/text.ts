// Text safety and small formatting helpers shared by every module that writes to the page.
// Every text reaches the document through textContent, after `clean`.

/** Default cut for any text put into the document. */
export const TEXT_MAX = 4000;
/** Cut for element texts built by the views. */
export const ELEMENT_TEXT_MAX = 600;
/** Cut for the toast. */
export const TOAST_MAX = 300;

// C0 controls except tab (U+0009) and line feed (U+000A), DEL, and the bidi embeddings/isolates
// that could make an address or an amount read backwards.
const UNSAFE = /[\u0000-\u0008\u000B-\u001F\u007F\u202A-\u202E\u2066-\u2069]/g;

/** Removes control and bidirectional control characters and cuts the text to `max` characters. */
export function clean(value: unknown, max: number = TEXT_MAX): string {
  const text = value == null ? '' : String(value);
  return text.replace(UNSAFE, '').slice(0, Math.max(0, max));
}

/** Puts `value` into `el` as plain text, cleaned and cut. */
export function setText(el: Element, value: unknown, max: number = TEXT_MAX): void {
  el.textContent = clean(value, max);
}

/**
 * A wait in milliseconds as the user reads it: seconds below a minute ("45s"),
 * minutes below an hour ("2 min"), else hours ("3 h"); every step rounds up.
 */
export function duration(ms: number): string {
  const s = Math.ceil(Math.max(0, ms) / 1000);
  if (s < 60) return `${s}s`;
  const m = Math.ceil(s / 60);
  if (m < 60) return `${m} min`;
  return `${Math.ceil(m / 60)} h`;
}
