// The screen recorder in Chromium: hidden on the local host; against a fake api.php
// that answers admin true and a fake display stream, the real media recorder's
// chunks go up one after another and the completion form follows.
'use strict';
const { describe, it, before, after } = require('node:test');
const assert = require('node:assert');
const { startWorld } = require('./harness');
const { openCorePage } = require('./core-ui-page');

const BUTTON = '<button id="rec" class="btn rec" hidden>● Record</button>';

// Replace the screen picker: a moving canvas stream, or a refusal when __cap.refuse is set
// (__cap.refused turns true a task later, once the page has dealt with the refusal).
function fakeCapture() {
  window.__cap = { refuse: false, asked: [] };
  navigator.mediaDevices.getDisplayMedia = async (opts) => {
    window.__cap.asked.push(opts);
    if (window.__cap.refuse) {
      setTimeout(() => { window.__cap.refused = true; });
      throw new DOMException('Permission denied', 'NotAllowedError');
    }
    const c = document.createElement('canvas');
    c.width = 320; c.height = 180;
    const g = c.getContext('2d');
    let i = 0;
    setInterval(() => { g.fillStyle = `hsl(${(i++ * 7) % 360},80%,50%)`; g.fillRect(0, 0, 320, 180); }, 40);
    window.__cap.stream = c.captureStream(24);
    return window.__cap.stream;
  };
}

// A fake api.php: who is asking, every chunk and the completion form, as they arrive.
async function fakeApi(page, { chunkStatus = () => 200, chunkDelay = 0 } = {}) {
  const seen = { chunks: [], done: [] };
  await page.route(/\/vantorel\/api\.php\?/, async (route) => {
    const req = route.request();
    const url = new URL(req.url());
    const a = url.searchParams.get('a');
    if (a === 'me') {
      return route.fulfill({ status: 200, contentType: 'application/json',
        body: JSON.stringify({ user: 'root', admin: true, csrf: 'tok en/1' }) });
    }
    if (a === 'chunk') {
      const entry = { query: url.search, n: Number(url.searchParams.get('n')), id: url.searchParams.get('id'),
        csrf: url.searchParams.get('csrf'), size: (req.postDataBuffer() || Buffer.alloc(0)).length,
        arrived: Date.now(), answered: 0 };
      seen.chunks.push(entry);
      // A slow answer, on purpose: a chunk sent before the previous one was answered would
      // arrive within it.
      if (chunkDelay) await new Promise((r) => setTimeout(r, chunkDelay));
      entry.answered = Date.now();
      return route.fulfill({ status: chunkStatus(entry.n), body: '' });
    }
    if (a === 'done') {
      const body = req.postData() || '';
      const fields = {};
      for (const m of body.matchAll(/name="([^"]+)"\r\n\r\n([^\r]*)\r\n/g)) fields[m[1]] = m[2];
      seen.done.push({ fields, arrived: Date.now() });
      return route.fulfill({ status: 200, body: 'ok' });
    }
    return route.fulfill({ status: 400, body: 'bad' });
  });
  return seen;
}

async function until(test, what, ms = 30000) {
  const end = Date.now() + ms;
  while (!test()) {
    if (Date.now() > end) throw new Error(`waited in vain for ${what}`);
    await new Promise((r) => setTimeout(r, 50));
  }
}

