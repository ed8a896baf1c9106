// Identity query and screen recorder against a fake api.php, a fake screen
// capture and a fake media recorder; the browser tests run the real ones.
'use strict';
const { describe, it } = require('node:test');
const assert = require('node:assert');
const { loadPage, coreInternals } = require('../load');

const flush = () => new Promise((r) => setImmediate(r));

// fetch that records each request and answers from a handler (or fails on a thrown error).
function fakeFetch(w, handler) {
  const asked = [];
  w.fetch = (url, opts = {}) => {
    const req = { url, method: opts.method || 'GET', body: opts.body, credentials: opts.credentials };
    asked.push(req);
    return Promise.resolve().then(() => handler(req)).then((ans) => ({
      status: ans.status || 200,
      json: () => (typeof ans.body === 'string' ? Promise.resolve().then(() => JSON.parse(ans.body)) : Promise.resolve(ans.body)),
    }));
  };
  return asked;
}

function recorderPage({ me = { user: 'a', admin: true, csrf: 't/k=' }, capture = true, recorder = true, chunk, startThrows } = {}) {
  const w = loadPage({ scripts: ['js/core.js'], html: '<!doctype html><body><button id="rec" class="btn rec">● Record</button></body>' });
  const tracks = [];
  const recorders = [];
  let now = Date.UTC(2026, 2, 2, 10, 20, 30, 456);
  w.Date.now = () => now;
  const ask = [];
  if (capture) {
    Object.defineProperty(w.navigator, 'mediaDevices', { value: {
      getDisplayMedia(opts) {
        ask.push(opts);
        if (capture === 'refuse') return Promise.reject(new Error('NotAllowedError'));
        const video = new w.EventTarget();
        video.stop = () => { video.stopped = true; };
        tracks.push(video);
        return Promise.resolve({ getTracks: () => [video], getVideoTracks: () => [video] });
      },
    } });
  }
  if (recorder) {
    w.MediaRecorder = class {
      constructor(stream, opts) { this.stream = stream; this.opts = opts; this.state = 'inactive'; recorders.push(this); }
      static isTypeSupported(t) { return t === 'video/webm;codecs=vp8,opus' || t === 'video/webm'; }
      start(slice) {
        if (startThrows) throw new Error('NotSupportedError: no encoder');
        this.slice = slice; this.state = 'recording';
      }
      stop() { this.state = 'inactive'; this.stopCalls = (this.stopCalls || 0) + 1; }
      // The test plays the browser: deliver a chunk, or report the stop.
      deliver(size) { this.ondataavailable({ data: { size, id: `blob${size}` } }); }
      stopped() { this.onstop(); }
    };
  }
  const asked = fakeFetch(w, (req) => {
    if (req.url === 'api.php?a=me') return { body: me };
    if (req.url.startsWith('api.php?a=chunk')) return chunk ? chunk(req) : { status: 200, body: '' };
    return { status: 200, body: '' };
  });
  const button = w.document.getElementById('rec');
  return { w, VT: w.VT, button, asked, tracks, recorders, ask, advance(ms) { now += ms; } };
}

describe('identity query', () => {
  const cases = [
    ['a JSON answer, whatever the status', { status: 403, body: { user: null, admin: true, csrf: 'x' } }, true, true],
    ['a body that is not JSON', { status: 200, body: '<html>' }, false, false],
    ['a JSON null', { status: 200, body: 'null' }, false, false],
  ];
  for (const [what, answer, admin, stored] of cases) {
    it(`reads ${what}`, async () => {
      const w = loadPage({ scripts: ['js/core.js'] });
      const asked = fakeFetch(w, () => answer);
      const me = await w.VT.whoami();
      assert.strictEqual(me.admin, admin);
      assert.strictEqual(w.VT.me !== null, stored);
      assert.deepStrictEqual([asked[0].url, asked[0].method, asked[0].credentials], ['api.php?a=me', 'GET', 'same-origin']);
    });
  }

  it('answers admin false on a network failure and keeps the last answer', async () => {
    const w = loadPage({ scripts: ['js/core.js'] });
    fakeFetch(w, () => ({ body: { user: 'u', admin: true, csrf: 'c' } }));
    const first = await w.VT.whoami();
    fakeFetch(w, () => { throw new TypeError('Failed to fetch'); });
    const second = await w.VT.whoami();
    assert.strictEqual(second.admin, false);
    assert.strictEqual(w.VT.me, first);
  });

  it('makes recording ids of the start time and four base-36 characters', () => {
    const w = loadPage({ scripts: ['js/core.js'] });
    for (let i = 0; i < 50; i++) {
      const id = coreInternals(w).recordingId(new Date(Date.UTC(2026, 2, 2, 9, 5, 7, 890)));
      assert.match(id, /^2026-03-02T09-05-07-[0-9a-z]{4}$/);
    }
  });
});

