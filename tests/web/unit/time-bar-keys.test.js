// The time bar by keyboard and screen reader, in jsdom: the slider's keys, its
// spoken value, Space for play, and play and pause said once. Times in UTC.
'use strict';
process.env.TZ = 'UTC';
const { describe, it } = require('node:test');
const assert = require('node:assert');
const { barPage } = require('./time-bar-page');

const NOW = Date.parse('2026-12-21T15:47:30Z');
const at = (iso) => Date.parse(iso);

function key(p, target, name, extra = {}) {
  const ev = new p.w.KeyboardEvent('keydown', { key: name, bubbles: true, cancelable: true, ...extra });
  target.dispatchEvent(ev);
  return ev.defaultPrevented;
}

describe('the slider by keyboard', () => {
  it('steps 10 minutes by arrows, a day by Page Up/Down, to the oldest step and Live by Home/End', () => {
    const cases = [
      // [from, key, to]
      [null, 'ArrowLeft', '2026-12-21T15:40Z'],
      [null, 'ArrowDown', '2026-12-21T15:40Z'],
      ['2026-12-21T15:30Z', 'ArrowLeft', '2026-12-21T15:20Z'],
      ['2026-12-21T15:30Z', 'ArrowRight', '2026-12-21T15:40Z'],
      ['2026-12-21T15:30Z', 'ArrowUp', '2026-12-21T15:40Z'],
      ['2026-12-21T15:40Z', 'ArrowRight', null],
      [null, 'ArrowRight', null],
      ['2026-12-20T15:50Z', 'ArrowLeft', '2026-12-20T15:50Z'], // no 10-minute steps past 24 hours
      [null, 'PageDown', '2026-12-20T15:40Z'],
      ['2026-12-20T15:40Z', 'PageDown', '2026-12-19T15:40Z'], // days go on past the slider's 24 hours
      ['2026-12-19T15:40Z', 'PageUp', '2026-12-20T15:40Z'],
      ['2026-12-21T09:00Z', 'PageUp', null],
      ['2026-11-21T16:00Z', 'PageDown', '2026-11-21T16:00Z'], // no further than 30 days
      ['2026-12-21T12:00Z', 'Home', '2026-12-20T15:50Z'],
      [null, 'Home', '2026-12-20T15:50Z'],
      ['2026-12-21T12:00Z', 'End', null],
    ];
    for (const [from, name, to] of cases) {
      const p = barPage({ now: NOW, at: from && at(from) });
      const range = p.$('#tb-range');
      assert.strictEqual(key(p, range, name), true, `${name} is the slider's own`);
      assert.strictEqual(p.engine.at, to && at(to), `${from} ${name}`);
      assert.strictEqual(range.value, String(p.w.VT.clock.toSlot(p.engine.at, NOW)), 'the slider follows');
    }
  });

  it('leaves other keys and keys with modifiers to the page', () => {
    const p = barPage({ now: NOW, at: at('2026-12-21T15:00Z') });
    const range = p.$('#tb-range');
    for (const [name, extra] of [['a', {}], ['Tab', {}], ['ArrowLeft', { altKey: true }], ['Home', { ctrlKey: true }]]) {
      assert.strictEqual(key(p, range, name, extra), false, name);
    }
    assert.deepStrictEqual(p.travels, []);
  });

  it('stops play on a key and stays where the key went', async () => {
    const p = barPage({ now: NOW, auto: true });
    p.bar.play();
    await p.settle();
    p.tick();
    const t = p.engine.at;
    key(p, p.$('#tb-range'), 'ArrowLeft');
    assert.strictEqual(p.bar.playing(), false);
    assert.strictEqual(p.engine.at, t - 600000);
  });
});

describe('the slider to a screen reader', () => {
  it('names its value as the status lines write the instant', () => {
    const cases = [[null, 'Live'], ['2026-12-21T15:40Z', '15:40'], ['2026-12-21T00:00Z', '00:00'],
      ['2026-12-20T23:50Z', '20 Dec 23:50'], ['2026-12-02T10:00Z', '2 Dec 10:00']];
    for (const [t, want] of cases) {
      const p = barPage({ now: NOW });
      p.bar.set(t && at(t));
      assert.strictEqual(p.$('#tb-range').getAttribute('aria-valuetext'), want, String(t));
    }
  });

  it('plays and pauses by Space while the bar has focus, saying so once and not at every step', async () => {
    const p = barPage({ now: NOW, auto: true });
    const said = p.$('#tb-said');
    assert.strictEqual(key(p, p.$('#tb-range'), ' '), true);
    assert.strictEqual(p.bar.playing(), true);
    assert.strictEqual(p.button(), 'Pause');
    assert.strictEqual(said.textContent, 'Playing the last two hours');
    await p.settle();
    const changes = [];
    new p.w.MutationObserver(() => changes.push(said.textContent)).observe(said, { childList: true, characterData: true, subtree: true });
    for (let i = 0; i < 5; i++) p.tick();
    await p.settle();
    assert.deepStrictEqual(changes, [], 'steps are not said');
    assert.strictEqual(p.$('#tb-at').getAttribute('aria-live'), 'off', 'nor is the label that changes at each step');

    const stood = p.engine.at;
    assert.strictEqual(key(p, p.$('#tbar'), ' '), true, 'on the bar itself too');
    assert.strictEqual(p.bar.playing(), false);
    assert.strictEqual(p.button(), 'Play the last two hours');
    assert.strictEqual(said.textContent, `Paused at ${new Date(stood).toISOString().slice(11, 16)}`);
    assert.strictEqual(p.engine.at, stood);
  });

  it('leaves Space on a button to that button', () => {
    const p = barPage({ now: NOW });
    for (const b of ['live', 'back', 'play']) {
      assert.strictEqual(key(p, p.$(`[data-tb="${b}"]`), ' '), false, b);
    }
    assert.strictEqual(p.bar.playing(), false);
    assert.strictEqual(p.$('#tb-said').textContent, '', 'nothing said');
  });
});
