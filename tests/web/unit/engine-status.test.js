// The engine's status lines against a recording view: only placeable points are
// handed on and counted, notes of stale copies and missing parts, failures in
// words (with /ping and the browser's online flag), and loading again when the
// connection comes back.
'use strict';
const { describe, it } = require('node:test');
const assert = require('node:assert');
const { flush, fakeView, manualLoader, enginePage, status } = require('./engine-fakes');
const { coreInternals } = require('../load');

describe('points handed to the view', () => {
  it('drops points that cannot be placed and counts only those drawn', async () => {
    const { w, VT } = enginePage({ stored: '{"on":["buoys"],"op":{}}' });
    const loads = manualLoader(VT.byId.buoys);
    const view = fakeView();
    VT.engine(view).start();
    const good = { lat: 10, lng: 20 };
    const list = [good, { lat: 5, lng: NaN }, { lat: null, lng: 1 }, { lat: 1 }, { lat: '3', lng: 3 }, { lat: 91, lng: 0 }, { lat: 0, lng: -180.5 }];
    loads[0].resolve(list);
    await flush();
    const [[, , handed]] = view.of('points', 'buoys');
    assert.deepStrictEqual([...handed], [good]);
    assert.deepStrictEqual(status(w, 'buoys'), ['1 shown', 'st ok']);
  });

  it('hands satellites on as moving only while the same records can be placed', async () => {
    const { VT, clock } = enginePage({ stored: '{"on":["stations"],"op":{}}' });
    const loads = manualLoader(VT.byId.stations);
    const view = fakeView();
    VT.engine(view).start();
    const a = { lat: 1, lng: 1 }, b = { lat: 2, lng: 2 };
    const list = [a, b];
    let lost = false;
    VT.satMove = () => { b.lat = lost ? NaN : 2; };
    loads[0].resolve(list);
    await flush();
    await clock.advance(3000);
    lost = true;
    await clock.advance(3000);
    await clock.advance(3000);
    lost = false;
    await clock.advance(3000);
    const calls = view.of('points', 'stations').map((c) => [c[2] === list, c[2].length, c[3]]);
    assert.deepStrictEqual(calls, [
      [true, 2, false],   // the load
      [true, 2, true],    // same records
      [false, 1, false],  // one cannot be placed: a new list
      [false, 1, true],   // the same one record
      [true, 2, false],   // back again
    ]);
  });
});

describe('notes and failures on the status line', () => {
  it('a stale copy and a missing part follow the count', async () => {
    const { w, VT } = enginePage({ stored: '{"on":["gnss","mil"],"op":{}}' });
    const gnss = manualLoader(VT.byId.gnss);
    const mil = manualLoader(VT.byId.mil);
    VT.engine(fakeView()).start();
    gnss[0].resolve(Object.assign([{ lat: 0, lng: 0 }], { missing: ['GLONASS'] }));
    mil[0].resolve(Object.assign([{ lat: 0, lng: 0 }, { lat: 1, lng: 1 }], { copy: { age: 840 } }));
    await flush();
    // Shown in part, or from an old copy: a warning, not success.
    assert.deepStrictEqual(status(w, 'gnss'), ['1 shown · GLONASS not answering', 'st warn']);
    assert.deepStrictEqual(status(w, 'mil'), ['2 shown · copy from 14 min ago, source not answering', 'st warn']);
  });

  function failing(online, ping) {
    const page = enginePage({ stored: '{"on":["kiwi"],"op":{}}' });
    const pings = [];
    page.w.fetch = (url) => {
      pings.push(url);
      if (typeof ping === 'function') return new Promise(ping);
      return ping ? Promise.resolve({ status: 204 }) : Promise.reject(new TypeError('Failed to fetch'));
    };
    Object.defineProperty(page.w.navigator, 'onLine', { configurable: true, get: () => online() });
    const loads = manualLoader(page.VT.byId.kiwi);
    const view = fakeView();
    const eng = page.VT.engine(view);
    eng.start();
    return { ...page, loads, view, pings, eng };
  }

  it('a failed way to the source asks /ping, then says what the user can do', async () => {
    const { w, VT, loads, view, pings } = failing(() => true, true);
    loads[0].reject(coreInternals(w).fault('timed out', 'timeout'));
    await flush();
    assert.deepStrictEqual(pings, ['/ping']);
    assert.deepStrictEqual(status(w, 'kiwi'), ['The source is not answering. Try again in a minute. (timed out)', 'st err']);
    assert.deepStrictEqual(view.calls.at(-1), ['clear', 'kiwi']);
  });

  it('offline: no ping, the offline words, and the layer loads again when the connection is back', async () => {
    let on = false;
    const { w, VT, loads, pings } = failing(() => on, false);
    loads[0].reject(Object.assign(new TypeError('Failed to fetch'), { kind: 'network' }));
    await flush();
    assert.deepStrictEqual(pings, []);
    assert.deepStrictEqual(status(w, 'kiwi'), ['You are offline. This loads when the connection is back. (Failed to fetch)', 'st err']);
    on = true;
    w.dispatchEvent(new w.Event('online'));
    assert.strictEqual(loads.length, 2, 'loaded again');
    assert.deepStrictEqual(status(w, 'kiwi'), ['loading…', 'st ld']);
    loads[1].resolve([{ lat: 1, lng: 1 }]);
    await flush();
    w.dispatchEvent(new w.Event('online'));
    assert.strictEqual(loads.length, 2, 'a layer that is shown is not loaded again');
  });

  it('an explanation that arrives after a newer load started does not overwrite it', async () => {
    let answerPing;
    const { w, VT, loads, eng } = failing(() => true, (ok) => { answerPing = ok; });
    loads[0].reject(coreInternals(w).fault('image failed', 'image'));
    await flush();
    eng.toggle('kiwi', true); // while /ping is asked
    answerPing({ status: 204 });
    await flush();
    assert.strictEqual(loads.length, 2);
    assert.deepStrictEqual(status(w, 'kiwi'), ['loading…', 'st ld']);
  });
});

