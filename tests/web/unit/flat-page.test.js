'use strict';
// The flat map page in jsdom with the real page markup, core and view script: start-up from
// stored choices, the view interface it hands the engine, the track and geolocation.
// jsdom draws nothing, so canvases get a context that only keeps what the page reads back.
const { describe, it, after } = require('node:test');
const assert = require('node:assert');
const fs = require('fs');
const path = require('path');
const { loadPage, WWW } = require('../load');

const HTML = fs.readFileSync(path.join(WWW, 'flat.html'), 'utf8')
  .replace(/<script[\s\S]*?<\/script>/g, ''); // the scripts are loaded by the test

function fakeContext(canvas) {
  const noop = () => {};
  // log: every disc drawn since the last beginPath, filled or stroked, with the style of that moment.
  const ctx = { canvas, log: [] };
  let arcs = [];
  for (const n of ['setTransform', 'fillRect', 'drawImage', 'moveTo', 'lineTo', 'putImageData']) ctx[n] = noop;
  ctx.beginPath = () => { arcs = []; };
  ctx.arc = (x, y, r) => arcs.push([x, y, r]);
  ctx.fill = () => { for (const a of arcs) ctx.log.push(['fill', ...a, ctx.fillStyle]); };
  ctx.stroke = () => { for (const a of arcs) ctx.log.push(['stroke', ...a, ctx.strokeStyle, ctx.lineWidth]); };
  ctx.getImageData = (x, y, w, h) => ({ width: w, height: h, data: new Uint8ClampedArray(w * h * 4) });
  ctx.createImageData = (w, h) => ({ width: w, height: h, data: new Uint8ClampedArray(w * h * 4) });
  return ctx;
}

// Values made in the page's realm, as plain values of this one.
const plain = (v) => JSON.parse(JSON.stringify(v));

// Every page opened here is closed at the end, with its timers.
const opened = [];
after(() => { for (const w of opened) w.close(); });

// Opens the page. store: localStorage entries; geo: navigator.geolocation stand-in or null.
function openPage({ store = {}, geo, gibs } = {}) {
  const calls = { recorder: [], track: [] };
  const w = loadPage({
    html: HTML,
    url: 'http://127.0.0.1:27823/vantorel/flat.html',
    scripts: ['lib/topojson-client.min.js', 'data/feeds.js', 'js/core.js', 'js/icons.js', 'js/notice.js', 'js/my-location.js',
      'js/find-layers.js', 'js/place-finder.js', 'js/find-box.js', 'js/point-filters.js', 'js/point-list.js', 'js/legends.js', 'js/map-page.js', 'js/azimuthal-equidistant.js',
      'js/flat-reduced.js', 'js/flat-gesture.js'],
    before(win) {
      const entries = Object.assign({ 'vt.layers.v1': JSON.stringify({ on: [], op: {} }) }, store);
      for (const [k, v] of Object.entries(entries)) win.localStorage.setItem(k, v);
      win.HTMLCanvasElement.prototype.getContext = function () { return this._ctx || (this._ctx = fakeContext(this)); };
      Object.defineProperty(win.HTMLElement.prototype, 'clientWidth', { get() { return this.id === 'view' ? 800 : 0; } });
      Object.defineProperty(win.HTMLElement.prototype, 'clientHeight', { get() { return this.id === 'view' ? 600 : 0; } });
      // The land outline stays away; every other request fails.
      win.fetch = () => Promise.reject(new Error('offline'));
      if (geo !== undefined) Object.defineProperty(win.navigator, 'geolocation', { value: geo, configurable: true });
    },
  });
  opened.push(w);
  w.VT.mobile = false;
  w.VT.EW = 64; w.VT.EH = 32;
  w.VT.gibs = gibs || (() => new Promise(() => {})); // bases never arrive here by default
  w.VT.recorder = (button, label, names) => calls.recorder.push({ button, label, names });
  w.VT.track = (point, minutes) => { calls.track.push(minutes); return [[10, 20, 0.1], [11, 21, 0.1]]; };
  w.eval(fs.readFileSync(path.join(WWW, 'js/flat-view.js'), 'utf8'));
  return { w, p: w.VT.flat.page, calls };
}

