#!/usr/bin/env node
// Render www/icon.svg to www/icon-192.png and www/icon-512.png (8-bit RGBA,
// transparent outside the disc) with headless Chromium. Run by hand after the
// mark changes; the PNGs are committed, so the build never needs a browser.
'use strict';
const fs = require('fs');
const path = require('path');
const { launchChromium } = require('./chromium');

const WWW = path.resolve(__dirname, '..', 'www');

async function main() {
  const svg = fs.readFileSync(path.join(WWW, 'icon.svg'), 'utf8');
  const browser = await launchChromium();
  if (!browser) throw new Error('no chromium on PATH; set VT_CHROMIUM');
  try {
    for (const size of [192, 512]) {
      const page = await browser.newPage({ viewport: { width: size, height: size }, deviceScaleFactor: 1 });
      // Every request stays inside the page: the mark is inlined.
      await page.route('**/*', (route) => route.abort());
      const sized = svg.replace(/width="64" height="64"/, `width="${size}" height="${size}"`);
      await page.setContent(`<!doctype html><style>html,body{margin:0;background:transparent}svg{display:block}</style>${sized}`);
      const out = path.join(WWW, `icon-${size}.png`);
      await page.screenshot({ path: out, omitBackground: true, clip: { x: 0, y: 0, width: size, height: size } });
      await page.close();
      process.stdout.write(`${out}\n`);
    }
  } finally {
    await browser.close();
  }
}

main().catch((e) => { process.stderr.write(`${e.message}\n`); process.exit(1); });
