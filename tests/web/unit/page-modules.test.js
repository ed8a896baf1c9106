// The list of what each page script provides and needs (www/js/modules.js) against the
// scripts themselves and against every page: each VT name a page uses comes from a
// script that page loads, and each name read at load from a script before it.
'use strict';
const { describe, it } = require('node:test');
const assert = require('node:assert');
const fs = require('fs');
const path = require('path');
const { WWW, loadPage } = require('../load');
const { PAGES, html } = require('./frame-read');
const MODULES = require('../../../www/js/modules.js');

const ALL_PAGES = [...PAGES, 'embed/vesselfinder.html'];

// The VT names a script sets and the ones it reads (comments left out).
function scan(source) {
  const code = source.replace(/\/\*[\s\S]*?\*\//g, '').replace(/(^|\s)\/\/(\s.*)?$/gm, '$1');
  const sets = new Set(), reads = new Set();
  for (const m of code.matchAll(/\bVT\.([A-Za-z_$][\w$]*)(\s*=(?!=))?/g)) (m[2] ? sets : reads).add(m[1]);
  for (const n of sets) reads.delete(n);
  return { sets, reads };
}

const sorted = (xs) => [...new Set(xs)].sort();
const callNames = (mod) => (Array.isArray(mod.call) ? mod.call : Object.values(mod.call).flat());

// A page's scripts in document order: {name, mod} for our own files, inline scripts
// as modules that read everything at load and provide what they set. Outside scripts
// (the members script, a provider's embed) and data and library files set no VT names.
function pageScripts(text, modules) {
  const out = [];
  for (const m of text.matchAll(/<script(?:\s+src="([^"]*)")?[^>]*>([\s\S]*?)<\/script>/g)) {
    if (!m[1]) {
      const { sets, reads } = scan(m[2]);
      out.push({ name: 'inline', mod: { provides: [...sets], load: [...reads], call: [] } });
      continue;
    }
    const file = m[1].replace(/\?.*$/, '');
    if (!file.startsWith('js/')) continue;
    if (!modules[file]) throw new Error(`${file} is not in the list`);
    out.push({ name: file, mod: modules[file] });
  }
  return out;
}

// What is wrong with a page's scripts, in words (none: an empty list).
function pageFaults(scripts) {
  const faults = [];
  const before = new Set();
  const provided = new Set(scripts.flatMap((s) => s.mod.provides));
  for (const { name, mod } of scripts) {
    for (const n of mod.load) if (!before.has(n)) faults.push(`${name} reads VT.${n} at load, before any script sets it`);
    mod.provides.forEach((n) => before.add(n));
  }
  // Names the page uses: every script's own needs, and the needs of each provided
  // name the page uses, until nothing more comes in.
  const used = new Set(scripts.flatMap((s) => [...s.mod.load, ...(s.mod.optional || []),
    ...(Array.isArray(s.mod.call) ? s.mod.call : [])]));
  const keyed = scripts.filter((s) => !Array.isArray(s.mod.call));
  for (let grew = true; grew;) {
    grew = false;
    for (const { mod } of keyed) {
      for (const [n, needs] of Object.entries(mod.call)) {
        if (!used.has(n)) continue;
        for (const x of needs) if (!used.has(x)) { used.add(x); grew = true; }
      }
    }
  }
  const optional = new Set(scripts.flatMap((s) => s.mod.optional || []));
  for (const n of sorted([...used])) {
    if (!provided.has(n) && !optional.has(n)) faults.push(`VT.${n} is used and no script of the page sets it`);
  }
  return faults;
}

describe('the list of page scripts', () => {
  const files = fs.readdirSync(path.join(WWW, 'js')).filter((f) => f.endsWith('.js') && f !== 'modules.js')
    .map((f) => `js/${f}`);

  it('names every script of www/js and no other', () => {
    assert.deepStrictEqual(sorted(Object.keys(MODULES)), sorted(files));
  });

  for (const file of files) {
    it(`${file}: says what it sets and every name it reads`, () => {
      const mod = MODULES[file];
      const { sets, reads } = scan(fs.readFileSync(path.join(WWW, file), 'utf8'));
      assert.deepStrictEqual(sorted(mod.provides), sorted([...sets]), 'provides');
      const listed = [...mod.load, ...callNames(mod), ...(mod.optional || [])];
      assert.deepStrictEqual(sorted(listed), sorted([...reads]), 'load, call and optional');
      if (!Array.isArray(mod.call)) {
        for (const n of Object.keys(mod.call)) assert.ok(mod.provides.includes(n), `call names its own VT.${n}`);
      }
    });
  }

  it('every name some script uses is set by some script', () => {
    const all = new Set(Object.values(MODULES).flatMap((m) => m.provides));
    const missing = Object.entries(MODULES).flatMap(([file, m]) =>
      [...m.load, ...callNames(m), ...(m.optional || [])].filter((n) => !all.has(n)).map((n) => `${file}: VT.${n}`));
    assert.deepStrictEqual(missing, []);
  });

  // Run alone after the scripts that provide its load needs, a script reads no other
  // name while it runs (in an empty page: a page start waits for its page's elements).
  for (const file of files) {
    it(`${file}: reads at load only what it lists`, () => {
      const mod = MODULES[file];
      const first = files.filter((f) => f !== file && MODULES[f].provides.some((n) => mod.load.includes(n)));
      const w = loadPage({ scripts: first });
      const real = w.VT || {};
      const own = new Set();
      const read = new Set();
      w.VT = new Proxy(real, {
        get(t, k) { if (typeof k === 'string' && !own.has(k)) read.add(k); return t[k]; },
        set(t, k, v) { own.add(k); t[k] = v; return true; },
      });
      w.eval(fs.readFileSync(path.join(WWW, file), 'utf8'));
      // Its own names it may read first (kept when already set).
      const extra = [...read].filter((n) => ![...mod.load, ...(mod.optional || []), ...mod.provides].includes(n));
      assert.deepStrictEqual(extra, []);
    });
  }
});

describe('the pages against the list', () => {
  for (const file of ALL_PAGES) {
    it(`${file}: each VT name it uses comes from a script it loads, in an order that works`, () => {
      assert.deepStrictEqual(pageFaults(pageScripts(html(file), MODULES)), []);
    });
  }

  // The check itself, on small made-up lists: each fault it exists for is found.
  it('finds a missing script, a script loaded too late and a need of a part the page uses', () => {
    const M = {
      'js/a.js': { provides: ['a', 'card', 'grid'], load: [], call: { card: ['icon'] } },
      'js/b.js': { provides: ['icon'], load: ['a'], call: [] },
      'js/c.js': { provides: [], load: [], call: ['card'], optional: ['maybe'] },
      'js/d.js': { provides: ['d'], load: [], call: ['gone'] },
    };
    const page = (...names) => names.map((n) => `<script src="${n}?v=1"></script>`).join('');
    const cases = [
      ['in order', page('js/a.js', 'js/b.js', 'js/c.js'), []],
      ['a load need after its reader', page('js/b.js', 'js/a.js'), ['js/b.js reads VT.a at load, before any script sets it']],
      ['a part used whose need is missing', page('js/a.js', 'js/c.js'), ['VT.icon is used and no script of the page sets it']],
      ['a part not used', page('js/a.js'), []],
      ['a call need nowhere', page('js/d.js'), ['VT.gone is used and no script of the page sets it']],
      ['an inline script before its provider', '<script>VT.grid.x();</script>' + page('js/a.js'),
        ['inline reads VT.grid at load, before any script sets it']],
    ];
    for (const [what, text, want] of cases) assert.deepStrictEqual(pageFaults(pageScripts(text, M)), want, what);
    assert.throws(() => pageScripts(page('js/e.js'), M), /js\/e\.js is not in the list/);
  });
});
