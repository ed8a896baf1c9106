// Fakes for the layer engine tests: a page clock, a recording view and loaders
// whose promises the test settles by hand.
'use strict';
const { loadPage } = require('../load');

// Let settled promises run their handlers.
function flush() {
  return new Promise((r) => setImmediate(r));
}

// Replace the page's timers by a clock that only moves when the test says so.
// With a start instant, the page's Date stands at it too and moves with the timers.
function installClock(w, start) {
  let now = 0;
  if (start !== undefined) pinDate(w, () => start + now);
  let seq = 0;
  const timers = new Map();
  w.setTimeout = (fn, ms) => { timers.set(++seq, { at: now + (ms || 0), fn, every: 0 }); return seq; };
  w.setInterval = (fn, ms) => { timers.set(++seq, { at: now + ms, fn, every: ms }); return seq; };
  w.clearTimeout = w.clearInterval = (id) => { timers.delete(id); };
  return {
    get now() { return now; },
    // Move to now + ms, running every timer that comes due on the way, in time order.
    async advance(ms) {
      const end = now + ms;
      for (;;) {
        let next = null;
        for (const [id, t] of timers) if (t.at <= end && (!next || t.at < next[1].at)) next = [id, t];
        if (!next) break;
        const [id, t] = next;
        now = t.at;
        if (t.every) t.at += t.every; else timers.delete(id);
        t.fn();
        await flush();
      }
      now = end;
      await flush();
    },
    pending() { return timers.size; },
  };
}

// The page's Date at the instant clock() gives: Date.now() and new Date().
function pinDate(w, clock) {
  const Real = w.Date;
  w.Date = class extends Real {
    constructor(...args) { if (args.length) super(...args); else super(clock()); }
    static now() { return clock(); }
  };
}

// A view that records every call made to it.
function fakeView(extra = {}) {
  const calls = [];
  const scenes = [];  // the dots' places handed with each points call (undefined: none)
  const view = {
    calls,
    scenes,
    box: { s: 40, n: 50, w: -10, e: 10, span: 20 },
    mid: { lat: 45, lng: 0 },
    raster(id, canvas, opacity) { calls.push(['raster', id, canvas, opacity]); },
    points(id, list, moving, scene) { calls.push(['points', id, list, !!moving]); scenes.push(scene); },
    clear(id) { calls.push(['clear', id]); },
    opacity(id, v) { calls.push(['opacity', id, v]); },
    bounds() { return this.box; },
    center() { return this.mid; },
    of(kind, id) { return calls.filter((c) => c[0] === kind && (id === undefined || c[1] === id)); },
    ...extra,
  };
  return view;
}

// Replace a layer's loader by one that records each call and waits for the test.
function manualLoader(layer) {
  const loads = [];
  layer.load = (ctx) => new Promise((resolve, reject) => loads.push({ ctx, resolve, reject }));
  return loads;
}

// A fresh page with the core script (and any further scripts), a clock, optional
// stored choices, and a status line for every layer unless lines is false.
// now: the instant the page's clock starts at (unset: the real time).
function enginePage({ stored, html, lines = true, scripts = [], now } = {}) {
  const w = loadPage({
    scripts: ['js/core.js', ...scripts],
    html,
    before(win) {
      if (stored !== undefined) win.localStorage.setItem('vt.layers.v1', stored);
    },
  });
  const clock = installClock(w, now);
  if (lines) {
    w.document.body.insertAdjacentHTML('beforeend',
      w.VT.LAYERS.map((l) => `<span class="st" data-st="${l.id}"></span>`).join(''));
  }
  return { w, VT: w.VT, clock };
}

// The page's stored choices, parsed.
function saved(w) {
  return JSON.parse(w.localStorage.getItem('vt.layers.v1'));
}

function status(w, id) {
  const el = w.document.querySelector(`[data-st="${id}"]`);
  return [el.textContent, el.className];
}

module.exports = { flush, installClock, pinDate, fakeView, manualLoader, enginePage, saved, status };