describe('screen recorder in the browser', () => {
  let world;
  before(async () => { world = await startWorld(); });
  after(async () => { if (world) await world.close(); });

  it('shows no record button on the local host, whose identity answer has admin false', async () => {
    const page = await openCorePage(world, { body: BUTTON });
    // The recorder's own identity question, awaited here after the recorder has dealt with it.
    const me = await page.evaluate(async () => {
      const real = VT.whoami;
      let asked = null;
      VT.whoami = () => (asked = real());
      VT.recorder(document.getElementById('rec'), 'Globe', () => []);
      VT.whoami = real;
      return asked;
    });
    assert.strictEqual(me.admin, false);
    assert.strictEqual(await page.isHidden('#rec'), true);
  });

  it('records 12 seconds as chunks 0, 1 and 2, reports a refused chunk and posts the completion form', async () => {
    let seen;
    const page = await openCorePage(world, {
      body: BUTTON,
      init: fakeCapture,
      before: async (p) => { seen = await fakeApi(p, { chunkStatus: (n) => (n === 0 ? 413 : 200), chunkDelay: 300 }); },
    });
    await page.evaluate(() => VT.recorder(document.getElementById('rec'), 'Globe',
      () => ['World weather radar (RainViewer)', 'Day / night line']));
    await page.waitForSelector('#rec:not([hidden])');
    // Press stop 12 s after the button turned, timed inside the page.
    await page.evaluate(() => {
      const b = document.getElementById('rec');
      new MutationObserver(() => {
        if (b.textContent === '■ Stop recording' && !window.__t0) {
          window.__t0 = Date.now();
          setTimeout(() => b.click(), 12000);
        }
      }).observe(b, { childList: true, characterData: true, subtree: true });
    });
    await page.click('#rec');
    await page.waitForFunction(() => document.getElementById('rec').textContent === '■ Stop recording');
    assert.strictEqual(await page.evaluate(() => document.getElementById('rec').classList.contains('on')), true);
    const asked = await page.evaluate(() => window.__cap.asked[0]);
    assert.deepStrictEqual(asked, { video: { frameRate: 24 }, audio: true, preferCurrentTab: true, selfBrowserSurface: 'include' });

    // Chunk 0 is refused; chunk 1 still goes, and the tooltip tells of the problem.
    await until(() => seen.chunks.length >= 2, 'chunk 1');
    assert.strictEqual(await page.getAttribute('#rec', 'title'), 'Upload problem: upload 413');

    await page.waitForFunction(() => document.getElementById('rec').textContent === '● Record', null, { timeout: 20000 });
    assert.strictEqual(await page.evaluate(() => document.getElementById('rec').classList.contains('on')), false);
    await page.waitForFunction(() => document.getElementById('rec').title === 'Saved on the server. See the admin page.');

    assert.deepStrictEqual(seen.chunks.map((c) => c.n), [0, 1, 2]);
    const id = seen.chunks[0].id;
    assert.match(id, /^\d{4}-\d\d-\d\dT\d\d-\d\d-\d\d-[0-9a-z]{4}$/);
    for (const c of seen.chunks) {
      assert.strictEqual(c.id, id);
      assert.strictEqual(c.csrf, 'tok en/1');
      assert.match(c.query, /&csrf=tok%20en%2F1$/);
      assert.ok(c.size > 0, 'chunk has bytes');
    }
    // One after another: each chunk arrives only after the previous one was answered.
    for (let i = 1; i < seen.chunks.length; i++) assert.ok(seen.chunks[i].arrived >= seen.chunks[i - 1].answered);
    assert.strictEqual(seen.done.length, 1);
    assert.ok(seen.done[0].arrived >= seen.chunks[2].answered);
    assert.deepStrictEqual(seen.done[0].fields, { id, csrf: 'tok en/1', page: 'Globe',
      layers: 'World weather radar (RainViewer), Day / night line', secs: '12' });
    assert.deepStrictEqual(page.errors, []);
  });

  it('stays idle when the picker is cancelled, and stops when the share ends from the browser', async () => {
    let seen;
    const page = await openCorePage(world, {
      body: BUTTON,
      init: fakeCapture,
      before: async (p) => { seen = await fakeApi(p); },
    });
    await page.evaluate(() => { window.__cap.refuse = true; VT.recorder(document.getElementById('rec'), 'Live wall'); });
    await page.waitForSelector('#rec:not([hidden])');
    await page.click('#rec');
    await page.waitForFunction(() => window.__cap.asked.length === 1 && window.__cap.refused);
    assert.strictEqual(await page.textContent('#rec'), '● Record');
    assert.strictEqual(await page.getAttribute('#rec', 'title'), null);

    await page.evaluate(() => { window.__cap.refuse = false; });
    // The browser's own "stop sharing" ends the video track, 1 s after the start.
    await page.evaluate(() => {
      const b = document.getElementById('rec');
      const watch = new MutationObserver(() => {
        if (b.textContent !== '■ Stop recording') return;
        watch.disconnect();
        setTimeout(() => window.__cap.stream.getVideoTracks()[0].dispatchEvent(new Event('ended')), 1000);
      });
      watch.observe(b, { childList: true, characterData: true, subtree: true });
    });
    await page.click('#rec');
    await page.waitForFunction(() => document.getElementById('rec').textContent === '● Record');
    await until(() => seen.done.length === 1, 'the completion form');
    assert.deepStrictEqual(seen.chunks.map((c) => c.n), [0]);
    assert.strictEqual(seen.done[0].fields.page, 'Live wall');
    assert.strictEqual(seen.done[0].fields.layers, '');
    assert.strictEqual(seen.done[0].fields.secs, '1');
    assert.strictEqual(await page.evaluate(() => window.__cap.stream.getTracks().every((t) => t.readyState === 'ended')), true);
  });
});
