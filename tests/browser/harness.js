// The fixture world for browser tests: the fixture upstream server, the test build of the
// host (listening on 127.0.0.1:27823, every upstream pointed at the fixture server) and a
// headless Chromium driven by playwright-core. Requests to outside hosts never leave the
// machine: they are aborted unless a test routes them to a fixture answer.
'use strict';
const { spawn } = require('child_process');
const fs = require('fs');
const os = require('os');
const path = require('path');
const http = require('http');
const { launchChromium } = require('../../tools/chromium');

const ROOT = path.resolve(__dirname, '..', '..');
const HOST_PORT = 27823;
const UPSTREAM_PORT = 27824;
const ORIGIN = `http://127.0.0.1:${HOST_PORT}`;

function hostBinary() {
  const bin = process.env.VT_HOST_BIN || path.join(ROOT, 'build', 'debug', 'vantorel-test');
  if (!fs.existsSync(bin)) throw new Error(`host test build not found at ${bin}; build it or set VT_HOST_BIN`);
  return bin;
}

function get(url) {
  return new Promise((resolve) => {
    const req = http.get(url, (res) => { res.resume(); res.on('end', () => resolve(res.statusCode)); });
    req.on('error', () => resolve(0));
    req.setTimeout(2000, () => { req.destroy(); resolve(0); });
  });
}

async function waitFor(url, ok, what) {
  for (let i = 0; i < 200; i++) {
    if (ok(await get(url))) return;
    await new Promise((r) => setTimeout(r, 50));
  }
  throw new Error(`${what} did not start`);
}

function stop(child) {
  return new Promise((resolve) => {
    if (!child || child.exitCode !== null || child.signalCode) return resolve();
    child.once('exit', () => resolve());
    child.kill('SIGTERM');
    setTimeout(() => { if (child.exitCode === null) child.kill('SIGKILL'); }, 2000).unref();
  });
}

// Start the whole world. Options: env (extra host environment), dataDir (LocalAppData to use).
// A world owns its two ports: refuse to start when something already answers there, since
// the tests would then talk to another run's servers (and a second host would hand over).
async function portsFree() {
  for (const url of [`http://127.0.0.1:${UPSTREAM_PORT}/__ctl/ping`, `${ORIGIN}/ping`]) {
    if (await get(url) !== 0) throw new Error(`${url} already answers: another test run holds the fixture ports`);
  }
}

function alive(child, what) {
  if (child.exitCode !== null || child.signalCode) throw new Error(`${what} ended at start (exit ${child.exitCode})`);
}

async function startWorld(opts = {}) {
  await portsFree();
  const dataDir = opts.dataDir || fs.mkdtempSync(path.join(os.tmpdir(), 'vt-data-'));
  const upstream = spawn(process.execPath, [path.join(ROOT, 'tests', 'fixture', 'upstream.js'), '--port', String(UPSTREAM_PORT)],
    { stdio: ['ignore', 'ignore', 'inherit'] });
  await waitFor(`http://127.0.0.1:${UPSTREAM_PORT}/__ctl/ping`, (s) => s === 200, 'fixture upstream server');
  const host = spawn(hostBinary(), [], {
    stdio: ['ignore', 'ignore', 'inherit'],
    env: { ...process.env, VT_NOOPEN: '1', LocalAppData: dataDir, ...(opts.env || {}) },
  });
  await waitFor(`${ORIGIN}/ping`, (s) => s === 204, 'host test build');
  alive(upstream, 'fixture upstream server');
  alive(host, 'host test build');
  // Like an open page on the real host, keep the host test build from ending itself when
  // a long test sends it nothing for its idle limit.
  const keepAlive = setInterval(() => { get(`${ORIGIN}/ping`); }, 60000);
  keepAlive.unref();

  const browser = await launchChromium(['--disable-quic', '--no-first-run', '--use-angle=swiftshader',
    '--enable-unsafe-swiftshader', '--ignore-gpu-blocklist',
    // 2-D canvases in software: pixel reads and writes stay in the page instead of a round
    // trip through the emulated GPU, several times faster for the maps' reprojection.
    '--disable-accelerated-2d-canvas']);
  if (!browser) throw new Error('no chromium on PATH; set VT_CHROMIUM');

  const world = {
    origin: ORIGIN,
    base: `${ORIGIN}/vantorel/`,
    upstream: `http://127.0.0.1:${UPSTREAM_PORT}`,
    dataDir,
    browser,
    // Tell the fixture upstream server how to behave (see tests/fixture/upstream.js).
    async control(query) { return get(`http://127.0.0.1:${UPSTREAM_PORT}/__ctl/mode?${query}`); },
    // A fresh context and page. Anything not on loopback is aborted unless the test routes it
    // (routes added later take precedence in playwright).
    async page(pageOpts = {}) {
      const context = await browser.newContext({ viewport: pageOpts.viewport || { width: 1400, height: 900 },
        ...(pageOpts.context || {}) });
      // Generous limits: a two-core machine running the sanitized host draws WebGL slowly.
      context.setDefaultTimeout(60000);
      context.setDefaultNavigationTimeout(90000);
      await context.route(/^(?!http:\/\/127\.0\.0\.1[:/]).*/, (route) => route.abort('internetdisconnected'));
      const page = await context.newPage();
      page.errors = [];
      page.on('pageerror', (e) => page.errors.push(e));
      return page;
    },
    // Close every page still open, so that a failed test leaves no page drawing behind it
    // to slow the next ones down.
    async closePages() {
      await Promise.all(browser.contexts().map((c) => c.close().catch(() => {})));
    },
    async close() {
      clearInterval(keepAlive);
      await browser.close().catch(() => {});
      await stop(host);
      await stop(upstream);
      if (!opts.dataDir) fs.rmSync(dataDir, { recursive: true, force: true });
    },
  };
  return world;
}

// Poll a condition (which may be async) until it holds or the time is up; its last answer.
// Tests assert on the answer, so a slow machine only takes longer, and a fault still fails.
async function eventually(ok, ms = 30000) {
  for (const end = Date.now() + ms; Date.now() < end;) {
    if (await ok()) return true;
    await new Promise((r) => setTimeout(r, 100));
  }
  return !!(await ok());
}

// A page of a foreign origin: a server of its own on loopback (another port of
// 127.0.0.1 is the same site; localhost at that port another site) that serves
// the HTML `page()` returns. Loopback, since the browser keeps public pages
// from reaching loopback at all.
function foreignServer(page) {
  const server = http.createServer((req, res) => {
    res.writeHead(200, { 'Content-Type': 'text/html' });
    res.end(page());
  });
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve(server)));
}

// Wait until the panel's slide has ended (a slow machine draws the transition late).
function panelStill(page) {
  return page.waitForFunction(() => !document.getElementById('lp').getAnimations().length);
}

module.exports = { startWorld, eventually, panelStill, foreignServer, ROOT, HOST_PORT, UPSTREAM_PORT, ORIGIN };
