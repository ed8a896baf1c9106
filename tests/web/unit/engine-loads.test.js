// The layer engine against a recording view and a hand-driven clock: loading,
// status lines, refresh timers, move reloads, switching off during a load.
'use strict';
const { describe, it } = require('node:test');
const assert = require('node:assert');
const { flush, fakeView, manualLoader, enginePage, saved, status } = require('./engine-fakes');

describe('engine start', () => {
  it('loads the first-visit layers and reports each kind of result', async () => {
    const { w, VT } = enginePage();
    const loads = {};
    for (const id of ['rain', 'term', 'quakeday', 'bigradar']) loads[id] = manualLoader(VT.byId[id]);
    const view = fakeView();
    const eng = VT.engine(view);
    assert.deepStrictEqual([...eng.state.on], ['rain', 'term', 'quakeday', 'bigradar']);
    eng.start();
    for (const id of Object.keys(loads)) {
      assert.strictEqual(loads[id].length, 1, `${id} loaded once`);
      assert.deepStrictEqual(status(w, id), ['loading…', 'st ld']);
    }
    // The load context is the view's bounds and centre at the moment of the load.
    assert.strictEqual(loads.rain[0].ctx.bounds, view.box);
    assert.strictEqual(loads.rain[0].ctx.center, view.mid);

    const pts = Array.from({ length: 1234 }, () => ({ lat: 1, lng: 2 }));
    loads.rain[0].resolve({ canvas: 'RAIN', at: new w.Date().setHours(12, 30, 0, 0) });
    loads.term[0].resolve({ canvas: 'TERM', live: true });
    loads.quakeday[0].resolve(pts);
    loads.bigradar[0].resolve([]);
    await flush();
    assert.deepStrictEqual(view.of('raster'), [['raster', 'rain', 'RAIN', 0.85], ['raster', 'term', 'TERM', 1]]);
    assert.deepStrictEqual(view.of('points', 'quakeday'), [['points', 'quakeday', pts, false]]);
    assert.deepStrictEqual(status(w, 'rain'), ['updated 12:30', 'st ok']);
    assert.deepStrictEqual(status(w, 'term'), ['updated now', 'st ok']);
    assert.deepStrictEqual(status(w, 'quakeday'), [(1234).toLocaleString() + ' shown', 'st ok']);
    assert.deepStrictEqual(status(w, 'bigradar'), ['0 shown', 'st ok']);
    assert.strictEqual(eng.data.quakeday, pts);
  });

  it('shows "on" for a picture without a time', async () => {
    const { w, VT } = enginePage({ stored: '{"on":["aurora"],"op":{}}' });
    const loads = manualLoader(VT.byId.aurora);
    VT.engine(fakeView()).start();
    loads[0].resolve({ canvas: 'A', time: '' });
    await flush();
    assert.deepStrictEqual(status(w, 'aurora'), ['on', 'st ok']);
  });

  const storedCases = [
    ['not JSON', '{on:[', ['rain', 'term', 'quakeday', 'bigradar']],
    ['null', 'null', ['rain', 'term', 'quakeday', 'bigradar']],
    ['a number', '7', ['rain', 'term', 'quakeday', 'bigradar']],
    ['an empty list', '{"on":[],"op":{}}', []],
    ['an unknown id', '{"on":["oldlayer","mil","constructor"],"op":{}}', ['mil']],
  ];
  for (const [what, stored, expected] of storedCases) {
    it(`starts with ${JSON.stringify(expected)} when the stored choices are ${what}`, () => {
      const { VT } = enginePage({ stored });
      const started = [];
      for (const l of VT.LAYERS) l.load = () => { started.push(l.id); return new Promise(() => {}); };
      const eng = VT.engine(fakeView());
      eng.start();
      assert.deepStrictEqual(started, expected);
      assert.deepStrictEqual([...eng.state.on], expected);
    });
  }

  it('works without status lines on the page', async () => {
    const { VT } = enginePage({ lines: false, stored: '{"on":["mil"],"op":{}}' });
    const loads = manualLoader(VT.byId.mil);
    const view = fakeView();
    VT.engine(view).start();
    loads[0].resolve([{ lat: 0, lng: 0 }]);
    await flush();
    assert.strictEqual(view.of('points', 'mil').length, 1);
  });
});

