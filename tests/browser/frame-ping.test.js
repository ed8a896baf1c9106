// The keep-alive ping: on the local host "/ping" every 60 s, first one minute
// after load; from any other origin nothing. The pages are served under the
// local host's address (and a second origin) by routing them to the test host.
'use strict';
const { describe, it, before, after } = require('node:test');
const assert = require('node:assert');
const { startWorld, eventually, ORIGIN } = require('./harness');

const LOCAL = 'http://127.0.0.1:47813';
const SITE = 'https://vantorel.example';

// Serve `origin`'s /vantorel/ tree from the test host and count its /ping requests.
async function serveFrom(page, origin) {
  const pings = [];
  await page.context().route((u) => u.origin === origin, async (route) => {
    const req = route.request();
    const u = new URL(req.url());
    if (u.pathname === '/ping') { pings.push(req.method()); return route.fulfill({ status: 204 }); }
    const headers = { ...req.headers() };
    delete headers.origin;
    delete headers.host;
    try {
      const res = await route.fetch({ url: ORIGIN + u.pathname + u.search, headers });
      return route.fulfill({ response: res });
    } catch (_) {
      return route.abort();
    }
  });
  return pings;
}

// Count the page's own calls for /ping as window.__pings: a timer of the fake clock asks
// in the page at once, while the request reaches the test a moment later.
function countPings() {
  const real = window.fetch;
  window.__pings = 0;
  window.fetch = function (url) {
    if (String(url) === '/ping') window.__pings++;
    return real.apply(this, arguments);
  };
}
const pingsAsked = (page) => page.evaluate(() => window.__pings);

describe('keep-alive ping', () => {
  let world;
  before(async () => { world = await startWorld(); });
  after(async () => { if (world) await world.close(); });

  for (const file of ['index.html', 'flat.html']) {
    it(`${file} on the local host pings /ping each minute, the first after one minute`, async () => {
      const page = await world.page();
      try {
        const pings = await serveFrom(page, LOCAL);
        await page.clock.install();
        await page.addInitScript(countPings);
        // Note the (fake) time at which the page arms its 60 s timer; the clock
        // runs on while the page loads, so count from there.
        await page.addInitScript(() => {
          const arm = window.setInterval;
          window.setInterval = function (fn, ms, ...rest) {
            if (ms === 60000) window.__armedAt = Date.now();
            return arm.call(this, fn, ms, ...rest);
          };
        });
        await page.goto(`${LOCAL}/vantorel/${file}`, { waitUntil: 'load' });
        const armedAt = await page.evaluate(() => window.__armedAt);
        assert.ok(armedAt, 'the ping timer is armed');
        await page.clock.pauseAt(armedAt + 59000);
        assert.strictEqual(await pingsAsked(page), 0, 'no ping before one minute');
        await page.clock.runFor(1500);
        assert.strictEqual(await pingsAsked(page), 1, 'the first ping after one minute');
        await eventually(() => pings.length >= 1);
        assert.deepStrictEqual(pings, ['GET']);
        await page.clock.runFor(120000);
        assert.strictEqual(await pingsAsked(page), 3);
        await eventually(() => pings.length >= 3);
        assert.deepStrictEqual(pings, ['GET', 'GET', 'GET']);
      } finally {
        await page.close();
      }
    });
  }

  it('sends no ping from the maker\'s site or from another local port', async () => {
    for (const origin of [SITE, ORIGIN]) {
      const page = await world.page();
      try {
        const seen = [];
        page.on('request', (r) => { if (new URL(r.url()).pathname === '/ping') seen.push(r.url()); });
        if (origin !== ORIGIN) await serveFrom(page, origin);
        await page.clock.install();
        await page.addInitScript(countPings);
        const res = await page.goto(`${origin}/vantorel/index.html`, { waitUntil: 'load' });
        assert.strictEqual(res.status(), 200);
        assert.strictEqual(await page.locator('#yr').textContent(), String(new Date().getFullYear()));
        await page.clock.runFor(181000);
        assert.strictEqual(await pingsAsked(page), 0, origin);
        assert.deepStrictEqual(seen, [], origin);
      } finally {
        await page.close();
      }
    }
  });
});
