// Browser test harness: serves dist/ from a tiny static server on 127.0.0.1 with the content
// security policy the desktop shell sends (read from the file the shell embeds, so the page is
// never tested under a looser one), drives Debian's Chromium through playwright-core (never a
// downloaded browser) and injects a fake `window.__zuzu` before the page's script runs.

import { mkdtempSync, readFileSync, rmSync, existsSync } from 'node:fs';
import { createServer, type Server } from 'node:http';
import { tmpdir } from 'node:os';
import { extname, join, normalize, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { chromium, type BrowserContext, type Page } from 'playwright-core';
import { afterAll, afterEach, beforeAll, expect } from 'vitest';

export const DIST = fileURLToPath(new URL('../../dist', import.meta.url)).replace(/[/\\]$/, '');
export const CSP_FILE = fileURLToPath(new URL('../../content-security-policy.txt', import.meta.url));

/** The shell's policy, exactly as it sends it: the file's one line without its line break. */
export function readPolicy(file: string = CSP_FILE): string {
  const text = readFileSync(file, 'utf8').replace(/\r?\n$/, '');
  if (!text.trim() || /[\r\n]/.test(text)) throw new Error(`${file} must hold the policy on one line`);
  return text;
}

export const CSP = readPolicy();

const TYPES: Record<string, string> = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.svg': 'image/svg+xml',
  '.png': 'image/png',
};

export function serveDist(): Promise<{ server: Server; origin: string }> {
  if (!existsSync(join(DIST, 'index.html'))) throw new Error('dist/ is missing: run `npm run build` first');
  const server = createServer((req, res) => {
    const path = decodeURIComponent(new URL(req.url ?? '/', 'http://x').pathname);
    const rel = normalize(path === '/' ? '/index.html' : path).replace(/^([/\\])+/, '');
    const file = resolve(DIST, rel);
    if (!file.startsWith(DIST) || !existsSync(file)) {
      res.writeHead(404).end();
      return;
    }
    res.writeHead(200, {
      'content-type': TYPES[extname(file)] ?? 'application/octet-stream',
      'content-security-policy': CSP,
      'x-content-type-options': 'nosniff',
      'cache-control': 'no-store',
    });
    res.end(readFileSync(file));
  });
  return new Promise((ok) =>
    server.listen(0, '127.0.0.1', () => {
      const addr = server.address();
      const port = typeof addr === 'object' && addr ? addr.port : 0;
      ok({ server, origin: `http://127.0.0.1:${port}` });
    }),
  );
}

export async function launch(): Promise<{ context: BrowserContext; close: () => Promise<void> }> {
  const dir = mkdtempSync(join(tmpdir(), 'zuzu-chromium-'));
  const context = await chromium.launchPersistentContext(dir, {
    executablePath: '/usr/bin/chromium',
    headless: true,
    args: [
      '--headless', '--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
      '--disable-background-networking', '--disable-component-update', '--disable-sync',
    ],
    viewport: { width: 800, height: 800 },
    deviceScaleFactor: 1,
  });
  return {
    context,
    close: async () => {
      await context.close();
      rmSync(dir, { recursive: true, force: true });
    },
  };
}

export interface FakeStatus {
  linked?: boolean;
  paused?: boolean;
  prefs?: { clipboard?: boolean; calls?: boolean };
  ai?: number;
  lock?: {
    setup?: boolean;
    locked?: boolean;
    live?: boolean;
    kind?: string;
    bio?: boolean;
    fails?: number;
    waitMs?: number;
    tampered?: boolean;
    keyring?: string;
    policy?: Record<string, unknown>;
  };
}

/**
 * One queued answer of the fake core: `ok` (the result) or `err` (the rejection text), after
 * `delayMs`; with `status`, the fake's status becomes that from then on.
 */
export interface FakeAnswer {
  ok?: unknown;
  err?: string;
  status?: FakeStatus;
  delayMs?: number;
}

export interface FakeConfig {
  status?: FakeStatus;
  screens?: unknown[];
  storage?: Record<string, string>;
  /** Emulate prefers-reduced-motion (no idle walk, no bob): positions stay put. */
  still?: boolean;
  /** Answers of other commands: one, or a list used in turn (the last one repeats). */
  answers?: Record<string, FakeAnswer | FakeAnswer[]>;
}


/** Status of a linked, unlocked page with a secret set. */
export const UNLOCKED: FakeStatus = { linked: true, lock: { setup: false, locked: false, live: true } };

