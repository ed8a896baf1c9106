// Play's options in jsdom, with a fake engine, timers and clock: the speed sets
// the beat, the span sets the instants loaded and looped over, a layer that keeps
// less of its past cuts the span short and says why, the choices come from the
// shared address and are told to it, and the radar's cross-fade is kept in the
// browser. Times in UTC.
'use strict';
process.env.TZ = 'UTC';
const { describe, it } = require('node:test');
const assert = require('node:assert');
const { barPage } = require('./time-bar-page');

const NOW = Date.parse('2027-01-03T14:23:00Z');

const options = (p) => ({
  button: p.$('[data-tb="opts"]').textContent,
  spans: [...p.$('#tb-span').options].map((o) => `${o.value}${o.disabled ? ' off' : ''}`),
  note: p.$('#tb-keeps').hidden ? null : p.$('#tb-keeps').textContent,
});

describe('play speed', () => {
  it('beats two steps a second times the speed, at once when changed during play, with one timer', async () => {
    const p = barPage({ on: ['goese'], now: NOW, auto: true });
    const told = [];
    p.bar.onChoice(() => told.push([p.bar.speed(), p.bar.span()]));
    p.bar.play();
    assert.deepStrictEqual(p.playEvery(), [500]);
    for (const [speed, every] of [[2, 250], [4, 125], [0.5, 1000], [1, 500]]) {
      p.pick('#tb-speed', speed);
      assert.deepStrictEqual(p.playEvery(), [every], `${speed}x`);
      assert.strictEqual(p.$('[data-tb="opts"]').textContent, `${speed}x · 2 h`);
    }
    assert.deepStrictEqual(told, [[2, 2], [4, 2], [0.5, 2], [1, 2]], 'each choice told once');
    p.bar.choose('speed', 3);
    assert.strictEqual(p.bar.speed(), 1, 'no speed but those offered');
    assert.strictEqual(told.length, 4);
    p.bar.pause();
    p.pick('#tb-speed', 4);
    assert.strictEqual(p.playTimers(), 0, 'paused: no timer');
    p.bar.play();
    assert.deepStrictEqual(p.playEvery(), [125], 'the next play at the speed chosen');
  });
});

describe('play span', () => {
  it('loads the span chosen from its newest instant and loops over it, rolling over at a 10-minute mark', async () => {
    const p = barPage({ on: ['goese'], now: NOW });
    const kept = [];
    p.w.VT.frames = { keep: (n) => kept.push(n) };
    p.pick('#tb-span', 6);
    assert.strictEqual(p.$('[data-tb="play"]').getAttribute('aria-label'), 'Play the last 6 hours');
    p.bar.play();
    assert.strictEqual(p.$('#tb-said').textContent, 'Playing the last 6 hours');
    await p.settle();
    const span = p.span(6);
    assert.strictEqual(span.length, 37);
    assert.deepStrictEqual(p.loads.map((l) => l.at), [span.at(-1)], 'the newest first');
    assert.match(p.label(), / · picture 0 of 37 frames$/);
    assert.deepStrictEqual(kept, [40], 'the frame store keeps the whole span');
    await p.finishAll();
    assert.deepStrictEqual(p.loads.map((l) => l.at), [...span].reverse());
    const seen = [];
    for (let i = 0; i < 38; i++) { p.tick(); seen.push(p.engine.at); }
    assert.deepStrictEqual(seen, [...span, span[0]], 'round the 6 hours');

    p.clock.now = Date.parse('2027-01-03T14:30:10Z');
    p.tick();
    await p.settle();
    assert.deepStrictEqual(p.loads.slice(37).map((l) => l.at), [Date.parse('2027-01-03T14:30Z')], 'only the new newest instant');

    // Shorter again: what is loaded stays, play loops over the two hours.
    p.pick('#tb-span', 2);
    await p.finishAll();
    assert.strictEqual(p.loads.length, 38, 'nothing loaded again');
    const two = p.span(2), after = [];
    for (let i = 0; i < 13; i++) { p.tick(); after.push(p.engine.at); }
    assert.deepStrictEqual([...after].sort(), [...two].sort(), 'every instant of the two hours, once');
  });

  it('offers no span longer than a layer on keeps, says why, and keeps the choice for when that layer goes', () => {
    const p = barPage({ on: ['goese', 'rain'], now: NOW, given: { span: 24 } });
    assert.deepStrictEqual(options(p), { button: '1x · 2 h', spans: ['2', '6 off', '24 off'],
      note: 'RainViewer keeps 2 hours of radar; play loops over 2 h' });
    assert.strictEqual(p.bar.span(), 24, 'the address keeps what was asked');
    assert.strictEqual(p.bar.instants().length, 13);
    assert.strictEqual(p.$('[data-tb="play"]').getAttribute('aria-label'), 'Play the last two hours');

    p.engine.toggle('rain', false);
    assert.deepStrictEqual(options(p), { button: '1x · 24 h', spans: ['2', '6', '24'], note: null });
    assert.strictEqual(p.bar.instants().length, 144);
    p.engine.toggle('rain', true);
    p.bar.choose('span', 2);
    assert.deepStrictEqual(options(p), { button: '1x · 2 h', spans: ['2', '6 off', '24 off'],
      note: 'RainViewer keeps 2 hours of radar' }, 'nothing cut short: only why');
  });

  it('takes speed and span from the address only among those offered', () => {
    const cases = [[{ speed: 0.5, span: 6 }, ['0.5', '6', '0.5x · 6 h']], [{ speed: 4 }, ['4', '2', '4x · 2 h']],
      [{ speed: 3, span: 5 }, ['1', '2', '1x · 2 h']], [undefined, ['1', '2', '1x · 2 h']]];
    for (const [given, want] of cases) {
      const p = barPage({ on: ['goese'], now: NOW, given });
      assert.deepStrictEqual([p.$('#tb-speed').value, p.$('#tb-span').value, p.$('[data-tb="opts"]').textContent], want,
        JSON.stringify(given));
    }
  });
});

