// The clock's store of pictures and answers: one make per key while it is
// young enough, failed makes forgotten, each source group bounded.
'use strict';
const { describe, it, beforeEach, afterEach } = require('node:test');
const assert = require('node:assert');
const frames = require('../../../www/js/frame-store.js');

const settle = () => new Promise((r) => setImmediate(r));

describe('frame store', () => {
  let now, realNow;
  beforeEach(() => {
    realNow = Date.now;
    now = Date.parse('2026-12-21T15:47:30Z');
    Date.now = () => now;
    frames.clear();
  });
  afterEach(() => { Date.now = realNow; frames.clear(); frames.keep(0); });

  it('makes each key once while it is younger than the age asked', async () => {
    let made = 0;
    const make = () => ++made;
    const first = frames.get('rain 15:40', make, 60000);
    assert.strictEqual(frames.get('rain 15:40', make, 60000), first, 'the same promise');
    assert.strictEqual(await first, 1);
    assert.strictEqual(made, 1);
    assert.strictEqual(await frames.get('rain 15:40', make), 1, 'no age: kept for good');
    now += 60000;
    assert.strictEqual(await frames.get('rain 15:40', make, 60000), 2, 'as old as the age: made again');
    assert.strictEqual(await frames.get('rain 15:40', make, 0), 3, 'age 0: always made');
    assert.strictEqual(frames.size('rain'), 1);
  });

  it('forgets a failed make, so the next get tries again', async () => {
    let calls = 0;
    const failing = () => { calls++; throw new Error('the source did not answer'); };
    await assert.rejects(frames.get('goes 15:40', failing), /did not answer/);
    await settle();
    assert.strictEqual(frames.size('goes'), 0);
    assert.strictEqual(await frames.get('goes 15:40', () => 'picture'), 'picture');
    assert.strictEqual(calls, 1);
  });

  it('keeps at most PER_GROUP entries per group, the least recently used going first', async () => {
    const n = frames.PER_GROUP;
    for (let i = 0; i < n; i++) frames.get('rain ' + i, () => i);
    frames.get('rain 0', () => 'again'); // a use: now the newest
    for (let i = n; i < n + 3; i++) frames.get('rain ' + i, () => i);
    frames.get('goes a', () => 'other group');
    assert.strictEqual(frames.size('rain'), n);
    assert.strictEqual(frames.size('goes'), 1);
    assert.strictEqual(await frames.get('rain 0', () => 'remade'), 0, 'kept by its use');
    assert.strictEqual(await frames.get('rain 1', () => 'remade'), 'remade', 'the oldest went');
    for (let i = 0; i < 10 * n; i++) frames.get('rain x' + i, () => i);
    assert.strictEqual(frames.size('rain'), n);
  });

  it('keeps more a group for a longer span, within a bound of bytes beyond PER_GROUP, and back to PER_GROUP after', async () => {
    const n = frames.PER_GROUP;
    frames.keep(40);
    for (let i = 0; i < 50; i++) frames.get('goes ' + i, () => ({ width: 2, height: 1 }));
    await settle();
    assert.strictEqual(frames.size('goes'), 40, 'small pictures: as many as asked');
    // Pictures of 256 MiB each: past PER_GROUP only as many as the bound holds.
    const big = () => ({ width: 8192, height: 8192 });
    for (let i = 0; i < 30; i++) { frames.get('huge ' + i, big); await settle(); }
    assert.strictEqual(frames.size('huge'), n, `the first ${n} stay whatever their size`);
    frames.clear();
    for (let i = 0; i < 30; i++) { frames.get('huge ' + i, () => ({ width: 4096, height: 2048 })); await settle(); }
    const held = frames.bytes().all;
    assert.ok(frames.size('huge') > n && frames.size('huge') < 40, `${frames.size('huge')} of 32 MiB`);
    assert.ok(held <= frames.LONG_SPAN_BYTES, `${held} bytes`);
    frames.keep(0);
    frames.get('huge next', big);
    assert.strictEqual(frames.size('huge'), n, 'the usual span again');
  });

  it('counts four bytes a pixel of the pictures held, per group', async () => {
    await frames.get('rain a', () => ({ width: 256, height: 256 }));
    await frames.get('rain b', () => ({ naturalWidth: 512, naturalHeight: 512, width: 0, height: 0 }));
    await frames.get('kp now', () => ({ rows: [] }));
    await frames.get('iem t', () => 'text');
    await settle();
    assert.deepStrictEqual(frames.bytes(), { all: (256 * 256 + 512 * 512) * 4, rain: (256 * 256 + 512 * 512) * 4 });
  });
});
