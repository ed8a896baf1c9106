// Where Chromium is: $VT_CHROMIUM, else the first of the usual names on PATH; null when none.
'use strict';
const { execFileSync } = require('child_process');

function findChromium() {
  if (process.env.VT_CHROMIUM) return process.env.VT_CHROMIUM;
  for (const name of ['chromium', 'chromium-browser', 'google-chrome']) {
    try { return execFileSync('which', [name]).toString().trim(); } catch (_) { /* next */ }
  }
  return null;
}

module.exports = { findChromium };
