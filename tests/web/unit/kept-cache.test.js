// What a map view keeps of the pictures it is shown, within a memory budget: the least
// recently used goes first, never one in use, and what goes is released once.
'use strict';
const { describe, it } = require('node:test');
const assert = require('node:assert');
const keptCache = require('../../../www/js/kept-cache.js');

// A cache of budget bytes whose values are names; freed and in-use names are recorded.
function cache(budget) {
  const freed = [], inUse = new Set();
  const c = keptCache(budget, (v) => freed.push(v), (v) => inUse.has(v));
  return { c, freed, inUse };
}

describe('kept cache', () => {
  it('keeps what fits; past the budget the least recently used goes, a use makes one the newest', () => {
    const { c, freed } = cache(30);
    const a = {}, b = {}, d = {}, e = {};
    c.set(a, 'a', 10); c.set(b, 'b', 10); c.set(d, 'd', 10);
    assert.strictEqual(c.trim(), 0, 'all three fit');
    assert.strictEqual(c.get(a), 'a'); // a: now the newest
    c.set(e, 'e', 15);
    assert.strictEqual(c.trim(), 2);
    assert.deepStrictEqual(freed, ['b', 'd'], 'the oldest first, until the rest fit');
    assert.deepStrictEqual([c.get(b), c.get(d), c.get(a), c.get(e)], [undefined, undefined, 'a', 'e']);
    assert.deepStrictEqual([c.bytes(), c.size()], [25, 2]);
  });

  it('never lets go of one in use: over the budget it waits until that one is no longer shown', () => {
    const { c, freed, inUse } = cache(10);
    const a = {}, b = {};
    c.set(a, 'a', 8); inUse.add('a');
    c.set(b, 'b', 8); inUse.add('b');
    assert.strictEqual(c.trim(), 0, 'both shown');
    assert.strictEqual(c.bytes(), 16);
    inUse.delete('a');
    assert.strictEqual(c.trim(), 1);
    assert.deepStrictEqual(freed, ['a']);
    assert.ok(c.holds('b') && !c.holds('a'));
  });

  it('a new value for a key releases the old one once; clear releases everything', () => {
    const { c, freed } = cache(100);
    const k = {}, j = {};
    c.set(k, 'old', 10);
    c.set(k, 'new', 12);
    c.set(k, 'new', 12); // the same value again: nothing to release
    c.set(j, 'other', 1);
    assert.deepStrictEqual(freed, ['old']);
    assert.deepStrictEqual([c.bytes(), c.size()], [13, 2]);
    c.clear();
    assert.deepStrictEqual(freed, ['old', 'new', 'other']);
    assert.deepStrictEqual([c.bytes(), c.size()], [0, 0]);
  });
});
