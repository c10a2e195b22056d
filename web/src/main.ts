// Entry point: the stylesheet, and the boot sequence with every view the page has.
import './style.css';
import { accessView } from './access';
import { chatView } from './chatViews';
import { scanView } from './scanViews';
import { settingsView } from './settings';
import { walletView } from './wallet';
import { boot } from './shell';
import type { ViewPlugin } from './views';

const VIEWS: ViewPlugin[] = [accessView, chatView, scanView, walletView, settingsView];

void boot(VIEWS).catch((e: unknown) => console.error('[zuzu] boot failed', e));
