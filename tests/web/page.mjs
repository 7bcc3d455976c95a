// The browser build's page driven by puppeteer-core in Debian's Chromium: shared by the browser
// test and the web benchmarks.
import { spawn } from 'node:child_process';
import puppeteer from 'puppeteer-core';

// The flags a test browser runs with: nothing of the network but the loopback backend.
export function chromiumArgs(profile) {
  const args = ['--headless', '--disable-gpu', '--disable-quic', '--no-first-run',
    '--disable-background-networking', '--disable-component-update', '--disable-sync',
    // WebGL on the CPU: the machine has no graphics card.
    '--use-angle=swiftshader', '--enable-unsafe-swiftshader',
    `--user-data-dir=${profile}`, '--window-size=1280,720'];
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
  return args;
}

export function launch(profile) {
  return puppeteer.launch({
    executablePath: '/usr/bin/chromium', ignoreDefaultArgs: true, args: chromiumArgs(profile),
    defaultViewport: { width: 1280, height: 720, hasTouch: true }, pipe: true,
  });
}

// The backend on a free loopback port, serving the page's files; resolves to its URL.
export function startBackend(backendBin, webDir, dataDir) {
  const child = spawn(backendBin, ['--host', '127.0.0.1', '--port', '0', '--data-dir', dataDir,
    '--web-root', webDir], { stdio: ['ignore', 'pipe', 'inherit'] });
  // It ends with this process, however that ends (a test runner's time-out sends a signal).
  const stop = () => child.kill();
  process.on('exit', stop);
  for (const signal of ['SIGINT', 'SIGTERM']) process.once(signal, () => { stop(); process.exit(1); });
  return new Promise((resolve, reject) => {
    let out = '';
    const timer = setTimeout(() => reject(new Error('the backend did not start')), 20000);
    child.on('exit', (code) => reject(new Error(`the backend ended (${code})`)));
    child.stdout.on('data', (chunk) => {
      out += chunk;
      const m = /listening on (\d+)/.exec(out);
      if (m) {
        clearTimeout(timer);
        resolve({ child, url: `http://127.0.0.1:${m[1]}/` });
      }
    });
  });
}

// The game as the page's tests see it (the scene, the save store, one named object).
export async function probe(page, name = '') {
  return page.evaluate((n) => JSON.parse(Module.ccall('TollivarWebProbe', 'string', ['number', 'string'],
    [Module.tollivarGame, n])), name);
}

export async function openGame(page, url) {
  await page.goto(url);
  await page.waitForFunction(() => window.tollivarFirstFrame !== undefined, { timeout: 60000 });
}
