// The web build in a phone-sized headless Chromium with touch: it loads, starts on a tap, steers
// under a drag, a bot wins a level, progress survives a reload, the game plays offline from the
// service worker's cache, draws again after the WebGL context is lost and restored, and a rebuilt
// site replaces the cached one. Screenshots land in $TROOPLINE_WEB_SHOTS (default build/web/shots).
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { spawn, execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { chromium } from 'playwright-core';

const ROOT = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
const SITE = process.env.TROOPLINE_WEB_SITE || path.join(ROOT, 'build/web/site');
const SHOTS = process.env.TROOPLINE_WEB_SHOTS || path.join(ROOT, 'build/web/shots');
const WIDTH = 360, HEIGHT = 640;  // CSS pixels; the game draws 720x1280 at devicePixelRatio 2

function findChromium() {
  if (process.env.TROOPLINE_CHROMIUM) return process.env.TROOPLINE_CHROMIUM;
  for (const dir of (process.env.PATH || '').split(':')) {
    for (const name of ['chromium', 'chromium-browser']) {
      const p = path.join(dir, name);
      if (fs.existsSync(p)) return p;
    }
  }
  throw new Error('no chromium on PATH (set TROOPLINE_CHROMIUM)');
}

// The site's own server (scripts/serve_web.py) on 127.0.0.1; the same port again after a stop, so
// the origin (and with it the service worker and IndexedDB) stays the same.
class Server {
  constructor(root) { this.root = root; this.port = 0; this.proc = null; }
  async start() {
    this.proc = spawn('python3', [path.join(ROOT, 'scripts/serve_web.py'), '--root', this.root, '--port', String(this.port)],
                      { stdio: ['ignore', 'pipe', 'inherit'] });
    const line = await new Promise((resolve, reject) => {
      let text = '';
      this.proc.stdout.on('data', (d) => {
        text += d;
        if (text.includes('\n')) resolve(text);
      });
      this.proc.on('exit', (code) => reject(new Error('serve_web.py exited with ' + code)));
    });
    this.port = Number(/127\.0\.0\.1:(\d+)/.exec(line)[1]);
  }
  async stop() {
    if (!this.proc) return;
    const p = this.proc;
    this.proc = null;
    await new Promise((resolve) => { p.on('exit', resolve); p.kill(); });
  }
  // --debug: the release build's game writes its log (panels, scenes) only with it.
  url(q = '') { return `http://127.0.0.1:${this.port}/?--debug${q ? '&' + q : ''}`; }
}

let browser, context, page, server, siteCopy, cdp;
const log = [];

function logged(text) { return log.some((l) => l.includes(text)); }
async function waitForLog(text, timeout) {
  const start = Date.now();
  while (!logged(text)) {
    if (Date.now() - start > timeout) throw new Error(`no "${text}" in the game's log within ${timeout} ms`);
    await new Promise((r) => setTimeout(r, 100));
  }
}
async function shot(name) {
  const file = path.join(SHOTS, name + '.png');
  const png = await page.screenshot({ path: file });
  return png;
}
async function waitForGame(timeout = 60000) {
  await page.waitForFunction(() => document.documentElement.dataset.game === 'playing', null, { timeout });
  // The start panel fades in: a moment for the first frames.
  await page.waitForTimeout(1500);
}
// What the game stored, read back from IndexedDB (the browser's copy of the save folder).
async function storedSettings() {
  return page.evaluate(() => new Promise((resolve, reject) => {
    const open = indexedDB.open('/save');
    open.onerror = () => reject(open.error);
    open.onsuccess = () => {
      const db = open.result;
      const get = db.transaction('FILE_DATA').objectStore('FILE_DATA').get('/save/settings.json');
      get.onsuccess = () => {
        db.close();
        if (!get.result) return resolve(null);
        resolve(JSON.parse(new TextDecoder().decode(get.result.contents)).values);
      };
      get.onerror = () => reject(get.error);
    };
  }));
}
async function touchDrag(from, to, steps = 12) {
  const point = (p) => [{ x: p[0], y: p[1], id: 1 }];
  await cdp.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: point(from) });
  for (let i = 1; i <= steps; ++i) {
    const t = i / steps;
    await cdp.send('Input.dispatchTouchEvent', {
      type: 'touchMove', touchPoints: point([from[0] + (to[0] - from[0]) * t, from[1] + (to[1] - from[1]) * t]),
    });
    await page.waitForTimeout(30);
  }
  await cdp.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
}
async function openPage() {
  page = await context.newPage();
  page.on('console', (m) => log.push(m.text()));
  page.on('pageerror', (e) => log.push('pageerror: ' + e.message));
  cdp = await context.newCDPSession(page);
}
const buildOf = () => page.evaluate(() => document.querySelector('meta[name=troopline-build]').content);
const cacheNames = () => page.evaluate(() => caches.keys());
// The service worker of the build the page shows has taken over and cached the site.
// Polls an async check in the page (waitForFunction takes a returned promise for a yes).
async function waitInPage(check, arg, timeout, what) {
  const start = Date.now();
  while (!(await page.evaluate(check, arg))) {
    if (Date.now() - start > timeout) throw new Error(`${what}: not within ${timeout} ms`);
    await new Promise((r) => setTimeout(r, 200));
  }
}
// (Slow on a loaded machine: with the game drawing on the CPU, the browser took up to a minute
// to fetch the new worker.)
async function waitForOfflineCopy(build) {
  await waitInPage(async (b) => {
    const r = await navigator.serviceWorker.getRegistration();
    // The worker that keeps this build deletes every other copy as it activates.
    const kept = (await caches.keys()).filter((k) => k.startsWith('troopline-'));
    return !!(r && r.active && r.active.state === 'activated' && !r.installing && !r.waiting &&
              navigator.serviceWorker.controller && kept.length === 1 && kept[0] === 'troopline-' + b);
  }, build, 150000, `the offline copy of build ${build}`);
}

