// The spectrum guide: the sources anchor and the "See it" links.
'use strict';
const { describe, it, before, after } = require('node:test');
const assert = require('node:assert');
const { startWorld } = require('./harness');

describe('spectrum guide', () => {
  let world;
  before(async () => { world = await startWorld(); });
  after(async () => { if (world) await world.close(); });

  for (const viewport of [{ width: 1400, height: 900 }, { width: 390, height: 844 }]) {
    it(`spectrum.html#sources scrolls to its heading, clear of the header, at ${viewport.width}px`, async () => {
      const page = await world.page({ viewport });
      try {
        await page.goto(world.base + 'spectrum.html#sources', { waitUntil: 'load' });
        // Read once the fonts are in and two frames are drawn: the layout the reader sees.
        await page.evaluate(() => document.fonts.ready.then(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)))));
        const r = await page.evaluate(() => ({
          text: document.getElementById('sources').textContent,
          tag: document.getElementById('sources').tagName,
          top: document.getElementById('sources').getBoundingClientRect().top,
          header: document.querySelector('.top').getBoundingClientRect().bottom,
          bottom: document.getElementById('sources').getBoundingClientRect().bottom,
          scrolled: scrollY,
          maxScroll: document.scrollingElement.scrollHeight - innerHeight,
          winH: innerHeight,
        }));
        assert.deepStrictEqual([r.tag, r.text], ['H2', 'Sources & credits']);
        assert.ok(r.scrolled > 0, 'the page scrolled');
        // In view below the sticky header; at the top unless the page ends first.
        assert.ok(r.top >= r.header - 1 && r.bottom <= r.winH, JSON.stringify(r));
        assert.ok(r.top < r.header + 80 || Math.abs(r.scrolled - r.maxScroll) <= 1, JSON.stringify(r));
      } finally {
        await page.close();
      }
    });
  }

  it('has fourteen bands whose "See it" links open pages of the application', async () => {
    const page = await world.page();
    try {
      await page.goto(world.base + 'spectrum.html', { waitUntil: 'load' });
      const rows = await page.$$eval('table tbody tr', (trs) => trs.map((tr) => {
        const a = tr.querySelector('td:last-child a');
        const cells = [...tr.querySelectorAll('td')].slice(0, 3).map((td) => td.textContent);
        return { band: tr.querySelector('td b').textContent, cells, text: a.textContent, href: a.getAttribute('href'), target: a.target };
      }));
      assert.deepStrictEqual(rows.map((r) => [...r.cells, r.href]), [
        ['ELF / SLF', '3 Hz – 3 kHz', '100,000–100 km', 'feeds.html#schumann'],
        ['Sound we hear', '20 Hz – 20 kHz', '(sound, not radio)', 'bells.html'],
        ['VLF', '3 – 30 kHz', '100–10 km', 'flat.html'],
        ['LF / long wave', '30 – 300 kHz', '10–1 km', 'globe.html'],
        ['MF / AM radio', '300 kHz – 3 MHz', '1 km–100 m', 'globe.html'],
        ['HF / shortwave', '3 – 30 MHz', '100–10 m', 'feeds.html#pskreporter'],
        ['VHF', '30 – 300 MHz', '10–1 m', 'feeds.html#vesselfinder'],
        ['UHF', '300 MHz – 3 GHz', '1 m–10 cm', 'globe.html'],
        ['SHF / microwave', '3 – 30 GHz', '10–1 cm', 'globe.html'],
        ['EHF / millimetre', '30 – 300 GHz', '10–1 mm', 'flat.html'],
        ['Infrared', '300 GHz – 430 THz', '1 mm–700 nm', 'globe.html'],
        ['Visible light', '430 – 750 THz', '700–400 nm', 'globe.html'],
        ['Ultraviolet', '750 THz – 30 PHz', '400–10 nm', 'feeds.html#sdo'],
        ['X-ray & gamma', 'above 30 PHz', 'below 10 nm', 'feeds.html#swpc'],
      ]);
      assert.ok(rows.every((r) => r.band === r.cells[0]), 'band names are bold');
      assert.deepStrictEqual([...new Set(rows.map((r) => r.text + r.target))], ['See it']);
      const heads = await page.$$eval('table thead th', (ths) => ths.map((t) => t.textContent));
      assert.deepStrictEqual(heads, ['Band', 'Frequency', 'Wavelength', 'What sends here', 'What listens', 'Live']);

      // Each target page exists on the host; each fragment names a feed of the catalog.
      const feedIds = await page.evaluate(async () => {
        await new Promise((ok, bad) => { const s = document.createElement('script'); s.src = 'data/feeds.js'; s.onload = ok; s.onerror = bad; document.head.appendChild(s); });
        return VT_FEEDS.map((f) => f.id);
      });
      for (const { href } of rows) {
        const [file, key] = href.split('#');
        const res = await page.request.get(world.base + file);
        assert.strictEqual(res.status(), 200, href);
        if (key) assert.ok(feedIds.includes(key), `feed ${key}`);
      }
      assert.deepStrictEqual(rows.filter((r) => r.href.includes('#')).map((r) => r.href),
        ['feeds.html#schumann', 'feeds.html#pskreporter', 'feeds.html#vesselfinder', 'feeds.html#sdo', 'feeds.html#swpc']);
    } finally {
      await page.close();
    }
  });

  it('credits the services the layers read by name, with RainViewer and the live wall as the only links', async () => {
    const page = await world.page();
    try {
      await page.goto(world.base + 'spectrum.html', { waitUntil: 'load' });
      const names = await page.evaluate(async () => {
        await new Promise((ok, bad) => { const s = document.createElement('script'); s.src = 'js/core.js?v=1'; s.onload = ok; s.onerror = bad; document.head.appendChild(s); });
        return VT.NAMES;
      });
      const credits = await page.$eval('#sources + p', (p) => ({
        text: p.textContent,
        links: [...p.querySelectorAll('a')].map((a) => [a.textContent, a.getAttribute('href').startsWith('https://'), a.target]),
      }));
      for (const name of [names.adsb, names.radio, 'CelesTrak', 'Tomsk State University']) {
        assert.ok(credits.text.includes(name), name);
      }
      assert.deepStrictEqual(credits.links, [['RainViewer', true, '_blank'], ['live wall', false, '']]);
      assert.match(credits.text, /globe\.gl and three\.js, Leaflet and satellite\.js\.$/);
    } finally {
      await page.close();
    }
  });
});
