// The clock: instants, steps and play; what each source shows at an instant
// (radar frame, US radar time, GIBS TIME, the quake window, satellites and the
// sun); the status lines; the engine moving every layer to an instant.
'use strict';
process.env.TZ = 'UTC';
const { describe, it } = require('node:test');
const assert = require('node:assert');
const satellite = require('../../../www/lib/satellite.min.js');
const clock = require('../../../www/js/clock.js');
const { loadPage } = require('../load');
const { flush, fakeView, manualLoader, enginePage, status } = require('./engine-fakes');

const MIN = 60000, HOUR = 60 * MIN, DAY = 24 * HOUR;
const NOW = Date.parse('2026-12-21T15:47:30Z');
const at = (iso) => Date.parse(iso);

describe('instants and steps', () => {
  it('steps 10 minutes within the last 24 hours and whole days within 30 days', () => {
    const { back, forward } = clock;
    const cases = [
      ['live, 10 min back: the newest step', back(null, NOW, 'step'), at('2026-12-21T15:40Z')],
      ['one more step', back(at('2026-12-21T15:40Z'), NOW, 'step'), at('2026-12-21T15:30Z')],
      ['a step back past 24 hours stays', back(at('2026-12-20T15:50Z'), NOW, 'step'), at('2026-12-20T15:50Z')],
      ['the last step inside 24 hours', back(at('2026-12-20T16:00Z'), NOW, 'step'), at('2026-12-20T15:50Z')],
      ['live, a day back', back(null, NOW, 'day'), at('2026-12-20T15:40Z')],
      ['a day back past 30 days stays', back(at('2026-11-21T16:00Z'), NOW, 'day'), at('2026-11-21T16:00Z')],
      ['a day back to 30 days', back(at('2026-11-22T16:00Z'), NOW, 'day'), at('2026-11-21T16:00Z')],
      ['forward from live stays live', forward(null, NOW, 'step'), null],
      ['forward to the newest step', forward(at('2026-12-21T15:30Z'), NOW, 'step'), at('2026-12-21T15:40Z')],
      ['forward past the newest step is live', forward(at('2026-12-21T15:40Z'), NOW, 'step'), null],
      ['a day forward', forward(at('2026-12-10T08:00Z'), NOW, 'day'), at('2026-12-11T08:00Z')],
      ['a day forward past now is live', forward(at('2026-12-20T16:00Z'), NOW, 'day'), null],
    ];
    for (const [label, got, want] of cases) assert.strictEqual(got, want, label);
  });

  it('maps the slider to instants and back, live at its top', () => {
    assert.strictEqual(clock.fromSlot(144, NOW), null);
    assert.strictEqual(clock.fromSlot(143, NOW), at('2026-12-21T15:40Z'));
    assert.strictEqual(clock.fromSlot(0, NOW), at('2026-12-21T15:40Z') - 143 * 10 * MIN);
    for (const v of [0, 1, 77, 143, 144]) assert.strictEqual(clock.toSlot(clock.fromSlot(v, NOW), NOW), v);
    assert.strictEqual(clock.toSlot(at('2026-12-02T10:00Z'), NOW), 0, 'days back sit at the left end');
  });

  it('plays a span of 2, 6 or 24 hours, the last at the slider\'s 144 steps, and loops within it', () => {
    const cases = [[2, 13, '2026-12-21T13:40Z'], [6, 37, '2026-12-21T09:40Z'], [24, 144, '2026-12-20T15:50Z']];
    for (const [h, n, first] of cases) {
      const span = clock.playSpan(NOW, h * HOUR);
      assert.deepStrictEqual([span.length, span[0], span.at(-1)], [n, at(first), at('2026-12-21T15:40Z')], `${h} h`);
      assert.ok(span.every((t, i) => i === 0 || t - span[i - 1] === 10 * MIN), `${h} h: a step apart`);
      assert.strictEqual(clock.playNext(span.at(-1), NOW, h * HOUR), span[0], `${h} h: after the newest, its start`);
      assert.strictEqual(clock.playNext(span[0] - 10 * MIN, NOW, h * HOUR), span[0], `${h} h: from before it, its start`);
      assert.strictEqual(clock.playNext(span[3], NOW, h * HOUR), span[4]);
    }
    assert.strictEqual(clock.fromSlot(0, NOW), clock.playSpan(NOW, 24 * HOUR)[0], '24 hours start where the slider does');
  });

  it('cuts the span short where a layer on keeps less of its past, and says why', () => {
    const rain = { id: 'rain', follows: 'radar', keeps: 2 * HOUR, keepsBy: 'RainViewer' };
    const short = { id: 'x', follows: 'picture', keeps: HOUR, keepsBy: 'Somewhere' };
    const goes = { id: 'goese', follows: 'picture' };
    const cases = [
      [[], 24, 24, null], [[goes], 6, 6, null], [[goes, rain], 24, 2, 'rain'], [[rain], 2, 2, null],
      [[rain, short], 6, 1, 'x'], [[null, goes], 24, 24, null],
    ];
    for (const [rows, hours, want, by] of cases) {
      const r = clock.playReach(rows, hours * HOUR);
      assert.deepStrictEqual([r.ms / HOUR, r.by && r.by.id], [want, by], `${rows.map((x) => x && x.id)} at ${hours} h`);
    }
    assert.strictEqual(clock.keepsText(rain), 'RainViewer keeps 2 hours of radar');
    assert.strictEqual(clock.keepsText(short), 'Somewhere keeps 1 hour of picture');
  });

  it('plays the last two hours in 13 steps and loops', () => {
    const span = clock.playSpan(NOW);
    assert.strictEqual(span.length, 13);
    assert.strictEqual(span[0], at('2026-12-21T13:40Z'));
    assert.strictEqual(span[12], at('2026-12-21T15:40Z'));
    assert.strictEqual(clock.playNext(null, NOW), span[0], 'from live, the start');
    assert.strictEqual(clock.playNext(span[4], NOW), span[5]);
    assert.strictEqual(clock.playNext(span[12], NOW), span[0], 'after the newest, the start again');
    assert.strictEqual(clock.playNext(at('2026-12-21T08:00Z'), NOW), span[0], 'from outside, the start');
  });

  it('reads an instant from an address only in its exact form, on a step, within 30 days', () => {
    const cases = [
      ['2026-12-21T14:20Z', at('2026-12-21T14:20Z')],
      ['2026-11-22T00:00Z', at('2026-11-22T00:00Z')],
      ['2026-11-21T15:40Z', null], // just over 30 days back
      ['2026-12-21T15:50Z', null], // after now
      ['2026-12-21T14:25Z', null], // not a 10-minute step
      ['2026-12-21T14:20', null],
      ['2026-12-21T14:20:00Z', null],
      ['2026-02-30T10:00Z', null],
      ['2026-12-21T24:00Z', null],
      ['1766326800000', null],
      ['', null],
    ];
    for (const [text, want] of cases) assert.strictEqual(clock.readInstant(text, NOW), want, text);
    assert.strictEqual(clock.utcMinute(at('2026-12-21T14:20Z')), '2026-12-21T14:20Z');
  });
});

