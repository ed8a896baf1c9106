// Play over a partly loaded span, in jsdom with a fake engine and timers: the
// newest instants load first, play steps only onto loaded instants, and the bar
// says how many are ready. Times in UTC.
'use strict';
process.env.TZ = 'UTC';
const { describe, it } = require('node:test');
const assert = require('node:assert');
const { loadPage } = require('../load');

const NOW = Date.parse('2027-01-03T14:23:00Z');
const BAR = `<div id="tbar"><button data-tb="live"></button><button data-tb="play"></button><button data-tb="dback"></button>
  <button data-tb="back"></button><input id="tb-range" type="range"><button data-tb="fwd"></button>
  <button data-tb="dfwd"></button><output id="tb-at"></output></div>`;

function playPage(on) {
  const w = loadPage({ scripts: ['js/core.js', 'js/icons.js', 'js/clock.js', 'js/time-bar.js'],
    html: `<!doctype html><html><body>${BAR}</body></html>` });
  w.Date.now = () => NOW;
  const timers = [];
  w.setInterval = (fn, ms) => { timers.push({ fn, ms }); return timers.length; };
  w.clearInterval = () => {};
  // Each load waits until the test lets its instant finish.
  const loads = [];
  // The catalogue's row (what it follows the clock as), with a load the test finishes.
  const layer = (id) => ({ ...w.VT.byId[id], id, kind: 'raster', load: (ctx) => new Promise((ok) => loads.push({ id, at: ctx.at, done: () => ok({}) })) });
  w.VT.byId = Object.fromEntries(on.map((id) => [id, layer(id)]));
  // The engine's side of play: the layers that follow the clock, loaded at an instant.
  const engine = { at: null, state: { on }, travel(t) { this.at = t; }, clocked: () => on,
    preload: (at) => Promise.all(on.map((id) => w.VT.byId[id].load({ at }))) };
  const bar = w.VT.timeBar(w.document.getElementById('tbar'), engine, null);
  const tick = () => timers.filter((t) => t.ms === w.VT.clock.PLAY_EVERY_MS).forEach((t) => t.fn());
  const settle = () => new Promise((r) => setImmediate(r));
  const label = () => w.document.getElementById('tb-at').textContent;
  return { w, bar, engine, loads, tick, settle, label, span: w.VT.clock.playSpan(NOW) };
}

describe('play over a partly loaded span', () => {
  it('loads the newest instants first and steps only onto loaded ones, saying how many are ready', async () => {
    const p = playPage(['rain', 'goese']);
    p.bar.play();
    await p.settle();
    const newest = p.span[p.span.length - 1];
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

    const second = p.span[p.span.length - 2];
    assert.deepStrictEqual(p.loads.slice(2).map((l) => l.at), [second, second], 'then the one before it');
    p.loads.slice(2).forEach((l) => l.done());
    await p.settle();
    assert.match(p.label(), / · radar 2 of 13 frames$/);
    const seen = [];
    for (let i = 0; i < 4; i++) { p.tick(); seen.push(p.engine.at); }
    assert.deepStrictEqual(seen, [second, newest, second, newest], 'round the loaded instants, in the order of time');

    // Every instant loaded: the count goes.
    while (p.loads.some((l) => !l.finished)) {
      p.loads.filter((l) => !l.finished).forEach((l) => { l.finished = true; l.done(); });
      await p.settle();
    }
    assert.ok(p.span.every((t) => p.bar.ready(t)));
    assert.doesNotMatch(p.label(), /frames/);
  });

  it('names what it loads by the word of the status lines when no radar is on', async () => {
    const p = playPage(['goese']);
    p.bar.play();
    await p.settle();
    assert.match(p.label(), / · picture 0 of 13 frames$/);
    p.bar.pause();
    assert.doesNotMatch(p.label(), /frames/, 'no count once paused');
  });
});
