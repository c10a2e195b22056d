// The speech bubble: the single entry point for short notes, the queue of waiting alert
// notes, hover and hide timers, dismissal and drain. The queue rules are DOM-free; the bubble
// element is driven through a small view so unit tests can watch the rules without a page.

import { TEXT_MAX, clean } from '../common/text';

export type Level = 'good' | 'bad' | 'warn' | 'info';

export interface NoteAction {
  label: string;
  run: () => void;
}

export interface Note {
  text: string;
  level?: Level | undefined;
  /** How long it stays, ms; 0 = until dismissed; 6000 when not given. */
  ms?: number | undefined;
  /** The note reports an alert: it queues behind a showing bubble and opens the alert list. */
  alert?: boolean | undefined;
  /**
   * An extra element under the text, built when the note shows: alerts at a fast pace fill the
   * queue, and the notes it lets go never need theirs.
   */
  meta?: (() => HTMLElement | null) | undefined;
  actions?: NoteAction[] | undefined;
  /**
   * Shown in the bubble even while the panel is open, beside it: for the few notes the user
   * must not miss while a view has the panel (the wipe after too many wrong secrets).
   */
  overPanel?: boolean | undefined;
}

export const NOTE_MS = 6000;
export const QUEUE_MAX = 10;
export const HOVER_HIDE_MS = 3000;
export const DRAIN_MS = 350;
export const TALK_MS = 1600;

/** What the bubble needs from the page. */
export interface BubbleDeps {
  panelOpen(): boolean;
  toast(text: string, level?: Level): void;
  relayout(): void;
  talk(ms: number): void;
  openPanel(view: 'alerts'): void;
}

/** The element side of the bubble. */
export interface BubbleView {
  render(note: Note, onAction: (a: NoteAction) => void): void;
  setMore(count: number): void;
  show(): void;
  hide(): void;
  visible(): boolean;
}

export class Bubble {
  private current: Note | null = null;
  private hideTimer: ReturnType<typeof setTimeout> | null = null;
  private readonly waiting: Note[] = [];
  /** The count the "more" line shows: a full queue takes each new alert without a change. */
  private moreShown = 0;

  constructor(
    private readonly view: BubbleView,
    private readonly deps: BubbleDeps,
  ) {}

  /** The queue of waiting alert notes (oldest first). */
  get queue(): readonly Note[] {
    return this.waiting;
  }

  get note(): Note | null {
    return this.current;
  }

  showing(): boolean {
    return this.view.visible();
  }

  /** Say a note: toast while the panel is open, queue behind a showing bubble for alerts. */
  say(note: Note): void {
    if (this.deps.panelOpen() && !note.overPanel) {
      this.deps.toast(note.text, note.level);
      return;
    }
    if (note.alert && this.view.visible()) {
      this.waiting.push(note);
      while (this.waiting.length > QUEUE_MAX) this.waiting.shift();
      this.refreshMore();
      return;
    }
    this.show(note);
  }

  private show(note: Note): void {
    this.current = note;
    this.view.render(note, (a) => {
      this.dismiss(false);
      a.run();
    });
    this.moreShown = this.waiting.length;
    this.view.setMore(this.moreShown);
    this.view.show();
    this.deps.relayout();
    this.deps.talk(TALK_MS);
    this.startHide(note.ms ?? NOTE_MS);
  }

  private startHide(ms: number): void {
    this.stopHide();
    if (ms > 0) this.hideTimer = setTimeout(() => this.dismiss(false), ms);
  }

  private stopHide(): void {
    if (this.hideTimer != null) clearTimeout(this.hideTimer);
    this.hideTimer = null;
  }

  /** A click on the bubble outside its buttons: an alert note opens the alert list. */
  clicked(): void {
    if (!this.current?.alert) return;
    this.dismiss(true);
    this.deps.openPanel('alerts');
  }

  pointerEnter(): void {
    this.stopHide();
  }

  pointerLeave(): void {
    if (this.current && (this.current.ms ?? NOTE_MS) !== 0) this.startHide(HOVER_HIDE_MS);
  }