describe('what each source shows at an instant', () => {
  const index = { host: 'https://tiles.example', radar: { past: [
    { time: at('2026-12-21T13:50Z') / 1000, path: '/v2/radar/a' },
    { time: at('2026-12-21T14:00Z') / 1000, path: '/v2/radar/b' },
    { time: at('2026-12-21T14:10Z') / 1000, path: '/v2/radar/c' },
  ] } };

  it('takes the nearest past RainViewer frame, and none before the first', () => {
    assert.strictEqual(clock.radarFrame(index, at('2026-12-21T14:00Z')).path, '/v2/radar/b');
    assert.strictEqual(clock.radarFrame(index, at('2026-12-21T14:09Z')).path, '/v2/radar/b');
    assert.strictEqual(clock.radarFrame(index, at('2026-12-21T14:40Z')).path, '/v2/radar/c');
    assert.throws(() => clock.radarFrame(index, at('2026-12-21T14:50Z')), /no radar frame at 14:50/, 'the newest frame is too old for it');
    assert.throws(() => clock.radarFrame(index, at('2026-12-21T13:40Z')), /^Error: no radar frame at 13:40/);
    assert.throws(() => clock.radarFrame({}, NOW), /no radar frame/);
  });

  it('says the instant without a frame as the status lines do at now, with its date a day back', () => {
    const cases = [['2026-12-20T19:40Z', 'no radar frame at 20 Dec 19:40 (the radar keeps 2 hours)'],
      ['2026-12-21T08:00Z', 'no radar frame at 08:00 (the radar keeps 2 hours)'],
      ['2025-12-31T23:50Z', 'no radar frame at 31 Dec 2025 23:50 (the radar keeps 2 hours)']];
    for (const [t, want] of cases) {
      assert.throws(() => clock.radarFrame(index, at(t), NOW), (err) => err.message === want && err.kind === 'hint', t);
    }
  });

  it('reads quakes of the past from the narrowest feed that holds the span before the instant', () => {
    const cases = [
      // [feed of the layer, instant, feed read or the hint]
      ['all_day', '2026-12-21T15:40Z', 'all_week'],
      ['all_day', '2026-12-20T15:40Z', 'all_week'],
      ['all_day', '2026-12-14T15:50Z', 'all_week'],
      ['all_day', '2026-12-14T15:40Z', 'quakes go back 7 days'],
      ['all_hour', '2026-12-21T15:40Z', 'all_day'],
      ['all_hour', '2026-12-20T14:00Z', 'all_week'],
      ['2.5_week', '2026-12-21T15:40Z', '2.5_month'],
      ['2.5_week', '2026-11-21T16:00Z', '2.5_month'],
      ['2.5_month', '2026-12-01T00:00Z', '2.5_month'], // the widest: its part of the span
      ['all_week', '2026-12-13T00:00Z', 'quakes go back 7 days'],
      ['significant_week', '2026-12-10T00:00Z', 'significant_month'],
    ];
    for (const [feed, t, want] of cases) {
      let got;
      try { got = clock.quakeFeed(feed, at(t), NOW); } catch (err) { assert.strictEqual(err.kind, 'hint'); got = err.message; }
      assert.strictEqual(got, want, `${feed} at ${t}`);
    }
  });

  it('rounds the US radar down to its 5-minute composite', () => {
    assert.strictEqual(clock.nexradTime(at('2026-12-21T14:24:59Z')), at('2026-12-21T14:20Z') / 1000);
    assert.strictEqual(clock.nexradTime(at('2026-12-21T14:25:00Z')), at('2026-12-21T14:25Z') / 1000);
  });

  it('gives GIBS TIME per layer time step', () => {
    const t = at('2026-12-21T14:47Z');
    assert.deepStrictEqual(clock.gibsTime(10 * MIN, false, t),
      { time: '2026-12-21T14:40:00Z', at: at('2026-12-21T14:40Z'), day: false });
    assert.deepStrictEqual(clock.gibsTime(30 * MIN, false, t),
      { time: '2026-12-21T14:30:00Z', at: at('2026-12-21T14:30Z'), day: false });
    assert.deepStrictEqual(clock.gibsTime(undefined, true, t),
      { time: '2026-12-20', at: at('2026-12-20T00:00Z'), day: true });
    assert.deepStrictEqual(clock.gibsTime(undefined, true, at('2026-12-21T00:10Z')).time, '2026-12-20');
    assert.strictEqual(clock.gibsTime(undefined, false, t).time, '', 'a timeless picture has no TIME');
  });

  it('reads what follows the clock, and each picture\'s time step, from the catalogue rows', async () => {
    const w = loadPage({ scripts: ['lib/satellite.min.js', 'js/core.js', 'js/clock.js', 'js/frame-store.js'] });
    const asked = [];
    w.VT.img = (url) => { asked.push(url); return Promise.resolve({ width: 2, height: 1 }); };
    const words = Object.fromEntries(w.VT.LAYERS.filter((l) => !l.sats).map((l) => [l.id, clock.follows(l)])
      .filter(([, word]) => word));
    assert.deepStrictEqual(words, {
      rain: 'radar', nexrad: 'radar', imerg: 'rain', term: 'sun', goese: 'picture', goesw: 'picture', hima: 'picture',
      viirs: 'picture', fires: 'picture', sst: 'picture', quakeday: 'quakes', quakeweek: 'quakes',
      // Layers without a past of their own show the host's recordings.
      aurora: 'recordings', nexradsites: 'recordings', seismic: 'recordings', planes: 'recordings', mil: 'recordings', buoys: 'recordings',
      radio: 'recordings', kiwi: 'recordings',
    });
    assert.ok(w.VT.LAYERS.filter((l) => l.sats).every((l) => clock.follows(l) === 'satellites'));
    const t = at('2026-12-21T14:47Z');
    const times = {};
    for (const id of ['goese', 'goesw', 'hima', 'imerg', 'night', 'viirs']) {
      asked.length = 0;
      await w.VT.byId[id].load({ at: t });
      times[id] = (/&TIME=([^&]*)/.exec(asked[0]) || [])[1] || '';
    }
    assert.deepStrictEqual(times, { goese: '2026-12-21T14:40:00Z', goesw: '2026-12-21T14:40:00Z',
      hima: '2026-12-21T14:40:00Z', imerg: '2026-12-21T14:30:00Z', night: '', viirs: '2026-12-20' });
  });

  it('keeps the quakes of the feed span before the instant', () => {
    const q = (iso) => ({ properties: { time: at(iso) } });
    const answer = { features: [q('2026-12-14T14:00Z'), q('2026-12-19T23:59Z'), q('2026-12-20T14:10Z'),
      q('2026-12-21T02:00Z'), q('2026-12-21T14:00Z'), q('2026-12-21T14:01Z')] };
    const times = (a) => a.features.map((f) => new Date(f.properties.time).toISOString().slice(0, 16));
    assert.deepStrictEqual(times(clock.quakeWindow(answer, 'all_day', at('2026-12-21T14:00Z'))),
      ['2026-12-20T14:10', '2026-12-21T02:00', '2026-12-21T14:00']);
    assert.deepStrictEqual(times(clock.quakeWindow(answer, '2.5_week', at('2026-12-21T14:00Z'))),
      ['2026-12-19T23:59', '2026-12-20T14:10', '2026-12-21T02:00', '2026-12-21T14:00']);
    assert.deepStrictEqual(clock.quakeWindow({ nope: 1 }, 'all_day', NOW), { nope: 1 }, 'a malformed answer is left to the reader');
  });
});

