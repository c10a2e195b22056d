// Entry point: the stylesheet and the boot sequence.
import './style.css';
import { chatBooted, plugChatViews } from './chatViews';
import { boot } from './shell';

plugChatViews();
void boot().then(chatBooted).catch((e: unknown) => console.error('[zuzu] boot failed', e));
