// A forged proxy answer (an upstream that answers a script as HTML) framed by
// one of our own pages is never a live document of our origin, so its script
// does not run and cannot read api.php; framed by a page of a foreign origin,
// the host refuses it before fetching anything. The foreign page is served on
// another loopback port, since the browser keeps pages of public origins from
// framing loopback at all.
'use strict';
const { describe, it, before, after } = require('node:test');
const assert = require('node:assert');
const { startWorld, foreignServer } = require('./harness');
const { upstreamCount } = require('./clock-world');

describe('a forged proxy answer in a frame', () => {
  let world, foreign;
  before(async () => {
    world = await startWorld();
    foreign = await foreignServer(() => '<html><body></body></html>');
  });
  after(async () => {
    if (foreign) foreign.close();
    if (world) await world.close();
  });

  // Frame `src` from the page now shown; the frame once loaded.
  async function frame(page, src) {
    await page.evaluate((url) => {
      window.got = [];
      addEventListener('message', (e) => window.got.push(String(e.data)));
      const f = document.createElement('iframe');
      f.onload = () => { window.loaded = true; };
      f.src = url;
      document.body.appendChild(f);
    }, src);
    await page.waitForFunction(() => window.loaded === true);
    return page.frames().find((f) => f.url().startsWith(src));
  }

  const forged = '<html><body><script>window.ran = 1;' +
    "fetch('api.php').then(r => r.text()).then(t => parent.postMessage(t, '*'));</script>forged</body></html>";
  const cases = [['k=rvmaps', '/public/weather-maps.json'], ['k=kiwi', '/kiwisdr_com.js']];

  for (const [query, path] of cases) {
    it(`proxy.php?${query} answered with a script as text/html runs nothing in our own page`, async () => {
      await world.control(`path=${encodeURIComponent(path)}&type=${encodeURIComponent('text/html; charset=utf-8')}` +
        `&body=${encodeURIComponent(forged)}`);
      const page = await world.page();
      try {
        const asked = [];
        page.context().on('request', (r) => { if (r.url().includes('api.php')) asked.push(r.url()); });
        await page.goto(`${world.base}spectrum.html`, { waitUntil: 'load' });
        asked.length = 0;  // the page's own identity query
        const src = `${world.base}proxy.php?${query}`;
        const f = await frame(page, src);
        assert.ok(f, 'the framed answer is there');
        // Scripts run while a document is parsed, before its load: none ran.
        assert.strictEqual(await f.evaluate(() => window.ran), undefined);
        assert.strictEqual(await f.evaluate(() => self.origin), 'null');
        assert.match(await f.evaluate(() => document.body ? document.body.textContent : ''), /forged/);
        assert.deepStrictEqual(asked, []);
        assert.deepStrictEqual(await page.evaluate(() => window.got), []);
      } finally {
        await page.context().close();
        await world.control(`path=${encodeURIComponent(path)}`);
      }
    });
  }

  it('a foreign page that frames proxy.php gets the refusal, and nothing is fetched', async () => {
    const [query, path] = ['k=ndbc', '/activestations.xml'];  // not asked before, so not in the cache
    await world.control(`path=${encodeURIComponent(path)}&type=${encodeURIComponent('text/html; charset=utf-8')}` +
      `&body=${encodeURIComponent(forged)}`);
    const page = await world.page();
    try {
      const before = await upstreamCount(world, path);
      await page.goto(`http://127.0.0.1:${foreign.address().port}/attack.html`);
      const f = await frame(page, `${world.base}proxy.php?${query}`);
      assert.ok(f, 'the framed answer is there');
      assert.strictEqual(await f.evaluate(() => document.body.textContent), 'not here\n');
      assert.strictEqual(await f.evaluate(() => window.ran), undefined);
      assert.strictEqual(await upstreamCount(world, path), before);
    } finally {
      await page.context().close();
      await world.control(`path=${encodeURIComponent(path)}`);
    }
  });
});