describe('status lines at an instant', () => {
  // A layer as the catalogue has it (what follows the clock is written in its row).
  const CATALOGUE = loadPage({ scripts: ['lib/satellite.min.js', 'js/core.js'] }).VT.byId;
  const layer = (id, kind, extra) => ({ ...CATALOGUE[id], id, kind, ...extra });
  it('name the instant shown, or say "now only"', () => {
    const t = at('2026-12-21T14:20Z'), now = t + 90 * MIN;
    const cases = [
      [layer('rain', 'raster'), { at: at('2026-12-21T14:20Z') }, 'updated 14:20:00', 'radar 14:20 · 1 h 30 min ago'],
      [layer('goese', 'raster'), { at: at('2026-12-21T14:10Z') }, 'updated latest', 'picture 14:10 · 1 h 40 min ago'],
      [layer('viirs', 'raster'), { at: at('2026-12-20T00:00Z'), day: true }, 'updated 2026-12-20', 'picture of 20 Dec · 1 h 30 min ago'],
      [layer('term', 'raster'), {}, 'updated now', 'sun 14:20 · 1 h 30 min ago'],
      [layer('rain', 'raster'), { at: at('2026-12-21T14:20Z'), limit: { until: at('2026-12-21T15:52Z'), what: 'frames' } }, 'updated 14:20:00',
        'radar 14:20 · 1 h 30 min ago · the source limits requests; next frames at 15:52'],
      [layer('quakeday', 'points'), [], '12 shown', '12 shown · 14:20 · 1 h 30 min ago'],
      [layer('stations', 'points', { sats: true }), [], '3 shown', '3 shown · 14:20 · 1 h 30 min ago'],
      [layer('planes', 'points', { moves: true }), [], '80 shown', 'now only · 80 shown'],
      [layer('planes', 'points'), Object.assign([], { recorded: at('2026-12-21T14:18Z') }), '80 shown', '80 shown · recorded 14:18'],
      [layer('buoys', 'points'), Object.assign([], { recorded: at('2026-12-21T14:18Z'), nowOnly: true }), '9 shown', 'now only · 9 shown'],
      [layer('aurora', 'raster'), {}, 'updated 14:35', 'now only · updated 14:35'],
      [layer('aurora', 'raster'), { recorded: at('2026-12-21T14:15Z') }, 'updated 14:35', 'updated 14:35 · recorded 14:15'],
      [layer('bigradar', 'points'), [], '7 shown', 'now only · 7 shown'],
      // A yearly composite is the same at any instant, and says what it is.
      [layer('night', 'raster'), { at: NOW }, 'yearly composite', 'yearly composite'],
    ];
    for (const [l, result, text, want] of cases) assert.strictEqual(clock.status(l, result, text, t, now), want, l.id);
    assert.strictEqual(clock.status(layer('rain', 'raster'), {}, 'updated 15:50', null, now), 'updated 15:50', 'live: unchanged');
  });
  it('say what a yearly composite is, live too, not when it arrived', () => {
    const w = loadPage({ scripts: ['lib/satellite.min.js', 'js/core.js'] });
    const night = w.VT.byId.night;
    assert.strictEqual(w.VT.statusText(night, { at: NOW }, 0, NOW), 'yearly composite');
    assert.strictEqual(w.VT.statusText(w.VT.byId.goese, { at: at('2026-12-21T15:40Z') }, 0, NOW), 'updated 15:40', 'a picture of its time');
  });
  it('write ages in minutes, hours and days, and older instants with their date', () => {
    const cases = [[0, '0 s ago'], [40 * MIN, '40 min ago'], [2 * HOUR, '2 h ago'], [DAY + 2 * HOUR + 5 * MIN, '26 h 5 min ago'],
      [3 * DAY, '3 days ago']];
    for (const [ms, want] of cases) assert.strictEqual(clock.ago(ms), want);
    assert.strictEqual(clock.when(at('2026-12-18T09:05Z'), NOW), '18 Dec 09:05');
  });
});

