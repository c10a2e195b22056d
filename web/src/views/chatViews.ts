// Plugs the chat, alerts and positions views into the shell: builds each view with the services
// it needs, on first use once the document's elements are known, and registers the shell's hooks.

import { invoke, present } from '../bridge/bridge';
import { AlertStore, AlertsView } from './alerts';
import { ChatView } from './chat';
import { chatHistory } from './history';
import { markInput } from '../shell/input';
import { busy, errorAfterCall, openPanel, setUnread, showView, toast } from '../shell/panel';
import { currentView, page, panelOpen, phrases, reducedMotion, ui } from '../shell/page';
import { PositionWatcher, PositionsView } from './positions';
import { say, sayPhrase, setMood } from '../speech/speech';
import { lockedOrUnset, serviceHost } from '../bridge/state';
import { KEYS, isPlainObject, readJson, writeJson } from '../bridge/storage';
import type { ViewPlugin } from './views';

const host = (): string => serviceHost(page.status.origin);
const status = () => page.status;
const locked = (): boolean => lockedOrUnset(page.status);

let views: { chat: ChatView; alerts: AlertsView; positions: PositionsView } | null = null;
export const alertStore = new AlertStore();

/** Where the chat sends a typed address; the scan view fills it in. */
export const typedScan: { run: ((address: string, chain: string | undefined) => void) | null } = { run: null };

/** The views, built on first use (after the shell found the document's elements). */
export function chatViews(): NonNullable<typeof views> {
  if (views) return views;
  const el = ui.el;
  const alerts = new AlertsView({
    list: el.views.alerts.querySelector<HTMLElement>('#alist')!,
    conn: el.views.alerts.querySelector<HTMLElement>('#conn')!,
    store: alertStore,
    status,
    host,
    connState: () => page.conn,
    panelOpen,
    showing: () => currentView() === 'alerts',
    unread: () => page.unread,
    setUnread,
    phrase: (kind, values, isLocked) => phrases.say(kind, values, { locked: isLocked }),
    sayPhrase,
    say,
    setMood,
    invoke,
    copy: (text) =>
      navigator.clipboard ? navigator.clipboard.writeText(text) : Promise.reject(new Error('no clipboard')),
  });
  const chat = new ChatView({
    log: el.views.chat.querySelector<HTMLElement>('#log')!,
    invoke,
    history: chatHistory,
    status,
    host,
    present: (err) => present(err, host()),
    errorAfterCall,
    busy,
    phrase: (kind, values) => phrases.say(kind, values, { locked: locked() }),
    sayPhrase: (p) => sayPhrase(p),
    setMood,
    openPanel: (v, wallet) => {
      if (wallet) page.pendingWallet = wallet;
      void openPanel(v);
    },
    showView: (v) => void showView(v),
    alertTitles: () => alerts.titles(),
    scan: (address, chain) => typedScan.run?.(address, chain),
    markInput,
    reducedMotion,
    random: Math.random,
    now: () => performance.now(),
  });
  const positions = new PositionsView({
    list: el.views.positions.querySelector<HTMLElement>('#plist')!,
    invoke,
    host,
    errorAfterCall,
    toast,
  });
  views = { chat, alerts, positions };
  return views;
}

/**
 * The chat, alerts and positions views as boot takes them: the hooks they answer. (They still
 * reach the shell's modules for their services rather than taking boot's.)
 */
export const chatView: ViewPlugin = () => ({
  shown: {
    alerts: () => chatViews().alerts.render(),
    // answered, so the panel focuses the first control the loaded list draws
    positions: () => chatViews().positions.load(),
  },
  alert: (p) => chatViews().alerts.intake(p),
  conn: () => chatViews().alerts.renderConn(),
  clearAlerts: () => alertStore.clear(),
  chatSubmit: (text) => chatViews().chat.submit(text, ui.el.msg),
  askAgent: (text) => void chatViews().chat.sendToAgent(text),
  // Boot step 6: the empty-chat hint when nothing (recent scans) filled the log.
  emptyChatHint: () => chatViews().chat.hintIfEmpty(),
  answerCount: () => chatHistory.localAnswers,
  startPositionWatch: () =>
    new PositionWatcher({
      invoke,
      now: Date.now,
      awake: () => !page.status.paused && !locked() && page.status.linked,
      panelOpen,
      lastInput: () => page.lastInput,
      phrase: (kind, values) => phrases.say(kind, values),
      sayPhrase,
      setMood,
      loadMilestones: () =>
        readJson(KEYS.milestones, {} as Record<string, number>, (v): v is Record<string, number> =>
          isPlainObject(v) && Object.values(v).every((x) => typeof x === 'number'),
        ),
      saveMilestones: (m) => writeJson(KEYS.milestones, m),
    }).start(),
});
