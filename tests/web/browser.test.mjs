// The browser build in Debian's Chromium, against a loopback backend that serves the page: a new
// player's consent, registration and tutorial fight by touch, then the browser closed right after
// the win and opened again on the same profile, where the menu comes back with the progress kept.
// Environment: TOLLIVAR_WEB_DIR (the built page), TOLLIVAR_BACKEND_BIN; TOLLIVAR_WEB_SHOTS, when
// set, is a folder that also gets the screenshots.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { launch, openGame, probe, startBackend } from './page.mjs';

const webDir = process.env.TOLLIVAR_WEB_DIR;
const backendBin = process.env.TOLLIVAR_BACKEND_BIN;
const shotsDir = process.env.TOLLIVAR_WEB_SHOTS;

async function waitFor(page, what, check, timeoutMs = 20000) {
  const end = Date.now() + timeoutMs;
  for (;;) {
    const state = await probe(page, what.name || '');
    if (check(state)) return state;
    if (Date.now() > end) throw new Error(`timed out waiting for ${what.text}: ${JSON.stringify(state).slice(0, 300)}`);
    await new Promise((r) => setTimeout(r, 50));
  }
}

// A canvas point (y up, 1280x720) in page pixels, through the canvas's place in the window.
async function toPage(page, x, y) {
  const box = await page.evaluate(() => {
    const r = document.getElementById('canvas').getBoundingClientRect();
    return { left: r.left, top: r.top, width: r.width, height: r.height };
  });
  return { x: box.left + (x * box.width) / 1280, y: box.top + ((720 - y) * box.height) / 720 };
}

async function centre(page, name) {
  const state = await probe(page, name);
  assert.ok(state.rect, `${name} has no rect in ${state.scene}`);
  const [x0, y0, x1, y1] = state.rect;
  return toPage(page, (x0 + x1) / 2, (y0 + y1) / 2);
}

async function tap(page, name) {
  const p = await centre(page, name);
  await page.touchscreen.tap(p.x, p.y);
  await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
}

// A screenshot of the page, kept, and its pixels read back by the browser's own PNG decoder.
async function screenshot(page, dir, name) {
  const file = path.join(dir, name);
  await page.screenshot({ path: file });
  if (shotsDir) fs.copyFileSync(file, path.join(shotsDir, name));
  const data = fs.readFileSync(file).toString('base64');
  return async (points) => page.evaluate(async (png, pts) => {
    const img = new Image();
    img.src = `data:image/png;base64,${png}`;
    await img.decode();
    const c = document.createElement('canvas');
    c.width = img.width;
    c.height = img.height;
    const g = c.getContext('2d');
    g.drawImage(img, 0, 0);
    return pts.map((p) => Array.from(g.getImageData(Math.round(p.x), Math.round(p.y), 1, 1).data.slice(0, 3)));
  }, data, points);
}

// A UI panel's own colour just inside its top-left corner, as the desktop's screenshot tests
// look at it.
async function expectPanel(page, pixels, name) {
  const state = await probe(page, name);
  assert.ok(state.rect && state.color, `${name}: no rect or image`);
  const p = await toPage(page, state.rect[0] + 6, state.rect[3] - 6);
  const [got] = await pixels([p]);
  const want = state.color.slice(0, 3).map((c) => Math.round(c * 255));
  for (let i = 0; i < 3; ++i)
    assert.ok(Math.abs(got[i] - want[i]) <= 4, `${name} channel ${i}: ${got} on the page, ${want} in the game`);
}

// A raised menu button's face: its colour a little darkened by the shape's shading, as the
// desktop's screenshot tests look at it.
async function expectButtonFace(page, pixels, name) {
  const state = await probe(page, name);
  assert.ok(state.rect && state.color, `${name}: no rect or image`);
  const p = await toPage(page, state.rect[0] + 40, state.rect[1] + 14);
  const [got] = await pixels([p]);
  const want = state.color.slice(0, 3).map((c) => Math.round(c * 0xd9));
  for (let i = 0; i < 3; ++i)
    assert.ok(Math.abs(got[i] - want[i]) <= 4, `${name} channel ${i}: ${got} on the page, ${want} in the game`);
}