export const HD_SCREEN = {
  id: 'display-0',
  scale: 1,
  primary: true,
  frame: { x: 0, y: 0, w: 1920, h: 1080 },
  work: { x: 0, y: 0, w: 1920, h: 1040 },
};

/** Runs in the page before its script: the fake desktop shell. */
function installFake(cfg: {
  status: FakeStatus;
  screens: unknown[];
  storage: Record<string, string>;
  answers: Record<string, FakeAnswer | FakeAnswer[]>;
}): void {
  type Cb = (p?: unknown) => void;
  const listeners: Record<string, Cb[]> = {};
  const windowCbs: Record<string, Cb[]> = {};
  const base = {
    linked: false, paused: false, prefs: { clipboard: false, calls: false }, origin: 'https://korvalle.trade',
    version: '0.3.1', ai: 0,
    lock: {
      setup: true, locked: true, live: false, kind: 'pin', bio: false, fails: 0, maxFails: 10, waitMs: 0, tampered: false,
      policy: { onLaunch: true, everyTrade: true, idleMin: 15, onSleep: true, gateViews: false, hideDetails: true, touchId: false },
    },
  };
  const merge = (s: FakeStatus): typeof base => ({
    ...base,
    ...s,
    prefs: { ...base.prefs, ...(s.prefs ?? {}) },
    lock: { ...base.lock, ...(s.lock ?? {}), policy: { ...base.lock.policy, ...(s.lock?.policy ?? {}) } },
  }) as typeof base;
  const state = { status: merge(cfg.status), screens: cfg.screens, winPos: { x: 0, y: 0 }, drags: 0, focus: 0 };
  // Answers a test queued for the views' commands, each used once (see `answer`), before those
  // of the page's configuration (one, or a list used in turn, the last one repeating).
  const queued: Record<string, FakeAnswer[]> = {};
  const configured: Record<string, FakeAnswer[]> = Object.fromEntries(
    Object.entries(cfg.answers).map(([cmd, a]) => [cmd, Array.isArray(a) ? [...a] : [a]]),
  );
  const calls: { cmd: string; args: unknown; t: number }[] = [];
  try {
    if (!sessionStorage.getItem('fake-init')) {
      sessionStorage.setItem('fake-init', '1');
      localStorage.clear();
      for (const [k, v] of Object.entries(cfg.storage)) localStorage.setItem(k, v);
    }
  } catch {
    // storage unavailable: the page falls back to its defaults
  }
  (window as unknown as { __fake: unknown }).__fake = {
    calls,
    state,
    setStatus: (s: FakeStatus) => (state.status = merge(s)),
    emit: (ev: string, payload: unknown) => (listeners[ev] ?? []).forEach((cb) => cb(payload)),
    win: (kind: string) => (windowCbs[kind] ?? []).forEach((cb) => cb()),
    count: (cmd: string) => calls.filter((c) => c.cmd === cmd).length,
    answer: (cmd: string, ...a: FakeAnswer[]) => (queued[cmd] ??= []).push(...a),
  };
  (window as unknown as { __zuzu: unknown }).__zuzu = {
    exposeForTests: true,
    invoke(cmd: string, args?: Record<string, number>) {
      calls.push({ cmd, args: args ?? null, t: performance.now() });
      switch (cmd) {
        case 'status':
          return Promise.resolve(JSON.parse(JSON.stringify(state.status)));
        case 'screens':
          return Promise.resolve(JSON.parse(JSON.stringify(state.screens)));
        case 'win_pos':
          return Promise.resolve({ ...state.winPos });
        case 'place':
          state.winPos = { x: args!.x!, y: args!.y! };
          return Promise.resolve(null);
        case 'wallet_close':
        case 'ready':
        case 'activity':
        case 'lock_now':
        case 'quick_menu':
        case 'set_hit':
          return Promise.resolve(null);
        default: {
          const list = configured[cmd];
          const a = queued[cmd]?.shift() ?? (list && (list.length > 1 ? list.shift() : list[0]));
          // The settings view asks for the desktop's choices every time: the defaults, unless told.
          if (!a && cmd === 'desktop_prefs') return Promise.resolve({ autostart: false, hideFullscreen: true });
          if (!a) return Promise.reject('unknown command ' + cmd);
          if (a.status) state.status = merge(a.status);
          const settle = (): Promise<unknown> =>
            'err' in a ? Promise.reject(a.err) : Promise.resolve(JSON.parse(JSON.stringify(a.ok ?? null)));
          return a.delayMs ? new Promise((r) => setTimeout(r, a.delayMs)).then(settle) : settle();
        }
      }
    },
    listen(ev: string, cb: Cb) {
      (listeners[ev] ??= []).push(cb);
    },
    startDrag() {
      state.drags++;
    },
    focus() {
      state.focus++;
    },
    repaint() {
      calls.push({ cmd: 'repaint', args: null, t: performance.now() });
    },
    onWindow(kind: string, cb: Cb) {
      (windowCbs[kind] ??= []).push(cb);
    },
  };
}

