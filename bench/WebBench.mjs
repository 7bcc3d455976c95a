// The browser build's figures, in headless Chromium with software WebGL against a loopback
// backend serving the page: page load to the first drawn frame, the downloads' gzipped sizes, and
// frames of the endless arena with 200 enemies.
// usage: node bench/WebBench.mjs WEB_DIR BACKEND_BIN   (after scripts/setup --web)
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import zlib from 'node:zlib';
import { launch, openGame, startBackend } from '../tests/web/page.mjs';

const [webDir, backendBin] = process.argv.slice(2);
if (!webDir || !backendBin) {
  console.error('usage: node bench/WebBench.mjs WEB_DIR BACKEND_BIN');
  process.exit(2);
}
const work = fs.mkdtempSync(path.join(os.tmpdir(), 'tollivar-webbench-'));
const backend = await startBackend(backendBin, webDir, fs.mkdtempSync(path.join(work, 'backend-')));
const quantile = (values, q) => {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.min(sorted.length - 1, Math.floor(q * sorted.length))];
};
const ms = (v) => `${v.toFixed(1)} ms`;

try {
  // Sizes of what a player downloads, compressed as a server would send them.
  for (const file of ['tollivar.wasm', 'tollivar.data', 'tollivar.js', 'index.html']) {
    const bytes = fs.readFileSync(path.join(webDir, file));
    const gz = zlib.gzipSync(bytes, { level: 9 }).length;
    console.log(`size ${file}: ${(bytes.length / 1048576).toFixed(2)} MiB, gzipped ${(gz / 1048576).toFixed(2)} MiB`);
  }

  // Page load to the first frame, each in a fresh browser profile (nothing cached).
  const loads = [];
  for (let run = 0; run < 5; ++run) {
    const browser = await launch(fs.mkdtempSync(path.join(work, 'profile-')));
    const page = await browser.newPage();
    await openGame(page, backend.url);
    loads.push(await page.evaluate(() => window.tollivarFirstFrame));
    await browser.close();
  }
  console.log(`first frame after navigation: median ${ms(quantile(loads, 0.5))}, ` +
              `${ms(Math.min(...loads))} – ${ms(Math.max(...loads))} over ${loads.length} loads`);

  // The menu's first seconds (the clips are made one a frame) and the endless arena.
  const browser = await launch(fs.mkdtempSync(path.join(work, 'profile-')));
  const page = await browser.newPage();
  await openGame(page, backend.url);
  await new Promise((r) => setTimeout(r, 5000));
  const start = await page.evaluate(() => Module.tollivarFrames.slice());
  console.log(`menu, first 5 s: ${start.length} frames, frame work median ${ms(quantile(start, 0.5))}, ` +
              `longest ${ms(Math.max(...start))}`);
  const ok = await page.evaluate(() => Module.ccall('TollivarWebBenchArena', 'number', ['number', 'number'],
    [Module.tollivarGame, 200]));
  if (!ok) throw new Error('no arena');
  await new Promise((r) => setTimeout(r, 2000));
  const arena = await page.evaluate(async () => {
    Module.tollivarFrames.length = 0;
    const gaps = [];
    let last = performance.now();
    await new Promise((resolve) => {
      const tick = (now) => {
        gaps.push(now - last);
        last = now;
        if (gaps.length < 300) requestAnimationFrame(tick);
        else resolve();
      };
      requestAnimationFrame(tick);
    });
    return { work: Module.tollivarFrames.slice(), gaps };
  });
  console.log(`endless arena, 200 enemies: frame work (step + draw) median ${ms(quantile(arena.work, 0.5))}, ` +
              `95th percentile ${ms(quantile(arena.work, 0.95))} over ${arena.work.length} frames; ` +
              `frame interval median ${ms(quantile(arena.gaps, 0.5))}`);
  await browser.close();
} finally {
  backend.child.kill();
  fs.rmSync(work, { recursive: true, force: true });
}
