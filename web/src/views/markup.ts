// The light markup of the character's chat messages: list items, bold, inline code and nothing
// else (no links, no HTML). Parsing is pure; rendering builds elements with text only.

import { clean } from '../common/text';

export type Span = { kind: 'text' | 'bold' | 'code'; text: string };
export type Line = { item: boolean; spans: Span[] };

const ITEM = /^\s*[-*•]\s+/;
const HEADING = /^#{1,6}\s+/;
const INLINE = /\*\*([^*]+)\*\*|`([^`]+)`/g;

function spansOf(line: string): Span[] {
  const out: Span[] = [];
  let at = 0;
  for (const m of line.matchAll(INLINE)) {
    if (m.index > at) out.push({ kind: 'text', text: line.slice(at, m.index) });
    out.push(m[1] != null ? { kind: 'bold', text: m[1] } : { kind: 'code', text: m[2]! });
    at = m.index + m[0].length;
  }
  if (at < line.length) out.push({ kind: 'text', text: line.slice(at) });
  return out;
}

/** Splits a message into lines of spans. */
export function parseMarkup(text: string): Line[] {
  return clean(text).split('\n').map((raw) => {
    const item = ITEM.exec(raw);
    if (item) return { item: true, spans: spansOf(raw.slice(item[0].length)) };
    return { item: false, spans: spansOf(raw.replace(HEADING, '')) };
  });
}

/**
 * A half-typed prefix without its dangling markup: an unmatched "**" is cut off at its last
 * occurrence, then an unmatched backquote, so the opening marks never flash on screen.
 */
export function cutDangling(prefix: string): string {
  let s = prefix;
  if ((s.split('**').length - 1) % 2 === 1) s = s.slice(0, s.lastIndexOf('**'));
  if ((s.split('`').length - 1) % 2 === 1) s = s.slice(0, s.lastIndexOf('`'));
  return s;
}

function spanNode(s: Span): Node {
  if (s.kind === 'text') return document.createTextNode(s.text);
  const el = document.createElement(s.kind === 'bold' ? 'b' : 'code');
  el.textContent = s.text;
  return el;
}

/** Renders a message into `el`, replacing its children. */
export function renderMarkup(el: HTMLElement, text: string): void {
  const nodes: Node[] = [];
  const lines = parseMarkup(text);
  lines.forEach((line, i) => {
    if (line.item) {
      const li = document.createElement('div');
      li.className = 'li';
      li.append('• ', ...line.spans.map(spanNode));
      nodes.push(li);
      return;
    }
    nodes.push(...line.spans.map(spanNode));
    const next = lines[i + 1];
    if (next && !next.item) nodes.push(document.createElement('br'));
  });
  el.replaceChildren(...nodes);
}