export interface Opened {
  page: Page;
  errors: string[];
}

/** Opens the built page with the fake shell; resolves once the boot sequence finished. */
export async function openPage(context: BrowserContext, origin: string, cfg: FakeConfig = {}): Promise<Opened> {
  const page = await context.newPage();
  const errors: string[] = [];
  page.on('pageerror', (e) => errors.push(String(e)));
  page.on('console', (m) => {
    // a missing favicon is the only resource the page does not ship
    if (m.type() === 'error' && !/favicon/.test(m.location().url)) errors.push(m.text());
  });
  await page.addInitScript(installFake, {
    status: cfg.status ?? UNLOCKED,
    screens: cfg.screens ?? [HD_SCREEN],
    storage: cfg.storage ?? {},
    answers: cfg.answers ?? {},
  });
  if (cfg.still) await page.emulateMedia({ reducedMotion: 'reduce' });
  await page.goto(`${origin}/index.html`);
  await page.waitForFunction(() => document.documentElement.dataset.booted === '1');
  return { page, errors };
}

export const calls = (page: Page, cmd: string): Promise<unknown[]> =>
  page.evaluate((c) => (window as any).__fake.calls.filter((x: any) => x.cmd === c).map((x: any) => x.args), cmd);

export const emit = (page: Page, ev: string, payload: unknown): Promise<void> =>
  page.evaluate(([e, p]) => (window as any).__fake.emit(e, p), [ev, payload] as const);

/** Queues answers of the fake core for `cmd`. */
export const answer = (page: Page, cmd: string, ...a: FakeAnswer[]): Promise<void> =>
  page.evaluate(([c, list]) => (window as any).__fake.answer(c, ...list), [cmd, a] as const);

export const visibleView = (page: Page): Promise<string | null> =>
  page.evaluate(() => {
    if ((document.getElementById('panel') as HTMLElement).hidden) return null;
    const v = [...document.querySelectorAll<HTMLElement>('.view')].filter((x) => !x.hidden);
    return v.length === 1 ? v[0]!.id : `many:${v.map((x) => x.id).join(',')}`;
  });

export interface BrowserUse {
  /** The served page's origin and the browser, both there once the file's tests start. */
  readonly origin: string;
  readonly context: BrowserContext;
  /**
   * Opens the built page with the fake shell: seen just now (no greeting) and without motion
   * unless `cfg` says otherwise; `cfg.storage` adds to that. Its script errors and policy
   * violations fail the test.
   */
  open(cfg?: FakeConfig, context?: BrowserContext): Promise<Page>;
  /** Fails the test on `errors` too (a page opened with openPage itself). */
  watch(errors: string[]): void;
}

/**
 * One static server and one browser for the test file, and a check after each test that no page
 * it opened logged an error. Call it once at the top of the file.
 */
export function useBrowser(defaults: FakeConfig = {}): BrowserUse {
  let server: Server | undefined;
  let origin = '';
  let context: BrowserContext | undefined;
  let close: (() => Promise<void>) | undefined;
  let watched: string[][] = [];

  beforeAll(async () => {
    ({ server, origin } = await serveDist());
    ({ context, close } = await launch());
  });
  afterAll(async () => {
    await close?.();
    server?.close();
  });
  afterEach(() => {
    const errors = watched.flat();
    watched = [];
    expect(errors).toEqual([]);
  });

  const started = (): BrowserContext => {
    if (!context) throw new Error('useBrowser: the browser starts in beforeAll');
    return context;
  };
  return {
    get origin() {
      return origin;
    },
    get context() {
      return started();
    },
    async open(cfg = {}, ctx = started()) {
      const { page, errors } = await openPage(ctx, origin, {
        still: true,
        ...defaults,
        ...cfg,
        storage: { 'zuzu.lastSeen': String(Date.now()), ...defaults.storage, ...cfg.storage },
      });
      watched.push(errors);
      return page;
    },
    watch(errors) {
      watched.push(errors);
    },
  };
}
