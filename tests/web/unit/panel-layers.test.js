// The layer panel: its markup, search, switches, sliders and "Clear all",
// and the opacity that both views share through the saved choices.
'use strict';
const { describe, it } = require('node:test');
const assert = require('node:assert');
const { flush, fakeView, enginePage, saved, status } = require('./engine-fakes');

// A page with the panel built into #lp; every loader answers at once.
function panelPage(stored) {
  const { w, VT, clock } = enginePage({ stored, lines: false, html: '<!doctype html><body><aside id="lp"></aside></body>' });
  for (const l of VT.LAYERS) l.load = () => Promise.resolve(l.kind === 'raster' ? { canvas: l.id, time: '' } : []);
  const view = fakeView();
  const eng = VT.engine(view);
  const lp = w.document.getElementById('lp');
  VT.panel(lp, eng);
  eng.start();
  return { w, VT, eng, view, lp, clock };
}

function fire(w, el, type) {
  el.dispatchEvent(new w.Event(type, { bubbles: true }));
}

function visibleRows(lp) {
  return [...lp.querySelectorAll('.lp-l')].filter((r) => !r.hidden).map((r) => r.querySelector('[data-id]').dataset.id);
}

describe('layer panel markup', () => {
  it('has the head, one open block per group in order, and a row per layer', () => {
    const { VT, lp } = panelPage();
    const head = lp.firstElementChild;
    assert.strictEqual(head.className, 'lp-head');
    const q = head.querySelector('input');
    assert.strictEqual(q.type, 'search');
    assert.strictEqual(q.id, 'lpq');
    assert.strictEqual(q.placeholder, 'Find a layer…');
    assert.strictEqual(head.querySelector('button.lp-none').textContent, 'Clear all');

    const groups = [...lp.querySelectorAll('details.lp-g')];
    assert.deepStrictEqual(groups.map((g) => g.querySelector('summary').textContent), [...VT.GROUPS.map((g) => g[1])]);
    assert.ok(groups.every((g) => g.open));
    // Each group's check boxes sit in a fieldset named by a legend; status lines are polite live regions.
    assert.deepStrictEqual(groups.map((g) => g.querySelector(':scope > fieldset > legend').textContent), [...VT.GROUPS.map((g) => g[1])]);
    assert.ok(groups.every((g) => g.querySelectorAll('.lp-l').length === g.querySelectorAll(':scope > fieldset > .lp-l').length));
    assert.ok([...lp.querySelectorAll('.st')].every((s) => s.getAttribute('aria-live') === 'polite'));
    const rows = [...lp.querySelectorAll('.lp-l')];
    assert.deepStrictEqual(rows.map((r) => r.querySelector('[data-id]').dataset.id), [...VT.GROUPS].flatMap(
      ([key]) => [...VT.LAYERS.filter((l) => l.g === key).map((l) => l.id)]));
  });

  it('builds each row from its catalog record', () => {
    const { w, VT, lp } = panelPage();
    for (const l of VT.LAYERS) {
      const box = lp.querySelector(`input[type="checkbox"][data-id="${l.id}"]`);
      const row = box.closest('.lp-l');
      assert.strictEqual(row.dataset.n, l.name.toLowerCase());
      assert.strictEqual(box.parentElement.tagName, 'LABEL');
      assert.strictEqual(box.parentElement.textContent, l.name);
      const slider = row.querySelector('input[type="range"]');
      if (l.kind === 'raster') {
        assert.strictEqual(slider.dataset.op, l.id);
        assert.deepStrictEqual([slider.min, slider.max, slider.step], ['0', '1', '0.05']);
        assert.strictEqual(Number(slider.value), l.op);
        assert.strictEqual(slider.getAttribute('aria-label'), 'Opacity of ' + l.name);
      } else {
        assert.strictEqual(slider, null, `${l.id} has no slider`);
      }
      const meta = row.querySelector('.lp-meta');
      assert.strictEqual(meta.querySelector('span.st').dataset.st, l.id);
      const credit = w.document.createElement('span');
      credit.innerHTML = l.credit;
      assert.strictEqual(meta.querySelector('span.cr').innerHTML, credit.innerHTML);
    }
  });

  it('ticks the layers that are on and shows saved slider positions', () => {
    const { lp } = panelPage('{"on":["goese","mil"],"op":{"goese":0.35}}');
    const ticked = [...lp.querySelectorAll('input[type="checkbox"]:checked')].map((b) => b.dataset.id);
    assert.deepStrictEqual(ticked, ['goese', 'mil']);
    assert.strictEqual(lp.querySelector('[data-op="goese"]').value, '0.35');
    assert.strictEqual(lp.querySelector('[data-op="rain"]').value, '0.85');
  });

  it('escapes group labels and names', () => {
    const { lp } = panelPage();
    assert.match(lp.innerHTML, /<summary>Weather radar &amp; sky<\/summary>/);
    assert.match(lp.innerHTML, /data-n="nexrad &amp; tdwr radar sites"/);
  });
});

