// Headless Chromium for the browser tests, the benchmarks and the icon renderer: where it
// is ($VT_CHROMIUM, else the first of the usual names on PATH) and a launch with the
// background traffic turned off.
'use strict';
const { execFileSync } = require('child_process');

const QUIET = ['--disable-background-networking', '--disable-component-update', '--disable-sync'];

// Its path, or null when none is found.
function findChromium() {
  if (process.env.VT_CHROMIUM) return process.env.VT_CHROMIUM;
  for (const name of ['chromium', 'chromium-browser', 'google-chrome']) {
    try { return execFileSync('which', [name]).toString().trim(); } catch (_) { /* next */ }
  }
  return null;
}

// A headless browser with the quiet switches and any further ones; null when none is found.
async function launchChromium(extraArgs = []) {
  const exe = findChromium();
  if (!exe) return null;
  const { chromium } = require('playwright-core');
  return chromium.launch({ executablePath: exe, headless: true, args: [...QUIET, ...extraArgs] });
}

module.exports = { launchChromium };