describe('flat map page start-up', () => {
  it('restores centre and turn, never zoom or pan, and sets the turn slider', () => {
    const { w, p } = openPage({ store: { 'vt.fview': JSON.stringify({ lat0: -30, lon0: 100, rot: 45, k: 9, tx: 50, ty: 5 }) } });
    assert.deepStrictEqual({ ...p.map.V }, { lat0: -30, lon0: 100, rot: 45, k: 1, tx: 0, ty: 0 });
    assert.strictEqual(w.document.getElementById('rot').value, '45');
    assert.deepStrictEqual([p.map.W, p.map.H], [800, 600]);
    assert.deepStrictEqual(JSON.parse(w.localStorage.getItem('vt.fview')), { lat0: -30, lon0: 100, rot: 45 });
  });

  it('starts with the grid and the default base, and builds the panel and the record button', () => {
    const { w, p, calls } = openPage();
    assert.strictEqual(p.state().showGrid, true);
    assert.strictEqual(w.document.getElementById('grid').checked, true);
    assert.strictEqual(w.document.getElementById('base').value, 'marble');
    assert.strictEqual(w.document.getElementById('basecr').textContent, 'NASA GIBS');
    assert.ok(w.document.querySelector('#lp .lp-head'), 'the layer panel is built');
    assert.strictEqual(calls.recorder.length, 1);
    assert.strictEqual(calls.recorder[0].label, 'Flat map');
    assert.strictEqual(calls.recorder[0].button.id, 'rec');
    p.engine.state.on = ['quakeday', 'gone'];
    assert.deepStrictEqual(plain(calls.recorder[0].names()), ['Earthquakes, last 24 hours', 'gone']);
    assert.strictEqual(p.view.satEvery, 4000);
    assert.deepStrictEqual(plain(Object.keys(w.VT.view).sort()), ['clear', 'points', 'raster']);
    const lp = w.document.getElementById('lp');
    w.document.getElementById('lpbtn').click();
    assert.ok(lp.classList.contains('closed'));
    w.document.getElementById('lpbtn').click();
    assert.ok(!lp.classList.contains('closed'));
  });
});

describe('flat map base failures', () => {
  it('shows no base and the outline when the loader fails, even at once', async () => {
    const cases = [() => { throw new Error('no loader'); }, () => Promise.reject(new Error('image failed'))];
    for (const gibs of cases) {
      const { w, p } = openPage({ gibs });
      await new Promise((r) => setTimeout(r, 0));
      assert.deepStrictEqual([p.state().baseKey, !!p.map.base, p.state().showLand], ['marble', false, true]);
      assert.strictEqual(w.document.getElementById('basecr').textContent, 'NASA GIBS');
    }
  });
});

