// The point layers' lists and filters: each list's order, what each filter keeps and
// how the status line says it, the filters through the shared address and back, and
// the engine handing the view and the status line what the filters leave.
'use strict';
const { describe, it } = require('node:test');
const assert = require('node:assert');
const { flush, fakeView, manualLoader, enginePage, status } = require('./engine-fakes');

const F = require('../../../www/js/point-filters.js');

const NOW = Date.parse('2026-12-21T15:00:00Z');
const HOUR = 3600000;
const names = (list) => list.map((p) => p.name);

// Quakes as the loader gives them (mag, time), one without a time.
const QUAKES = [
  { name: 'M2.1 a', mag: 2.1, time: NOW - 10 * 60000 },
  { name: 'M4.0 b', mag: 4, time: NOW - 5 * HOUR },
  { name: 'M6.3 c', mag: 6.3, time: NOW - 30 * HOUR },
  { name: 'M4.6 d', mag: 4.6, time: NaN },
  { name: 'M0.0 e', mag: 0, time: NOW - 2 * HOUR },
];
// Aircraft: feet (0 on the ground), knots (NaN unknown), military flag.
const PLANES = [
  { name: 'DLH4', ft: 38000, kt: 452, mil: false },
  { name: 'RCH101', ft: 24000, kt: 380, mil: true },
  { name: 'N123', ft: 0, kt: NaN, mil: false },
  { name: 'C172', ft: 3500, kt: 95, mil: false },
  { name: 'F16', ft: 30000, kt: 510, mil: true },
];
const BUOYS = [
  { name: '41001 EAST HATTERAS', kind: 'buoy' }, { name: '21413 TOKYO', kind: 'dart' }, { name: '0Y2W3 Sturgeon', kind: 'fixed' },
];

describe('a point layer list\'s order', () => {
  const cases = [
    ['quakes, newest first (no time last)', 'quakeday', QUAKES, 'time', ['M2.1 a', 'M0.0 e', 'M4.0 b', 'M6.3 c', 'M4.6 d']],
    ['quakes, largest first', 'quakeweek', QUAKES, 'mag', ['M6.3 c', 'M4.6 d', 'M4.0 b', 'M2.1 a', 'M0.0 e']],
    ['quakes, the first order when none is chosen', 'quakeday', QUAKES, undefined, ['M2.1 a', 'M0.0 e', 'M4.0 b', 'M6.3 c', 'M4.6 d']],
    ['aircraft, highest first', 'planes', PLANES, 'alt', ['DLH4', 'F16', 'RCH101', 'C172', 'N123']],
    ['aircraft, fastest first (no speed last)', 'mil', PLANES, 'speed', ['F16', 'DLH4', 'RCH101', 'C172', 'N123']],
    ['buoys by name', 'buoys', BUOYS, 'name', ['0Y2W3 Sturgeon', '21413 TOKYO', '41001 EAST HATTERAS']],
    ['another layer by name, an order it does not have ignored', 'radio', BUOYS, 'mag', ['0Y2W3 Sturgeon', '21413 TOKYO', '41001 EAST HATTERAS']],
  ];
  for (const [label, id, list, key, want] of cases) {
    it(label, () => {
      const before = names(list);
      assert.deepStrictEqual(names(F.sorted(id, list, key)), want);
      assert.deepStrictEqual(names(list), before, 'the layer\'s own list keeps its order');
    });
  }
});

describe('what a filter keeps and how it is said', () => {
  const cases = [
    ['least magnitude', 'quakeday', QUAKES, { mag: '4' }, ['M4.0 b', 'M6.3 c', 'M4.6 d'], 'M ≥ 4'],
    ['magnitude and age together', 'quakeweek', QUAKES, { mag: '4', age: '6' }, ['M4.0 b'], 'M ≥ 4 · last 6 hours'],
    ['age drops a quake without a time', 'quakeday', QUAKES, { age: '24' }, ['M2.1 a', 'M4.0 b', 'M0.0 e'], 'last 24 hours'],
    ['on the ground', 'planes', PLANES, { alt: 'ground' }, ['N123'], 'on the ground'],
    ['below 10,000 ft, not the ground', 'planes', PLANES, { alt: 'low' }, ['C172'], 'below 10,000 ft'],
    ['the middle band holds its ends', 'planes', PLANES, { alt: 'mid' }, ['RCH101', 'F16'], '10,000–30,000 ft'],
    ['above 30,000 ft', 'planes', PLANES, { alt: 'high' }, ['DLH4'], 'above 30,000 ft'],
    ['military only', 'planes', PLANES, { mil: '1' }, ['RCH101', 'F16'], 'military only'],
    ['band and military', 'planes', PLANES, { alt: 'mid', mil: '1' }, ['RCH101', 'F16'], '10,000–30,000 ft · military only'],
    ['a station kind', 'buoys', BUOYS, { kind: 'dart' }, ['21413 TOKYO'], 'dart only'],
  ];
  for (const [label, id, list, chosen, want, said] of cases) {
    it(label, () => {
      const s = F.apply(id, list, chosen, NOW);
      assert.deepStrictEqual(names(s.list), want);
      assert.strictEqual(s.of, list.length);
      assert.strictEqual(s.said, said);
    });
  }
  it('leaves a list whole when nothing the layer knows is chosen', () => {
    for (const [id, chosen] of [['quakeday', {}], ['quakeday', { mag: '3.9' }], ['mil', { mil: '1' }], ['radio', { kind: 'x' }],
      ['planes', { alt: 'orbit' }], ['buoys', { kind: '<b>' }]]) {
      assert.strictEqual(F.apply(id, PLANES, chosen, NOW), null, `${id} ${JSON.stringify(chosen)}`);
    }
  });
  it('counts ages from the instant given, not the machine\'s clock', () => {
    assert.deepStrictEqual(names(F.apply('quakeday', QUAKES, { age: '1' }, NOW - 4.5 * HOUR).list), ['M4.0 b']);
  });
  it('lists the kinds a layer holds for its kind filter', () => {
    assert.deepStrictEqual(F.kinds(BUOYS.concat([{ kind: 'dart' }, { kind: '' }, {}])), ['buoy', 'dart', 'fixed']);
  });
});

