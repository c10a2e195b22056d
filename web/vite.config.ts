import { defineConfig } from 'vite';

// The page runs under content-security-policy.txt (script-src and style-src 'self') from
// zuzu://app/, so the build must not inline anything: one hashed script, one hashed stylesheet,
// no preload polyfill, no inlined assets.
export default defineConfig({
  base: './',
  build: {
    outDir: 'dist',
    emptyOutDir: true,
    target: 'es2022',
    modulePreload: { polyfill: false },
    assetsInlineLimit: 0,
    cssCodeSplit: false,
    sourcemap: false,
  },
});