  // Alerts can come several a second for hours: one that changes nothing on screen must not
  // make the page lay itself out and paint again, or every alert costs the web engine a frame.
  private refreshMore(): void {
    if (this.waiting.length === this.moreShown) return;
    this.moreShown = this.waiting.length;
    this.view.setMore(this.moreShown);
    if (this.view.visible()) this.deps.relayout();
  }

  /** Hides the bubble; with `emptyQueue` the waiting alert notes go too. */
  dismiss(emptyQueue = false): void {
    const wasVisible = this.view.visible();
    this.view.hide();
    this.current = null;
    this.stopHide();
    if (emptyQueue) this.waiting.length = 0;
    if (wasVisible) this.deps.relayout();
    if (this.waiting.length && !this.deps.panelOpen()) {
      setTimeout(() => {
        if (!this.view.visible() && this.waiting.length && !this.deps.panelOpen()) {
          this.show(this.waiting.shift()!);
        }
      }, DRAIN_MS);
    }
  }
}

/**
 * The bubble element: text, meta, actions row and "more" line. The text and the "more" line are
 * made once and only refilled: under a stream of alerts a note shows every few seconds for hours,
 * and the web engine kept the boxes it had drawn for every element taken out of the page (some
 * kilobytes each, a few megabytes an hour). Nor are they ever emptied: an empty text has no box,
 * and its box would be made and dropped again with every note, so an unused part holds one
 * zero-width space.
 */
export const BLANK = '\u200B';

export function domBubbleView(el: HTMLElement, bubble: () => Bubble | null): BubbleView {
  const part = (className: string): { box: HTMLDivElement; text: Text } => {
    const box = document.createElement('div');
    box.className = className;
    const text = document.createTextNode(BLANK);
    box.append(text);
    return { box, text };
  };
  const fill = (p: { text: Text }, value: string): void => {
    p.text.data = value || BLANK;
  };
  const txt = part('txt');
  const more = part('more');
  // What one note brings besides its text (its meta and actions), between the two.
  let own: HTMLElement[] = [];
  const clearOwn = (): void => {
    for (const node of own) node.remove();
    own = [];
  };
  const setMore = (count: number): void => {
    fill(more, count > 0 ? `+${count} more — click to see all` : '');
    more.box.classList.toggle('none', count === 0);
  };
  el.append(txt.box, more.box);
  setMore(0);
  el.addEventListener('click', (e) => {
    if ((e.target as Element | null)?.closest('button')) return;
    bubble()?.clicked();
  });
  el.addEventListener('pointerenter', () => bubble()?.pointerEnter());
  el.addEventListener('pointerleave', () => bubble()?.pointerLeave());
  return {
    render(note, onAction) {
      clearOwn();
      fill(txt, clean(note.text, TEXT_MAX));
      const meta = note.meta?.();
      if (meta) own.push(meta);
      if (note.actions?.length) {
        const acts = document.createElement('div');
        acts.className = 'acts';
        for (const a of note.actions) {
          const b = document.createElement('button');
          b.type = 'button';
          b.textContent = clean(a.label, 600);
          b.addEventListener('click', (e) => {
            e.stopPropagation();
            onAction(a);
          });
          acts.append(b);
        }
        own.push(acts);
      }
      for (const node of own) el.insertBefore(node, more.box);
      setMore(0);
      el.className = [note.level && note.level !== 'info' ? note.level : '', note.alert ? 'clickable' : '']
        .filter(Boolean)
        .join(' ');
      el.title = note.alert ? 'Click to see all alerts' : '';
    },
    setMore,
    show() {
      el.removeAttribute('data-gone');
    },
    hide() {
      el.setAttribute('data-gone', '');
      // gone, it waits outside the page: nothing of the last note is left to read or focus there
      clearOwn();
      fill(txt, '');
      setMore(0);
    },
    visible() {
      return !el.hasAttribute('data-gone');
    },
  };
}