describe('flat map view interface', () => {
  const picture = (win) => { const c = win.document.createElement('canvas'); c.width = 64; c.height = 32; return c; };

  it('shows the kept frames of one clock step, each drawn at the map picture size, by one full pass at the next frame', async () => {
    const { w, p } = openPage();
    const asked = [];
    const frame = () => ({ draw: (W, H) => { asked.push([W, H]); const c = picture(w); c.width = W; c.height = H; return c; } });
    const n = p.map.blends;
    p.view.raster('rain', frame(), 0.85);
    p.view.raster('term', frame(), 1);
    p.view.raster('goese', frame(), 1);
    assert.deepStrictEqual(plain(p.map.order), ['rain', 'term', 'goese'], 'in place at once');
    assert.strictEqual(p.map.blends, n, 'no pass yet');
    await new Promise((r) => w.requestAnimationFrame(r));
    await new Promise((r) => w.requestAnimationFrame(r));
    assert.strictEqual(p.map.blends, n + 1, 'one full pass for the three');
    assert.strictEqual(p.map.step, 1);
    assert.deepStrictEqual(asked, [[p.map.EW, p.map.EH], [p.map.EW, p.map.EH], [p.map.EW, p.map.EH]]);
  });

  it('stacks rasters in catalog order whatever the order of arrival', () => {
    const { w, p } = openPage();
    const blends = () => p.map.blends;
    let n = blends();
    p.view.raster('sst', picture(w), 0.75);
    p.view.raster('term', picture(w), 1);
    p.view.raster('goese', picture(w), 1);
    assert.deepStrictEqual(plain(p.map.order), ['term', 'goese', 'sst']);
    assert.strictEqual(blends() - n, 3, 'a full pass per picture');
    p.view.raster('sst', picture(w), 0.5); // a refresh keeps the order
    assert.deepStrictEqual(plain(p.map.order), ['term', 'goese', 'sst']);
    assert.strictEqual(p.map.rasters.sst.op, 0.5);
    n = blends();
    p.view.opacity('nexrad', 0.3);
    assert.strictEqual(blends(), n, 'opacity of a layer without pixels does nothing');
    const builds = p.map.builds;
    p.view.opacity('goese', 0.3);
    assert.strictEqual(p.map.rasters.goese.op, 0.3);
    assert.strictEqual(p.map.step, 2, 'a fast pass');
    assert.ok(p.map.builds > builds, 'the fast pass samples at its own step');
    p.view.clear('goese');
    assert.deepStrictEqual(plain(p.map.order), ['term', 'sst']);
    assert.strictEqual(p.map.rasters.goese, undefined);
    assert.strictEqual(p.map.step, 1, 'a full pass');
  });

  it('stores point lists in insertion order and clears them', () => {
    const { p } = openPage({ store: { 'vt.fview': JSON.stringify({ lat0: 0, lon0: 0, rot: 0 }) } });
    p.view.points('b', [{ lat: 0, lng: 0, name: 'b0' }]);
    p.view.points('a', [{ lat: 1, lng: 1, name: 'a0' }, { lat: NaN, lng: 0, name: 'lost' }]);
    assert.deepStrictEqual(plain(p.drawn().map((d) => d[3].name)), ['b0', 'a0']);
    p.view.clear('b');
    assert.deepStrictEqual(plain(p.drawn().map((d) => d[3].name)), ['a0']);
  });

  it('fills markers in their colour or white, and rings a facility that is gone in white', () => {
    const { w, p } = openPage({ store: { 'vt.fview': JSON.stringify({ lat0: 0, lon0: 0, rot: 0 }) } });
    const ctx = w.document.getElementById('flat').getContext('2d');
    ctx.log.length = 0;
    p.view.points('x', [{ lat: 0, lng: 0, color: '#f0f' }, { lat: 10, lng: 0, size: 1 }, { lat: -10, lng: 0, color: '#0ff', gone: true }]);
    const discs = ctx.log.filter((e) => e[4] !== 'rgba(61,255,162,.5)'); // all but the rim
    const at = ([x, y]) => `${Math.round(x)},${Math.round(y)}`;
    const place = (lon, lat) => at(w.VT.flat.fwd(w.VT.flat.derive(p.map.V, 800, 600), lon, lat));
    assert.deepStrictEqual(discs.map((e) => [e[0], `${Math.round(e[1])},${Math.round(e[2])}`, e[3], ...e.slice(4)]), [
      ['fill', place(0, 0), 1.6, '#f0f'],
      ['fill', place(0, 10), 5, '#fff'],
      ['fill', place(0, -10), 1.6, '#0ff'],
      ['stroke', place(0, -10), 1.6, '#fff', 1],
    ]);
  });

  it('answers centre and bounds', () => {
    const { p } = openPage({ store: { 'vt.fview': JSON.stringify({ lat0: 20, lon0: 30, rot: 0 }) } });
    const c = p.view.center();
    assert.ok(Math.abs(c.lat - 20) < 1e-9 && Math.abs(c.lng - 30) < 1e-9, JSON.stringify(c));
    assert.ok(p.view.bounds());
    // Panned so far that the middle of the view is beyond the rim: the projection centre.
    p.map.V.tx = 2000;
    assert.deepStrictEqual(plain(p.view.center()), { lat: 20, lng: 30 });
    assert.strictEqual(p.view.bounds(), null);
  });

  it('draws a satellite orbit of 100 minutes as [lon, lat] pairs and keeps it', () => {
    const { w, p, calls } = openPage();
    const n = p.map.blends;
    w.VT.onTrack({ name: 'ISS', sat: true });
    assert.deepStrictEqual(calls.track, [100]);
    assert.deepStrictEqual(plain(p.state().track), [[20, 10], [21, 11]]);
    assert.strictEqual(p.map.blends, n + 1, 'a full pass');
    p.view.clear('stations');
    assert.deepStrictEqual(plain(p.state().track), [[20, 10], [21, 11]], 'only a new orbit replaces it');
  });
});

