// The synthetic inventory writer: the document shape and the cases it must cover,
// since the atlas's fixture and benchmark rely on them.
'use strict';
const { describe, it } = require('node:test');
const assert = require('node:assert');
const { generate } = require('../../../tools/gen-bells.js');

describe('synthetic bell inventory', () => {
  const doc = generate({ rows: 2000, seed: 3 });

  it('writes the document members and twelve typed columns per row', () => {
    assert.ok(Array.isArray(doc.status) && Array.isArray(doc.sources) && Number.isFinite(doc.built));
    assert.strictEqual(doc.t.length, 2000);
    for (const r of doc.t) {
      assert.strictEqual(r.length, 12);
      assert.ok(r[0] >= -90 && r[0] <= 90 && r[1] >= -180 && r[1] <= 180, `position ${r[0]},${r[1]}`);
      assert.ok(Number.isInteger(r[3]) && Number.isInteger(r[4]));
      for (const c of [2, 5, 6, 7, 9, 10, 11]) assert.strictEqual(typeof r[c], 'string', `column ${c}`);
      assert.ok(typeof r[8] === 'number' || /^\d*$/.test(r[8]), `bells ${r[8]}`);
    }
  });

  it('covers every status, a status without a name, every source combination and reference key', () => {
    const st = new Set(doc.t.map((r) => r[3]));
    for (let i = 0; i <= doc.status.length; i++) assert.ok(st.has(i), `status index ${i}`);
    assert.ok(doc.status.some((s) => !['standing', 'ruin', 'gone', 'unknown'].includes(s)), 'a status without a colour');
    assert.strictEqual(new Set(doc.t.map((r) => r[4])).size, 16);
    for (const key of ['osm:', 'ohm:', 'wd:', 'dove:']) assert.ok(doc.t.some((r) => r[5].includes(key)), key);
  });

  it('has accented names, flats and sharps, and towers either side of the antimeridian', () => {
    assert.ok(doc.t.some((r) => r[2].normalize('NFD') !== r[2]));
    assert.ok(doc.t.some((r) => /[♭]|[A-G]b/.test(r[9])) && doc.t.some((r) => /[♯#]/.test(r[9])));
    assert.ok(doc.t.some((r) => r[1] > 179) && doc.t.some((r) => r[1] < -179));
  });

  it('is the same for the same seed and keeps to a given box', () => {
    assert.deepStrictEqual(generate({ rows: 50, seed: 9 }), generate({ rows: 50, seed: 9 }));
    const box = { s: 40, w: -10, n: 50, e: 20 };
    assert.ok(generate({ rows: 300, seed: 9, box }).t.every((r) => r[0] >= 40 && r[0] <= 50 && r[1] >= -10 && r[1] <= 20));
  });

  it('refuses a box outside the ranges of latitude and longitude, and a build time that is not a number', () => {
    const cases = [
      [{ box: { s: 80, w: 0, n: 100, e: 10 } }, /box/],
      [{ box: { s: -95, w: 0, n: 0, e: 10 } }, /box/],
      [{ box: { s: 0, w: 170, n: 10, e: 200 } }, /box/],
      [{ box: { s: 0, w: -190, n: 10, e: 0 } }, /box/],
      [{ box: { s: 10, w: 0, n: 0, e: 10 } }, /box/],
      [{ box: { s: 0, w: 10, n: 10, e: 0 } }, /box/],
      [{ box: { s: 0, w: 0, n: NaN, e: 10 } }, /box/],
      [{ built: NaN }, /build time/],
      [{ built: '1766000000' }, /build time/],
    ];
    for (const [opts, want] of cases) assert.throws(() => generate({ rows: 5, ...opts }), want, JSON.stringify(opts));
    const edge = generate({ rows: 200, seed: 2, box: { s: -90, w: -180, n: 90, e: 180 }, built: 0 });
    assert.strictEqual(edge.built, 0);
    assert.ok(edge.t.every((r) => Math.abs(r[0]) <= 90 && Math.abs(r[1]) <= 180));
  });
});
