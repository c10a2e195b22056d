// Entry point: the stylesheet, and the boot sequence with every view the page has.
import './style.css';
import { accessView } from './views/access';
import { chatView } from './views/chatViews';
import { scanView } from './views/scanViews';
import { settingsView } from './views/settings';
import { walletView } from './views/wallet';
import { boot } from './shell/shell';
import type { ViewPlugin } from './views/views';

const VIEWS: ViewPlugin[] = [accessView, chatView, scanView, walletView, settingsView];

void boot(VIEWS).catch((e: unknown) => console.error('[zuzu] boot failed', e));
