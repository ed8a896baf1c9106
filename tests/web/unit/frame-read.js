// Read the site's pages for the frame tests: the raw HTML, a parsed document
// (scripts not run) and the inline scripts picked out by what follows them.
'use strict';
const fs = require('fs');
const path = require('path');
const { JSDOM } = require('jsdom');
const { WWW } = require('../load');

const PAGES = ['index.html', 'globe.html', 'flat.html', 'feeds.html', 'bells.html', 'spectrum.html', 'download.html'];
const MAP_PAGES = ['globe.html', 'flat.html', 'bells.html'];

function html(file) {
  return fs.readFileSync(path.join(WWW, file), 'utf8');
}

function doc(file) {
  return new JSDOM(html(file)).window.document;
}

// The inline frame script: the first inline script after the "frame script" marker.
function frameScript(file) {
  const s = html(file);
  const at = s.indexOf('<!-- frame script -->');
  if (at < 0) throw new Error(`${file}: no frame script marker`);
  const m = /<script>([\s\S]*?)<\/script>/.exec(s.slice(at));
  return m[1];
}

// The inline widget loader: the inline script right after the members script.
function widgetLoader(file) {
  const s = html(file);
  const at = s.indexOf('<script src="../members/gate.js" defer></script>');
  if (at < 0) throw new Error(`${file}: no members script`);
  const m = /<script>([\s\S]*?)<\/script>/.exec(s.slice(at));
  return m[1];
}

// The page's own inline script that comes before the frame script marker.
function ownInlineScript(file) {
  const s = html(file);
  const head = s.slice(0, s.indexOf('<!-- frame script -->'));
  const all = [...head.matchAll(/<script>([\s\S]*?)<\/script>/g)];
  if (!all.length) throw new Error(`${file}: no inline script of its own`);
  return all[all.length - 1][1];
}

module.exports = { PAGES, MAP_PAGES, html, doc, frameScript, widgetLoader, ownInlineScript };
