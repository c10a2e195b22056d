// The deposit address's QR code: the symbol's modules from a maintained encoder (byte mode,
// error correction M, the smallest version that fits), drawn on a canvas with a quiet zone.

import qrcode from 'qrcode-generator';

/** The symbol's dark modules, row by row. */
export type Modules = boolean[][];
export type QrEncoder = (text: string) => Modules;

export const MODULE_PX = 4;
export const QUIET_MODULES = 4;

/** Encodes the text's UTF-8 bytes (the encoder's byte mode takes one character per byte). */
export const encodeQr: QrEncoder = (text) => {
  const bytes = new TextEncoder().encode(text);
  const qr = qrcode(0, 'M');
  qr.addData(String.fromCharCode(...bytes), 'Byte');
  qr.make();
  const n = qr.getModuleCount();
  return Array.from({ length: n }, (_, r) => Array.from({ length: n }, (_, c) => qr.isDark(r, c)));
};

/** A canvas with the modules at 4 px each inside a 4-module white border. */
export function qrCanvas(text: string, encode: QrEncoder = encodeQr): HTMLCanvasElement {
  const modules = encode(text);
  const size = (modules.length + 2 * QUIET_MODULES) * MODULE_PX;
  const canvas = document.createElement('canvas');
  canvas.width = size;
  canvas.height = size;
  canvas.className = 'qr';
  canvas.setAttribute('role', 'img');
  canvas.setAttribute('aria-label', `QR code for ${text}`);
  const ctx = canvas.getContext('2d');
  if (!ctx) return canvas;
  ctx.fillStyle = '#ffffff';
  ctx.fillRect(0, 0, size, size);
  ctx.fillStyle = '#000000';
  modules.forEach((row, r) =>
    row.forEach((dark, c) => {
      if (dark) ctx.fillRect((c + QUIET_MODULES) * MODULE_PX, (r + QUIET_MODULES) * MODULE_PX, MODULE_PX, MODULE_PX);
    }),
  );
  return canvas;
}
