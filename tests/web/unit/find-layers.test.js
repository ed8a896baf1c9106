// The search over what the layers hold: which points a query finds, in which group
// and order, and what a search that finds nothing says.
'use strict';
const { describe, it } = require('node:test');
const assert = require('node:assert');
const find = require('../../../www/js/find-layers.js');

// A few points per kind, shaped as the loaders make them (name, and terms where the
// card shows more: a satellite's catalogue number, an aircraft's registration and type).
const DATA = {
  stations: [{ name: 'ISS (ZARYA)', terms: '25544', lat: 10, lng: 20 }, { name: 'CSS (TIANHE)', terms: '48274', lat: 1, lng: 2 }],
  starlink: [{ name: 'STARLINK-1007', terms: '44713', lat: 3, lng: 4 }],
  planes: [
    { name: 'DLH4AB', terms: 'DLH4AB D-AIBL A20N 3c6444', lat: 50, lng: 8 },
    { name: 'N12345', terms: ' N12345 C172 a1b2c3', lat: 40, lng: -100 },
  ],
  mil: [{ name: 'RCH123', terms: 'RCH123 05-5140 C17 ae1234', lat: 38, lng: -77 }],
  quakeday: [{ name: 'M4.5 10 km SSW of Ridgecrest, CA', lat: 35.6, lng: -117.7 }],
  quakeweek: [{ name: 'M2.6 Isla de Ometepe, Nicaragua', lat: 11.5, lng: -85.6 }],
  seismic: [{ name: 'IU.ANMO Albuquerque, New Mexico', lat: 34.9, lng: -106.5 }],
  radio: [{ name: 'Radio Zürich', lat: 47.4, lng: 8.5 }],
  kiwi: [{ name: 'KiwiSDR Twente', lat: 52.2, lng: 6.9 }],
  bells: [{ name: 'St Mary\u2019s Church', lat: 51.5, lng: -0.1 }, { name: 'Église Saint-Pierre', lat: 48.8, lng: 2.3 },
    { name: 'Church of the Holy Cross', lat: 52, lng: 0 }],
  osmlight: [{ name: 'Cap Fréhel lighthouse', lat: 48.7, lng: -2.3 }],
  // A picture layer's result is no list and holds nothing to search.
  rain: { canvas: {} },
};
const BY_ID = { stations: { sats: true }, starlink: { sats: true } };

// Each group as "kind: names".
const groups = (q) => find.search(DATA, q, BY_ID).groups.map((g) => `${g.key}: ${g.items.map((m) => m.point.name).join(' | ')}`);

