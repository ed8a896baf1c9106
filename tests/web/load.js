// Load real www scripts into a jsdom window for web unit tests.
// loadPage({ scripts: ['data/feeds.js', 'js/core.js'], html, url, before(window) }) returns the window.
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
  for (const s of scripts) {
    const file = path.join(WWW, s);
    w.eval(fs.readFileSync(file, 'utf8') + `\n//# sourceURL=${file}`);
  }
  return w;
}

module.exports = { loadPage, WWW };