describe('the options themselves', () => {
  it('open under their button and close on a second press or a press outside', () => {
    const p = barPage({ now: NOW });
    const btn = p.$('[data-tb="opts"]'), box = p.$('#tb-opts');
    const state = () => [box.hidden, btn.getAttribute('aria-expanded')];
    assert.deepStrictEqual(state(), [true, 'false']);
    btn.click();
    assert.deepStrictEqual(state(), [false, 'true']);
    box.dispatchEvent(new p.w.Event('pointerdown', { bubbles: true }));
    assert.deepStrictEqual(state(), [false, 'true'], 'a press inside keeps them');
    btn.click();
    assert.deepStrictEqual(state(), [true, 'false']);
    btn.click();
    p.$('#tb-range').dispatchEvent(new p.w.Event('pointerdown', { bubbles: true }));
    assert.deepStrictEqual(state(), [true, 'false'], 'a press outside closes them');
    assert.strictEqual(p.bar.playing(), false, 'and plays nothing');
  });

  it('keep the radar\'s cross-fade in the browser, off unless chosen', () => {
    const cases = [[{}, false], [{ 'vt.fade': '1' }, true], [{ 'vt.fade': '0' }, false], [{ 'vt.fade': 'yes' }, false]];
    for (const [stored, want] of cases) {
      const p = barPage({ now: NOW, stored });
      assert.deepStrictEqual([p.bar.fade(), p.$('#tb-fade').checked], [want, want], JSON.stringify(stored));
    }
    const p = barPage({ now: NOW });
    p.$('#tb-fade').click();
    assert.deepStrictEqual([p.bar.fade(), p.w.localStorage.getItem('vt.fade')], [true, '1']);
    p.$('#tb-fade').click();
    assert.deepStrictEqual([p.bar.fade(), p.w.localStorage.getItem('vt.fade')], [false, '0']);
  });
});

describe('play span and speed with the clock', () => {
  it('steps at the chosen pace over 24 hours for half an hour of beats, always on a loaded instant', async () => {
    const p = barPage({ on: ['goese'], now: NOW, auto: true, given: { speed: 4, span: 24 } });
    p.bar.play();
    await p.settle();
    const { most, stands } = await p.beats(30 * 60 * 8, 125, 24);
    await p.finishAll();
    assert.strictEqual(most, 0, 'every beat a step');
    assert.deepStrictEqual(stands, [], 'always on a loaded instant of the 24 hours of the moment');
    assert.ok(p.span(24).every((t) => p.bar.ready(t)));
    assert.strictEqual(p.clock.now - NOW, 30 * 60000);
  });
});
