// The download page's size lines and SHA-256 line against the host: a 1 MiB
// file, a file sent without Content-Length, a digest line beside the
// program, and the host's own 404 for files it does not hold.
'use strict';
const { describe, it, before, after } = require('node:test');
const assert = require('node:assert');
const { startWorld } = require('./harness');

const lines = (page) => page.evaluate(() => [document.getElementById('exesz').textContent, document.getElementById('apksz').textContent]);
const digest = (page) => page.evaluate(() => {
  const el = document.getElementById('exesha');
  return el.hidden || !el.checkVisibility() ? null : el.textContent;
});

describe('download page size lines', () => {
  let world;
  before(async () => { world = await startWorld(); });
  after(async () => { if (world) await world.close(); });

  it('stay empty where the host does not hold the files (404)', async () => {
    const page = await world.page();
    try {
      const heads = [];
      page.on('response', (r) => { if (r.request().method() === 'HEAD') heads.push(r.status()); });
      await page.goto(world.base + 'download.html', { waitUntil: 'networkidle' });
      assert.deepStrictEqual(heads, [404, 404]);
      assert.deepStrictEqual(await lines(page), ['', '']);
      assert.strictEqual(await digest(page), null);
      assert.deepStrictEqual(page.errors, []);
    } finally {
      await page.close();
    }
  });

  it('show 1.0 MB for a 1,048,576-byte file and nothing without Content-Length; the button still downloads', async () => {
    const page = await world.page();
    try {
      const body = Buffer.alloc(1048576, 7);
      await page.route('**/download/Vantorel.exe', (route) => route.fulfill({ status: 200, body,
        headers: { 'content-type': 'application/octet-stream', 'content-length': String(body.length) } }));
      // Chunked transfer: no Content-Length at all.
      await page.route('**/download/Vantorel.apk', (route) => route.fulfill({ status: 200, body: route.request().method() === 'HEAD' ? '' : 'apk',
        headers: { 'content-type': 'application/vnd.android.package-archive', 'transfer-encoding': 'chunked' } }));
      const hex = '0123456789abcdef'.repeat(4);
      await page.route('**/download/Vantorel.exe.sha256', (route) => route.fulfill({ status: 200,
        body: `${hex}  Vantorel.exe\n`, headers: { 'content-type': 'text/plain; charset=utf-8' } }));
      // Count the page's size questions (HEAD) that have been answered and dealt with (a task
      // after each one settles).
      await page.addInitScript(() => {
        const real = window.fetch;
        window.__sized = 0;
        window.fetch = function (url, opts) {
          const answer = real.apply(this, arguments);
          if (!opts || opts.method !== 'HEAD') return answer;
          return answer.finally(() => setTimeout(() => { window.__sized++; }));
        };
      });
      await page.goto(world.base + 'download.html', { waitUntil: 'load' });
      await page.waitForFunction(() => window.__sized === 2);
      await page.waitForFunction(() => !document.getElementById('exesha').hidden);
      assert.deepStrictEqual(await lines(page), ['1.0 MB', '']);
      assert.strictEqual(await digest(page), `SHA-256 ${hex}`);
      const [download] = await Promise.all([page.waitForEvent('download'), page.click('text=Download for Android')]);
      assert.strictEqual(download.suggestedFilename(), 'Vantorel.apk');
    } finally {
      await page.close();
    }
  });
});
