// Pages of other sites cannot drive the host: image and script tags on a
// foreign page that point at proxy.php, bells.php and api.php get 403 (the
// browser marks them with Sec-Fetch-Site), and mint no cache key and no
// upstream fetch; the app's own pages still load their layers. The foreign
// pages are served on loopback (another port of 127.0.0.1 is the same site,
// localhost another site), since the browser keeps public pages from
// reaching loopback at all.
'use strict';
const { describe, it, before, after } = require('node:test');
const assert = require('node:assert');
const { startWorld, eventually, foreignServer } = require('./harness');
const { upstreamCount } = require('./clock-world');

// What went over the wire for the requests whose address passes `match`, from the
// browser's own network events (a page learns nothing of an answer it may not
// read: the browser blocks it as opaque): address, Sec-Fetch-Site sent, status.
async function wireLog(page, match) {
  const sent = new Map(), answered = new Map();
  const cdp = await page.context().newCDPSession(page);
  await cdp.send('Network.enable');
  cdp.on('Network.requestWillBeSent', (e) => { if (match(e.request.url)) sent.set(e.requestId, { url: e.request.url }); });
  cdp.on('Network.requestWillBeSentExtraInfo', (e) => {
    if (sent.has(e.requestId)) sent.get(e.requestId).site = e.headers['Sec-Fetch-Site'] || e.headers['sec-fetch-site'];
  });
  cdp.on('Network.responseReceivedExtraInfo', (e) => { answered.set(e.requestId, e.statusCode); });
  // The exchanges whose header and status are both known, by address.
  return () => [...sent].map(([id, r]) => ({ ...r, status: answered.get(id) }))
    .filter((r) => r.site && r.status).sort((a, b) => a.url.localeCompare(b.url));
}

describe('requests from pages of other sites', () => {
  let world, foreign, attack = '';
  before(async () => {
    world = await startWorld();
    foreign = await foreignServer(() => attack);
  });
  after(async () => {
    if (foreign) foreign.close();
    if (world) await world.close();
  });

  for (const [site, host, lat] of [['same-site', '127.0.0.1', 11], ['cross-site', 'localhost', 12]]) {
    it(`tags on a ${site} page get 403 and fetch nothing`, async () => {
      const upstreamPath = `/v2/lat/${lat}/lon/22/dist/250`;
      const targets = [`${world.base}proxy.php?k=adsb&lat=${lat}&lon=22`, `${world.base}bells.php`, `${world.base}api.php?a=me`];
      attack = '<html><body>' +
        `<img src="${targets[0]}"><img src="${targets[1]}"><script src="${targets[2]}"></script>` +
        '</body></html>';
      const page = await world.page();
      try {
        // localhost is not 127.0.0.1: let the foreign page itself through the harness's guard.
        await page.context().route(/^http:\/\/localhost:/, (route) => route.continue());
        const wire = await wireLog(page, (url) => targets.includes(url));
        const bellsBefore = await upstreamCount(world, '/vantorel/bells.php');
        await page.goto(`http://${host}:${foreign.address().port}/attack.html`, { waitUntil: 'load' });
        assert.ok(await eventually(() => wire().length === targets.length), JSON.stringify(wire()));
        assert.deepStrictEqual(wire(), [...targets].sort().map((url) => ({ url, site, status: 403 })));
        assert.strictEqual(await upstreamCount(world, upstreamPath), 0, 'no upstream fetch');
        assert.strictEqual(await upstreamCount(world, '/vantorel/bells.php'), bellsBefore, 'no bell download');

        // The same address asked by our own page is a miss: the foreign tag stored nothing.
        await page.goto(`${world.base}spectrum.html`, { waitUntil: 'load' });
        const own = await page.evaluate(async (url) => {
          const r = await fetch(url);
          return { status: r.status, cache: r.headers.get('Cache-Status') };
        }, targets[0]);
        assert.deepStrictEqual(own, { status: 200, cache: 'vantorel; fwd=miss; stored' });
        assert.strictEqual(await upstreamCount(world, upstreamPath), 1);
      } finally {
        await page.context().close();
      }
    });
  }

  it('the app pages still load their layers and the identity answer', async () => {
    const page = await world.page();
    try {
      const wire = await wireLog(page, (url) => /\/vantorel\/(proxy|api|bells)\.php/.test(url));
      await page.goto(`${world.base}flat.html`, { waitUntil: 'load' });
      const ours = (what) => wire().filter((r) => what.test(r.url));
      assert.ok(await eventually(() => ours(/proxy\.php/).length >= 2 && ours(/api\.php/).length >= 1), JSON.stringify(wire()));
      for (const r of wire()) assert.deepStrictEqual([r.site, r.status], ['same-origin', 200], r.url);
      // Opened as the program opens it (no referring page): the endpoint answers.
      const typed = await page.goto(`${world.base}api.php`);
      assert.strictEqual(typed.status(), 200);
      assert.ok(await eventually(() => wire().some((r) => r.url === `${world.base}api.php`)));
      assert.deepStrictEqual(wire().find((r) => r.url === `${world.base}api.php`), { url: `${world.base}api.php`, site: 'none', status: 200 });
      assert.deepStrictEqual(page.errors.map((e) => e.message), []);
    } finally {
      await page.context().close();
    }
  });
});
