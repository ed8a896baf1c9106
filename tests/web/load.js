// Load real www scripts into a jsdom window for web unit tests.
// loadPage({ scripts: ['data/feeds.js', 'js/core.js'], html, url, before(window) }) returns the window.
// Each of the page's own scripts (js/) runs with a `module` as in node, and what it
// exports is kept: exportsOf(window, 'js/core.js'), coreInternals(window).
'use strict';
const fs = require('fs');
const path = require('path');
const { JSDOM } = require('jsdom');

const WWW = path.resolve(__dirname, '..', '..', 'www');

function loadPage({ scripts = [], html = '<!doctype html><html><head></head><body></body></html>',
  url = 'http://127.0.0.1:27823/vantorel/index.html', before } = {}) {
  const dom = new JSDOM(html, { url, runScripts: 'outside-only', pretendToBeVisual: true });
  const w = dom.window;
  if (before) before(w);
  const kept = new Map();
  exported.set(w, kept);
  for (const s of scripts) {
    const file = path.join(WWW, s);
    // Library bundles stay off `module`, so that they set their globals as in a page.
    const own = s.startsWith('js/');
    if (own) w.module = { exports: {} };
    w.eval(fs.readFileSync(file, 'utf8') + `\n//# sourceURL=${file}`);
    if (own) { kept.set(s, w.module.exports); delete w.module; }
  }
  return w;
}

const exported = new WeakMap();

function exportsOf(w, script) {
  const kept = exported.get(w);
  if (!kept || !kept.has(script)) throw new Error(`${script} was not loaded into this window`);
  return kept.get(script);
}

// The shared page script's private helpers and loaders.
function coreInternals(w) {
  return exportsOf(w, 'js/core.js').internals;
}

module.exports = { loadPage, exportsOf, coreInternals, WWW };
