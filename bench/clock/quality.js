#!/usr/bin/env node
// The picture quality the globe keeps: one detailed whole-Earth picture (cloud-like
// detail, one-pixel lines every 5°, small writing) on the globe at 1600 × 900, at the
// start view and close up, as a 4096 × 2048 texture with mipmaps (a live picture, the
// overlay canvas as it is), as the 2048 × 1024 texture with mipmaps of a kept frame of the
// clock's steps, and as 2048 × 1024 without mipmaps. Writes the screenshots, and a sheet of the same crop of each side by
// side, to tests/out/quality-*.png, and prints how far each stands from the 4096 picture
// (mean difference per channel, 0 to 255).
// Run by hand: unshare --net bash -c 'ip link set lo up && node bench/clock/quality.js'
'use strict';
const path = require('path');
const fs = require('fs');
const { startWorld, ROOT } = require('../../tests/browser/harness');
const { open } = require('../../tests/browser/clock-world');

const OUT = path.join(ROOT, 'tests', 'out');
const VIEWS = { start: { lat: 20, lng: -70, altitude: 2.4 }, close: { lat: 18, lng: -72, altitude: 0.35 } };
const KINDS = ['4096-mipmaps', '2048-mipmaps', '2048-linear'];

(async () => {
  fs.mkdirSync(OUT, { recursive: true });
  const world = await startWorld();
  try {
    const { page } = await open(world, 'globe.html', { store: { 'vt.base': 'dark', 'vt.layers.v1': JSON.stringify({ on: [], op: {} }) },
      flowing: true, viewport: { width: 1600, height: 900 } });
    await page.evaluate(() => {
      // The picture: layered noise for clouds, lines and writing, over the whole Earth.
      const W = VT.EW, H = VT.EH, c = VT.canvas(), g = c.getContext('2d');
      let seed = 7;
      const rnd = () => { seed = (seed * 16807) % 2147483647; return seed / 2147483647; };
      g.fillStyle = '#123'; g.fillRect(0, 0, W, H);
      for (const n of [32, 128, 512, 2048]) {
        const s = VT.canvas(n, n / 2), sg = s.getContext('2d'), im = sg.createImageData(n, n / 2);
        for (let i = 0; i < im.data.length; i += 4) { const v = rnd() * 255; im.data[i] = im.data[i + 1] = im.data[i + 2] = v; im.data[i + 3] = 255; }
        sg.putImageData(im, 0, 0);
        g.globalAlpha = n === 2048 ? 0.25 : 0.45; g.imageSmoothingEnabled = true; g.drawImage(s, 0, 0, W, H);
      }
      g.globalAlpha = 1; g.strokeStyle = '#ffd040'; g.lineWidth = 1;
      for (let lon = -180; lon < 180; lon += 5) { const x = Math.round((lon + 180) / 360 * W) + 0.5; g.beginPath(); g.moveTo(x, 0); g.lineTo(x, H); g.stroke(); }
      for (let lat = -85; lat < 90; lat += 5) { const y = Math.round((90 - lat) / 180 * H) + 0.5; g.beginPath(); g.moveTo(0, y); g.lineTo(W, y); g.stroke(); }
      g.fillStyle = '#ffffff'; g.font = '11px sans-serif';
      for (let lon = -120; lon <= -30; lon += 5) for (let lat = -30; lat <= 40; lat += 5) {
        g.fillText(`${lat}°,${lon}°`, (lon + 180) / 360 * W + 2, (90 - lat) / 180 * H - 2);
      }
      window.__picture = c;
    });
    const shots = {};
    for (const kind of KINDS) {
      await page.evaluate((k) => {
        const THREE = window.THREE, c = window.__picture;
        let tex;
        if (k === '4096-mipmaps') {
          tex = new THREE.CanvasTexture(c); tex.colorSpace = THREE.SRGBColorSpace; tex.anisotropy = 4;
        } else {
          // As a kept frame of the clock, drawn at the size the globe asks.
          const frame = { picture: c, draw: (w, h) => { const s = VT.canvas(w, h), g = s.getContext('2d'); g.drawImage(c, 0, 0, w, h); return s; } };
          tex = VT.pictureTexture(THREE, frame, VT.EW);
          if (k === '2048-linear') { tex.generateMipmaps = false; tex.minFilter = THREE.LinearFilter; }
        }
        const old = VT.globe.meshes.get('goese');
        if (old) { VT.globe.globe.scene().remove(old); old.material.map.dispose(); VT.disposeSphere(old); VT.globe.meshes.delete('goese'); }
        const m = VT.pictureSphere(THREE, VT.globe.globe.getGlobeRadius(), tex, 1, 5);
        VT.globe.meshes.set('goese', m);
        VT.globe.globe.scene().add(m);
      }, kind);
      for (const [name, pov] of Object.entries(VIEWS)) {
        await page.evaluate((p) => VT.globe.globe.pointOfView(p, 0), pov);
        await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(() => requestAnimationFrame(r)))));
        const file = path.join(OUT, `quality-${name}-${kind}.png`);
        await page.screenshot({ path: file, clip: { x: 500, y: 200, width: 600, height: 500 }, timeout: 300000 });
        shots[`${name} ${kind}`] = file;
      }
    }
    // Differences from the 4096 picture, and a sheet of each view's three crops side by side.
    const result = await page.evaluate(async ([files, kinds, views]) => {
      const load = (b64) => new Promise((ok) => { const im = new Image(); im.onload = () => ok(im); im.src = 'data:image/png;base64,' + b64; });
      const out = {}, sheets = {};
      for (const v of views) {
        const ims = [];
        for (const k of kinds) ims.push(await load(files[`${v} ${k}`]));
        const sheet = VT.canvas(ims.length * 600 + (ims.length - 1) * 8, 500), sg = sheet.getContext('2d');
        sg.fillStyle = '#fff'; sg.fillRect(0, 0, sheet.width, sheet.height);
        const data = ims.map((im, i) => {
          sg.drawImage(im, i * 608, 0);
          const c = VT.canvas(600, 500), g = c.getContext('2d'); g.drawImage(im, 0, 0);
          return g.getImageData(0, 0, 600, 500).data;
        });
        for (let i = 1; i < data.length; i++) {
          let d = 0;
          for (let j = 0; j < data[0].length; j += 4) d += Math.abs(data[i][j] - data[0][j]) + Math.abs(data[i][j + 1] - data[0][j + 1]) + Math.abs(data[i][j + 2] - data[0][j + 2]);
          out[`${v} ${kinds[i]}`] = d / (data[0].length / 4 * 3);
        }
        sheets[v] = sheet.toDataURL('image/png').split(',')[1];
      }
      return { out, sheets };
    }, [Object.fromEntries(Object.entries(shots).map(([k, f]) => [k, fs.readFileSync(f).toString('base64')])), KINDS, Object.keys(VIEWS)]);
    for (const [v, b64] of Object.entries(result.sheets)) fs.writeFileSync(path.join(OUT, `quality-${v}-sheet.png`), Buffer.from(b64, 'base64'));
    console.log(`Picture quality on the globe at 1600 × 900, left to right in the sheets: ${KINDS.join(', ')}`);
    for (const [k, d] of Object.entries(result.out)) console.log(`  ${k.padEnd(22)} mean difference from 4096-mipmaps ${d.toFixed(2)} of 255`);
    console.log(`  screenshots and sheets in ${path.relative(ROOT, OUT)}/quality-*.png`);
    await page.context().close();
  } finally {
    await world.close();
  }
})().catch((e) => { console.error(e); process.exitCode = 1; });
