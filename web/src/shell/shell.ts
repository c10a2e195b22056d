// The UI shell: builds the page's machines, hands the views their services and runs the boot
// sequence. The panel, speech, input and event reactions live in their own modules; the views
// plug in through the hooks boot receives (views.ts).

import { invoke, present, quiet, testSurfaceWanted } from '../bridge/bridge';
import { Bubble, domBubbleView } from '../speech/bubble';
import { Character } from '../character/character';
import { subscribeCore, subscribeWindow } from './events';
import { wireInput } from './input';
import { LayoutDriver } from '../layout/layoutDriver';
import { looks } from '../character/outfit';
import { busy, closePanel, errorAfterCall, openPanel, refreshStatus, setUnread, showView, toast } from './panel';
import { currentView, findElements, hooks, page, panelOpen, phrases, ui, type PhraseOptions } from './page';
import type { Kind, Values } from '../speech/phrases';
import { firstWords, say, sayPhrase, setMood, startBackground } from '../speech/speech';
import { lockedOrUnset, readStatus, serviceHost } from '../bridge/state';
import { mergeHooks, realClock, type ViewPlugin, type ViewServices } from '../views/views';

function build(): void {
  const el = findElements();
  ui.el = el;
  ui.character = new Character();
  ui.layout = new LayoutDriver(
    { wrap: el.wrap, bubble: el.bubble, panel: el.panel },
    {
      panelOpen,
      bubbleShowing: () => !el.bubble.hasAttribute('data-gone'),
      outfit: () => ui.character.outfit,
      tell: (w) => ui.character.tell(w),
      heard: (w) => ui.character.heard(w),
    },
  );
  ui.bubble = new Bubble(domBubbleView(el.bubble, () => ui.bubble), {
    panelOpen,
    toast,
    relayout: () => void ui.layout.relayout(),
    talk: (ms) => ui.character.talk(ms),
    openPanel: (v) => void openPanel(v),
  });
  // A new outfit changes the hit shapes too: send them again even if the box stayed.
  looks.onOutfit((o) => {
    ui.character.setOutfit(o);
    ui.layout.forgetHits();
    void ui.layout.relayout();
  });
  looks.onGlow((g) => ui.character.tell({ glow: g }));
}

/** Tells her how the desktop looks and moves: the scheme and reduced motion, now and on change. */
function followDesktop(): void {
  const follow = (query: string, tell: (on: boolean) => void): void => {
    if (typeof matchMedia !== 'function') return;
    const q = matchMedia(query);
    tell(q.matches);
    q.addEventListener('change', () => tell(q.matches));
  };
  follow('(prefers-color-scheme: light)', (light) => ui.character.tell({ light }));
  follow('(prefers-reduced-motion: reduce)', (reduced) => ui.character.tell({ reduced }));
}

/** What every view receives. */
function services(): ViewServices {
  return {
    invoke,
    status: () => page.status,
    refreshStatus,
    setLock: (raw) => {
      page.status = readStatus({ lock: raw }, page.status);
      return page.status.lock;
    },
    setPrefs: (raw) => {
      page.status = readStatus({ prefs: raw }, page.status);
    },
    show: showView,
    open: openPanel,
    panelOpen,
    currentView,
    say,
    mood: setMood,
    toast,
    busy,
    present: (err) => present(err, serviceHost(page.status.origin)),
    errorAfterCall,
    clearAlerts: () => {
      hooks.clearAlerts?.();
      setUnread(0);
    },
    restartClipboardOffers: () => hooks.clipboardOffers?.(!page.status.paused),
    answerCount: () => hooks.answerCount?.() ?? 0,
    looks: {
      outfit: () => looks.outfit(),
      setOutfit: (o) => looks.setOutfit(o),
      glow: () => looks.glow(),
      setGlow: (g) => looks.setGlow(g),
    },
    clock: realClock,
  };
}

/** The boot sequence; runs once when the page loads, with the views it is given. */
export async function boot(views: readonly ViewPlugin[] = []): Promise<void> {
  build();
  Object.assign(hooks, mergeHooks(views.map((v) => v(services()))));
  Object.freeze(hooks);
  // 1. glow and outfit, the scheme and motion she follows
  looks.load();
  ui.character.setOutfit(looks.outfit());
  ui.character.tell({ glow: looks.glow() });
  followDesktop();
  // 2. status
  await refreshStatus();
  // 3. layout: screens, saved spot, screen poll
  await ui.layout.start();
  // 4. input and core events, the recent scans drawn between `scan` and `linked`
  wireInput();
  subscribeCore(() => hooks.drawRecentScans?.());
  // 5. window notifications
  subscribeWindow();
  // 6. clipboard prompt poll, the empty-chat hint, first frame, first layout
  hooks.clipboardOffers?.(!page.status.paused);
  hooks.emptyChatHint?.();
  ui.el.lockbtn.hidden = lockedOrUnset(page.status);
  await ui.layout.relayout();
  // 7. ready: the core shows the window
  quiet('ready');
  // 8. first words; 9. background timers
  firstWords();
  startBackground();
  if (testSurfaceWanted()) exposeForTests();
  document.documentElement.dataset.booted = '1';
}

/** The browser tests' handle on what only the views built later reach (alert intake). */
function exposeForTests(): void {
  (window as unknown as { __zuzuTest: unknown }).__zuzuTest = {
    say,
    sayPhrase: (kind: Kind, values: Values, opts: PhraseOptions) =>
      sayPhrase(phrases.say(kind, values, { locked: lockedOrUnset(page.status) }), opts),
    setUnread,
    queueLength: () => ui.bubble.queue.length,
    mood: () => ui.character.mood,
    setMood,
    setOutfit: (o: Record<string, string>) => looks.setOutfit(o),
    placement: () => ui.layout.placement,
    busy: (ms: number) => busy(new Promise((r) => setTimeout(r, ms))),
    errorAfterCall,
    closePanel,
  };
}
