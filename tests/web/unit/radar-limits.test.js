// The world radar within RainViewer's limits, in jsdom: inside the desktop
// program every request goes through the local host, a listed frame whose tiles
// are not made yet shows the frame before it until it is asked once more, and a
// source that limits requests is said in words. Times in UTC.
'use strict';
process.env.TZ = 'UTC';
const { describe, it } = require('node:test');
const assert = require('node:assert');
const { loadPage, coreInternals } = require('../load');

const NOW = Date.parse('2027-01-03T14:20:30Z');
const index = { host: 'https://tiles.example', radar: { past: [
  { time: Date.parse('2027-01-03T14:00:00Z') / 1000, path: '/v2/radar/f1400' },
  { time: Date.parse('2027-01-03T14:10:00Z') / 1000, path: '/v2/radar/f1410' },
] } };
const picture = { width: 512, height: 512 };

// A page of the program (loopback) or of the web site, with the fetch helpers replaced:
// tile(path, params) answers each tile as VT.picture or VT.img would.
function radarPage({ url = 'http://127.0.0.1:47813/vantorel/globe.html', get, tile }) {
  const w = loadPage({ scripts: ['js/core.js'], url });
  w.Date.now = () => NOW;
  const asked = { get: [], picture: [], img: [] };
  w.VT.get = (direct, key, params, type, seen) => { asked.get.push([direct, key]); return get(seen); };
  w.VT.picture = (key, params) => { asked.picture.push([key, params]); return tile(params); };
  w.VT.img = (direct, key, params) => { asked.img.push([direct, key, params]); return tile(params).then((t) => t.image); };
  return { w, asked };
}

const ok = () => Promise.resolve({ image: picture, until: null });
function limited(until) {
  const err = new Error('HTTP 429');
  err.kind = 'limited';
  err.until = until;
  return Promise.reject(err);
}

describe('the world radar inside the desktop program', () => {
  it('asks the index and every tile through the local host only', async () => {
    const { w, asked } = radarPage({ get: () => Promise.resolve(index), tile: ok });
    const res = await coreInternals(w).rainviewer();
    assert.deepStrictEqual(asked.get, [[null, 'rvmaps']]);
    assert.strictEqual(asked.img.length, 0, 'no direct request');
    assert.strictEqual(asked.picture.length, 16);
    assert.ok(asked.picture.every(([key, p]) => key === 'rvtile' && p.path === '/v2/radar/f1410' && p.size === 512 && p.z === 2));
    assert.strictEqual(res.at, Date.parse('2027-01-03T14:10:00Z'));
    assert.strictEqual(res.again, undefined);
  });

  it('on the web site asks directly, with the proxy behind each request', async () => {
    const { w, asked } = radarPage({ url: 'https://vantorel.example/vantorel/globe.html', get: () => Promise.resolve(index), tile: ok });
    await coreInternals(w).rainviewer();
    assert.deepStrictEqual(asked.get, [['https://api.rainviewer.com/public/weather-maps.json', 'rvmaps']]);
    assert.strictEqual(asked.picture.length, 0);
    assert.strictEqual(asked.img.length, 16);
    assert.ok(asked.img.every(([direct, key]) => direct.startsWith('https://tiles.example/v2/radar/f1410/512/2/') && key === 'rvtile'));
  });

  it('shows the frame before a listed frame whose tiles answer 404, then the new frame once they are made', async () => {
    let made = false;
    const { w, asked } = radarPage({
      get: () => Promise.resolve(index),
      tile: (p) => (p.path === '/v2/radar/f1410' && !made ? Promise.reject(new Error('HTTP 502')) : ok()),
    });
    const first = await coreInternals(w).rainviewer();
    assert.strictEqual(first.at, Date.parse('2027-01-03T14:00:00Z'), 'the frame before meanwhile');
    assert.strictEqual(first.again, 30000, 'asked once more after a short wait');
    assert.strictEqual(asked.picture.length, 32);
    made = true;
    const second = await coreInternals(w).rainviewer();
    assert.strictEqual(second.at, Date.parse('2027-01-03T14:10:00Z'));
    assert.strictEqual(second.again, undefined);
  });

  it('asks a frame whose tiles still fail only once more, then shows what it has', async () => {
    const { w } = radarPage({
      get: () => Promise.resolve(index),
      tile: (p) => (p.path === '/v2/radar/f1410' ? Promise.reject(new Error('HTTP 502')) : ok()),
    });
    assert.strictEqual((await coreInternals(w).rainviewer()).again, 30000);
    const second = await coreInternals(w).rainviewer();
    assert.strictEqual(second.at, Date.parse('2027-01-03T14:10:00Z'));
    assert.strictEqual(second.again, undefined);
  });
});

describe('a source that limits requests, in words', () => {
  const until = Date.parse('2027-01-03T14:22:00Z');
  const layer = { kind: 'raster' };

  it('notes the limit beside the frame it shows, from its tiles or from the index', async () => {
    const cases = [
      ['some tiles refused', () => Promise.resolve(index), (p) => (p.x === 0 ? limited(until) : ok())],
      ['a copy of the index', (seen) => { seen.limit = until; seen.copy = { age: 400 }; return Promise.resolve(index); }, ok],
    ];
    for (const [what, get, tile] of cases) {
      const { w } = radarPage({ get, tile });
      const res = await coreInternals(w).rainviewer();
      assert.deepStrictEqual({ ...res.limit }, { until, what: 'frames' }, what);
      assert.strictEqual(w.VT.statusText(layer, res, 0, NOW), 'updated 14:10 · the source limits requests; next frames at 14:22', what);
    }
  });

  it('fails in words when nothing can be shown', async () => {
    const cases = [
      ['every tile refused', () => Promise.resolve(index), () => limited(until)],
      ['the index refused', () => limited(until), ok],
    ];
    for (const [what, get, tile] of cases) {
      const { w } = radarPage({ get, tile });
      await assert.rejects(coreInternals(w).rainviewer(), { kind: 'limited', message: 'radar: the source limits requests; next frames at 14:22' }, what);
    }
  });

  it('reads Retry-After as the moment the source takes requests again', () => {
    const { w } = radarPage({ get: () => Promise.resolve(index), tile: ok });
    const res = (h) => ({ headers: { get: (name) => (name === 'Retry-After' ? h : null) } });
    for (const [value, want] of [['90', NOW + 90000], [' 5 ', NOW + 5000], ['', null], ['soon', null], ['-3', null],
      ['Sun, 03 Jan 2027 14:22:00 GMT', null]]) {
      assert.strictEqual(coreInternals(w).limitOf(res(value), NOW), want, value);
    }
  });
});
