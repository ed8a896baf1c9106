// Pure logic of the bell atlas: search folding, the tenor note, dot geometry,
// picking, the address fragment, filters and the nearest tower.
'use strict';
const { describe, it } = require('node:test');
const assert = require('node:assert');
require('../../../www/js/core.js');
const A = require('../../../www/js/bells.js');

const near = (got, want, d = 0.005) => assert.ok(Math.abs(got - want) < d, `${got} is not ${want}`);

describe('search folding', () => {
  it('lower-cases, decomposes and strips combining marks', () => {
    const cases = [
      ['Église Saint-Étienne', 'eglise saint-etienne'],
      ['São José', 'sao jose'],
      ['Sankt Märtens', 'sankt martens'],
      ['Kościół', 'koscioł'],           // ł has no decomposition and stays
      ['e\u0301glise', 'eglise'],         // already decomposed input
      ['ÅNGBY', 'angby'],
      [null, ''],
    ];
    for (const [input, want] of cases) assert.strictEqual(A.fold(input), want, String(input));
  });

  it('splits the search text into words at runs of white space', () => {
    const cases = [
      ['', []],
      ['   ', []],
      ['Église', ['eglise']],
      ['  Saint \t  ÉTIENNE  ', ['saint', 'etienne']],
    ];
    for (const [q, want] of cases) assert.deepStrictEqual(A.words(q), want, JSON.stringify(q));
  });

  it('needs every word, in any order, across name, place and detail', () => {
    const row = [0, 0, 'Église Notre-Dame', 0, 1, '', 'built 1350', 'Reims', '', '', '', ''];
    const hay = A.haystack(row);
    const cases = [
      ['eglise', true],
      ['reims eglise', true],
      ['1350 notre', true],
      ['notre paris', false],
      ['built reims dame', true],
    ];
    for (const [q, want] of cases) assert.strictEqual(A.hasWords(hay, A.words(q)), want, q);
  });
});

describe('tenor note to strike frequency', () => {
  const cases = [
    ['A', 220],
    ['E♭', 155.56],
    ['Eb', 155.56],
    ['E ♭ in 9 cwt', 155.56],
    ['C', 130.81],
    ['B', 246.94],
    ['B♭', 233.08],
    ['F#', 185.0],
    ['F♯', 185.0],
    ['21–1–3 in D', 146.83],
    ['tenor G', 196.0],
    ['about 12 cwt in a', 293.66],  // only capitals count
    ['Hb', 293.66],
    ['', 293.66],
    [undefined, 293.66],
  ];
  for (const [tenor, hz] of cases) it(`${JSON.stringify(tenor)} sounds at ${hz} Hz`, () => near(A.tenorHz(tenor), hz));
});

describe('dot geometry', () => {
  it('sizes dots by zoom', () => {
    const want = { 0: 1.6, 3: 1.6, 4: 2.6, 6: 2.6, 7: 4, 10: 4, 11: 6, 19: 6 };
    for (const z of Object.keys(want)) assert.strictEqual(A.radius(Number(z)), want[z], `zoom ${z}`);
  });

  it('grows bounds by 5 % of their size on every side', () => {
    assert.deepStrictEqual(A.grow({ s: 10, w: -20, n: 30, e: 20 }), { s: 9, w: -22, n: 31, e: 22 });
  });

  it('plots a tower on the copy of the world that is in view', () => {
    const cases = [
      [{ s: -30, w: -200, n: 10, e: -160 }, -17, 179.9, -180.1],  // view across the antimeridian, west side
      [{ s: -30, w: 160, n: 10, e: 200 }, -17, -179.9, 180.1],     // east side
      [{ s: -30, w: 160, n: 10, e: 200 }, -17, 179.9, 179.9],
      [{ s: -30, w: -10, n: 10, e: 10 }, -17, 179.9, null],
      [{ s: -30, w: -200, n: 10, e: -160 }, 40, 179.9, null],       // latitude outside
    ];
    for (const [b, lat, lng, want] of cases) {
      const got = A.plotLng(lat, lng, b);
      if (want === null) assert.strictEqual(got, null);
      else near(got, want, 1e-9);
    }
  });

  it('picks the nearest dot closer than 12 px, the earlier on a tie', () => {
    const hx = [100, 120, 100, 300], hy = [100, 100, 100, 300];
    const cases = [
      [[101, 100], 0],
      [[110, 100], 0],      // equal distance to 0 and 1
      [[119, 100], 1],
      [[300, 311.9], 3],
      [[300, 312], -1],     // exactly 12 px is too far
      [[200, 200], -1],
    ];
    for (const [[x, y], want] of cases) assert.strictEqual(A.nearest(hx, hy, hx.length, x, y, A.PICK_PX), want, `${x},${y}`);
    assert.strictEqual(A.nearest(hx, hy, 2, 300, 300, 12), -1, 'only the first count entries are searched');
  });
});

