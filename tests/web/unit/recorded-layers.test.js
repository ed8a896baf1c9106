// Layers without a past of their own at an instant of the clock: the host's
// recording at or before it (proxy.php … &at=), kept for the steps; the
// status lines ("12 shown · recorded 14:20", "no recording at 14:20
// (recorded since 13:05)"); and "now only" on a server that cannot answer `at`.
'use strict';
process.env.TZ = 'UTC';
const { describe, it } = require('node:test');
const assert = require('node:assert');
const fs = require('fs');
const path = require('path');
const clock = require('../../../www/js/clock.js');
const { loadPage } = require('../load');

const MIN = 60000;
const at = (iso) => Date.parse(iso);
const BUOYS = fs.readFileSync(path.join(__dirname, '..', '..', 'fixture', 'bodies', 'activestations.xml'), 'utf8');
const AIRCRAFT = JSON.stringify({ ac: [{ hex: 'abc123', flight: 'VT1', lat: 51.2, lon: -0.3, alt_baro: 3000 }] });

// The page's clock, pinned: the same day as the instants asked for.
const NOW = at('2026-12-21T15:50Z');

// A page with the clock and the frame store whose fetch answers by the rule
// `answer(url)` ({status, body, headers}) and notes every address asked.
function page({ url, answer }) {
  const w = loadPage({ scripts: ['lib/satellite.min.js', 'js/core.js', 'js/clock.js', 'js/frame-store.js'], url,
    before: (win) => { win.Date.now = () => NOW; } });
  const asked = [];
  w.fetch = (address) => {
    asked.push(String(address));
    const a = answer(String(address));
    const headers = new Map(Object.entries(a.headers || {}).map(([k, v]) => [k.toLowerCase(), v]));
    return Promise.resolve({
      status: a.status, ok: a.status >= 200 && a.status < 300,
      headers: { get: (name) => headers.get(String(name).toLowerCase()) ?? null },
      text: () => Promise.resolve(a.body || ''),
      json: () => Promise.resolve(JSON.parse(a.body || 'null')),
    });
  };
  return { w, asked };
}

const httpDate = (t) => new Date(t).toUTCString();
const APP = 'http://127.0.0.1:27823/vantorel/flat.html';
const SITE = 'https://vantorel.example/vantorel/flat.html';

describe('layers without a past at an instant', () => {
  const t = at('2026-12-21T14:20Z');
  const recordedAt = at('2026-12-21T14:17:40Z'), since = at('2026-12-21T13:05Z');

  it('ask the host for the recording at the instant, say when it was recorded, and ask nothing again for that instant', async () => {
    const { w, asked } = page({ url: APP, answer: () => ({ status: 200, body: BUOYS,
      headers: { Date: httpDate(recordedAt), 'X-Recorded-Since': String(since / 1000) } }) });
    const layer = w.VT.byId.buoys;
    const list = await layer.load({ at: t });
    assert.deepStrictEqual(asked, [`proxy.php?k=ndbc&at=${t / 1000}`], 'the proxy only, with the instant in seconds');
    assert.ok(list.length > 0);
    assert.strictEqual(list.recorded, recordedAt);
    assert.strictEqual(list.since, since);
    assert.strictEqual(clock.status(layer, list, list.length + ' shown', t, t + 90 * MIN),
      list.length + ' shown · recorded 14:17');
    await layer.load({ at: t });
    assert.strictEqual(asked.length, 1, 'kept for the steps: play asks nothing once loaded');
    await layer.load({ at: t + 10 * MIN });
    assert.strictEqual(asked.length, 2, 'another instant is asked');
  });

  it('ask for aircraft around the view at the instant with the point of the view', async () => {
    const { w, asked } = page({ url: APP, answer: () => ({ status: 200, body: AIRCRAFT,
      headers: { Date: httpDate(recordedAt) } }) });
    const list = await w.VT.byId.planes.load({ at: t, center: { lat: 51.4, lng: -0.2 } });
    assert.deepStrictEqual(asked, [`proxy.php?k=adsb&lat=51&lon=0&at=${t / 1000}`]);
    assert.strictEqual(list.length, 1);
    assert.strictEqual(list.since, null, 'the host said nothing of since when');
  });

  it('say in the app that there is no recording, and since when there are', async () => {
    const cases = [
      ['recordings began later', { 'X-Recorded-Since': String(since / 1000) }, 'no recording at 14:20 (recorded since 13:05)'],
      ['nothing recorded at all', {}, 'no recording at 14:20'],
    ];
    for (const [label, headers, want] of cases) {
      const { w, asked } = page({ url: APP, answer: () => ({ status: 404, body: 'Nothing was recorded.\n', headers }) });
      const t0 = at('2026-12-21T14:20Z');
      for (const round of ['first', 'again']) {
        await assert.rejects(w.VT.byId.kiwi.load({ at: t0 }), (err) => {
          assert.strictEqual(err.kind, 'hint', `${label}, ${round}`);
          assert.strictEqual(err.message, want, `${label}, ${round}`);
          return true;
        });
      }
      assert.strictEqual(asked.length, 1, `${label}: the past does not change, so it is asked once`);
    }
  });

  it('show the layer as now, and say "now only", where the server cannot answer `at` (the maker\'s site)', async () => {
    for (const status of [400, 404]) {
      const { w, asked } = page({ url: SITE, answer: (u) => u.includes('&at=') ? { status, body: 'bad request\n' }
        : { status: 200, body: BUOYS } });
      const layer = w.VT.byId.buoys;
      const list = await layer.load({ at: t });
      assert.deepStrictEqual(asked, [`proxy.php?k=ndbc&at=${t / 1000}`, 'proxy.php?k=ndbc'], String(status));
      assert.strictEqual(list.nowOnly, true);
      assert.strictEqual(clock.status(layer, list, '3 shown', t, t + MIN), 'now only · 3 shown', String(status));
    }
  });

  it('leave live loads as they were: no instant, no recording asked', async () => {
    const { w, asked } = page({ url: APP, answer: () => ({ status: 200, body: BUOYS }) });
    const list = await w.VT.byId.buoys.load({ at: null });
    assert.deepStrictEqual(asked, ['proxy.php?k=ndbc']);
    assert.strictEqual(list.recorded, undefined);
  });
});

describe('words and shares of the recordings', () => {
  it('name the missing instant and the share of the time bar recordings cover', () => {
    const now = at('2026-12-21T15:00Z');
    assert.strictEqual(clock.noRecording(at('2026-12-20T09:10Z'), at('2026-12-20T12:00Z'), now),
      'no recording at 20 Dec 09:10 (recorded since 20 Dec 12:00)');
    const cases = [[null, 0], [now + MIN, 0], [now, 0], [now - 6 * 60 * MIN, 0.25], [now - 48 * 60 * MIN, 1]];
    for (const [since, share] of cases) assert.strictEqual(clock.recordedShare(since, now), share, String(since));
  });
});
