// Plugs the token scan into the shell: the scan view with its services, the chat's typed scans,
// the quick menu's and the alert chips' scans, the recent scans at boot, the watch check and the
// clipboard prompt.

import { chatViews, typedScan } from './chatViews';
import { chatHistory } from './history';
import { markInput } from '../shell/input';
import { ScanView } from './scan';
import { readRecent, readWatch, type ScanRecord, type WatchEntry } from './scanText';
import { lockedOrUnset } from '../bridge/state';
import { KEYS, readJson, writeJson } from '../bridge/storage';
import type { ViewPlugin } from './views';

export const scanView: ViewPlugin = (svc) => {
  const clock = svc.clock;
  const view = new ScanView({
    log: () => chatViews().chat,
    history: chatHistory,
    invoke: svc.invoke,
    errorAfterCall: svc.errorAfterCall,
    panelOpen: svc.panelOpen,
    open: (v) => svc.open(v),
    say: svc.say,
    mood: svc.mood,
    markInput,
    linked: () => svc.status().linked,
    lockedOrUnset: () => lockedOrUnset(svc.status()),
    paused: () => svc.status().paused,
    clipboardPref: () => svc.status().prefs.clipboard,
    loadRecent: () => readRecent(readJson<unknown>(KEYS.scans, [], (_v): _v is unknown => true), clock.now()),
    saveRecent: (list: ScanRecord[]) => writeJson(KEYS.scans, list),
    loadWatch: () => readWatch(readJson<unknown>(KEYS.watch, [], (_v): _v is unknown => true), clock.now()),
    saveWatch: (list: WatchEntry[]) => writeJson(KEYS.watch, list),
    now: () => clock.now(),
    setInterval: (fn, ms) => clock.setInterval(fn, ms),
    clearInterval: (id) => clock.clearInterval(id),
  });
  typedScan.run = (address, chain) => void view.scan(address, chain, 'typed', { said: true });
  view.startWatchCheck();
  return {
    scan: (address, origin) => void view.scan(address, undefined, origin),
    drawRecentScans: () => view.replay(),
    clipboardOffers: (on) => view.restartOffers(on),
    clipboard: (found) => view.clipboardFound(found),
  };
};