before(async () => {
  assert.ok(fs.existsSync(path.join(SITE, 'index.html')), `no site in ${SITE}: run make web`);
  fs.mkdirSync(SHOTS, { recursive: true });
  siteCopy = fs.mkdtempSync(path.join(os.tmpdir(), 'troopline-site-'));
  fs.cpSync(SITE, siteCopy, { recursive: true });
  server = new Server(siteCopy);
  await server.start();
  browser = await chromium.launch({
    executablePath: findChromium(),
    // (Chromium's own autoplay rule holds: audio waits for a gesture, as on a phone.)
    args: ['--use-angle=swiftshader', '--enable-unsafe-swiftshader', '--disable-background-networking',
           '--disable-component-update', '--disable-sync', '--no-first-run'],
  });
  context = await browser.newContext({
    viewport: { width: WIDTH, height: HEIGHT }, deviceScaleFactor: 2, hasTouch: true, isMobile: true,
  });
  // The pulses the game asks of the browser's vibration, recorded on every page.
  await context.addInitScript(() => {
    const vibrate = navigator.vibrate ? navigator.vibrate.bind(navigator) : () => true;
    window.trooplinePulses = [];
    navigator.vibrate = (pattern) => {
      window.trooplinePulses.push(pattern);
      return vibrate(pattern);
    };
  });
  await openPage();
});

after(async () => {
  if (browser) await browser.close();
  if (server) await server.stop();
  if (siteCopy) fs.rmSync(siteCopy, { recursive: true, force: true });
});

test('the page loads with a progress bar and shows the start panel', async () => {
  await page.goto(server.url('--fresh'));
  await shot('1-loading');
  await waitForGame();
  const firstFrame = await page.evaluate(() => window.trooplineFirstFrameMs);
  console.log(`# first frame ${Math.round(firstFrame)} ms after the navigation started`);
  await shot('2-start-panel');
  assert.ok(logged('Panel Stack Push StartPanel'), 'the start panel opened');
  assert.equal(await page.evaluate(() => document.getElementById('loading').style.display), 'none');
});

// What reaches Web Audio: SDL's processor node is wrapped to read back each buffer it filled.
function listenToAudio() {
  return page.evaluate(() => {
    const node = Module.SDL2.audio.scriptProcessorNode;
    const fill = node.onaudioprocess;
    const heard = window.trooplineHeard = { buffers: 0, loud: 0, peak: 0 };
    node.onaudioprocess = (e) => {
      fill(e);
      let peak = 0;
      for (let c = 0; c < e.outputBuffer.numberOfChannels; ++c) {
        for (const v of e.outputBuffer.getChannelData(c)) peak = Math.max(peak, Math.abs(v));
      }
      heard.buffers += 1;
      if (peak > 1e-3) heard.loud += 1;
      heard.peak = Math.max(heard.peak, peak);
    };
    // As a phone's browser holds it until a gesture (here the harness may have allowed it already).
    return Module.SDL2.audioContext.suspend().then(() => Module.SDL2.audioContext.state);
  });
}