describe('address fragment', () => {
  it('reads exactly two finite numbers', () => {
    const cases = [
      ['#51.50735,-0.12776', [51.50735, -0.12776]],
      ['48.85,2.35', [48.85, 2.35]],
      ['# 1 , 2 ', [1, 2]],
      ['#1,2,0.08', null],
      ['#1', null],
      ['#', null],
      ['', null],
      ['#1,', null],
      ['#,2', null],
      ['#a,b', null],
      ['#Infinity,2', null],
      ['#1e2,3', [100, 3]],
    ];
    for (const [hash, want] of cases) assert.deepStrictEqual(A.readFragment(hash), want, hash);
  });

  it('writes five decimals', () => {
    assert.strictEqual(A.fragment(51.507351234, -0.1), '#51.50735,-0.10000');
  });

  it('finds the tower with the least sum of differences, the first on a tie', () => {
    const rows = [[10, 10], [10.0005, 10], [9.9995, 10], [20, 20]];
    assert.deepStrictEqual(A.closest(rows, 10.0004, 10), { i: 1, d: A.closest(rows, 10.0004, 10).d });
    assert.strictEqual(A.closest(rows, 10, 10.0005).i, 0);
    assert.strictEqual(A.closest(rows, 10.00025, 10).i, 0, 'tie between rows 0 and 1');
    assert.deepStrictEqual(A.closest([], 1, 1), { i: -1, d: Infinity });
  });
});

describe('inventory and filters', () => {
  const status = ['standing', 'ruin', 'gone', 'standing'];
  const rows = [
    [0, 0, 'A', 0, 1, '', '', '', '', '', '', ''],
    [0, 0, 'B', 1, 4, '', '', '', '', '', '', ''],
    [0, 0, 'C', 2, 6, '', '', '', '', '', '', ''],
    [0, 0, 'D', 3, 8, '', '', '', '', '', '', ''],
    [0, 0, 'E', 7, 15, '', '', '', '', '', '', ''],   // status index without a name
    [0, 0, 'F', 0, 0, '', '', '', '', '', '', ''],    // no source
  ];

  it('counts rows per status name and skips unknown indices', () => {
    assert.deepStrictEqual(A.counts(status, rows), { standing: 3, ruin: 1, gone: 1 });
  });

  it('accepts only a document with a row array', () => {
    const cases = [[{ t: [] }, true], [{ status: [] }, false], [null, false], [[], false], ['x', false], [{ t: {} }, false]];
    for (const [doc, want] of cases) assert.strictEqual(A.usable(doc), want, JSON.stringify(doc));
  });

  it('selects rows by status flag, source bits and words', () => {
    const hay = rows.map(A.haystack);
    const all = [true, true, true, true];
    const cases = [
      ['all on', { on: all, mask: 15, words: [] }, [0, 1, 2, 3]],
      ['Dove’s Guide off hides bits only 4', { on: all, mask: 11, words: [] }, [0, 2, 3]],
      ['only Wikidata', { on: all, mask: 2, words: [] }, [2]],
      ['ruin off', { on: [true, false, true, true], mask: 15, words: [] }, [0, 2, 3]],
      ['no source', { on: all, mask: 0, words: [] }, []],
      ['a word', { on: all, mask: 15, words: ['c'] }, [2]],
    ];
    for (const [what, f, want] of cases) assert.deepStrictEqual(A.select(rows, { hay, ...f }), want, what);
  });

  it('writes the count line', () => {
    const cases = [
      [0, '0 matches'],
      [1, '1 match'],
      [2, '2 matches'],
      [300, '300 matches'],
      [301, '301 matches (first 300 listed)'],
      [12345, `${(12345).toLocaleString()} matches (first 300 listed)`],
    ];
    for (const [n, want] of cases) assert.strictEqual(A.countLine(n), want);
  });
});