describe('record button', () => {
  const hidden = [
    ['not an administrator', { me: { user: null, admin: false, csrf: '' } }],
    ['admin given as text', { me: { user: 'x', admin: 'true', csrf: '' } }],
    ['no screen capture', { capture: false }],
    ['no media recording', { recorder: false }],
  ];
  for (const [what, opts] of hidden) {
    it(`stays hidden with ${what}`, async () => {
      const { VT, button } = recorderPage(opts);
      button.hidden = false;
      VT.recorder(button, 'Globe');
      assert.strictEqual(button.hidden, true);
      await flush();
      assert.strictEqual(button.hidden, true);
    });
  }

  it('stays idle and silent when the capture is refused', async () => {
    const { VT, button, recorders } = recorderPage({ capture: 'refuse' });
    VT.recorder(button, 'Globe');
    await flush();
    button.click();
    await flush();
    assert.strictEqual(button.textContent, '● Record');
    assert.strictEqual(button.title, '');
    assert.strictEqual(recorders.length, 0);
  });

  it('records, uploads chunks in order after each other, then posts the completion form', async () => {
    let answer;
    const pending = [];
    const page = recorderPage({ chunk: () => new Promise((r) => { pending.push(r); }) });
    const { VT, button, asked, recorders, ask } = page;
    VT.recorder(button, 'Globe', () => ['World weather radar (RainViewer)', 'Day / night line']);
    await flush();
    assert.strictEqual(button.hidden, false);
    button.click();
    await flush();
    assert.deepStrictEqual(JSON.parse(JSON.stringify(ask)), [{ video: { frameRate: 24 }, audio: true, preferCurrentTab: true, selfBrowserSurface: 'include' }]);
    const rec = recorders[0];
    assert.deepStrictEqual({ ...rec.opts }, { videoBitsPerSecond: 2500000, mimeType: 'video/webm;codecs=vp8,opus' });
    assert.strictEqual(rec.slice, 5000);
    assert.ok(button.classList.contains('on'));
    assert.strictEqual(button.textContent, '■ Stop recording');

    rec.deliver(100);
    rec.deliver(0);            // empty chunks are not sent
    rec.deliver(200);
    page.advance(12400);
    button.click();            // stop
    assert.strictEqual(rec.stopCalls, 1);
    assert.ok(page.tracks[0].stopped);
    rec.deliver(50);
    rec.stopped();
    assert.ok(!button.classList.contains('on'));
    assert.strictEqual(button.textContent, '● Record');
    await flush();

    const chunks = () => asked.filter((r) => r.url.startsWith('api.php?a=chunk'));
    assert.strictEqual(chunks().length, 1, 'the second chunk waits for the first answer');
    for (let i = 0; i < 3; i++) { pending[i]({ status: 200 }); await flush(); await flush(); }
    const urls = chunks().map((r) => r.url);
    assert.strictEqual(urls.length, 3);
    const id = /id=([^&]+)/.exec(urls[0])[1];
    assert.match(id, /^2026-03-02T10-20-30-[0-9a-z]{4}$/);
    assert.deepStrictEqual(urls, [0, 1, 2].map((n) => `api.php?a=chunk&id=${id}&n=${n}&csrf=t%2Fk%3D`));
    assert.deepStrictEqual(chunks().map((r) => [r.method, r.body.id, r.credentials]),
      [['POST', 'blob100', 'same-origin'], ['POST', 'blob200', 'same-origin'], ['POST', 'blob50', 'same-origin']]);

    const done = asked.at(-1);
    assert.strictEqual(done.url, 'api.php?a=done');
    assert.strictEqual(done.method, 'POST');
    answer = Object.fromEntries([...done.body.entries()]);
    assert.deepStrictEqual(answer, { id, csrf: 't/k=', page: 'Globe',
      layers: 'World weather radar (RainViewer), Day / night line', secs: '12' });
    await flush();
    assert.strictEqual(button.title, 'Saved on the server. See the admin page.');
  });

  it('reports a refused chunk in the tooltip and still sends the next', async () => {
    const page = recorderPage({ chunk: (req) => ({ status: /&n=0&/.test(req.url) ? 413 : 200 }) });
    const { VT, button, asked, recorders } = page;
    VT.recorder(button, 'Live wall');
    await flush();
    button.click();
    await flush();
    recorders[0].deliver(10);
    await flush(); await flush();
    assert.strictEqual(button.title, 'Upload problem: upload 413');
    recorders[0].deliver(20);
    await flush(); await flush();
    assert.strictEqual(asked.filter((r) => /&n=1&/.test(r.url)).length, 1);
    recorders[0].stop();
    recorders[0].stopped();
    await flush(); await flush();
    const done = asked.at(-1);
    assert.strictEqual(done.body.get('layers'), '');
    assert.strictEqual(done.body.get('page'), 'Live wall');
  });

  it('stops when the shared screen ends from the browser, and starts afresh next time', async () => {
    const page = recorderPage();
    const { w, VT, button, recorders, tracks } = page;
    VT.recorder(button, 'Flat map', () => []);
    await flush();
    button.click();
    await flush();
    tracks[0].dispatchEvent(new w.Event('ended'));
    assert.strictEqual(recorders[0].stopCalls, 1);
    recorders[0].stopped();
    assert.strictEqual(button.textContent, '● Record');
    button.click();
    await flush();
    assert.strictEqual(recorders.length, 2);
    assert.strictEqual(button.textContent, '■ Stop recording');
  });

  it('stays idle, releases the screen and says why when the recorder cannot start', async () => {
    const { VT, button, tracks, asked } = recorderPage({ startThrows: true });
    VT.recorder(button, 'Globe');
    await flush();
    button.click();
    await flush();
    assert.strictEqual(button.textContent, '● Record');
    assert.ok(!button.classList.contains('on'));
    assert.ok(tracks[0].stopped);
    assert.strictEqual(button.title, 'Could not record: NotSupportedError: no encoder');
    assert.strictEqual(asked.filter((r) => r.url !== 'api.php?a=me').length, 0);
    button.click();
    await flush();
    assert.strictEqual(tracks.length, 2, 'a later press asks again');
  });
});
