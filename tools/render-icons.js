#!/usr/bin/env node
// Render www/icon.svg to www/icon-192.png and www/icon-512.png (8-bit RGBA,
// transparent outside the disc), and to host/windows/vantorel.ico (the same
// mark at 16, 24, 32, 48, 64 and 256 pixels, each a PNG image inside the icon
// file) with headless Chromium. Run by hand after the mark changes; the
// outputs are committed, so the build never needs a browser.
'use strict';
const fs = require('fs');
const path = require('path');
const { launchChromium } = require('./chromium');

const ROOT = path.resolve(__dirname, '..');
const WWW = path.join(ROOT, 'www');
const PAGE_SIZES = [192, 512];
const ICO_SIZES = [16, 24, 32, 48, 64, 256];

// An icon file of PNG images: the 6-byte header, one 16-byte entry per
// image (a width or height of 256 is written as 0), then the images.
function icoOf(images) {
  const header = Buffer.alloc(6 + 16 * images.length);
  header.writeUInt16LE(0, 0);
  header.writeUInt16LE(1, 2); // an icon, not a cursor
  header.writeUInt16LE(images.length, 4);
  let offset = header.length;
  images.forEach(({ size, png }, i) => {
    const e = 6 + 16 * i;
    header.writeUInt8(size % 256, e);
    header.writeUInt8(size % 256, e + 1);
    header.writeUInt8(0, e + 2); // no palette
    header.writeUInt8(0, e + 3);
    header.writeUInt16LE(1, e + 4); // colour planes
    header.writeUInt16LE(32, e + 6); // bits per pixel
    header.writeUInt32LE(png.length, e + 8);
    header.writeUInt32LE(offset, e + 12);
    offset += png.length;
  });
  return Buffer.concat([header, ...images.map((i) => i.png)]);
}

async function render(browser, svg, size) {
  const page = await browser.newPage({ viewport: { width: size, height: size }, deviceScaleFactor: 1 });
  try {
    // Every request stays inside the page: the mark is inlined.
    await page.route('**/*', (route) => route.abort());
    const sized = svg.replace(/width="64" height="64"/, `width="${size}" height="${size}"`);
    await page.setContent(`<!doctype html><style>html,body{margin:0;background:transparent}svg{display:block}</style>${sized}`);
    return await page.screenshot({ omitBackground: true, clip: { x: 0, y: 0, width: size, height: size } });
  } finally {
    await page.close();
  }
}

async function main() {
  const svg = fs.readFileSync(path.join(WWW, 'icon.svg'), 'utf8');
  const browser = await launchChromium();
  if (!browser) throw new Error('no chromium on PATH; set VT_CHROMIUM');
  try {
    for (const size of PAGE_SIZES) {
      const out = path.join(WWW, `icon-${size}.png`);
      fs.writeFileSync(out, await render(browser, svg, size));
      process.stdout.write(`${out}\n`);
    }
    const images = [];
    for (const size of ICO_SIZES) images.push({ size, png: await render(browser, svg, size) });
    const ico = path.join(ROOT, 'host', 'windows', 'vantorel.ico');
    fs.writeFileSync(ico, icoOf(images));
    process.stdout.write(`${ico}\n`);
  } finally {
    await browser.close();
  }
}

main().catch((e) => { process.stderr.write(`${e.message}\n`); process.exit(1); });
