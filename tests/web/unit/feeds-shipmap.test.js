// The ship map page: the globals the provider's embed script reads, and where it loads it from.
'use strict';
const { describe, it } = require('node:test');
const assert = require('node:assert');
const fs = require('fs');
const path = require('path');
const { JSDOM } = require('jsdom');
const { WWW } = require('../load');

const HTML = fs.readFileSync(path.join(WWW, 'embed', 'vesselfinder.html'), 'utf8');

// Run the page's inline scripts (outside scripts are not fetched) in a window of the given height.
function open(innerHeight) {
  const dom = new JSDOM(HTML, {
    url: 'http://127.0.0.1:27823/vantorel/embed/vesselfinder.html',
    runScripts: 'dangerously',
    beforeParse(w) { Object.defineProperty(w, 'innerHeight', { value: innerHeight, configurable: true }); },
  });
  return dom.window;
}

describe('ship map page', () => {
  it('sets the provider globals before its script', () => {
    const w = open(480);
    assert.deepStrictEqual([w.width, w.height, w.latitude, w.longitude, w.zoom, w.names, w.show_track],
      ['100%', 480, 30, -40, 3, false, false]);
    assert.strictEqual(w.document.title, 'Ships live');
    const scripts = [...w.document.scripts];
    const last = scripts[scripts.length - 1];
    assert.strictEqual(new URL(last.src).pathname, '/aismap.js');
    assert.strictEqual(new URL(last.src).protocol, 'https:');
    assert.ok(scripts.indexOf(last) > 0 && !scripts.slice(0, -1).some((s) => s.src), 'globals come first');
  });

  for (const h of [0, undefined]) {
    it(`asks for a 600 px map when the inner height is ${h}`, () => {
      assert.strictEqual(open(h).height, 600);
    });
  }

  it('has no margins, full height and the dark background', () => {
    const w = open(500);
    const cs = w.getComputedStyle(w.document.body);
    assert.strictEqual(cs.marginTop, '0px');
    assert.strictEqual(cs.height, '100%');
    assert.strictEqual(cs.backgroundColor, 'rgb(11, 19, 32)');
  });
});
