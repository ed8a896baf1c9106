// The picture layers' legends against the catalogue: which layers have one, what each
// row of the panel and the map's box shows (heading, unit, the values under the bar,
// the colours in order), where values stand on a logarithmic or stepped bar, and the
// aurora legend against the colours the aurora picture is drawn in.
'use strict';
const { describe, it } = require('node:test');
const assert = require('node:assert');
const { enginePage, fakeView } = require('./engine-fakes');
const { coreInternals } = require('../load');

const MAPPED = ['rain', 'nexrad', 'imerg', 'aurora', 'fires', 'sst'];

function panelPage(on) {
  const { w, VT } = enginePage({ stored: JSON.stringify({ on, op: {} }), scripts: ['js/legends.js'], lines: false,
    html: '<!doctype html><html><body><aside id="lp"></aside><div id="maplg" hidden></div></body></html>' });
  const eng = VT.engine(fakeView());
  VT.panel(w.document.getElementById('lp'), eng);
  VT.legends.attach(w.document.getElementById('lp'), w.document.getElementById('maplg'), eng);
  return { w, VT, eng };
}

// The colours of a CSS gradient, in order (each once; a stepped bar names each twice).
const colours = (css) => [...new Set(css.match(/#[0-9a-f]{6,8}|rgba?\([^)]*\)/g))];

describe('which layers have a legend', () => {
  const { VT } = enginePage({ lines: false });
  it('every picture layer that maps a value to colours, and no other layer', () => {
    assert.deepStrictEqual([...VT.LAYERS.filter((l) => l.legend).map((l) => l.id)].sort(), MAPPED.slice().sort());
    for (const l of VT.LAYERS.filter((x) => x.legend)) assert.strictEqual(l.kind, 'raster', l.id);
  });
  it('each legend names its unit and has rising stops of real colours, its labels on the bar', () => {
    for (const id of MAPPED) {
      const lg = VT.byId[id].legend;
      assert.ok(lg.title && lg.unit, id);
      if (lg.classes) { assert.ok(lg.classes.length && lg.classes.every((c) => /^#[0-9a-f]{6}$/.test(c[0]) && c[1]), id); continue; }
      const values = [...lg.stops.map((s) => s[0])];
      assert.deepStrictEqual(values, values.slice().sort((a, b) => a - b), `${id} stops rise`);
      assert.strictEqual(new Set(values).size, values.length, `${id} stops differ`);
      for (const s of lg.stops) assert.match(s[1], /^(#[0-9a-f]{6}([0-9a-f]{2})?|rgba\(\d+,\d+,\d+,[0-9.]+\))$/, id);
      for (const t of lg.ticks) assert.ok(t >= values[0] && t <= values[values.length - 1], `${id} tick ${t}`);
      if (lg.scale === 'log') assert.ok(values[0] > 0, `${id}: a logarithmic scale starts above 0`);
    }
  });
});

describe('legend rows in the panel and on the map', () => {
  it('shows under each row the catalogue\'s heading, unit, values and colours in order', () => {
    const { w, VT } = panelPage(MAPPED);
    for (const id of MAPPED) {
      const lg = VT.byId[id].legend;
      for (const el of w.document.querySelectorAll(`.lg[data-lg="${id}"]`)) {
        assert.strictEqual(el.querySelector('.lg-t').textContent, `${lg.title} ${lg.unit}`, id);
        if (lg.classes) {
          assert.deepStrictEqual([...el.querySelectorAll('.lg-c li')].map((li) => li.textContent), [...lg.classes.map((c) => c[1])]);
          continue;
        }
        assert.deepStrictEqual([...el.querySelectorAll('.lg-v span')].map((s) => s.textContent),
          [...lg.ticks.map((t) => String(t).replace('-', '\u2212'))], id);
        assert.deepStrictEqual(colours(VT.legends.gradient(lg)), [...new Set(lg.stops.map((s) => s[1]))], `${id} colours in order`);
        assert.match(el.querySelector('.lg-bar').getAttribute('aria-label'), new RegExp(`^Colours from .* ${lg.unit}`));
      }
      assert.ok(w.document.querySelector(`#lp .lg[data-lg="${id}"]`), `${id} in the panel`);
      assert.ok(w.document.querySelector(`#maplg .lg[data-lg="${id}"]`), `${id} on the map`);
    }
  });
  it('shows a legend only while its layer is on, and the map\'s box only while one is', () => {
    const { w, eng } = panelPage(['rain', 'quakeday']);
    const shown = (sel) => [...w.document.querySelectorAll(sel)].filter((e) => !e.hidden).map((e) => e.getAttribute('data-lg'));
    assert.deepStrictEqual(shown('#lp .lg'), ['rain']);
    assert.deepStrictEqual(shown('#maplg .lg'), ['rain']);
    assert.strictEqual(w.document.getElementById('maplg').hidden, false);
    eng.toggle('sst', true);
    assert.deepStrictEqual(shown('#maplg .lg'), ['rain', 'sst'], 'in catalogue order');
    eng.toggle('rain', false);
    eng.toggle('sst', false);
    assert.deepStrictEqual(shown('#lp .lg'), []);
    assert.strictEqual(w.document.getElementById('maplg').hidden, true);
  });
});

describe('where a value stands on the bar', () => {
  const { VT } = panelPage([]);
  const cases = [
    ['imerg, logarithmic: 1 mm/h a little over a third along', 'imerg', 1, Math.log(10) / Math.log(531)],
    ['imerg: the lowest rate at the left end', 'imerg', 0.1, 0],
    ['sst, linear: 16 °C half way', 'sst', 16, 0.5],
    ['rain, in steps: the last colour gets a step of its own', 'rain', 80, 90 / 95],
    ['a value past the end stays on the bar', 'nexrad', 90, 1],
  ];
  for (const [label, id, v, want] of cases) {
    it(label, () => assert.ok(Math.abs(VT.legends.at(VT.byId[id].legend, v) - want) < 1e-9));
  }
  it('a stepped bar has hard edges, a blended one none', () => {
    assert.match(VT.legends.gradient(VT.byId.rain.legend), /#ffee00 42\.11%, #ffee00 47\.37%/);
    assert.doesNotMatch(VT.legends.gradient(VT.byId.sst.legend), /(#\w+) [\d.]+%, \1 /);
  });
});

describe('the aurora legend and the aurora picture', () => {
  it('names the colours the picture is drawn in', () => {
    const { w, VT } = enginePage({ lines: false });
    const grid = coreInternals(w).auroraGrid([[0, 90, 25], [1, 90, 60], [2, 90, 2]]);
    const px = (x) => [...grid.slice(x * 4, x * 4 + 4)];
    const [c25, c60] = [px(180), px(181)];
    const stop = (v) => VT.byId.aurora.legend.stops.find((s) => s[0] === v)[1];
    assert.strictEqual(stop(25), `rgba(${c25[0]},${c25[1]},${c25[2]},${Math.round(c25[3] / 2.55) / 100})`);
    assert.strictEqual(stop(100), `rgba(${c60[0]},${c60[1]},${c60[2]},1)`);
    assert.deepStrictEqual(px(182), [0, 0, 0, 0], 'below the legend\'s first value nothing is drawn');
  });
});
