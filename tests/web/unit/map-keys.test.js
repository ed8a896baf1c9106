'use strict';
// The marker walk of the map views' keyboard: which markers it takes, in what order, and
// where a step of Tab or Shift+Tab lands.
const { describe, it } = require('node:test');
const assert = require('node:assert');
const { walkList, step } = require('../../../www/js/map-keys.js');

const rec = (name) => ({ name });
const [a, b, c, d, e] = ['a', 'b', 'c', 'd', 'e'].map(rec);

describe('marker walk', () => {
  it('walkList keeps the layers in the order given, each from the top down, left to right on a line, in the view only', () => {
    const list = walkList([
      { name: 'Quakes', items: [[50, 80, a], [10, 80.3, b], [-1, 5, e], [30, 20, c]] },
      { name: 'Radars', items: [[5, 5, d], [100, 10, e], [20, 201, e]] },
    ], 100, 200);
    assert.deepStrictEqual(list.map((it) => [it.layer, it.record.name]),
      [['Quakes', 'c'], ['Quakes', 'b'], ['Quakes', 'a'], ['Radars', 'd'], ['Radars', 'e']]);
    assert.deepStrictEqual(list[0], { x: 30, y: 20, record: c, layer: 'Quakes' });
  });

  const list = [a, b, c].map((r) => ({ record: r }));
  for (const [what, from, dir, want] of [
    ['entered by Tab starts at the first marker', null, 1, 0],
    ['entered by Shift+Tab starts at the last marker', null, -1, 2],
    ['Tab goes to the next marker', a, 1, 1],
    ['Shift+Tab goes to the one before', c, -1, 1],
    ['Tab on the last marker leaves the walk', c, 1, -1],
    ['Shift+Tab on the first marker leaves the walk', a, -1, -1],
    ['a marker gone from the screen starts the walk afresh', d, 1, 0],
  ]) {
    it(`step: ${what}`, () => assert.strictEqual(step(list, from, dir), want));
  }

  it('step: with no marker on screen there is nowhere to go', () => {
    assert.strictEqual(step([], null, 1), -1);
    assert.strictEqual(step([], a, -1), -1);
  });
});