describe('the filters in the shared address', () => {
  it('writes the chosen filters and reads the same back', () => {
    const chosen = { quakeday: { mag: '4.5', age: '6' }, planes: { alt: 'high', mil: '1' }, buoys: { kind: 'oil rig' } };
    const text = F.write(chosen);
    assert.strictEqual(text, 'quakeday.mag:4.5,quakeday.age:6,planes.alt:high,planes.mil:1,buoys.kind:oil%20rig');
    assert.deepStrictEqual(F.read(decodeURIComponent(text)), chosen);
    assert.strictEqual(F.write({}), '');
  });
  it('takes only known layers, keys and choices, the first of each', () => {
    const cases = [
      ['quakeday.mag:4,quakeday.mag:6', { quakeday: { mag: '4' } }],
      ['quakeday.mag:3.9,quakeday.size:4,radio.kind:x,nope.mag:4', {}],
      ['constructor.mag:4,__proto__.mag:4,quakeday.__proto__:4', {}],
      ['planes.mil:yes,planes.alt:ground,mil.mil:1', { planes: { alt: 'ground' } }],
      ['buoys.kind:<b>,buoys.kind:', {}],
      ['quakeday.mag4,quakeday:mag:4,.mag:4,quakeday.:4', {}],
      ['', {}],
    ];
    for (const [text, want] of cases) assert.deepStrictEqual(F.read(text), want, text);
  });
  it('goes through the page\'s address with the layers and comes back', () => {
    const { w } = enginePage({ scripts: ['js/clock.js', 'js/point-filters.js', 'js/share-link.js'], lines: false });
    const q = w.VT.share.write({ state: { on: ['quakeday', 'planes'], op: {} }, base: null, at: null,
      filters: w.VT.pointFilters.write({ quakeday: { mag: '4' }, planes: { mil: '1' } }) });
    assert.strictEqual(q, '?l=quakeday,planes&f=quakeday.mag:4,planes.mil:1');
    const back = JSON.parse(JSON.stringify(w.VT.share.read(q, { bases: [] })));
    assert.deepStrictEqual(back.filters, { quakeday: { mag: '4' }, planes: { mil: '1' } });
    assert.deepStrictEqual(back.state.on, ['quakeday', 'planes']);
  });
});

describe('filters on the map and in the status line', () => {
  it('hands the view what the filters leave, says "N of M shown · filters", and follows a change at once', async () => {
    const { w, VT } = enginePage({ stored: '{"on":["quakeday"],"op":{}}', scripts: ['js/point-filters.js'] });
    const loads = manualLoader(VT.byId.quakeday);
    const view = fakeView();
    const eng = VT.engine(view);
    const chosen = { mag: '4' };
    eng.sift = (id, list) => VT.pointFilters.apply(id, list, chosen, NOW);
    const heard = [];
    eng.on('shown', (id) => heard.push(id));
    eng.start();
    const list = QUAKES.map((q) => Object.assign({ lat: 1, lng: 2 }, q));
    loads[0].resolve(list);
    await flush();
    assert.deepStrictEqual(names(view.of('points', 'quakeday')[0][2]), ['M4.0 b', 'M6.3 c', 'M4.6 d']);
    assert.deepStrictEqual(status(w, 'quakeday'), ['3 of 5 shown · M ≥ 4', 'st ok']);

    chosen.mag = '6';
    eng.resift('quakeday');
    assert.strictEqual(loads.length, 1, 'a change of filters loads nothing');
    assert.deepStrictEqual(names(view.of('points', 'quakeday')[1][2]), ['M6.3 c']);
    assert.deepStrictEqual(names(eng.shown('quakeday')), ['M6.3 c']);
    assert.deepStrictEqual(status(w, 'quakeday'), ['1 of 5 shown · M ≥ 6', 'st ok']);

    delete chosen.mag;
    eng.resift('quakeday');
    assert.strictEqual(view.of('points', 'quakeday')[2][2].length, 5);
    assert.deepStrictEqual(status(w, 'quakeday'), ['5 shown', 'st ok']);
    assert.deepStrictEqual(heard, ['quakeday', 'quakeday', 'quakeday']);
  });
  it('keeps the notes of a stale copy after the count', () => {
    const { VT } = enginePage({ lines: false });
    assert.strictEqual(VT.statusText(VT.byId.planes, Object.assign([], { copy: { age: 840 } }), 84, 0, { of: 312, said: 'military only' }),
      '84 of 312 shown · military only · copy from 14 min ago, source not answering');
    assert.strictEqual(VT.shownText(1234, { of: 5000, said: '' }), (1234).toLocaleString() + ' of ' + (5000).toLocaleString() + ' shown');
  });
});