describe('engine failures and switching off', () => {
  it('keeps a failed layer on, shows the message with class err and clears the view', async () => {
    const { w, VT } = enginePage({ stored: '{"on":[],"op":{}}' });
    const loads = manualLoader(VT.byId.quakeday);
    const view = fakeView();
    const eng = VT.engine(view);
    eng.start();
    eng.toggle('quakeday', true);
    const good = [{ lat: 1, lng: 1 }];
    loads[0].resolve(good);
    await flush();
    eng.reloadAll();
    loads[1].reject(new Error('HTTP 502'));
    await flush();
    assert.deepStrictEqual(status(w, 'quakeday'), ['HTTP 502', 'st err']);
    assert.deepStrictEqual(view.calls.at(-1), ['clear', 'quakeday']);
    assert.deepStrictEqual([...eng.state.on], ['quakeday']);
    assert.strictEqual(eng.data.quakeday, good, 'the last good result stays');
  });

  it('reports a result that the view cannot take as a failure, not a crash', async () => {
    const { w, VT } = enginePage({ stored: '{"on":["mil"],"op":{}}' });
    const loads = manualLoader(VT.byId.mil);
    VT.engine(fakeView()).start();
    loads[0].resolve(undefined);
    await flush();
    assert.strictEqual(status(w, 'mil')[1], 'st err');
  });

  for (const outcome of ['resolve', 'reject']) {
    it(`drops a load that ends (${outcome}) after the layer was switched off`, async () => {
      const { w, VT } = enginePage({ stored: '{"on":["rain"],"op":{}}' });
      const loads = manualLoader(VT.byId.rain);
      const view = fakeView();
      const eng = VT.engine(view);
      eng.start();
      eng.toggle('rain', false);
      assert.deepStrictEqual(status(w, 'rain'), ['', 'st']);
      assert.deepStrictEqual(view.calls, [['clear', 'rain']]);
      if (outcome === 'resolve') loads[0].resolve({ canvas: 'C', time: 't' });
      else loads[0].reject(new Error('late failure'));
      await flush();
      assert.deepStrictEqual(view.calls, [['clear', 'rain']]);
      assert.deepStrictEqual(status(w, 'rain'), ['', 'st']);
      assert.strictEqual(eng.data.rain, undefined);
    });
  }

  it('switching on saves the id once; switching off saves without it and forgets the data', async () => {
    const { w, VT } = enginePage({ stored: '{"on":[],"op":{}}' });
    const loads = manualLoader(VT.byId.mil);
    const eng = VT.engine(fakeView());
    eng.start();
    eng.toggle('mil', true);
    loads[0].resolve([]);
    await flush();
    eng.toggle('mil', true);
    assert.strictEqual(loads.length, 2, 'a layer already on is reloaded');
    assert.deepStrictEqual(saved(w).on, ['mil']);
    loads[1].resolve([]);
    await flush();
    eng.toggle('mil', false);
    assert.deepStrictEqual(saved(w), { on: [], op: {} });
    assert.strictEqual(eng.data.mil, undefined);
  });

  it('ignores switching an id that is not in the catalog', () => {
    const { w, VT } = enginePage({ stored: '{"on":[],"op":{}}' });
    const view = fakeView();
    const eng = VT.engine(view);
    eng.toggle('nosuch', true);
    eng.toggle('nosuch', false);
    assert.deepStrictEqual([...eng.state.on], []);
    assert.deepStrictEqual(view.calls, []);
    assert.deepStrictEqual(saved(w), { on: [], op: {} });
  });

  it('never runs two loads of one layer, and reloadAll skips a running one', async () => {
    const { VT } = enginePage({ stored: '{"on":["mil","quakeday"],"op":{}}' });
    const mil = manualLoader(VT.byId.mil);
    const quakes = manualLoader(VT.byId.quakeday);
    const eng = VT.engine(fakeView());
    eng.start();
    quakes[0].resolve([]);
    await flush();
    eng.reloadAll();
    assert.strictEqual(mil.length, 1);
    assert.strictEqual(quakes.length, 2);
  });
});

