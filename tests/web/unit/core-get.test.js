// VT.get and its direct-then-proxy rule against a loopback server, and the
// 25-second limit on the response head with a fake timer.
'use strict';
const { describe, it, before, after, beforeEach } = require('node:test');
const assert = require('node:assert');
const http = require('node:http');
const { VT } = require('../../../www/js/core.js');

const realFetch = globalThis.fetch;

// path -> [status, content type, body]
const answers = {
  '/direct/json': [200, 'application/json', '{"from":"direct"}'],
  '/direct/404': [404, 'text/plain', 'nope'],
  '/direct/html': [200, 'text/html', '<html>not json</html>'],
  '/direct/text': [200, 'text/plain', 'line 1\nline 2'],
  '/direct/500': [500, 'text/plain', 'broken'],
};
let server, base, seen;

function proxyAnswer(query) {
  const k = query.get('k');
  if (k === 'good') return [200, 'application/json', JSON.stringify({ from: 'proxy', f: query.get('f') })];
  if (k === 'text') return [200, 'text/plain', 'via proxy'];
  return [502, 'text/plain', 'The source did not answer. Try again in a minute.'];
}

before(async () => {
  server = http.createServer((req, res) => {
    const u = new URL(req.url, 'http://x');
    seen.push(u.pathname + u.search);
    const a = u.pathname === '/vantorel/proxy.php' ? proxyAnswer(u.searchParams) : (answers[u.pathname] || [404, 'text/plain', '']);
    res.writeHead(a[0], { 'Content-Type': a[1] });
    res.end(a[2]);
  });
  await new Promise((r) => server.listen(0, '127.0.0.1', r));
  base = `http://127.0.0.1:${server.address().port}`;
});
after(() => { globalThis.fetch = realFetch; server.close(); });

// The page's fetch: relative addresses resolve against the page under /vantorel/.
let modes;
beforeEach(() => {
  seen = [];
  modes = [];
  globalThis.fetch = (url, init) => {
    modes.push([url, init && init.credentials]);
    return realFetch(new URL(url, `${base}/vantorel/globe.html`), init);
  };
});

describe('VT.get against a loopback server', () => {
  it('reads a direct JSON answer without asking the proxy', async () => {
    assert.deepStrictEqual(await VT.get(`${base}/direct/json`, 'good', { f: 'all_day' }), { from: 'direct' });
    assert.deepStrictEqual(seen, ['/direct/json']);
    assert.deepStrictEqual(modes, [[`${base}/direct/json`, 'omit']]);
  });

  it('falls back to the proxy after a direct 404, with own-origin credentials', async () => {
    const v = await VT.get(`${base}/direct/404`, 'good', { f: 'all_day' });
    assert.deepStrictEqual(v, { from: 'proxy', f: 'all_day' });
    assert.deepStrictEqual(seen, ['/direct/404', '/vantorel/proxy.php?k=good&f=all_day']);
    assert.deepStrictEqual(modes.map((m) => m[1]), ['omit', 'same-origin']);
  });

  it('shows the proxy failure when both fail: HTTP 502', async () => {
    await assert.rejects(VT.get(`${base}/direct/404`, 'bad'), { message: 'HTTP 502' });
    assert.strictEqual(seen.length, 2);
  });

  it('falls back to the proxy when the direct body is not JSON', async () => {
    assert.deepStrictEqual(await VT.get(`${base}/direct/html`, 'good'), { from: 'proxy', f: null });
    assert.deepStrictEqual(seen, ['/direct/html', '/vantorel/proxy.php?k=good']);
  });

  it('without a source key the direct failure is the result and no proxy is asked', async () => {
    await assert.rejects(VT.get(`${base}/direct/500`), { message: 'HTTP 500' });
    await assert.rejects(VT.get(`${base}/direct/html`), SyntaxError);
    assert.deepStrictEqual(seen, ['/direct/500', '/direct/html']);
  });

  it('a network failure without a key rejects with the browser message', async () => {
    const closed = http.createServer();
    await new Promise((r) => closed.listen(0, '127.0.0.1', r));
    const port = closed.address().port;
    await new Promise((r) => closed.close(r));
    await assert.rejects(VT.get(`http://127.0.0.1:${port}/x`), (e) => e instanceof Error && e.message !== 'timed out');
    assert.deepStrictEqual(seen, []);
  });

  it('with no direct address asks only the proxy', async () => {
    assert.strictEqual(await VT.get(null, 'text', null, 'text'), 'via proxy');
    assert.deepStrictEqual(modes, [['proxy.php?k=text', 'same-origin']]);
  });

  it('reads text when asked for text', async () => {
    assert.strictEqual(await VT.get(`${base}/direct/text`, 'text', null, 'text'), 'line 1\nline 2');
  });
});

// A fetch whose head and body arrive when the test says so.
function slowFetch() {
  const calls = [];
  const fetch = (url, init) => new Promise((resolve) => {
    calls.push({ url, init, head: (status, body) => resolve({
      status,
      json: () => new Promise((r) => { calls.at(-1).body = () => r(JSON.parse(body)); }),
      text: () => Promise.resolve(body),
    }) });
  });
  return { fetch, calls };
}
const flush = () => new Promise((r) => setImmediate(r));

describe('the 25-second limit on the response head', () => {
  it('a head that arrives after 25 s fails with "timed out" and the late answer is ignored', async (t) => {
    t.mock.timers.enable({ apis: ['setTimeout'] });
    const s = slowFetch();
    globalThis.fetch = s.fetch;
    let outcome = null;
    VT.get('https://slow.example/x').then((v) => { outcome = ['ok', v]; }, (e) => { outcome = ['err', e.message]; });
    t.mock.timers.tick(24999);
    await flush();
    assert.strictEqual(outcome, null);
    t.mock.timers.tick(1);
    await flush();
    assert.deepStrictEqual(outcome, ['err', 'timed out']);
    s.calls[0].head(200, '{"late":true}');
    await flush();
    assert.deepStrictEqual(outcome, ['err', 'timed out']);
    assert.strictEqual(s.calls.length, 1);
  });

  it('a timed-out direct attempt moves on to the proxy, which gets its own 25 s', async (t) => {
    t.mock.timers.enable({ apis: ['setTimeout'] });
    const s = slowFetch();
    globalThis.fetch = s.fetch;
    let outcome = null;
    VT.get('https://slow.example/x', 'usgs', { f: 'all_day' }).then((v) => { outcome = v; }, (e) => { outcome = e.message; });
    t.mock.timers.tick(25000);
    await flush();
    assert.strictEqual(s.calls.length, 2);
    assert.strictEqual(s.calls[1].url, 'proxy.php?k=usgs&f=all_day');
    assert.strictEqual(s.calls[1].init.credentials, 'same-origin');
    t.mock.timers.tick(20000);
    s.calls[1].head(200, '{"n":1}');
    await flush();
    s.calls[1].body();
    await flush();
    assert.deepStrictEqual(outcome, { n: 1 });
  });

  it('the limit covers only the head: a body read after 25 s still succeeds', async (t) => {
    t.mock.timers.enable({ apis: ['setTimeout'] });
    const s = slowFetch();
    globalThis.fetch = s.fetch;
    let outcome = null;
    VT.get('https://slow.example/x').then((v) => { outcome = v; }, (e) => { outcome = e.message; });
    t.mock.timers.tick(24000);
    s.calls[0].head(200, '[1,2]');
    await flush();
    t.mock.timers.tick(60000);
    await flush();
    assert.strictEqual(outcome, null);
    s.calls[0].body();
    await flush();
    assert.deepStrictEqual(outcome, [1, 2]);
  });
});
