// A page of a foreign origin frames a forged proxy answer (an upstream that
// answers a script as HTML): the answer is never a live document of our
// origin, so its script does not run and cannot read api.php. The foreign
// page is served on another loopback port, since the browser keeps pages of
// public origins from framing loopback at all.
'use strict';
const { describe, it, before, after } = require('node:test');
const assert = require('node:assert');
const http = require('http');
const { startWorld } = require('./harness');

// The foreign origin: a server of its own on loopback that serves `page()`.
function foreignServer(page) {
  const server = http.createServer((req, res) => {
    res.writeHead(200, { 'Content-Type': 'text/html' });
    res.end(page());
  });
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve(server)));
}

describe('a forged proxy answer framed by a foreign page', () => {
  let world, foreign, attack = '';
  before(async () => {
    world = await startWorld();
    foreign = await foreignServer(() => attack);
  });
  after(async () => {
    if (foreign) foreign.close();
    if (world) await world.close();
  });

  for (const [query, path] of [['k=rvmaps', '/public/weather-maps.json'], ['k=kiwi', '/kiwisdr_com.js']]) {
    it(`proxy.php?${query} answered with a script as text/html runs nothing`, async () => {
      const forged = '<html><body><script>window.ran = 1;' +
        "fetch('api.php').then(r => r.text()).then(t => parent.postMessage(t, '*'));</script>forged</body></html>";
      await world.control(`path=${encodeURIComponent(path)}&type=${encodeURIComponent('text/html; charset=utf-8')}` +
        `&body=${encodeURIComponent(forged)}`);
      const page = await world.page();
      try {
        const asked = [];
        page.context().on('request', (r) => { if (r.url().includes('api.php')) asked.push(r.url()); });
        const src = `${world.base}proxy.php?${query}`;
        attack = '<html><body><script>window.got = [];' +
          "addEventListener('message', (e) => got.push(String(e.data)));" +
          "const f = document.createElement('iframe'); f.onload = () => { window.loaded = true; };" +
          `f.src = ${JSON.stringify(src)}; document.body.appendChild(f);</script></body></html>`;
        await page.goto(`http://127.0.0.1:${foreign.address().port}/attack.html`);
        await page.waitForFunction(() => window.loaded === true);
        const frame = page.frames().find((f) => f.url().startsWith(src));
        assert.ok(frame, 'the framed answer is there');
        // Scripts run while a document is parsed, before its load: none ran.
        assert.strictEqual(await frame.evaluate(() => window.ran), undefined);
        assert.strictEqual(await frame.evaluate(() => self.origin), 'null');
        assert.match(await frame.evaluate(() => document.body ? document.body.textContent : ''), /forged/);
        assert.deepStrictEqual(asked, []);
        assert.deepStrictEqual(await page.evaluate(() => window.got), []);
      } finally {
        await page.context().close();
        await world.control(`path=${encodeURIComponent(path)}`);
      }
    });
  }
});