describe('engine timers', () => {
  it('keeps the 20 s aircraft refresh going through a 30 s load', async () => {
    const { VT, clock } = enginePage({ stored: '{"on":[],"op":{}}' });
    const loads = manualLoader(VT.byId.planes);
    const eng = VT.engine(fakeView());
    eng.start();
    eng.toggle('planes', true);               // second 0
    await clock.advance(20000);               // refresh due while the load runs
    assert.strictEqual(loads.length, 1);
    await clock.advance(10000);               // second 30: the load ends
    loads[0].resolve([]);
    await flush();
    await clock.advance(9999);
    assert.strictEqual(loads.length, 1);
    await clock.advance(1);                   // second 40: a new load
    assert.strictEqual(loads.length, 2);
    loads[1].resolve([]);
    await flush();
    await clock.advance(20000);               // second 60
    assert.strictEqual(loads.length, 3);
  });

  it('loads layers with no interval once and arms nothing for them', async () => {
    const { VT, clock } = enginePage({ stored: '{"on":["viirs","night","fires","sst","bigradar"],"op":{}}' });
    const counts = {};
    for (const id of ['viirs', 'night', 'fires', 'sst', 'bigradar']) {
      counts[id] = 0;
      VT.byId[id].load = () => { counts[id]++; return Promise.resolve(id === 'bigradar' ? [] : { canvas: 'c', time: 'x' }); };
    }
    const eng = VT.engine(fakeView());
    eng.start();
    await flush();
    await clock.advance(24 * 3600 * 1000);
    assert.deepStrictEqual(counts, { viirs: 1, night: 1, fires: 1, sst: 1, bigradar: 1 });
  });

  it('stops refreshing once the layer is switched off', async () => {
    const { VT, clock } = enginePage({ stored: '{"on":["quakeday"],"op":{}}' });
    let n = 0;
    VT.byId.quakeday.load = () => { n++; return Promise.resolve([]); };
    const eng = VT.engine(fakeView());
    eng.start();
    await clock.advance(120000);
    assert.strictEqual(n, 2);
    eng.toggle('quakeday', false);
    await clock.advance(600000);
    assert.strictEqual(n, 2);
  });

  it('keeps the refresh cycle when a layer is switched off and on during its load', async () => {
    const { w, VT, clock } = enginePage({ stored: '{"on":["mil"],"op":{}}' });
    const loads = manualLoader(VT.byId.mil);
    const view = fakeView();
    const eng = VT.engine(view);
    eng.start();
    eng.toggle('mil', false);
    eng.toggle('mil', true);
    assert.strictEqual(loads.length, 1, 'the running load is not doubled');
    assert.deepStrictEqual(status(w, 'mil'), ['loading…', 'st ld']);
    loads[0].resolve([{ lat: 0, lng: 0 }]);
    await flush();
    assert.deepStrictEqual(status(w, 'mil'), ['1 shown', 'st ok']);
    await clock.advance(30000);
    assert.strictEqual(loads.length, 2);
  });

  it('reloads a moving layer once, 1.2 s after the last of three moves, with the bounds of that moment', async () => {
    const { VT, clock } = enginePage({ stored: '{"on":["planes","quakeday"],"op":{}}' });
    const planes = manualLoader(VT.byId.planes);
    const quakes = manualLoader(VT.byId.quakeday);
    const view = fakeView();
    const eng = VT.engine(view);
    eng.start();
    planes[0].resolve([]);
    await flush();
    eng.moved();
    await clock.advance(400);
    eng.moved();
    await clock.advance(400);
    view.box = { s: 0, n: 1, w: 0, e: 1, span: 1 };
    eng.moved();
    await clock.advance(1199);
    assert.strictEqual(planes.length, 1);
    await clock.advance(1);
    assert.strictEqual(planes.length, 2);
    assert.strictEqual(planes[1].ctx.bounds, view.box);
    assert.strictEqual(quakes.length, 1, 'layers without the moves flag are not reloaded');
  });

  it('starts no move reload while the previous load still runs', async () => {
    const { VT, clock } = enginePage({ stored: '{"on":["osmradar"],"op":{}}' });
    const loads = manualLoader(VT.byId.osmradar);
    const eng = VT.engine(fakeView());
    eng.start();
    eng.moved();
    await clock.advance(1200);
    assert.strictEqual(loads.length, 1);
    loads[0].resolve([]);
    await flush();
    eng.moved();
    await clock.advance(1200);
    assert.strictEqual(loads.length, 2);
  });

  it('starts no load for a layer switched off within 1.2 s of a move', async () => {
    const { VT, clock } = enginePage({ stored: '{"on":["osmlight"],"op":{}}' });
    const loads = manualLoader(VT.byId.osmlight);
    const eng = VT.engine(fakeView());
    eng.start();
    loads[0].resolve([]);
    await flush();
    eng.moved();
    await clock.advance(600);
    eng.toggle('osmlight', false);
    await clock.advance(5000);
    assert.strictEqual(loads.length, 1);
  });

  it('moves the satellites of every satellite layer with data on each tick', async () => {
    for (const [satEvery, period] of [[undefined, 3000], [4000, 4000]]) {
      const { w, VT, clock } = enginePage({ stored: '{"on":["stations","geo","mil"],"op":{}}' });
      const list = [{ lat: 1, lng: 2, sat: 1 }];
      VT.byId.stations.load = () => Promise.resolve(list);
      VT.byId.geo.load = () => new Promise(() => {});       // no data yet
      VT.byId.mil.load = () => Promise.resolve([]);
      const moved = [];
      w.VT.satMove = (l) => moved.push(l);
      const view = fakeView({ satEvery });
      VT.engine(view).start();
      await flush();
      await clock.advance(period - 1);
      assert.strictEqual(moved.length, 0);
      await clock.advance(1);
      assert.deepStrictEqual(moved, [list]);
      assert.deepStrictEqual(view.calls.at(-1), ['points', 'stations', list, true]);
      await clock.advance(period * 2);
      assert.strictEqual(moved.length, 3);
    }
  });

  it('with the orbit worker, shows a tick\'s answer with its dots\' places only for the list still shown', async () => {
    const { w, VT, clock } = enginePage({ stored: '{"on":["stations"],"op":{}}' });
    const first = [{ lat: 1, lng: 2, sat: 1 }, { lat: NaN, lng: 0, sat: 1 }, { lat: 3, lng: 4, sat: 1 }];
    const second = [{ lat: 5, lng: 6, sat: 1 }];
    let next = first;
    VT.byId.stations.load = () => Promise.resolve(next);
    const asked = [];
    w.VT.orbits = { move: (list, at, done) => asked.push({ list, done }) };
    const view = fakeView();
    const eng = VT.engine(view);
    eng.start();
    await flush();
    await clock.advance(3000);
    assert.strictEqual(asked.length, 1);
    // The answer: the unplaced satellite is left out, its place with it.
    asked[0].done(Float32Array.from([1, 1, 1, 0, 0, 0, 3, 3, 3]));
    assert.deepStrictEqual(view.calls.at(-1), ['points', 'stations', [first[0], first[2]], true], 'the records it had, moved');
    assert.deepStrictEqual([...view.scenes.at(-1)], [1, 1, 1, 3, 3, 3]);
    // A tick asked for the first list, answered after the layer loaded anew: dropped.
    await clock.advance(3000);
    next = second;
    eng.reloadAll();
    await flush();
    const calls = view.calls.length;
    asked[1].done(Float32Array.from([9, 9, 9, 0, 0, 0, 9, 9, 9]));
    assert.strictEqual(view.calls.length, calls, 'nothing handed to the view');
  });
});