describe('a load that takes long', () => {
  // The page's clock: 12:00:00 local time at the start of each case.
  const START = Date.UTC(2026, 11, 21, 12, 0, 0) + new Date(Date.UTC(2026, 11, 21, 12)).getTimezoneOffset() * 60000;
  function slowPage(id) {
    const page = enginePage({ stored: JSON.stringify({ on: [id], op: {} }) });
    page.w.Date.now = () => START + page.clock.now;
    const loads = manualLoader(page.VT.byId[id]);
    const view = fakeView();
    const eng = page.VT.engine(view);
    eng.start();
    return { ...page, loads, view, eng };
  }

  it('counts the seconds it waits, once that is worth saying', async () => {
    const { w, clock } = slowPage('kiwi');
    const seen = [];
    for (const s of [1, 2, 3, 20, 59]) {
      await clock.advance(s * 1000 - clock.now);
      seen.push(status(w, 'kiwi'));
    }
    assert.deepStrictEqual(seen, [['loading…', 'st ld'], ['loading…', 'st ld'], ['loading… 3 s', 'st ld'],
      ['loading… 20 s', 'st ld'], ['loading… 59 s', 'st ld']]);
    // A busy line: screen readers wait for the outcome instead of reading each second.
    assert.strictEqual(w.document.querySelector('[data-st="kiwi"]').getAttribute('aria-busy'), 'true');
  });

  // Past the limit the load fails, the words say what comes next, and its late answer is dropped.
  const overdue = [
    ['a layer with a refresh says when', 'quakeday', 60, 'No answer after 60 s · tries again at 12:02'],
    ['a layer that follows the view waits for a move', 'osmradar', 190, 'No answer after 190 s · tries again when the map moves'],
    ['any other layer', 'kiwi', 60, 'No answer after 60 s · switch it off and on to try again'],
  ];
  for (const [label, id, limit, words] of overdue) {
    it(`${label}: "${words}"`, async () => {
      const { w, clock, loads, view } = slowPage(id);
      if (id === 'osmradar') view.box = { s: 40, n: 41, w: 0, e: 1, span: 1 };
      await clock.advance((limit - 1) * 1000);
      assert.strictEqual(status(w, id)[1], 'st ld');
      await clock.advance(1000);
      assert.deepStrictEqual(status(w, id), [words, 'st err']);
      assert.strictEqual(w.document.querySelector(`[data-st="${id}"]`).hasAttribute('aria-busy'), false);
      assert.deepStrictEqual(view.calls.at(-1), ['clear', id]);
      loads[0].resolve([{ lat: 1, lng: 1 }]);
      await flush();
      assert.deepStrictEqual(view.of('points', id), [], 'the late answer is dropped');
      assert.deepStrictEqual(status(w, id), [words, 'st err']);
    });
  }

  it('the refresh after an overdue load loads again, and its answer counts', async () => {
    const { w, clock, loads, view } = slowPage('quakeday');
    await clock.advance(120 * 1000);
    assert.strictEqual(loads.length, 2);
    assert.deepStrictEqual(status(w, 'quakeday'), ['loading…', 'st ld']);
    loads[1].resolve([{ lat: 1, lng: 1 }]);
    await flush();
    assert.deepStrictEqual(status(w, 'quakeday'), ['1 shown', 'st ok']);
    assert.strictEqual(view.of('points', 'quakeday').length, 1);
  });

  it('switched off while it waits: no count, no failure', async () => {
    const { w, clock, eng } = slowPage('kiwi');
    await clock.advance(5000);
    eng.toggle('kiwi', false);
    await clock.advance(120 * 1000);
    assert.deepStrictEqual(status(w, 'kiwi'), ['', 'st']);
  });

  it('switched off and on while it waits: it counts again from the switch', async () => {
    const { w, clock, eng } = slowPage('kiwi');
    await clock.advance(5000);
    eng.toggle('kiwi', false);
    eng.toggle('kiwi', true);
    await clock.advance(4000);
    assert.deepStrictEqual(status(w, 'kiwi'), ['loading… 4 s', 'st ld']);
  });
});
