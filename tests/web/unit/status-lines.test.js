// The words of the status lines: one time form, the age of a stale copy, what a
// joined layer leaves out, the proxy's Cache-Status, and failures in words.
'use strict';
process.env.TZ = 'Asia/Kolkata'; // UTC+05:30 all year: local and UTC days and hours differ
const { describe, it } = require('node:test');
const assert = require('node:assert');
const { VT, internals } = require('../../../www/js/core.js');

const NOW = Date.parse('2026-12-21T10:20:00Z'); // 15:50 local on 21 Dec
const at = (iso) => Date.parse(iso);

describe('one time form', () => {
  const clock = [
    ['today', at('2026-12-21T10:20:00Z'), '15:50'],
    ['today after midnight', at('2026-12-20T18:35:00Z'), '00:05'],
    ['late yesterday by the local day, though the same UTC day', at('2026-12-20T18:29:00Z'), '20 Dec 23:59'],
    ['earlier this year', at('2026-03-01T03:04:00Z'), '1 Mar 08:34'],
    ['last year', at('2025-12-31T20:00:00Z'), '1 Jan 01:30'],
    ['two years back', at('2024-06-10T00:00:00Z'), '10 Jun 2024 05:30'],
  ];
  for (const [label, ms, want] of clock) {
    it(`${label}: ${want}`, () => assert.strictEqual(VT.clockText(ms, NOW), want));
  }

  // Cards are read later and beside other zones: always the date, and the zone.
  const cards = [
    ['today', at('2026-12-21T10:20:00Z'), '21 Dec 15:50 UTC+5:30'],
    ['last year', at('2025-12-31T20:00:00Z'), '1 Jan 01:30 UTC+5:30'],
    ['two years back', at('2024-06-10T00:00:00Z'), '10 Jun 2024 05:30 UTC+5:30'],
    ['no time', undefined, ''],
    ['not a number', '2026-12-21', ''],
    ['beyond any date', 1e20, ''],
  ];
  for (const [label, ms, want] of cards) {
    it(`on a card, ${label}: "${want}"`, () => assert.strictEqual(VT.cardTime(ms, NOW), want));
  }
  it('a date alone is the local date', () => {
    assert.strictEqual(VT.dateText(at('2026-12-20T19:00:00Z'), NOW), '21 Dec');
    assert.strictEqual(VT.dateText(at('2025-12-17T19:33:20Z'), NOW), '18 Dec 2025');
  });

  const raster = { kind: 'raster' };
  const lines = [
    ['a radar frame of today', { at: at('2026-12-21T10:20:00Z') }, 'updated 15:50'],
    ['a frame of yesterday', { at: at('2026-12-20T10:20:00Z') }, 'updated 20 Dec 15:50'],
    ['a daily picture names its UTC day only', { at: at('2026-12-20T00:00:00Z'), day: true }, 'updated 20 Dec'],
    ['a forecast in the future', { at: at('2026-12-21T10:55:00Z'), forecast: true }, 'forecast for 16:25'],
    ['a forecast without a time', { at: null, forecast: true }, 'on'],
    ['a computed layer', { live: true }, 'updated now'],
    ['no time at all', {}, 'on'],
  ];
  for (const [label, result, want] of lines) {
    it(`raster status: ${label}`, () => assert.strictEqual(VT.statusText(raster, result, 0, NOW), want));
  }
});

describe('notes after the count', () => {
  const points = { kind: 'points' };
  const list = (extra) => Object.assign([], extra);
  const cases = [
    ['a direct answer needs no note', list({}), 12, '12 shown'],
    ['a stale copy says how old it is', list({ copy: { age: 840 } }), 12, '12 shown · copy from 14 min ago, source not answering'],
    ['a copy of unknown age', list({ copy: { age: null } }), 3, '3 shown · old copy, source not answering'],
    ['one group missing', list({ missing: ['GLONASS'] }), 16, '16 shown · GLONASS not answering'],
    ['three missing, and a copy', list({ missing: ['GPS', 'Galileo', 'BeiDou'], copy: { age: 7200 } }), 4,
      '4 shown · GPS, Galileo and BeiDou not answering · copy from 2 h ago, source not answering'],
  ];
  for (const [label, result, n, want] of cases) {
    it(label, () => assert.strictEqual(VT.statusText(points, result, n, NOW), want));
  }
  it('a copy of a picture follows its time', () => {
    assert.strictEqual(VT.statusText({ kind: 'raster' }, { at: at('2026-12-21T10:00:00Z'), copy: { age: 125 } }, 0, NOW),
      'updated 15:30 · copy from 2 min ago, source not answering');
  });

  const ages = [[0, '0 s ago'], [59.9, '59 s ago'], [60, '1 min ago'], [3599, '59 min ago'], [3600, '1 h ago'],
    [5400, '1 h 30 min ago'], [47 * 3600 + 60, '47 h 1 min ago'], [48 * 3600, '2 days ago'], [9 * 86400 + 5, '9 days ago'], [-5, '0 s ago']];
  for (const [s, want] of ages) {
    it(`an age of ${s} s reads "${want}"`, () => assert.strictEqual(VT.ago(s), want));
  }
});

