#!/usr/bin/env node
// Regenerates the golden frames in tests/character/golden/ from the page's own drawing: every
// face × legs × arms × facing, each outfit item (and a few full outfits), and the padlock, drawn
// by Character.draw in Debian's Chromium, laid out on a few PNG sheets with frames.txt naming
// each frame's place; ticks.json, the page's Character run tick by tick through scripted worlds;
// hits.json, the page's hit shapes for a set of outfits; and glow-page-*.png with glow.txt, her
// box as the page shows it (paintGlow's outline and glow under the sprite) for a few frames in
// every look, at scales 1 and 2. The core's drawing is tested against them pixel for pixel, its
// animation line by line, its hit shapes rectangle by rectangle, its glow within a tolerance.
//
//   cd web && npm run golden
import { deflateSync } from 'node:zlib';
import { mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { fileURLToPath } from 'node:url';
import { chromium } from 'playwright-core';
import { createServer } from 'vite';

const web = fileURLToPath(new URL('..', import.meta.url));
const repo = fileURLToPath(new URL('../..', import.meta.url));
const out = fileURLToPath(new URL('../../tests/character/golden/', import.meta.url));
const sprite = JSON.parse(readFileSync(new URL('../../data/sprite.json', import.meta.url), 'utf8'));

const W = sprite.grid.columns * sprite.grid.cell;
const H = sprite.grid.rows * sprite.grid.cell;
const FACINGS = ['left', 'right'];
const plain = { face: 'neutral', legs: 'stand', arms: 'down', padlock: false };

/** Sheets in order: name, frames per row, frames. */
const sheets = [];

const poses = [];
for (const face of Object.keys(sprite.faces))
  for (const legs of Object.keys(sprite.legs))
    for (const arms of Object.keys(sprite.arms))
      for (const facing of FACINGS) poses.push({ face, legs, arms, facing, padlock: false, outfit: {} });
sheets.push({ name: 'poses.png', columns: Object.keys(sprite.legs).length * Object.keys(sprite.arms).length * 2, frames: poses });

const outfits = [];
for (const [slot, items] of Object.entries(sprite.outfit))
  for (const item of items) for (const facing of FACINGS) outfits.push({ ...plain, facing, outfit: { [slot]: item.name } });
const layered = [
  [plain, { top: 'tee', neck: 'scarf', eyes: 'monocle', hat: 'cap' }],
  [plain, { top: 'suit', neck: 'ice', eyes: 'visor', hat: 'tophat' }],
  // an item in another slot's place and an unknown item put nothing on
  [plain, { top: 'cap', hat: 'sombrero' }],
  [{ face: 'hype', legs: 'walkA', arms: 'up', padlock: false }, { hat: 'party', top: 'puffer' }],
];
for (const [pose, outfit] of layered) for (const facing of FACINGS) outfits.push({ ...pose, facing, outfit });
sheets.push({ name: 'outfit.png', columns: 12, frames: outfits });

const locked = [];
for (const outfit of [{}, { hat: 'bucket', top: 'hoodie' }])
  for (const facing of FACINGS) locked.push({ face: 'sleep', legs: 'stand', arms: 'down', facing, padlock: true, outfit });
sheets.push({ name: 'padlock.png', columns: 4, frames: locked });

// Her glow: a few frames, each in every look (scheme × hover × glow mode) at scale 1, and a few
// looks at scale 2, where offsets and blurs are in device pixels.
const BOX_W = 84;
const BOX_H = 128;
const glowFrames = [
  { ...plain, facing: 'left', outfit: {} },
  { face: 'hype', legs: 'walkA', arms: 'up', padlock: false, facing: 'right', outfit: { hat: 'party', top: 'puffer' } },
  { face: 'sleep', legs: 'stand', arms: 'down', padlock: true, facing: 'left', outfit: { hat: 'bucket', top: 'hoodie' } },
];
const looks = [];
for (const scheme of ['dark', 'light']) for (const glow of ['on', 'off']) for (const hover of [false, true]) looks.push({ scheme, glow, hover });
const glowSheets = [
  { scale: 1, columns: looks.length, cases: glowFrames.flatMap((frame) => looks.map((look) => ({ frame, ...look, scale: 1 }))) },
  {
    scale: 2,
    columns: 3,
    cases: [
      { scheme: 'dark', glow: 'on', hover: false },
      { scheme: 'dark', glow: 'on', hover: true },
      { scheme: 'light', glow: 'off', hover: true },
    ].map((look) => ({ frame: glowFrames[0], ...look, scale: 2 })),
  },
];

// Worlds to run her tick through: the idle walk each way and where it cannot go, moods and their
// ends, sleep, popups and the facing's hold, a drag and a screen change during a walk.
const desk = [500, 900, 84, 128];
const screen = [0, 0, 1920, 1040];
const scenarios = [
  { name: 'walks right and back, blinks and bobs', ticks: 240, world: { box: desk, area: screen }, events: [] },
  { name: 'walks left near the right edge', ticks: 130, world: { box: [1806, 900, 84, 128], area: screen }, events: [] },
  { name: 'no room on either side', ticks: 130, world: { box: [20, 900, 84, 128], area: [0, 0, 124, 1040] }, events: [] },
  {
    name: 'the work area shrinks during a walk',
    ticks: 130,
    world: { box: [24, 900, 84, 128], area: [0, 0, 132, 1040] },
    events: [{ at: 4, set: { area: [0, 0, 117, 1040] } }],
  },
  {
    name: 'moods and their ends',
    ticks: 130,
    world: { box: desk, area: screen },
    events: [
      { at: 2, mood: ['hype', 2000] },
      { at: 20, mood: ['alert', 1000] },
      { at: 40, talk: 1600 },
      { at: 60, mood: ['sad', 2500] },
      { at: 62, talk: 1600 },
      { at: 80, mood: ['rekt', 500] },
      { at: 90, mood: ['happy', 2500] },
      { at: 100, mood: ['idle', 0] },
      { at: 104, mood: ['talk', 900] },
    ],
  },
  {
    name: 'paused, then locked with a secret set',
    ticks: 240,
    world: { box: desk, area: screen },
    events: [
      { at: 5, set: { paused: true } },
      { at: 40, set: { paused: false } },
      { at: 60, mood: ['happy', 9000] },
      { at: 61, set: { locked: true } },
      { at: 130, set: { locked: false } },
    ],
  },
  {
    name: 'popups turn her, the hold keeps a turn for 400 ms',
    ticks: 130,
    world: { box: [100, 900, 84, 128], area: screen },
    events: [
      { at: 3, set: { popupsHidden: false }, popup: { side: 'left', rect: [0, 700, 90, 200] } },
      { at: 5, popup: { side: 'below', rect: [130, 1030, 100, 10] } },
      { at: 20, popup: { side: 'above', rect: [120, 600, 80, 200] } },
      { at: 30, popup: { side: 'above', rect: [80, 600, 60, 200] } },
      { at: 40, popup: { side: 'right', rect: [190, 700, 200, 200] } },
      { at: 60, set: { popupsHidden: true }, popup: null },
      { at: 70, set: { box: [1500, 900, 84, 128] } },
      { at: 90, set: { box: [880, 900, 84, 128] } },
    ],
  },
  {
    name: 'a drag during a walk makes the drop home',
    ticks: 130,
    world: { box: desk, area: screen },
    events: [{ at: 3, set: { dragging: true } }, { at: 4, set: { box: [800, 500, 84, 128] } }, { at: 6, set: { dragging: false } }],
  },
  {
    name: 'a bubble stops a walk, which goes home after it',
    ticks: 130,
    world: { box: desk, area: screen },
    events: [{ at: 5, set: { popupsHidden: false } }, { at: 30, set: { popupsHidden: true } }],
  },
  {
    name: 'reduced motion: no walk, no bob',
    ticks: 130,
    world: { box: desk, area: screen, reduced: true },
    events: [{ at: 5, mood: ['happy', 2000] }, { at: 40, mood: ['hype', 1000] }],
  },
];

// Outfits whose hit shapes are kept: none, each item alone, and two full ones.
const hitOutfits = [
  {},
  ...Object.entries(sprite.outfit).flatMap(([slot, items]) => items.map((item) => ({ [slot]: item.name }))),
  { top: 'tee', neck: 'scarf', eyes: 'monocle', hat: 'cap' },
  { top: 'puffer', neck: 'ice', eyes: 'shades', hat: 'bucket' },
];

async function inPage(fn) {
  const server = await createServer({
    root: web,
    configFile: false,
    logLevel: 'error',
    server: { host: '127.0.0.1', port: 0, fs: { allow: [repo] } },
  });
  await server.listen();
  const browser = await chromium.launch({
    executablePath: '/usr/bin/chromium',
    args: ['--headless', '--no-sandbox', '--disable-gpu', '--no-first-run', '--disable-background-networking'],
  });
  try {
    const page = await browser.newPage({ deviceScaleFactor: 1 });
    await page.goto(`${server.resolvedUrls.local[0]}tests/golden/frames.html`);
    await page.waitForFunction(() => typeof window.drawFrames === 'function');
    return await fn(page);
  } finally {
    await browser.close();
    await server.close();
  }
}

const CRC = Array.from({ length: 256 }, (_, n) => {
  let c = n;
  for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
  return c >>> 0;
});
function crc32(buf) {
  let c = 0xffffffff;
  for (const b of buf) c = CRC[(c ^ b) & 0xff] ^ (c >>> 8);
  return (c ^ 0xffffffff) >>> 0;
}
function chunk(type, body) {
  const head = Buffer.alloc(8);
  head.writeUInt32BE(body.length, 0);
  head.write(type, 4, 'latin1');
  const crc = Buffer.alloc(4);
  crc.writeUInt32BE(crc32(Buffer.concat([head.subarray(4), body])), 0);
  return Buffer.concat([head, body, crc]);
}
/** 8-bit RGBA, no filtering: the same pixels always give the same file. */
function png(width, height, rgba) {
  const ihdr = Buffer.alloc(13);
  ihdr.writeUInt32BE(width, 0);
  ihdr.writeUInt32BE(height, 4);
  ihdr.set([8, 6, 0, 0, 0], 8);
  const raw = Buffer.alloc((width * 4 + 1) * height);
  for (let y = 0; y < height; y++) rgba.copy(raw, y * (width * 4 + 1) + 1, y * width * 4, (y + 1) * width * 4);
  return Buffer.concat([
    Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]),
    chunk('IHDR', ihdr),
    chunk('IDAT', deflateSync(raw, { level: 9 })),
    chunk('IEND', Buffer.alloc(0)),
  ]);
}