describe('layer panel events', () => {
  it('leaves six rows for the search "radar", then all rows for an empty search, groups kept', () => {
    const { w, VT, lp } = panelPage();
    const q = lp.querySelector('#lpq');
    q.value = 'Radar';
    fire(w, q, 'input');
    assert.deepStrictEqual(visibleRows(lp), ['rain', 'nexrad', 'nexradsites', 'earthobs', 'bigradar', 'osmradar']);
    assert.ok([...lp.querySelectorAll('.lp-g')].every((g) => !g.hidden));
    q.value = '';
    fire(w, q, 'input');
    assert.strictEqual(visibleRows(lp).length, VT.LAYERS.length);
  });

  it('switches a layer with its checkbox, heavy layers included', async () => {
    const { w, eng, view, lp } = panelPage('{"on":[],"op":{}}');
    const box = lp.querySelector('[data-id="starlink"]');
    box.checked = true;
    fire(w, box, 'change');
    await flush();
    assert.deepStrictEqual([...eng.state.on], ['starlink']);
    assert.deepStrictEqual(view.of('points', 'starlink').length, 1);
    assert.deepStrictEqual(status(w, 'starlink'), ['0 shown', 'st ok']);
    box.checked = false;
    fire(w, box, 'change');
    assert.deepStrictEqual([...eng.state.on], []);
    assert.deepStrictEqual(status(w, 'starlink'), ['', 'st']);
  });

  it('fades a picture layer on every slider input and stores the value for the other view', async () => {
    const { w, view, lp } = panelPage('{"on":["goese"],"op":{}}');
    await flush();
    const slider = lp.querySelector('[data-op="goese"]');
    for (const v of ['0.6', '0.35']) {
      slider.value = v;
      fire(w, slider, 'input');
    }
    assert.deepStrictEqual(view.of('opacity'), [['opacity', 'goese', 0.6], ['opacity', 'goese', 0.35]]);
    assert.deepStrictEqual(saved(w), { on: ['goese'], op: { goese: 0.35 } });

    // Another page reading the same storage shows the layer at 0.35.
    const again = panelPage(w.localStorage.getItem('vt.layers.v1'));
    await flush();
    assert.deepStrictEqual(again.view.of('raster', 'goese'), [['raster', 'goese', 'goese', 0.35]]);
    assert.strictEqual(again.lp.querySelector('[data-op="goese"]').value, '0.35');
  });

  it('"Clear all" switches every layer off, empties the status lines and stores an empty list', async () => {
    const { w, eng, view, lp } = panelPage();
    await flush();
    const on = [...eng.state.on];
    assert.strictEqual(on.length, 4);
    lp.querySelector('.lp-none').click();
    assert.deepStrictEqual([...eng.state.on], []);
    assert.deepStrictEqual(saved(w).on, []);
    assert.strictEqual(lp.querySelectorAll('input[type="checkbox"]:checked').length, 0);
    for (const id of on) {
      assert.deepStrictEqual(status(w, id), ['', 'st']);
      assert.ok(view.of('clear', id).length >= 1);
    }
  });

  it('"Clear all" with nothing on changes nothing', () => {
    const { w, view, lp } = panelPage('{"on":[],"op":{"rain":0.5}}');
    const before = w.localStorage.getItem('vt.layers.v1');
    lp.querySelector('.lp-none').click();
    assert.deepStrictEqual(view.calls, []);
    assert.strictEqual(w.localStorage.getItem('vt.layers.v1'), before);
  });
});

describe('opacity sliders', () => {
  const sliders = (lp) => [...lp.querySelectorAll('[data-op]')].filter((r) => !r.hidden).map((r) => r.dataset.op);

  it('show only for the picture layers that are on, following the switches and "Clear all"', async () => {
    const { w, lp } = panelPage('{"on":["rain","quakeday","goese"],"op":{}}');
    await flush();
    assert.deepStrictEqual(sliders(lp), ['rain', 'goese']);
    const box = (id) => lp.querySelector(`[data-id="${id}"]`);
    box('sst').checked = true;
    fire(w, box('sst'), 'change');
    box('rain').checked = false;
    fire(w, box('rain'), 'change');
    assert.deepStrictEqual(sliders(lp), ['goese', 'sst']);
    lp.querySelector('.lp-none').click();
    assert.deepStrictEqual(sliders(lp), []);
    box('rain').checked = true;
    fire(w, box('rain'), 'change');
    assert.deepStrictEqual(sliders(lp), ['rain']);
  });

  it('every picture layer still has one, for when it is switched on', () => {
    const { VT, lp } = panelPage('{"on":[],"op":{}}');
    assert.deepStrictEqual([...lp.querySelectorAll('[data-op]')].map((r) => r.dataset.op).sort(),
      [...VT.LAYERS.filter((l) => l.kind === 'raster').map((l) => l.id)].sort());
    assert.deepStrictEqual(sliders(lp), []);
  });
});

describe('saved choices', () => {
  it('survive a storage that refuses to write', () => {
    const { w, VT } = enginePage({ stored: '{"on":[],"op":{}}' });
    Object.defineProperty(w, 'localStorage', { value: { getItem() { return null; }, setItem() { throw new Error('full'); } } });
    assert.doesNotThrow(() => VT.saveState({ on: ['rain'], op: {} }));
    assert.deepStrictEqual([...VT.loadState().on], ['rain', 'term', 'quakeday', 'bigradar']);
  });
});