describe('Cache-Status of the proxy', () => {
  const cases = [
    ['fresh hit', 'vantorel; hit; ttl=30', '12', null],
    ['stale after a failed source', 'vantorel; fwd=stale; ttl=-720', '840', { age: 840 }],
    ['stale with the source status', 'vantorel; fwd=stale; fwd-status=503; ttl=-5', '95', { age: 95 }],
    ['fetched just now', 'vantorel; fwd=miss; stored', null, null],
    ['refetched stale entry', 'vantorel; fwd=stale; stored', '0', null],
    ['a ttl of exactly 0 is still fresh', 'vantorel; hit; ttl=0', '90', null],
    ['no header at all', null, '100', null],
    ['stale without Age', 'vantorel; fwd=stale; ttl=-1', null, { age: null }],
    ['a later cache in the chain', 'vantorel; fwd=stale; ttl=-60, "Edge CDN"; hit', '70', { age: 70 }],
    ['a quoted name and spacing', '"vantorel" ;fwd=stale ; ttl=-60', ' 70 ', { age: 70 }],
    ['a ttl that is not an integer is no sign', 'vantorel; ttl=-x', '70', null],
    ['a detail string with separators inside', 'vantorel; detail="a;b, ttl=-9"; hit; ttl=5', '3', null],
  ];
  for (const [label, cs, age, want] of cases) {
    it(label, () => assert.deepStrictEqual(internals.staleCopy(cs, age), want));
  }
  it('reads members and parameters in order', () => {
    const got = internals.readCacheStatus('vantorel; fwd=stale; fwd-status=502; ttl=-720, other; hit');
    assert.deepStrictEqual(got.map((m) => [m.name, { ...m.params }]),
      [['vantorel', { fwd: 'stale', 'fwd-status': '502', ttl: '-720' }], ['other', { hit: true }]]);
  });
});

describe('failures in words', () => {
  const err = (message, kind, extra) => Object.assign(new Error(message), { kind }, extra);
  const online = { online: true, reachable: null, local: false };
  const HOST = 'The source did not answer. Try again in a minute.';
  const cases = [
    ['the host\'s own words for a never-cached source', err('HTTP 502', 'status', { status: 502, said: HOST }), online,
      'The source did not answer. Try again in a minute. (HTTP 502)'],
    ['another failing status', err('HTTP 400', 'status', { status: 400 }), online,
      'The source is not answering. Try again in a minute. (HTTP 400)'],
    ['a source that stalls', err('timed out', 'timeout'), { ...online, reachable: true },
      'The source is not answering. Try again in a minute. (timed out)'],
    ['a picture that fails', err('image failed', 'image'), { ...online, reachable: true },
      'The source is not answering. Try again in a minute. (image failed)'],
    ['the browser says offline', err('Failed to fetch', 'network'), { online: false, reachable: null, local: true },
      'You are offline. This loads when the connection is back. (Failed to fetch)'],
    ['offline beats the host\'s words', err('HTTP 502', 'status', { said: HOST }), { online: false, reachable: null, local: true },
      'You are offline. This loads when the connection is back. (HTTP 502)'],
    ['the site does not answer /ping', err('Failed to fetch', 'network'), { online: true, reachable: false, local: false },
      'You are offline. This loads when the connection is back. (Failed to fetch)'],
    ['the local program does not answer /ping', err('Failed to fetch', 'network'), { online: true, reachable: false, local: true },
      'Vantorel is not running. Start it again, then reload this page. (Failed to fetch)'],
    ['an answer that is not its format', err('not an FDSN station list', 'format'), online,
      'The source sent something unreadable. Try again later. (not an FDSN station list)'],
    ['JSON that does not parse', Object.assign(new SyntaxError('Unexpected token \'<\''), { kind: 'format' }), online,
      'The source sent something unreadable. Try again later. (Unexpected token \'<\')'],
    ['a message of its own stays as it is', new Error('zoom in closer to load these'), { online: false, reachable: false, local: true },
      'zoom in closer to load these'],
    ['the inventory not built on the site', err('bell tower inventory not built yet', 'absent', { status: 404 }), online,
      'bell tower inventory not built yet'],
    ['no inventory on the local program: the site could not be reached', err('bell tower inventory not built yet', 'absent', { status: 404 }),
      { ...online, local: true }, 'The Vantorel site is not answering. Try again in a minute. (HTTP 404)'],
    ['no inventory while offline', err('bell tower inventory not built yet', 'absent', { status: 404 }), { ...online, online: false },
      'You are offline. This loads when the connection is back. (HTTP 404)'],
  ];
  for (const [label, e, net, want] of cases) {
    it(label, () => assert.strictEqual(VT.failText(e, net), want));
  }
});

