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

  it('counts status names that are also names of object members like any other', () => {
    const names = ['constructor', 'toString', 'valueOf', 'hasOwnProperty'];
    assert.deepStrictEqual(A.counts(names, rows), { constructor: 2, toString: 1, valueOf: 1, hasOwnProperty: 1 });
  });

  it('skips entries of the row list that are not rows or cannot be placed', () => {
    const good = [1, 2, 'x', 0, 1, '', '', '', '', '', '', ''];
    const at = (lat, lng) => [lat, lng, 'x', 0, 1, '', '', '', '', '', '', ''];
    const unplaced = [at(null, 2), at(1, null), at(undefined, 2), at('1', 2), at(NaN, 2), at(91, 2), at(1, 181)];
    assert.deepStrictEqual(A.rowsOf({ t: [null, good, 7, 'row', {}, ...unplaced, good] }), [good, good]);
  });

  it('accepts only a document with a row array', () => {
    const cases = [[{ t: [] }, true], [{ status: [] }, false], [null, false], [[], false], ['x', false], [{ t: {} }, false]];
    for (const [doc, want] of cases) assert.strictEqual(A.usable(doc), want, JSON.stringify(doc));
  });

  it('selects rows by status flag, source bits and words', () => {
    const hay = A.haystacks(rows);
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

describe('dot stamping', () => {
  it('reads the colours the atlas uses', () => {
    const cases = [
      ['#f4d35e', [244, 211, 94, 1]],
      ['#fff', [255, 255, 255, 1]],
      ['#003', [0, 0, 51, 1]],
      ['rgba(0,0,0,.6)', [0, 0, 0, 0.6]],
      ['rgb(1, 2, 3)', [1, 2, 3, 1]],
    ];
    for (const [css, want] of cases) assert.deepStrictEqual(A.rgba(css), want, css);
  });

  it('covers the area of the disc and of its 1 px outline', () => {
    for (const r of [1.6, 2.6, 4, 6, 3.2, 12]) {
      for (const q of A.mask(r, 0)) near(q.a.reduce((s, v) => s + v, 0) / 255, Math.PI * r * r, Math.PI * r * r * 0.06);
      for (const q of A.mask(r, 1)) near(q.a.reduce((s, v) => s + v, 0) / 255, 2 * Math.PI * r, 2 * Math.PI * r * 0.08);
    }
  });

  // 32-bit pixels as [r, g, b, a] bytes.
  const px = (p, w, x, y) => Array.from(new Uint8Array(p.buffer, (y * w + x) * 4, 4));

  it('paints a disc centred on its point, clipped at the edges', () => {
    const w = 12, h = 12, p = new Int32Array(w * h);
    A.stamp(p, w, h, 6.5, 6.5, A.mask(2.6, 0), A.rgba('#f4d35e'));
    assert.deepStrictEqual(px(p, w, 6, 6), [244, 211, 94, 255]);
    assert.deepStrictEqual(px(p, w, 0, 0), [0, 0, 0, 0]);
    assert.deepStrictEqual(px(p, w, 10, 6), [0, 0, 0, 0], 'nothing beyond the radius');
    assert.ok(new Uint8Array(p.buffer).some((v, i) => i % 4 === 3 && v > 0 && v < 255), 'edge pixels are partly covered');
    A.stamp(p, w, h, 0.2, 11.9, A.mask(6, 1), A.rgba('#003'));   // mostly outside: no throw, no wrap
    assert.deepStrictEqual(px(p, w, 11, 0), [0, 0, 0, 0]);
  });

  it('lays a later dot over an earlier one and a translucent ring over both', () => {
    const w = 9, h = 9, p = new Int32Array(w * h);
    A.stamp(p, w, h, 4.5, 4.5, A.mask(3, 0), A.rgba('#f4d35e'));
    A.stamp(p, w, h, 4.5, 4.5, A.mask(2, 0), A.rgba('#4dff9a'));
    assert.deepStrictEqual(px(p, w, 4, 4), [77, 255, 154, 255]);
    const p2 = new Int32Array(w * h);
    A.stamp(p2, w, h, 4.5, 4.5, A.mask(3, 0), A.rgba('#ffffff'));
    A.stamp(p2, w, h, 4.5, 4.5, A.mask(2, 1), A.rgba('rgba(0,0,0,.6)'));
    const [r, g, b, a] = px(p2, w, 4, 2);     // on the ring, inside the disc
    assert.ok(r === g && g === b && r < 200 && r > 60 && a === 255, `${r},${g},${b},${a}`);
  });

  it('paints palette pixels and resolves them to colours', () => {
    const w = 10, h = 10, pal = new Uint16Array(w * h), out = new Int32Array(w * h);
    A.stamp16(pal, w, h, 3.5, 5.5, A.mask(2.6, 0), 1);
    A.stamp16(pal, w, h, 6.5, 5.5, A.mask(2.6, 0), 2);   // overlaps the first
    assert.strictEqual(pal[5 * w + 3] >> 8, 1);
    assert.strictEqual(pal[5 * w + 6] >> 8, 2);
    assert.strictEqual(pal[5 * w + 5] >> 8, 2, 'the later dot covers the shared middle');
    A.resolve(pal, out, [null, [244, 211, 94], [77, 255, 154]]);
    assert.deepStrictEqual(px(out, w, 3, 5), [244, 211, 94, 255]);
    assert.deepStrictEqual(px(out, w, 6, 5), [77, 255, 154, 255]);
    assert.deepStrictEqual(px(out, w, 0, 0), [0, 0, 0, 0]);
    assert.ok(new Uint8Array(out.buffer).some((v, i) => i % 4 === 3 && v > 0 && v < 255), 'edge pixels are partly covered');
  });
});