test('a new player consents, registers and wins the tutorial by touch, and the progress outlives the browser', async (t) => {
  assert.ok(webDir && fs.existsSync(path.join(webDir, 'tollivar.wasm')), `no web build in ${webDir}`);
  assert.ok(backendBin && fs.existsSync(backendBin), `no backend at ${backendBin}`);
  const work = fs.mkdtempSync(path.join(os.tmpdir(), 'tollivar-browser-'));
  const profile = path.join(work, 'profile');
  const backend = await startBackend(backendBin, webDir, fs.mkdtempSync(path.join(work, 'backend-')));
  let browser = await launch(profile);
  t.after(async () => {
    if (browser) await browser.close().catch(() => {});
    backend.child.kill();
    fs.rmSync(work, { recursive: true, force: true });
  });
  const errors = [];
  // The page's own words go to the test's output, where a failure's cause shows.
  const watch = (page) => {
    page.on('pageerror', (e) => errors.push(String(e)));
    page.on('console', (m) => console.error(`page: ${m.text()}`));
  };

  let page = await browser.newPage();
  watch(page);
  await openGame(page, backend.url);
  await waitFor(page, { name: 'firstDSE', text: 'the consent window' }, (s) => s.active);
  let pixels = await screenshot(page, work, 'web-consent.png');
  await expectPanel(page, pixels, 'firstDSE');

  // Consent, by touch on the toggles and the confirm button.
  for (const name of ['authorized', 'hasRead', 'dseCheck']) await tap(page, name);
  let state = await waitFor(page, { name: 'firstDSE', text: 'the consent window to close' }, (s) => s.active === undefined);
  assert.equal(state.prefs.ShowFirstPolicy, 1);

  // Registration against the backend: the name typed on the keyboard.
  await tap(page, 'usrname');
  await page.keyboard.type('rowan');
  // Enter submits the name, as the confirm button would.
  await page.keyboard.press('Enter');
  state = await waitFor(page, { text: 'the tutorial' }, (s) => s.scene === 'Tutorial');
  assert.equal(state.prefs.USRNM, 'rowan');
  assert.equal(state.prefs.UsernameIsSet, 1);

  // The fight, by touch: hold the right button a second, then tap the attack button (a swing a
  // tap) until both skeletons are down.
  const right = await centre(page, 'RightButton');
  await page.touchscreen.touchStart(right.x, right.y);
  await new Promise((r) => setTimeout(r, 1000));
  await page.touchscreen.touchEnd();
  const attack = await centre(page, 'AttackButton');
  const fightEnds = Date.now() + 60000;
  for (;;) {
    await page.touchscreen.tap(attack.x, attack.y);
    await new Promise((r) => setTimeout(r, 100));
    state = await probe(page, 'SuccessWindow');
    if (state.active) break;
    assert.ok(Date.now() < fightEnds && state.scene === 'Tutorial', `the tutorial was not won: ${state.scene}`);
  }
  const won = state.prefs;
  pixels = await screenshot(page, work, 'web-tutorial-won.png');
  const panel = await probe(page, 'SuccessWindow');
  assert.ok(panel.rect, 'the success window has a rect');

  // Closed at once, the browser with it; opened again on the same profile.
  await page.close();
  await browser.close();
  browser = await launch(profile);
  page = await browser.newPage();
  watch(page);
  await openGame(page, backend.url);
  state = await waitFor(page, { text: 'the menu' }, (s) => s.scene === 'MainMenu');
  for (const [key, value] of Object.entries(won)) {
    if (typeof value === 'number' && !Number.isInteger(value))
      assert.ok(Math.abs(state.prefs[key] - value) < 1e-4, `${key}: ${state.prefs[key]} after the restart, ${value} at the win`);
    else
      assert.deepEqual(state.prefs[key], value, `${key} after the restart`);
  }
  const menu = await probe(page, 'firstDSE');
  assert.equal(menu.active, undefined, 'the consent window came back');
  // The backend's promotion may open above the menu on a later start: its picture (downloaded
  // by the page without holding up a frame) shows above the veil, and its close button ends it.
  const popupEnds = Date.now() + 5000;
  let popup = await probe(page, 'PopupImage');
  while (!popup.active && Date.now() < popupEnds) {
    await new Promise((r) => setTimeout(r, 100));
    popup = await probe(page, 'PopupImage');
  }
  if (popup.active) {
    await new Promise((r) => setTimeout(r, 1000));  // the picture arrives after the popup
    pixels = await screenshot(page, work, 'web-menu-promotion.png');
    const [x0, y0, x1, y1] = popup.rect;
    const inside = [];
    for (let i = 1; i < 8; ++i) inside.push(await toPage(page, x0 + ((x1 - x0) * i) / 8, (y0 + y1) / 2));
    const veiled = (await pixels([await toPage(page, 20, 20)]))[0];
    const picture = await pixels(inside);
    assert.ok(picture.some((p) => p.reduce((d, c, i) => d + Math.abs(c - veiled[i]), 0) > 120),
      `no picture in the promotion: ${JSON.stringify(picture)} against the veil ${veiled}`);
    await tap(page, 'PopupClose');
    await waitFor(page, { name: 'PopupImage', text: 'the promotion to close' }, (s) => !s.active);
  }
  pixels = await screenshot(page, work, 'web-menu-again.png');
  await expectButtonFace(page, pixels, 'WorldTourButton');
  assert.deepEqual(errors, []);
});
