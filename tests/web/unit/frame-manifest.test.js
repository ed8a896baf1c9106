// The web application manifest and the icon files it names.
'use strict';
const { describe, it } = require('node:test');
const assert = require('node:assert');
const fs = require('fs');
const path = require('path');
const { WWW } = require('../load');

// Width, height, bit depth and colour type from a PNG's header chunk.
function pngHeader(file) {
  const b = fs.readFileSync(file);
  assert.deepStrictEqual([...b.subarray(0, 8)], [137, 80, 78, 71, 13, 10, 26, 10], `${file} is a PNG`);
  assert.strictEqual(b.toString('latin1', 12, 16), 'IHDR');
  return { w: b.readUInt32BE(16), h: b.readUInt32BE(20), depth: b[24], colour: b[25] };
}

describe('manifest', () => {
  const m = JSON.parse(fs.readFileSync(path.join(WWW, 'manifest.webmanifest'), 'utf8'));

  it('has exactly the product fields', () => {
    assert.deepStrictEqual(m, {
      name: 'Vantorel',
      short_name: 'Vantorel',
      description: 'Every radar, satellite, signal and bell tower on Earth, live.',
      start_url: './',
      scope: './',
      display: 'standalone',
      background_color: '#050b14',
      theme_color: '#050b14',
      icons: [
        { src: 'icon-192.png', sizes: '192x192', type: 'image/png' },
        { src: 'icon-512.png', sizes: '512x512', type: 'image/png' },
        { src: 'icon.svg', sizes: 'any', type: 'image/svg+xml' },
      ],
    });
  });

  it('names icons that exist; the PNGs are 8-bit RGBA of their stated size', () => {
    for (const icon of m.icons) {
      const file = path.join(WWW, icon.src);
      assert.ok(fs.existsSync(file), icon.src);
      if (icon.type !== 'image/png') continue;
      const n = Number(icon.sizes.split('x')[0]);
      assert.deepStrictEqual(pngHeader(file), { w: n, h: n, depth: 8, colour: 6 });
    }
  });
});
