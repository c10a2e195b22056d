import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { Bubble, type BubbleView, type Note } from '../../src/speech/bubble';

function setup(panel = false) {
  const state = { visible: false, more: 0, moreWrites: 0, shown: [] as string[], relayouts: 0, toasts: [] as string[], opened: [] as string[], talk: 0 };
  let panelOpen = panel;
  let onAction: ((a: NonNullable<Note['actions']>[number]) => void) | null = null;
  const view: BubbleView = {
    render: (note, act) => {
      state.shown.push(note.text);
      onAction = act;
    },
    setMore: (n) => {
      state.more = n;
      state.moreWrites++;
    },
    show: () => (state.visible = true),
    hide: () => (state.visible = false),
    visible: () => state.visible,
  };
  const bubble = new Bubble(view, {
    panelOpen: () => panelOpen,
    toast: (t) => state.toasts.push(t),
    relayout: () => state.relayouts++,
    talk: () => state.talk++,
    openPanel: (v) => {
      state.opened.push(v);
      panelOpen = true;
    },
  });
  return {
    bubble, state,
    setPanel: (v: boolean) => (panelOpen = v),
    act: (label: string, run: () => void) => onAction?.({ label, run }),
  };
}

describe('bubble', () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  it('sends a note to the toast while the panel is open, never to the bubble', () => {
    const { bubble, state } = setup(true);
    bubble.say({ text: 'hello', alert: true, actions: [{ label: 'x', run: () => undefined }] });
    expect(state.toasts).toEqual(['hello']);
    expect(state.visible).toBe(false);
    expect(bubble.queue).toHaveLength(0);
  });

  it('shows a note meant to be seen over the panel in the bubble, not the toast', () => {
    const { bubble, state } = setup(true);
    bubble.say({ text: 'wiped', level: 'bad', ms: 12_000, overPanel: true });
    expect(state.toasts).toEqual([]);
    expect(state.visible).toBe(true);
    vi.advanceTimersByTime(11_999);
    expect(state.visible).toBe(true);
    vi.advanceTimersByTime(1);
    expect(state.visible).toBe(false);
  });

  it('queues alerts behind a showing bubble, keeping the newest 10', () => {
    const { bubble, state } = setup();
    bubble.say({ text: 'first', alert: true, ms: 0 });
    for (let i = 1; i <= 11; i++) bubble.say({ text: `a${i}`, alert: true });
    expect(bubble.queue).toHaveLength(10);
    expect(bubble.queue[0]!.text).toBe('a2');
    expect(state.more).toBe(10);
    expect(state.shown).toEqual(['first']);
  });

  it('takes alerts into a full queue without touching the bubble or laying the page out', () => {
    const { bubble, state } = setup();
    bubble.say({ text: 'first', alert: true, ms: 0 });
    for (let i = 1; i <= 10; i++) bubble.say({ text: `a${i}`, alert: true });
    const { relayouts, moreWrites } = state;
    for (let i = 11; i <= 500; i++) bubble.say({ text: `a${i}`, alert: true });
    expect(state.relayouts).toBe(relayouts);
    expect(state.moreWrites).toBe(moreWrites);
    expect(bubble.queue[0]!.text).toBe('a491');
    // the queue shrinks as it drains: the line follows again
    bubble.dismiss();
    vi.advanceTimersByTime(350);
    expect(state.shown.at(-1)).toBe('a491');
    expect(state.more).toBe(9);
  });

  it('a plain note replaces a showing alert bubble at once; the queue drains after it', () => {
    const { bubble, state } = setup();
    bubble.say({ text: 'alert 1', alert: true, ms: 0 });
    bubble.say({ text: 'alert 2', alert: true });
    bubble.say({ text: 'plain', ms: 1000 });
    expect(state.shown).toEqual(['alert 1', 'plain']);
    expect(bubble.queue).toHaveLength(1);
    vi.advanceTimersByTime(1000);
    expect(state.visible).toBe(false);
    vi.advanceTimersByTime(349);
    expect(state.visible).toBe(false);
    vi.advanceTimersByTime(1);
    expect(state.shown.at(-1)).toBe('alert 2');
    expect(bubble.queue).toHaveLength(0);
  });

  it('hides after ms (6000 by default) and sets the talk mood when shown', () => {
    const { bubble, state } = setup();
    bubble.say({ text: 'hi' });
    expect(state.talk).toBe(1);
    vi.advanceTimersByTime(5999);
    expect(state.visible).toBe(true);
    vi.advanceTimersByTime(1);
    expect(state.visible).toBe(false);
  });

  it('stops the hide timer under the pointer and hides 3 s after it leaves', () => {
    const { bubble, state } = setup();
    bubble.say({ text: 'hi', ms: 1000 });
    bubble.pointerEnter();
    vi.advanceTimersByTime(10_000);
    expect(state.visible).toBe(true);
    bubble.pointerLeave();
    vi.advanceTimersByTime(2999);
    expect(state.visible).toBe(true);
    vi.advanceTimersByTime(1);
    expect(state.visible).toBe(false);
  });

  it('a bubble with ms 0 stays after the pointer leaves it', () => {
    const { bubble, state } = setup();
    bubble.say({ text: 'stay', ms: 0 });
    bubble.pointerEnter();
    bubble.pointerLeave();
    vi.advanceTimersByTime(60_000);
    expect(state.visible).toBe(true);
  });

  it('a click on an alert bubble empties the queue and opens the alerts', () => {
    const { bubble, state } = setup();
    bubble.say({ text: 'a1', alert: true, ms: 0 });
    bubble.say({ text: 'a2', alert: true });
    bubble.clicked();
    expect(state.visible).toBe(false);
    expect(bubble.queue).toHaveLength(0);
    expect(state.opened).toEqual(['alerts']);
  });

  it('a click on a plain bubble does nothing', () => {
    const { bubble, state } = setup();
    bubble.say({ text: 'plain', ms: 0 });
    bubble.clicked();
    expect(state.visible).toBe(true);
    expect(state.opened).toEqual([]);
  });

  it('an action dismisses the bubble, keeps the queue and runs', () => {
    const { bubble, state, act } = setup();
    let ran = 0;
    bubble.say({ text: 'a1', alert: true, ms: 0 });
    bubble.say({ text: 'a2', alert: true });
    act('go', () => ran++);
    expect(ran).toBe(1);
    expect(state.visible).toBe(false);
    expect(bubble.queue).toHaveLength(1);
  });

  it('dismissing with the queue drops every waiting alert', () => {
    const { bubble, state } = setup();
    bubble.say({ text: 'a1', alert: true, ms: 0 });
    bubble.say({ text: 'a2', alert: true });
    bubble.dismiss(true);
    vi.advanceTimersByTime(1000);
    expect(state.visible).toBe(false);
    expect(bubble.queue).toHaveLength(0);
  });

  it('does not drain while the panel is open', () => {
    const { bubble, state, setPanel } = setup();
    bubble.say({ text: 'a1', alert: true, ms: 0 });
    bubble.say({ text: 'a2', alert: true });
    bubble.dismiss(false);
    setPanel(true);
    vi.advanceTimersByTime(1000);
    expect(state.visible).toBe(false);
    expect(bubble.queue).toHaveLength(1);
  });
});
