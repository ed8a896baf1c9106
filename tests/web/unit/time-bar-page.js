// A map page's time bar in jsdom, with a fake engine, a clock the test moves and
// the bar's timers run by hand. Each load of a layer waits until the test lets it
// finish, unless the page loads at once (auto).
'use strict';
const { loadPage } = require('../load');

const BAR = `<div id="tbar"><button data-tb="live"></button><button data-tb="play"></button><button data-tb="dback"></button>
  <button data-tb="back"></button><input id="tb-range" type="range"><button data-tb="fwd"></button>
  <button data-tb="dfwd"></button><output id="tb-at" aria-live="off"></output><span id="tb-said" aria-live="polite"></span>
  <button data-tb="opts" aria-expanded="false"></button><div id="tb-opts" hidden>
  <select id="tb-speed"><option value="0.5"></option><option value="1"></option><option value="2"></option><option value="4"></option></select>
  <select id="tb-span"><option value="2"></option><option value="6"></option><option value="24"></option></select>
  <p id="tb-keeps" hidden></p><input id="tb-fade" type="checkbox"></div></div>`;

// given: speed and span from a shared address; stored: what the browser keeps.
function barPage({ on = ['rain'], now, at = null, auto = false, given, stored = {} }) {
  const w = loadPage({ scripts: ['js/core.js', 'js/icons.js', 'js/clock.js', 'js/time-bar.js'],
    html: `<!doctype html><html><body>${BAR}</body></html>` });
  for (const [k, v] of Object.entries(stored)) w.localStorage.setItem(k, v);
  const clock = { now };
  w.Date.now = () => clock.now;
  const timers = new Map();
  let seq = 0;
  w.setInterval = (fn, ms) => { timers.set(++seq, { fn, ms }); return seq; };
  w.clearInterval = (id) => { timers.delete(id); };
  const loads = [];
  // The catalogue's row (what it follows the clock as), with a load the test finishes.
  const layer = (id) => ({ ...w.VT.byId[id], id, kind: 'raster', load: (ctx) => new Promise((ok) => {
    const l = { id, at: ctx.at, finished: false, done() { l.finished = true; ok({}); } };
    loads.push(l);
    if (auto) l.done();
  }) });
  w.VT.byId = Object.fromEntries(on.map((id) => [id, layer(id)]));
  // The engine's side of play: the layers that follow the clock, loaded at an instant.
  const travels = [];
  const engine = { at: null, state: { on }, travel(t) { this.at = t; travels.push(t); }, clocked: () => on,
    preload: (t) => Promise.all(on.map((id) => w.VT.byId[id].load({ at: t }))) };
  const changes = [];
  engine.on = (name, fn) => changes.push(fn);
  // Switch a layer on or off, as the engine tells the page.
  engine.toggle = (id, yes) => {
    const i = on.indexOf(id);
    if (yes && i < 0) { w.VT.byId[id] = layer(id); on.push(id); }
    if (!yes && i >= 0) on.splice(i, 1);
    changes.forEach((fn) => fn());
  };
  const bar = w.VT.timeBar(w.document.getElementById('tbar'), engine, at, given);
  const $ = (sel) => w.document.querySelector(sel);
  const page = {
    w, bar, engine, loads, travels, clock, $,
    // One beat of play (its timer, when it runs: every timer but the label's minute).
    tick() { for (const t of timers.values()) if (t.ms !== 60000) t.fn(); },
    playTimers: () => [...timers.values()].filter((t) => t.ms !== 60000).length,
    playEvery: () => [...timers.values()].filter((t) => t.ms !== 60000).map((t) => t.ms),
    settle: () => new Promise((r) => setImmediate(r)),
    // Finish every load asked so far, and those they lead to, until none is left.
    async finishAll() {
      await page.settle();
      while (loads.some((l) => !l.finished)) {
        loads.filter((l) => !l.finished).forEach((l) => l.done());
        await page.settle();
      }
    },
    // Play for n beats of ms each, the clock moving on: the longest run of beats that
    // stepped nowhere, and the beats that stood anywhere but on a loaded instant of
    // the span (hours) of the moment.
    async beats(n, ms, hours = 2) {
      let still = 0, most = 0;
      const stands = [];
      for (let beat = 0; beat < n; beat++) {
        clock.now += ms;
        const before = engine.at;
        page.tick();
        await page.settle();
        still = engine.at === before ? still + 1 : 0;
        most = Math.max(most, still);
        if (!page.span(hours).includes(engine.at) || !bar.ready(engine.at)) stands.push([beat, engine.at]);
      }
      return { most, stands };
    },
    label: () => $('#tb-at').textContent,
    button: () => $('[data-tb="play"]').getAttribute('aria-label'),
    span: (hours = 2) => w.VT.clock.playSpan(clock.now, hours * 3600000),
    // Choose in the options as the user does.
    pick(sel, value) { const s = $(sel); s.value = String(value); s.dispatchEvent(new w.Event('change', { bubbles: true })); },
  };
  return page;
}

module.exports = { barPage };