describe('searching what the layers hold', () => {
  const cases = [
    ['a satellite by name', 'iss', ['sat: ISS (ZARYA)']],
    ['a satellite by catalogue number', '44713', ['sat: STARLINK-1007']],
    ['an aircraft by callsign', 'dlh4', ['air: DLH4AB']],
    ['an aircraft by registration', 'd-aibl', ['air: DLH4AB']],
    ['aircraft by type, civil and military together', 'c17', ['air: N12345 | RCH123']],
    ['a quake by place text', 'ridgecrest', ['quake: M4.5 10 km SSW of Ridgecrest, CA']],
    ['a seismic station', 'anmo', ['station: IU.ANMO Albuquerque, New Mexico']],
    ['a radio station, without its accent', 'zurich', ['station: Radio Zürich']],
    ['a receiver', 'twente', ['receiver: KiwiSDR Twente']],
    ['a bell tower, accents folded both ways', 'ÉGLISE saint', ['bell: Église Saint-Pierre']],
    ['another site', 'frehel', ['site: Cap Fréhel lighthouse']],
    ['every word, in any order', 'mexico albuquerque', ['station: IU.ANMO Albuquerque, New Mexico']],
    ['one word missing finds nothing', 'albuquerque paris', []],
    ['kinds in their order', 'st',
      ['sat: STARLINK-1007', 'quake: M4.5 10 km SSW of Ridgecrest, CA', 'bell: St Mary\u2019s Church']],
    ['a name starting with the word first', 'church', ['bell: Church of the Holy Cross | St Mary\u2019s Church']],
    ['nothing', 'atlantis nowhere', []],
    ['white space only', '   ', []],
  ];
  for (const [label, q, want] of cases) it(label, () => assert.deepStrictEqual(groups(q), want));

  it('gives each match its layer and the point itself, to open and fly to', () => {
    const r = find.search(DATA, 'tianhe', BY_ID);
    assert.strictEqual(r.total, 1);
    assert.strictEqual(r.groups[0].items[0].point, DATA.stations[1]);
    assert.strictEqual(r.groups[0].items[0].layer, 'stations');
    assert.strictEqual(r.groups[0].text, 'Satellites');
  });

  it('lists a few per kind and counts them all', () => {
    const many = Array.from({ length: 30 }, (_, i) => ({ name: `ONEWEB-${i}`, terms: String(40000 + i) }));
    many.push({ name: 'X ONEWEB', terms: '1' });
    const r = find.search({ oneweb: many }, 'oneweb', { oneweb: { sats: true } });
    assert.strictEqual(r.total, 31);
    assert.strictEqual(r.groups[0].total, 31);
    assert.deepStrictEqual(r.groups[0].items.map((m) => m.point.name),
      Array.from({ length: find.PER_KIND }, (_, i) => `ONEWEB-${i}`));
  });

  it('follows a list that was replaced by a refresh', () => {
    const data = { planes: [{ name: 'AAA111' }] };
    assert.strictEqual(find.search(data, 'aaa', {}).total, 1);
    data.planes = [{ name: 'BBB222' }];
    assert.strictEqual(find.search(data, 'aaa', {}).total, 0);
    assert.strictEqual(find.search(data, 'bbb', {}).total, 1);
  });

  it('says what was searched when nothing is found', () => {
    assert.strictEqual(find.nothingText('  Atlantis nowhere '), 'Nothing found for \'Atlantis nowhere\'');
  });
});

describe('searching in slices as the user types', () => {
  // A clock that moves a millisecond each time it is read, and tasks run by hand.
  function hand() {
    let t = 0;
    const tasks = [];
    return { now: () => t++, later: (fn) => tasks.push(fn), tasks, run() { while (tasks.length) tasks.shift()(); } };
  }
  const many = () => Array.from({ length: 10 * find.CHUNK + 5 }, (_, i) => ({ name: `Tower ${i}${i % 997 ? '' : ' saint'}` }));

  it('gives what the whole search gives, in the same groups and order', () => {
    for (const q of ['st', 'church', 'a20n', '25544', 'ome', 'zzz', '']) {
      const h = hand();
      let got = null;
      find.searchInSlices(DATA, q, BY_ID, { now: h.now, later: h.later, done: (r) => { got = r; } });
      h.run();
      assert.deepStrictEqual(got, find.search(DATA, q, BY_ID), q);
    }
  });
  it('folds and scans new lists a few chunks per slice, letting the page go on between', () => {
    const h = hand();
    const data = { bells: many(), osmbells: many() };
    let got = null, slices = 1;
    find.searchInSlices(data, 'saint', {}, { now: h.now, later: (fn) => { slices++; h.later(fn); }, sliceMs: 3, done: (r) => { got = r; } });
    assert.strictEqual(got, null, 'not through within the first slice');
    h.run();
    // A slice of 3 ms on a clock that moves 1 ms a read holds three chunks: the 22 chunks
    // of the two lists take 8 slices.
    assert.strictEqual(slices, 8);
    assert.strictEqual(got.total, find.search(data, 'saint', {}).total);
    assert.ok(got.total > 0, 'the towers with saint in their names');
  });
  it('a search cancelled by a newer text never answers', () => {
    const h = hand();
    const heard = [];
    const first = find.searchInSlices({ bells: many() }, 'tower 1', {}, { now: h.now, later: h.later, sliceMs: 2, done: () => heard.push('first') });
    first.cancel();
    find.searchInSlices({ bells: many() }, 'tower 2', {}, { now: h.now, later: h.later, sliceMs: 2, done: () => heard.push('second') });
    h.run();
    assert.deepStrictEqual(heard, ['second']);
  });
});
