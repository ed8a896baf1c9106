// The words of the status lines: one time form, the age of a stale copy, what a
// joined layer leaves out, the proxy's Cache-Status, and failures in words.
'use strict';
process.env.TZ = 'Asia/Kolkata'; // UTC+05:30 all year: local and UTC days and hours differ
const { describe, it } = require('node:test');
const assert = require('node:assert');
const VT = require('../../../www/js/core.js');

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
    it(label, () => assert.deepStrictEqual(VT._.staleCopy(cs, age), want));
  }
  it('reads members and parameters in order', () => {
    const got = VT._.readCacheStatus('vantorel; fwd=stale; fwd-status=502; ttl=-720, other; hit');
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