// The core loaders at an instant, in a page with the clock and the frame store.
// On the web site: pictures are asked directly first (inside the program, see core-raster).
function pastPage({ get, img }) {
  const w = loadPage({ scripts: ['lib/satellite.min.js', 'js/core.js', 'js/clock.js', 'js/frame-store.js'],
    url: 'https://vantorel.example/vantorel/flat.html' });
  // The page's clock stands at NOW.
  w.Date.now = () => NOW;
  const asked = { get: [], img: [] };
  w.VT.get = (direct, key, params, type) => { asked.get.push([direct, key, params, type]); return get(direct, key, params); };
  w.VT.img = (direct, key, params) => { asked.img.push([direct, key, params]); return img(direct, key, params); };
  return { w, asked };
}
const picture = { width: 256, height: 256 };

describe('past addresses asked by the loaders', () => {
  const frames = { host: 'https://tiles.example', radar: { past: [
    { time: at('2026-12-21T14:10Z') / 1000, path: '/v2/radar/p1410' },
    { time: at('2026-12-21T14:20Z') / 1000, path: '/v2/radar/p1420' },
    { time: at('2026-12-21T14:30Z') / 1000, path: '/v2/radar/p1430' },
  ] } };

  it('RainViewer: the frame path of the instant, directly and through the proxy; a second visit asks nothing', async () => {
    const { w, asked } = pastPage({ get: () => Promise.resolve(frames), img: () => Promise.resolve(picture) });
    const rain = w.VT.byId.rain;
    const res = await rain.load({ at: at('2026-12-21T14:25Z') });
    assert.strictEqual(res.at, at('2026-12-21T14:20Z'));
    assert.strictEqual(asked.img.length, 16);
    assert.ok(asked.img.every((a) => a[0].startsWith('https://tiles.example/v2/radar/p1420/512/2/') && a[2].path === '/v2/radar/p1420'));
    await rain.load({ at: at('2026-12-21T14:10Z') });
    assert.strictEqual(asked.get.length, 1, 'the index is kept for the steps');
    assert.strictEqual(asked.img.length, 32);
    await rain.load({ at: at('2026-12-21T14:20Z') });
    await rain.load({ at: at('2026-12-21T14:29Z') });
    assert.strictEqual(asked.img.length, 32, 'frames already loaded are drawn from memory');
    assert.strictEqual(asked.get.length, 1);
  });

  it('US radar: the time-enabled composite with TIME, and the proxy with w, h and time', async () => {
    const { w, asked } = pastPage({ img: () => Promise.resolve(picture) });
    const res = await w.VT.byId.nexrad.load({ at: at('2026-12-21T14:27Z') });
    const [direct, key, params] = asked.img[0];
    assert.strictEqual(direct, 'https://mesonet.agron.iastate.edu/cgi-bin/wms/nexrad/n0q-t.cgi?SERVICE=WMS&REQUEST=GetMap' +
      '&VERSION=1.1.1&LAYERS=nexrad-n0q-wmst&STYLES=&SRS=EPSG:4326&BBOX=-127,23,-65,51&WIDTH=2400&HEIGHT=1084' +
      '&FORMAT=image/png&TRANSPARENT=true&TIME=2026-12-21T14:25:00Z');
    assert.strictEqual(key, 'iem');
    assert.deepStrictEqual({ ...params }, { w: 2400, h: 1084, time: at('2026-12-21T14:25Z') / 1000 });
    assert.strictEqual(res.at, at('2026-12-21T14:25Z'));
    await w.VT.byId.nexrad.load({});
    assert.match(asked.img[1][0], /\/n0q\.cgi\?.*LAYERS=nexrad-n0q-900913.*&_=\d+$/, 'live as before');
    assert.deepStrictEqual({ ...asked.img[1][2] }, { w: 2400, h: 1084 });
  });

  it('GIBS: TIME at each layer\'s own step, a date for daily layers, none for a timeless one', async () => {
    const { w, asked } = pastPage({ img: () => Promise.resolve(picture) });
    const t = at('2026-12-21T14:47Z');
    const cases = [['goese', '&TIME=2026-12-21T14:40:00Z'], ['imerg', '&TIME=2026-12-21T14:30:00Z'],
      ['sst', '&TIME=2026-12-20'], ['night', '&TRANSPARENT=true']];
    for (const [id, end] of cases) {
      await w.VT.byId[id].load({ at: t });
      assert.ok(asked.img.at(-1)[0].endsWith(end), `${id}: ${asked.img.at(-1)[0]}`);
    }
  });

  it('quakes: the window before the instant from the week feed as read, without a second request', async () => {
    const feed = { features: [
      { properties: { mag: 3, time: at('2026-12-21T10:00Z') }, geometry: { coordinates: [1, 2, 3] } },
      { properties: { mag: 4, time: at('2026-12-21T15:00Z') }, geometry: { coordinates: [4, 5, 6] } },
      { properties: { mag: 5, time: at('2026-12-17T12:00Z') }, geometry: { coordinates: [7, 8, 9] } },
    ] };
    const { w, asked } = pastPage({ get: () => Promise.resolve(feed) });
    const q = w.VT.byId.quakeday;
    assert.strictEqual((await q.load({})).length, 3, 'live: the whole feed');
    assert.deepStrictEqual([asked.get[0][1], { ...asked.get[0][2] }], ['usgs', { f: 'all_day' }]);
    // In the past the 24 hours before the instant reach beyond the day feed: the week feed holds them.
    const cases = [['2026-12-21T14:00Z', ['M3.0 ']], ['2026-12-21T09:00Z', []], ['2026-12-18T00:00Z', ['M5.0 ']]];
    for (const [t, want] of cases) assert.deepStrictEqual([...(await q.load({ at: at(t) }))].map((p) => p.name), want, t);
    assert.deepStrictEqual(asked.get.slice(1).map((g) => g[2].f), ['all_week'], 'read once for every instant');
  });

  it('quakes: beyond the week feed a hint that says how far quakes go back, asking nothing', async () => {
    const { w, asked } = pastPage({ get: () => Promise.resolve({ features: [] }) });
    for (const t of ['2026-12-14T15:40Z', '2026-12-01T00:00Z']) {
      await assert.rejects(w.VT.byId.quakeday.load({ at: at(t) }), (err) => err.kind === 'hint' && err.message === 'quakes go back 7 days', t);
    }
    assert.deepStrictEqual(asked.get, []);
    await w.VT.byId.quakeday.load({ at: at('2026-12-14T15:50Z') });
    assert.deepStrictEqual(asked.get.map((g) => g[2].f), ['all_week'], 'within the week: its last part');
  });

  it('satellites and their tracks at an instant agree with satellite.js itself', async () => {
    const tle = ['ISS (ZARYA)', '1 25544U 98067A   26354.50000000  .00016717  00000-0  10270-3 0  9002',
      '2 25544  51.6400 208.9163 0006317  69.9862  25.2906 15.49560532  1234'].join('\n');
    const { w } = pastPage({ get: () => Promise.resolve(tle) });
    const t = at('2026-12-21T14:20Z');
    const [iss] = await w.VT.byId.stations.load({ at: t });
    const direct = (when) => {
      const pv = satellite.propagate(satellite.twoline2satrec(tle.split('\n')[1], tle.split('\n')[2]), new Date(when));
      const geo = satellite.eciToGeodetic(pv.position, satellite.gstime(new Date(when)));
      return [satellite.degreesLat(geo.latitude), satellite.degreesLong(geo.longitude), geo.height];
    };
    const [lat, lng, h] = direct(t);
    assert.ok(Math.abs(iss.lat - lat) < 1e-9 && Math.abs(iss.lng - lng) < 1e-9 && Math.abs(iss.altkm - h) < 1e-6,
      `${iss.lat},${iss.lng},${iss.altkm} vs ${lat},${lng},${h}`);
    const track = w.VT.track(iss, 100, t);
    assert.strictEqual(track.length, 101);
    const [tl, tg] = direct(t + 50 * MIN);
    assert.ok(Math.abs(track[50][0] - tl) < 1e-9 && Math.abs(track[50][1] - tg) < 1e-9, 'minute 50 of the track');
  });

  it('the day/night line is drawn for the sun at the instant, as the sun formula gives it', async () => {
    const { w } = pastPage({});
    const seen = [];
    const sunPos = w.VT.sunPos;
    w.VT.sunPos = (t) => { seen.push(t); return sunPos(t); };
    const t = at('2026-06-21T12:00Z');
    await w.VT.byId.term.load({ at: t });
    assert.deepStrictEqual(seen, [t]);
    // The formula, written out: days since J2000 noon, mean longitude and anomaly, ecliptic
    // longitude, obliquity, declination, right ascension and sidereal time.
    const rad = Math.PI / 180, mod = (a, m) => ((a % m) + m) % m;
    const n = (t - Date.UTC(2000, 0, 1, 12)) / DAY;
    const L = mod(280.46 + 0.9856474 * n, 360), g = mod(357.528 + 0.9856003 * n, 360) * rad;
    const lam = (L + 1.915 * Math.sin(g) + 0.02 * Math.sin(2 * g)) * rad, eps = (23.439 - 0.0000004 * n) * rad;
    const dec = Math.asin(Math.sin(eps) * Math.sin(lam)) / rad;
    const ra = Math.atan2(Math.cos(eps) * Math.sin(lam), Math.cos(lam)) / rad;
    const lng = mod(ra - mod(18.697374558 + 24.06570982441908 * n, 24) * 15 + 540, 360) - 180;
    const p = sunPos(t);
    assert.ok(Math.abs(p.lat - dec) < 1e-9 && Math.abs(p.lng - lng) < 1e-9, `${p.lat},${p.lng} vs ${dec},${lng}`);
  });
});

