// The automated accessibility pass: axe-core on all eight pages at 1600 × 900 and on a
// phone, with what each page lays over itself open (the layer panel with a point layer's
// list and a picture layer's legend, a card, a floating window and the feed menu): no violation of impact serious or critical, and no text
// below the contrast the style sheet gives it (7.0 to one decimal for body text). Besides,
// no control is labelled with a symbol glyph that a machine may lack. Screenshots of every
// state go to tests/out/axe-*.png. Heading levels go down one at a time.
'use strict';
const { describe, it, before, after } = require('node:test');
const assert = require('node:assert');
const fs = require('fs');
const path = require('path');
const { startWorld, ROOT } = require('./harness');
const { PHONE } = require('./phone');

const OUT = path.join(ROOT, 'tests', 'out');
const AXE = require.resolve('axe-core/axe.min.js');
const DESKTOP = { viewport: { width: 1600, height: 900 } };
// The glyphs the controls used to show; some have no glyph in any font of a plain Debian.
const GLYPHS = /[☰⧉◎⟳⛶↻⌂⤓↗✕×▶❚\u{1F514}]/u;

// Press a control the way the user would at this size: on a phone folded controls wait
// behind "More tools".
async function press(page, phone, selector) {
  if (phone && await page.locator('#tmbtn').count() && await page.isHidden(selector)) await page.tap('#tmbtn');
  if (phone) await page.tap(selector); else await page.click(selector);
}

// What each page lays over itself before the pass.
const OPEN = {
  async map(page, phone) {
    await page.waitForFunction(() => !!(window.VT && VT.view));
    if (await page.evaluate(() => document.getElementById('lp').classList.contains('closed'))) await press(page, phone, '#lpbtn');
    // The quakes' list open, with its order, filters and entries (the default layers hold quakes).
    await page.waitForFunction(() => /shown/.test(document.querySelector('[data-st="quakeday"]').textContent));
    await page.locator('[data-pl-open="quakeday"]').scrollIntoViewIfNeeded();
    await press(page, phone, '[data-pl-open="quakeday"]');
    await page.waitForSelector('#pl-quakeday .pl-items button');
    await page.evaluate(() => VT.card({ name: 'Test station', url: 'https://a.example/', audio: 'https://a.example/s.mp3',
      embed: 'https://a.example/live', sat: 1,
      info: '<b>Test station</b><br><span>One line of details</span>' }));
    await press(page, phone, '#pin');
    await press(page, phone, '.fmenu [data-f]');
    await press(page, phone, '#pin');
    await page.waitForSelector('.fmenu');
  },
  async feeds(page, phone) {
    await page.waitForSelector('#wall article.feed');
    await press(page, phone, '#wall [data-a="pin"]');
    await page.waitForSelector('.fw');
  },
  async bells(page) {
    await page.waitForFunction(() => !/Loading/.test(document.getElementById('bstat').textContent));
    await page.fill('#bq', 'fixture abbey');
    await page.click('#blist button');
    await page.waitForSelector('#bcard:not([hidden])');
  },
};
const PAGES = [
  ['index.html'], ['globe.html', OPEN.map], ['flat.html', OPEN.map], ['feeds.html', OPEN.feeds],
  ['bells.html', OPEN.bells], ['spectrum.html'], ['download.html'], ['embed/vesselfinder.html'],
];

describe('accessibility pass', () => {
  let world;
  before(async () => { world = await startWorld(); fs.mkdirSync(OUT, { recursive: true }); });
  after(async () => { if (world) await world.close(); });

  for (const [size, opts] of [['1600', DESKTOP], ['phone', PHONE]]) {
    for (const [file, open] of PAGES) {
      it(`${file} at ${size}: no serious or critical violation, no glyph labels`, async () => {
        const phone = size === 'phone';
        const page = await world.page(opts);
        try {
          await page.goto(world.base + file, { waitUntil: 'load' });
          if (open) await open(page, phone);
          await page.screenshot({ path: path.join(OUT, `axe-${path.basename(file, '.html')}-${size}.png`) });
          await page.addScriptTag({ path: AXE });
          const found = await page.evaluate(async () => {
            const r = await axe.run(document, { iframes: false, resultTypes: ['violations'],
              rules: { 'color-contrast-enhanced': { enabled: true } } });
            return r.violations.map((v) => ({ id: v.id, impact: v.impact,
              nodes: v.nodes.map((n) => ({ at: n.target.join(' '), why: n.any[0] ? n.any[0].message : '',
                ratio: n.any[0] && n.any[0].data ? n.any[0].data.contrastRatio : null,
                expected: n.any[0] && n.any[0].data ? Number(String(n.any[0].data.expectedContrastRatio).replace(':1', '')) : null })) }));
          });
          const bad = found.filter((v) => v.id !== 'color-contrast-enhanced' && (v.impact === 'serious' || v.impact === 'critical'));
          assert.deepStrictEqual(bad, [], JSON.stringify(bad, null, 1));
          // Text contrast stays where the style sheet has it: 7.0 (to one decimal) for body text,
          // the enhanced level for large text.
          const low = found.filter((v) => v.id === 'color-contrast-enhanced').flatMap((v) => v.nodes)
            .filter((n) => !(n.ratio >= n.expected - 0.05));
          assert.deepStrictEqual(low, [], JSON.stringify(low, null, 1));

          const glyphs = await page.evaluate((src) => {
            const re = new RegExp(src, 'u');
            return [...document.querySelectorAll('button, a, summary, label, [role="button"]')]
              .filter((el) => re.test(el.textContent)).map((el) => el.outerHTML.slice(0, 120));
          }, GLYPHS.source);
          assert.deepStrictEqual(glyphs, []);
          // Heading levels never skip one on the way down.
          const skips = await page.evaluate(() => {
            let last = 0;
            return [...document.querySelectorAll('h1, h2, h3, h4, h5, h6')].filter((h) => h.getClientRects().length)
              .map((h) => { const n = Number(h.tagName[1]), skip = n > last + 1; last = n; return skip ? h.outerHTML.slice(0, 80) : null; })
              .filter(Boolean);
          });
          assert.deepStrictEqual(skips, []);
          assert.deepStrictEqual(page.errors.map((e) => e.message), []);
        } finally {
          await page.context().close();
        }
      });
    }
  }
});
