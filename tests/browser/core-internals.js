// The shared page script's private helpers and loaders inside a page, for the tests that
// call them: a second copy of the script runs in the page as a module (as node loads it),
// on a VT of its own that borrows what the page's other scripts set, and its exports'
// internals are kept as window.coreInternals. The page's own VT is left as it was.
'use strict';
const fs = require('fs');
const path = require('path');

const SOURCE = fs.readFileSync(path.join(__dirname, '..', '..', 'www', 'js', 'core.js'), 'utf8');

async function exposeInternals(page) {
  await page.evaluate((src) => {
    const mine = window.VT;
    const module = { exports: {} };
    window.VT = {};
    try {
      new Function('module', src)(module);
    } finally {
      window.VT = mine;
    }
    const copy = module.exports.VT;
    for (const k of Object.keys(mine || {})) if (!(k in copy)) copy[k] = mine[k];
    window.coreInternals = module.exports.internals;
  }, SOURCE);
}

module.exports = { exposeInternals };