// The page's clock is pinned: two hours back from just after midnight is the day before.
describe('the engine at an instant', () => {
  const SCRIPTS = ['js/clock.js', 'js/frame-store.js'];
  const steps = [
    // [the page's now, instant two hours back, status of the satellites there, of the radar 20 minutes later]
    ['2026-12-21T15:47:30Z', '2026-12-21T13:40Z', '1 shown · 13:40 · 2 h 7 min ago', 'radar 14:00 · 1 h 47 min ago'],
    ['2026-12-21T00:30:00Z', '2026-12-20T22:30Z', '1 shown · 20 Dec 22:30 · 2 h ago', 'radar 20 Dec 22:50 · 1 h 40 min ago'],
    ['2026-12-21T02:05:00Z', '2026-12-21T00:00Z', '1 shown · 00:00 · 2 h 5 min ago', 'radar 00:20 · 1 h 45 min ago'],
  ];
  for (const [now, two, satsSays, rainSays] of steps) it(`loads the layers that follow the clock again, moves satellites, and says "now only" for the rest (now ${now})`, async () => {
    const { w, VT, clock: timers } = enginePage({ scripts: SCRIPTS, now: at(now), stored: JSON.stringify({ on: ['rain', 'bigradar', 'stations'], op: {} }) });
    const rain = manualLoader(VT.byId.rain);
    const big = manualLoader(VT.byId.bigradar);
    const sats = manualLoader(VT.byId.stations);
    const moved = [];
    VT.satMove = (list, t) => moved.push(t);
    const view = fakeView();
    const eng = VT.engine(view);
    eng.start();
    rain[0].resolve({ canvas: 'R0', time: '15:40' });
    big[0].resolve([{ lat: 1, lng: 2 }]);
    sats[0].resolve([{ lat: 3, lng: 4 }]);
    await flush();
    assert.strictEqual(rain[0].ctx.at, null, 'live loads carry no instant');

    const t = at(two);
    eng.travel(t);
    assert.strictEqual(rain.length, 2);
    assert.strictEqual(rain[1].ctx.at, t);
    assert.strictEqual(big.length, 1, 'a layer without a past is not loaded again');
    assert.strictEqual(sats.length, 1, 'satellites are moved, not loaded');
    assert.deepStrictEqual(moved, [t]);
    assert.strictEqual(view.of('points', 'stations').at(-1)[3], true, 'moved in place');
    assert.match(status(w, 'bigradar')[0], /^now only · 1 shown$/);
    assert.strictEqual(status(w, 'stations')[0], satsSays);
    await timers.advance(3000);
    assert.deepStrictEqual(moved, [t], 'the satellite tick leaves them at the instant');

    // A step while the load runs: one more load, for the newest instant, when it ends.
    eng.travel(t + 10 * MIN);
    eng.travel(t + 20 * MIN);
    assert.strictEqual(rain.length, 2);
    rain[1].resolve({ canvas: 'R1', time: 'x', at: t });
    await flush();
    assert.strictEqual(rain.length, 3);
    assert.strictEqual(rain[2].ctx.at, t + 20 * MIN);
    rain[2].resolve({ canvas: 'R2', time: 'x', at: t + 20 * MIN });
    await flush();
    assert.strictEqual(status(w, 'rain')[0], rainSays);

    // The satellite tick keeps them at the instant; live again reloads and moves to now.
    eng.travel(null);
    assert.strictEqual(rain.length, 4);
    assert.strictEqual(rain[3].ctx.at, null);
    assert.strictEqual(moved.at(-1), null);
    const count = moved.length;
    await timers.advance(3000);
    assert.deepStrictEqual(moved.slice(count), [null], 'live, the tick moves them again');
    assert.deepStrictEqual(status(w, 'bigradar'), ['1 shown', 'st ok']);
  });

  const PIN = at('2026-12-21T00:30:00Z'), HOUR_BACK = at('2026-12-20T23:30Z');

  it('preloads, without showing, what the layers that follow the clock show at an instant', async () => {
    const on = ['stations', 'rain', 'bigradar', 'quakeday', 'goese'];
    const { VT } = enginePage({ scripts: SCRIPTS, now: PIN, stored: JSON.stringify({ on, op: {} }) });
    const loads = Object.fromEntries(on.map((id) => [id, manualLoader(VT.byId[id])]));
    const view = fakeView();
    const eng = VT.engine(view);
    assert.deepStrictEqual([...eng.clocked()], ['rain', 'quakeday', 'goese'], 'satellites move and a layer without a past stays');
    const t = HOUR_BACK;
    let settled = false;
    eng.preload(t).then(() => { settled = true; });
    for (const id of on) assert.strictEqual(loads[id].length, eng.clocked().includes(id) ? 1 : 0, id);
    assert.strictEqual(loads.rain[0].ctx.at, t);
    assert.strictEqual(loads.rain[0].ctx.bounds, view.box, 'asked as the load at that instant would ask');
    assert.strictEqual(eng.at, null, 'the clock stays');
    loads.rain[0].resolve({ canvas: 'R' });
    loads.quakeday[0].reject(new Error('HTTP 502'));
    await flush();
    assert.strictEqual(settled, false, 'waits for every layer');
    loads.goese[0].resolve({ canvas: 'G' });
    await flush();
    assert.strictEqual(settled, true, 'a failure settles it too');
    assert.deepStrictEqual(view.calls, [], 'nothing shown');
  });

  it('tells who follows it of changes and of travel', () => {
    const { VT } = enginePage({ scripts: SCRIPTS, now: PIN, stored: JSON.stringify({ on: ['term'], op: {} }) });
    manualLoader(VT.byId.term);
    manualLoader(VT.byId.rain);
    const eng = VT.engine(fakeView());
    const heard = [];
    eng.on('change', (v) => heard.push(['change', v]));
    eng.on('travel', (v) => heard.push(['travel', v]));
    const t = HOUR_BACK;
    eng.toggle('rain', true);
    eng.opacity('term', 0.4);
    eng.toggle('rain', false);
    eng.travel(t);
    eng.travel(undefined);
    eng.moved();
    eng.toggle('nope', true);
    assert.deepStrictEqual(heard, [['change', undefined], ['change', undefined], ['change', undefined],
      ['travel', t], ['travel', null]], 'no instant is live; moves and unknown ids say nothing');
    assert.throws(() => eng.on('chnage', () => {}), /no event chnage/);
  });

  it('does not turn a failed layer\'s error into a status of success', async () => {
    const { w, VT } = enginePage({ scripts: SCRIPTS, now: PIN, stored: JSON.stringify({ on: ['bigradar'], op: {} }) });
    const big = manualLoader(VT.byId.bigradar);
    const eng = VT.engine(fakeView());
    eng.start();
    big[0].resolve([]);
    await flush();
    eng.toggle('bigradar', true);
    big[1].reject(new Error('HTTP 502'));
    await flush();
    eng.travel(HOUR_BACK);
    assert.deepStrictEqual(status(w, 'bigradar'), ['HTTP 502', 'st err']);
  });
});
