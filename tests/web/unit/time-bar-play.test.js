// Play over a partly loaded span, in jsdom with a fake engine, timers and clock:
// the newest instants load first, play steps only onto loaded instants, the bar
// says how many are ready, and play rolls over with the two hours when the
// clock passes a 10-minute mark. Times in UTC.
'use strict';
process.env.TZ = 'UTC';
const { describe, it } = require('node:test');
const assert = require('node:assert');
const { barPage } = require('./time-bar-page');

const NOW = Date.parse('2027-01-03T14:23:00Z');
const MIN = 60000;

describe('play over a partly loaded span', () => {
  it('loads the newest instants first and steps only onto loaded ones, saying how many are ready', async () => {
    const p = barPage({ on: ['rain', 'goese'], now: NOW });
    const span = p.span();
    p.bar.play();
    await p.settle();
    const newest = span[span.length - 1];
    assert.deepStrictEqual(p.loads.map((l) => [l.id, l.at]), [['rain', newest], ['goese', newest]], 'the newest instant first');
    p.tick();
    assert.strictEqual(p.engine.at, null, 'nothing loaded: play waits');
    assert.match(p.label(), / · radar 0 of 13 frames$/);

    p.loads.forEach((l) => l.done());
    await p.settle();
    assert.match(p.label(), / · radar 1 of 13 frames$/);
    p.tick();
    assert.strictEqual(p.engine.at, newest);
    // The one after it in the loop is still loading: play stays on the loaded one.
    p.tick();
    assert.strictEqual(p.engine.at, newest);

    const second = span[span.length - 2];
    assert.deepStrictEqual(p.loads.slice(2).map((l) => l.at), [second, second], 'then the one before it');
    p.loads.slice(2).forEach((l) => l.done());
    await p.settle();
    assert.match(p.label(), / · radar 2 of 13 frames$/);
    const seen = [];
    for (let i = 0; i < 4; i++) { p.tick(); seen.push(p.engine.at); }
    assert.deepStrictEqual(seen, [second, newest, second, newest], 'round the loaded instants, in the order of time');

    // Every instant loaded: the count goes.
    await p.finishAll();
    assert.ok(span.every((t) => p.bar.ready(t)));
    assert.doesNotMatch(p.label(), /frames/);
  });

  it('names what it loads by the word of the status lines when no radar is on', async () => {
    const p = barPage({ on: ['goese'], now: NOW });
    p.bar.play();
    await p.settle();
    assert.match(p.label(), / · picture 0 of 13 frames$/);
    p.bar.pause();
    assert.doesNotMatch(p.label(), /frames/, 'no count once paused');
    assert.strictEqual(p.$('#tb-said').textContent, 'Paused', 'paused before any instant was shown');
  });
});

describe('play across a 10-minute mark', () => {
  it('loads the new newest instant first, keeps stepping meanwhile, then shows it', async () => {
    const p = barPage({ on: ['rain', 'goese'], now: NOW });
    p.bar.play();
    await p.finishAll();
    const old = p.span();
    const loaded = p.loads.length;
    for (let i = 0; i < 13; i++) p.tick();
    assert.strictEqual(p.engine.at, old[12], 'once round the loop, on its newest instant');

    p.clock.now = Date.parse('2027-01-03T14:30:05Z');
    const span = p.span(), newest = Date.parse('2027-01-03T14:30:00Z');
    assert.deepStrictEqual([span[0], span[12]], [old[1], newest], 'the two hours moved on by a step');
    const seen = [];
    p.tick();
    seen.push(p.engine.at);
    await p.settle();
    assert.deepStrictEqual(p.loads.slice(loaded).map((l) => [l.id, l.at]), [['rain', newest], ['goese', newest]],
      'the new newest instant is loaded, and nothing loaded before again');
    assert.strictEqual(p.bar.ready(old[0]), false, 'the instant the two hours left is forgotten');
    assert.match(p.label(), / · radar 12 of 13 frames$/);
    // While it loads, play goes on round the instants it has.
    for (let i = 0; i < 12; i++) { p.tick(); seen.push(p.engine.at); }
    assert.deepStrictEqual(seen, [span[0], ...span.slice(1, 12), span[0]], 'a step at every beat, passing over the one loading');
    assert.strictEqual(p.button(), 'Pause');

    await p.finishAll();
    assert.doesNotMatch(p.label(), /frames/, 'all 13 ready again');
    const after = [];
    for (let i = 0; i < 13; i++) { p.tick(); after.push(p.engine.at); }
    assert.deepStrictEqual(after, [...span.slice(1), span[0]], 'the loop now takes in the new newest instant');
    assert.strictEqual(p.button(), 'Pause');
    assert.strictEqual(p.playTimers(), 1, 'one play timer');
  });

  it('keeps its pace over half an hour of beats, whatever instant each mark finds it on', async () => {
    const p = barPage({ on: ['rain'], now: NOW, auto: true });
    p.bar.play();
    await p.settle();
    const { most, stands } = await p.beats(3600, 500);
    assert.ok(p.clock.now - NOW >= 30 * MIN);
    assert.strictEqual(most, 0, 'every beat a step');
    assert.deepStrictEqual(stands, [], 'always on a loaded instant of the two hours of the moment');
    assert.ok(p.span().every((t) => p.bar.ready(t)), 'the two hours of the end all loaded');
    assert.strictEqual(p.button(), 'Pause');
  });

  it('starts the new chain only once the load in flight has ended', async () => {
    const p = barPage({ on: ['rain'], now: NOW });
    p.bar.play();
    await p.settle();
    assert.strictEqual(p.loads.length, 1);
    p.clock.now = Date.parse('2027-01-03T14:31:00Z');
    p.tick();
    await p.settle();
    assert.strictEqual(p.loads.length, 1, 'one load at a time');
    p.loads[0].done();
    await p.settle();
    assert.deepStrictEqual(p.loads.map((l) => l.at), [Date.parse('2027-01-03T14:20Z'), Date.parse('2027-01-03T14:30Z')]);
    assert.strictEqual(p.loads.filter((l) => !l.finished).length, 1);
  });

  it('goes on after a load that fails, counting it as done', async () => {
    const p = barPage({ on: ['rain'], now: NOW });
    p.engine.preload = (t) => (t === p.span()[12] ? Promise.reject(new Error('HTTP 502')) : Promise.resolve());
    p.bar.play();
    await p.finishAll();
    for (let i = 0; i < 5; i++) await p.settle();
    assert.ok(p.span().every((t) => p.bar.ready(t)));
  });
});
