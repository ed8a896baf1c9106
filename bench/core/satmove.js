#!/usr/bin/env node
// Satellite tick benchmark: VT.satMove over 9,000 element sets (a Starlink-sized group)
// against a bare loop of satellite.js propagate + eciToGeodetic over the same sets, in
// the same run, first in node and then in headless Chromium. Prints milliseconds per
// tick and the ratio of the tick to the bare loop (goal: at most 1.1), and what reading
// every card text after a tick costs (the text is built when the card reads it).
// Run by hand: node bench/core/satmove.js [ticks]
'use strict';
const fs = require('fs');
const path = require('path');
const { launchChromium } = require('../../tools/chromium');
const { shellTle } = require('../../tests/fixture/web/globe/sats');

const ROOT = path.resolve(__dirname, '..', '..');
const SATS = 9000;
const TICKS = Number(process.argv[2]) || 40;


// Runs where VT, coreInternals (the shared page script's private helpers) and satellite
// are globals: alternate the two loops, keep the medians.
function measure(tle, ticks) {
  const list = coreInternals.readTle(tle, '#bdb2ff', satellite);
  const out = list.map(() => ({ lat: 0, lng: 0, h: 0 }));
  function bare() {
    const now = new Date(), gmst = satellite.gstime(now);
    for (let i = 0; i < list.length; i++) {
      const pv = satellite.propagate(list[i].satrec, now);
      const geo = satellite.eciToGeodetic(pv.position, gmst);
      const o = out[i];
      o.lat = geo.latitude; o.lng = geo.longitude; o.h = geo.height;
    }
  }
  const tick = () => VT.satMove(list);
  // What opening every card would cost on top: the card text is built when read.
  const cards = () => { let n = 0; for (let i = 0; i < list.length; i++) n += list[i].info.length; return n; };
  const median = (a) => a.slice().sort((x, y) => x - y)[a.length >> 1];
  for (let i = 0; i < 5; i++) { bare(); tick(); }
  const t = { bare: [], tick: [], cards: [] };
  for (let i = 0; i < ticks; i++) {
    for (const [name, fn] of i % 2 ? [['bare', bare], ['tick', tick], ['cards', cards]] : [['tick', tick], ['cards', cards], ['bare', bare]]) {
      const a = performance.now();
      fn();
      t[name].push(performance.now() - a);
    }
  }
  return { sats: list.length, bare: median(t.bare), tick: median(t.tick), cards: median(t.cards) };
}

function report(where, r) {
  console.log(`${where.padEnd(9)} ${r.sats} satellites: tick ${r.tick.toFixed(2)} ms, bare loop ${r.bare.toFixed(2)} ms, ratio ${(r.tick / r.bare).toFixed(3)}; ` +
    `reading all ${r.sats} card texts ${r.cards.toFixed(2)} ms`);
}

async function main() {
  const tle = shellTle(SATS);
  globalThis.satellite = require(path.join(ROOT, 'www/lib/satellite.min.js'));
  const core = require(path.join(ROOT, 'www/js/core.js'));
  globalThis.VT = core.VT;
  globalThis.coreInternals = core.internals;
  report('node', measure(tle, TICKS));

  const browser = await launchChromium();
  if (!browser) { console.log('chromium  not found; set VT_CHROMIUM'); return; }
  try {
    const page = await browser.newPage();
    await page.route('**/*', (route) => route.abort());
    await page.setContent('<!doctype html><title>satMove</title>');
    await page.addScriptTag({ content: fs.readFileSync(path.join(ROOT, 'www/lib/satellite.min.js'), 'utf8') });
    // The shared page script as a module, as node loads it, for its exports.
    await page.addScriptTag({ content: `(function (module) {\n${fs.readFileSync(path.join(ROOT, 'www/js/core.js'), 'utf8')}\n` +
      'window.coreInternals = module.exports.internals;\n})({ exports: {} });' });
    const r = await page.evaluate(`(${measure.toString()})(${JSON.stringify(tle)}, ${TICKS})`);
    report('chromium', r);
  } finally {
    await browser.close();
  }
}

main().catch((e) => { console.error(e); process.exit(1); });