const { drawn, traces, hits, glows } = await inPage(async (page) => {
  const frames = await page.evaluate((s) => window.drawFrames(s), sheets.flatMap((s) => s.frames));
  // The stylesheet's look follows the desktop's scheme: each case is drawn under its own.
  const glows = [];
  for (const sheet of glowSheets) {
    const drawnGlows = [];
    for (const c of sheet.cases) {
      await page.emulateMedia({ colorScheme: c.scheme });
      const [one] = await page.evaluate((s) => window.drawGlows(s), [c]);
      drawnGlows.push({ rgba: Buffer.from(one.rgba, 'base64'), look: one.look });
    }
    glows.push(drawnGlows);
  }
  return {
    drawn: frames.map((b64) => Buffer.from(b64, 'base64')),
    traces: await page.evaluate((s) => window.traceTicks(s), scenarios),
    hits: await page.evaluate((o) => window.hitShapes(o), hitOutfits),
    glows,
  };
});
mkdirSync(out, { recursive: true });
const index = [
  '# Golden frames drawn by the page (web/scripts/golden-frames.mjs; regenerate: cd web && npm run golden).',
  `# Each line: sheet, left and top of the ${W} × ${H} frame on it, face, legs, arms, facing,`,
  '# padlock or -, outfit as slot=item,... or -.',
];
let at = 0;
for (const sheet of sheets) {
  const rows = Math.ceil(sheet.frames.length / sheet.columns);
  const width = sheet.columns * W;
  const pixels = Buffer.alloc(width * rows * H * 4);
  sheet.frames.forEach((f, i) => {
    const left = (i % sheet.columns) * W;
    const top = Math.floor(i / sheet.columns) * H;
    const frame = drawn[at++];
    for (let y = 0; y < H; y++) frame.copy(pixels, ((top + y) * width + left) * 4, y * W * 4, (y + 1) * W * 4);
    const outfit = Object.entries(f.outfit).map(([k, v]) => `${k}=${v}`).join(',') || '-';
    index.push([sheet.name, left, top, f.face, f.legs, f.arms, f.facing, f.padlock ? 'padlock' : '-', outfit].join(' '));
  });
  writeFileSync(out + sheet.name, png(width, rows * H, pixels));
}
writeFileSync(out + 'frames.txt', index.join('\n') + '\n');
const glowIndex = [
  '# Her box with its glow as the page shows it (web/scripts/golden-frames.mjs; regenerate: cd web && npm run golden).',
  '# Each line: scale, left and top of the box on glow-page-<scale>.png (and on the core\'s own',
  '# glow-<scale>.png), face, legs, arms, facing, padlock or -, outfit, scheme, hover or -, glow',
  '# mode; then the look the stylesheet gave: outline, rim and halo as r g b alpha, halo radius.',
];
glowSheets.forEach((sheet, s) => {
  const w = BOX_W * sheet.scale;
  const h = BOX_H * sheet.scale;
  const rows = Math.ceil(sheet.cases.length / sheet.columns);
  const width = sheet.columns * w;
  const pixels = Buffer.alloc(width * rows * h * 4);
  sheet.cases.forEach((c, i) => {
    const left = (i % sheet.columns) * w;
    const top = Math.floor(i / sheet.columns) * h;
    const box = glows[s][i];
    for (let y = 0; y < h; y++) box.rgba.copy(pixels, ((top + y) * width + left) * 4, y * w * 4, (y + 1) * w * 4);
    const f = c.frame;
    const outfit = Object.entries(f.outfit).map(([k, v]) => `${k}=${v}`).join(',') || '-';
    glowIndex.push(
      [sheet.scale, left, top, f.face, f.legs, f.arms, f.facing, f.padlock ? 'padlock' : '-', outfit,
        c.scheme, c.hover ? 'hover' : '-', c.glow, box.look].join(' '),
    );
  });
  writeFileSync(out + `glow-page-${sheet.scale}.png`, png(width, rows * h, pixels));
});
writeFileSync(out + 'glow.txt', glowIndex.join('\n') + '\n');
// One scenario a line group, one tick a line: the file reads (and diffs) as the ticks went.
const ticks = scenarios.map((sc, i) => ({ ...sc, trace: traces[i] }));
const lines = ticks.map((sc) => {
  const { trace, ...rest } = sc;
  return `  {"scenario": ${JSON.stringify(rest)},\n   "trace": [\n${trace.map((l) => `    ${JSON.stringify(l)}`).join(',\n')}\n  ]}`;
});
writeFileSync(out + 'ticks.json', `[\n${lines.join(',\n')}\n]\n`);
const shapes = hitOutfits.map((outfit, i) => `  {"outfit": ${JSON.stringify(outfit)}, "shapes": ${JSON.stringify(hits[i])}}`);
writeFileSync(out + 'hits.json', `[\n${shapes.join(',\n')}\n]\n`);
console.log(`${at} frames on ${sheets.length} sheets, ${glowIndex.length - 4} glows and ${ticks.length} tick traces in ${out}`);