describe('status kinds', () => {
  const err = (kind) => Object.assign(new Error('x'), kind ? { kind } : {});
  const cases = [
    ['a load running', { loading: true }, 'loading', 'ld'],
    ['a whole answer', { result: [{ lat: 0, lng: 0 }] }, 'ok', 'ok'],
    ['a picture', { result: { at: NOW } }, 'ok', 'ok'],
    ['a part not answering', { result: Object.assign([], { missing: ['GLONASS'] }) }, 'warn', 'warn'],
    ['an old copy', { result: { at: NOW, copy: { age: 840 } } }, 'warn', 'warn'],
    ['a result that says it is partial', { result: { at: NOW, partial: true } }, 'warn', 'warn'],
    ['an empty list of missing parts', { result: Object.assign([], { missing: [] }) }, 'ok', 'ok'],
    ['zoom in to load these', { error: internals.fault('zoom in closer', 'hint') }, 'hint', 'hint'],
    ['a source not answering', { error: err('network') }, 'error', 'err'],
    ['an unreadable answer', { error: err('format') }, 'error', 'err'],
    ['an error without a kind', { error: new Error('boom') }, 'error', 'err'],
  ];
  for (const [label, outcome, kind, cls] of cases) {
    it(`${label}: ${kind}, class ${cls}`, () => {
      assert.strictEqual(VT.statusKind(outcome), kind);
      assert.strictEqual(VT.STATUS[kind], cls);
    });
  }

  it('the OpenStreetMap layers out of range are a hint, not a failure', async () => {
    const load = internals.osm(['["man_made"="mast"]'], '#fff', 'Mast', 12);
    await assert.rejects(load({ bounds: { s: 0, n: 50, w: 0, e: 50, span: 50 } }),
      (e) => VT.statusKind({ error: e }) === 'hint' && /^zoom in closer/.test(e.message));
  });
});

describe('the wait of a load in words', () => {
  const waits = [[0, 'loading…'], [2.9, 'loading…'], [3, 'loading… 3 s'], [20.7, 'loading… 20 s'], [125, 'loading… 125 s']];
  for (const [s, want] of waits) it(`after ${s} s: "${want}"`, () => assert.strictEqual(VT.loadingText(s), want));

  const overdue = [
    ['a refresh later today', { every: 120 }, at('2026-12-21T10:22:00Z'), 'No answer after 60 s · tries again at 15:52'],
    ['a layer that follows the view', { moves: true }, null, 'No answer after 60 s · tries again when the map moves'],
    ['a refresh wins over a move', { moves: true, every: 20 }, at('2026-12-21T10:21:00Z'), 'No answer after 60 s · tries again at 15:51'],
    ['neither', {}, null, 'No answer after 60 s · switch it off and on to try again'],
  ];
  for (const [label, layer, next, want] of overdue) {
    it(label, () => assert.strictEqual(VT.overdueText(layer, 60, next, NOW), want));
  }
});

describe('the zone on a card', () => {
  // Each zone in a node of its own, since a process keeps the zone it started with.
  const { execFileSync } = require('node:child_process');
  const core = require.resolve('../../../www/js/core.js');
  const zones = [
    ['UTC', 'UTC'], ['Europe/Berlin', 'UTC+1'], ['America/Sao_Paulo', 'UTC\u22123'],
    ['Asia/Kathmandu', 'UTC+5:45'], ['America/St_Johns', 'UTC\u22123:30'],
  ];
  for (const [tz, want] of zones) {
    it(`${tz} on 21 Dec reads ${want}`, () => {
      const got = execFileSync(process.execPath, ['-e',
        `process.stdout.write(require(${JSON.stringify(core)}).VT.zoneText(${NOW}))`], { env: { ...process.env, TZ: tz } });
      assert.strictEqual(String(got), want);
    });
  }
});