test('a tap starts the run and the sound, and a drag steers the army', async () => {
  assert.equal(await listenToAudio(), 'suspended');
  await page.touchscreen.tap(WIDTH / 2, HEIGHT * 0.81);  // TAP TO START
  await waitForLog('Panel Stack Push GamePanel', 10000);
  await page.waitForFunction(() => Module.SDL2.audioContext.state === 'running', null, { timeout: 5000 });
  await page.waitForTimeout(500);
  const before = await shot('3-running');
  await touchDrag([WIDTH * 0.5, HEIGHT * 0.6], [WIDTH * 0.85, HEIGHT * 0.6]);
  await page.waitForTimeout(300);
  const after = await shot('4-after-drag');
  assert.notDeepEqual(after, before, 'the picture changed');
  const heard = await page.evaluate(() => window.trooplineHeard);
  console.log(`# audio: ${heard.buffers} buffers, ${heard.loud} with sound, peak ${heard.peak.toFixed(3)}`);
  assert.ok(heard.loud > 0, 'the mixer fed sound to Web Audio');
  assert.ok(heard.peak < 1, 'and it did not clip');
});

test('the bot wins a level and the progress is stored in IndexedDB', async () => {
  await page.goto(server.url('--autoplay&--autoplay-levels=1&--fresh'));
  await waitForGame();
  await waitForLog('Panel Stack Push VictoryPanel', 240000);
  await page.waitForFunction(() => document.documentElement.dataset.game === 'ended', null, { timeout: 20000 });
  // Flushed at most a second after the write.
  await page.waitForTimeout(1500);
  const values = await storedSettings();
  assert.ok(values, 'settings.json reached IndexedDB');
  assert.equal(values.CurrentGold.int, 100);
  assert.equal(values.CurrentLevel.int, 1);
  const pulses = await page.evaluate(() => window.trooplinePulses);
  console.log(`# vibration: ${pulses.length} pulses (${pulses.join(', ')} ms)`);
  assert.ok(pulses.includes(60), 'the victory asked the browser for its pulse');
});

test('a reload keeps the progress', async () => {
  log.length = 0;
  await page.goto(server.url());
  await waitForGame();
  await shot('5-reloaded-gold-kept');
  assert.ok(logged('Load Scene Success Level2'), 'the second level loaded');
  assert.equal((await storedSettings()).CurrentGold.int, 100);
});

test('offline, the game loads from the cache and plays', async () => {
  const build = await buildOf();
  await waitForOfflineCopy(build);
  await server.stop();
  await context.setOffline(true);
  log.length = 0;
  await page.reload();
  await waitForGame();
  assert.equal(await buildOf(), build);
  await page.touchscreen.tap(WIDTH / 2, HEIGHT * 0.81);
  await waitForLog('Panel Stack Push GamePanel', 10000);
  const before = await shot('6-offline');
  await page.waitForTimeout(700);
  assert.notDeepEqual(await shot('6-offline-later'), before, 'the game plays on');
});

test('after the WebGL context is lost and restored the game draws again', async () => {
  await page.evaluate(() => {
    window.trooplineLoseContext = document.getElementById('canvas').getContext('webgl2').getExtension('WEBGL_lose_context');
    window.trooplineLoseContext.loseContext();
  });
  await waitForLog('GL context was lost', 5000);
  const lost = await shot('7-context-lost');
  await page.evaluate(() => window.trooplineLoseContext.restoreContext());
  await waitForLog('GPU objects rebuilt', 5000);
  await page.waitForTimeout(500);
  const back = await shot('8-context-restored');
  assert.notDeepEqual(back, lost, 'the picture came back');
  assert.ok(!log.some((l) => /GL error|pageerror/.test(l)), log.filter((l) => /GL error|pageerror/.test(l)).join('\n'));
});

test('a rebuilt site replaces the cached one on the next online load', async () => {
  const old = await buildOf();
  const rebuilt = 'rebuilt' + Date.now().toString(16);
  for (const f of ['index.html', 'sw.js']) {
    const p = path.join(siteCopy, f);
    fs.writeFileSync(p, fs.readFileSync(p, 'utf8').split(old).join(rebuilt));
  }
  await context.setOffline(false);
  await server.start();
  await page.reload();
  await waitForGame();
  assert.equal(await buildOf(), rebuilt);
  await waitForOfflineCopy(rebuilt);
  // The new worker deletes the old copy as it activates, just after it takes over.
  await waitInPage(async (o) => !(await caches.keys()).includes('troopline-' + o), old, 10000, 'the old cache goes');
  // And offline it is the new one that plays.
  await server.stop();
  await context.setOffline(true);
  await page.reload();
  await waitForGame();
  assert.equal(await buildOf(), rebuilt);
});