describe('flat map re-centring on the user', () => {
  it('centres on the position the browser gives, keeping the turn', () => {
    const geo = { getCurrentPosition: (ok) => ok({ coords: { latitude: 48.85, longitude: 2.35 } }) };
    const { w, p } = openPage({ geo, store: { 'vt.fview': JSON.stringify({ lat0: 90, lon0: 0, rot: 25 }) } });
    p.map.V.k = 3;
    const sel = w.document.getElementById('center');
    sel.value = 'me';
    sel.dispatchEvent(new w.Event('change'));
    assert.deepStrictEqual({ ...p.map.V }, { lat0: 48.85, lon0: 2.35, rot: 25, k: 1, tx: 0, ty: 0 });
    assert.strictEqual(sel.value, '');
  });

  // No position: the map stays, and the words under the tool row say why and what to do.
  const failures = [
    ['no geolocation in the browser', null, /^This browser does not give your location\./, 'st hint'],
    ['a refused request', { getCurrentPosition: (ok, fail) => fail({ code: 1 }) }, /^Your location was refused\. Allow location/, 'st warn'],
    ['no position found', { getCurrentPosition: (ok, fail) => fail({ code: 2 }) }, /^Your location is not available right now/, 'st err'],
    ['too slow', { getCurrentPosition: (ok, fail) => fail({ code: 3 }) }, /^Finding your location took too long/, 'st err'],
    ['a request that throws', { getCurrentPosition: () => { throw new Error('not here'); } }, /^This browser does not give your location/, 'st hint'],
  ];
  for (const [label, geo, words, cls] of failures) {
    it(`${label}: the map stays and the notice says so`, () => {
      const { w, p } = openPage({ geo });
      const before = { ...p.map.V };
      const sel = w.document.getElementById('center');
      sel.value = 'me';
      sel.dispatchEvent(new w.Event('change'));
      assert.deepStrictEqual({ ...p.map.V }, before);
      const note = w.document.querySelector('.tools > .notice');
      assert.ok(note && !note.hidden, 'the notice shows');
      assert.strictEqual(note.getAttribute('role'), 'status');
      assert.match(note.querySelector('.st').textContent, words);
      assert.strictEqual(note.querySelector('.st').className, cls);
      note.querySelector('.notice-x').click();
      assert.strictEqual(note.hidden, true, 'its close button hides it');
    });
  }

  it('a position after a failure takes the notice away', () => {
    let answer = (ok, fail) => fail({ code: 1 });
    const { w, p } = openPage({ geo: { getCurrentPosition: (ok, fail) => answer(ok, fail) } });
    const sel = w.document.getElementById('center');
    sel.value = 'me';
    sel.dispatchEvent(new w.Event('change'));
    answer = (ok) => ok({ coords: { latitude: 10, longitude: 20 } });
    sel.value = 'me';
    sel.dispatchEvent(new w.Event('change'));
    assert.deepStrictEqual([p.map.V.lat0, p.map.V.lon0], [10, 20]);
    assert.strictEqual(w.document.querySelector('.tools > .notice').hidden, true);
  });
});
