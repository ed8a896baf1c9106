// The globe and the live wall without a mouse: Tab reaches every control that shows, with
// a visible focus ring; Enter and Space work them; a card or window takes the focus when it
// opens, and Escape closes the top one and gives the focus back to where it was.
'use strict';
const { describe, it, before, after } = require('node:test');
const assert = require('node:assert');
const { startWorld } = require('./harness');
const { openWall } = require('./feeds-routes');
const { noFullscreen } = require('./phone');

const VIEWPORT = { width: 1600, height: 900 };

// Describe the focused element in a way the page can find again.
const focused = (page) => page.evaluate(() => {
  const el = document.activeElement;
  if (!el || el === document.body) return null;
  return { id: el.id || null, key: el.dataset.vtKey || null, tag: el.tagName, cls: el.className && String(el.className),
    ring: getComputedStyle(el).outlineStyle };
});

// Mark every control that shows and can take the focus with a key; return the keys.
const controls = (page, scope) => page.evaluate((sel) => {
  let n = 0;
  return [...document.querySelectorAll(`:is(${sel}) :is(a[href], button, input, select, summary, [tabindex="0"])`)]
    .filter((el) => !el.disabled && el.getClientRects().length && getComputedStyle(el).visibility !== 'hidden')
    .map((el) => { el.dataset.vtKey = el.dataset.vtKey || 'k' + (n++); return el.dataset.vtKey; });
}, scope);

// Press Tab until `until` says stop (or a full round); the keys of what took the focus.
async function walk(page, until) {
  const seen = [];
  for (let i = 0; i < 600; i++) {
    await page.keyboard.press('Tab');
    const f = await focused(page);
    if (f && f.key) seen.push(f);
    if (until(f, seen)) break;
  }
  return seen;
}

async function tabTo(page, selector) {
  await page.evaluate(() => document.activeElement && document.activeElement.blur());
  for (let i = 0; i < 600; i++) {
    await page.keyboard.press('Tab');
    if (await page.evaluate((sel) => document.activeElement === document.querySelector(sel), selector)) return;
  }
  throw new Error(`Tab never reached ${selector}`);
}

// The markup of the marked controls that the walk never reached.
const missed = (page, keys, seen) => {
  const reached = new Set(seen.map((f) => f.key));
  return page.evaluate((ks) => ks.map((k) => document.querySelector(`[data-vt-key="${k}"]`).outerHTML.slice(0, 120)),
    keys.filter((k) => !reached.has(k)));
};

const isFocused = (page, selector) => page.evaluate((sel) => document.activeElement === document.querySelector(sel), selector);

describe('keyboard', () => {
  let world;
  before(async () => { world = await startWorld(); });
  after(async () => { if (world) await world.close(); });

  it('walks the globe: every control by Tab, Enter and Space work them, Escape closes and returns', async () => {
    const page = await world.page({ viewport: VIEWPORT });
    try {
      await page.goto(world.base + 'globe.html');
      await page.waitForFunction(() => !!(window.VT && VT.view));
      const keys = await controls(page, 'body');
      const last = keys[keys.length - 1];
      const seen = await walk(page, (f) => f && f.key === last);
      assert.deepStrictEqual(await missed(page, keys, seen), []);
      assert.ok(seen.every((f) => f.ring === 'solid'), 'a focus ring on every stop');

      // The closed layer panel is out of the Tab order; Enter on Layers opens it.
      await tabTo(page, '#lpbtn');
      await page.keyboard.press('Enter');
      await page.waitForFunction(() => document.getElementById('lp').classList.contains('closed'));
      await page.waitForFunction(() => getComputedStyle(document.getElementById('lp')).visibility === 'hidden');
      assert.strictEqual(await page.getAttribute('#lpbtn', 'aria-expanded'), 'false');
      await page.evaluate(() => document.activeElement.blur());
      const afterClosed = await walk(page, (f) => f && f.id === 'pin');
      assert.ok(!(await page.evaluate((ks) => ks.some((k) => document.getElementById('lp').querySelector(`[data-vt-key="${k}"]`)),
        afterClosed.map((f) => f.key))), 'no stop inside the closed panel');
      await tabTo(page, '#lpbtn');
      await page.keyboard.press('Space');
      await page.waitForFunction(() => !document.getElementById('lp').classList.contains('closed'));

      // Space on a layer's box switches it; its status line is a polite live region.
      await tabTo(page, '#lp input[data-id="quakeweek"]');
      await page.keyboard.press('Space');
      await page.waitForFunction(() => JSON.parse(localStorage.getItem('vt.layers.v1')).on.includes('quakeweek'));
      assert.strictEqual(await page.getAttribute('[data-st="quakeweek"]', 'aria-live'), 'polite');

      // Space spins; Enter opens the feed menu with the focus in its search field.
      await tabTo(page, '#spin');
      await page.keyboard.press('Space');
      assert.match(await page.getAttribute('#spin', 'class'), /\bpri\b/);
      await tabTo(page, '#pin');
      await page.keyboard.press('Enter');
      await page.waitForSelector('.fmenu');
      assert.strictEqual(await isFocused(page, '.fmenu input'), true);
      // Escape closes the menu and gives the focus back to its button.
      await page.keyboard.press('Escape');
      assert.strictEqual(await page.locator('.fmenu').count(), 0);
      assert.strictEqual(await isFocused(page, '#pin'), true);

      // Through the menu to a window, which takes the focus; Escape closes it, focus back.
      await page.keyboard.press('Enter');
      await page.keyboard.press('Tab');
      await page.keyboard.press('Enter');
      await page.waitForSelector('.fw');
      assert.strictEqual(await isFocused(page, '.fw'), true);
      assert.strictEqual(await page.getAttribute('.fw', 'role'), 'dialog');

      // A card opened over the window takes the focus; Escape closes the card first, then the window.
      await page.evaluate(() => VT.card({ name: 'Test quake', url: 'https://q.example/' }));
      assert.strictEqual(await isFocused(page, '#card'), true);
      assert.strictEqual(await page.getAttribute('#card', 'aria-label'), 'Test quake');
      await page.keyboard.press('Tab');
      assert.strictEqual(await page.evaluate(() => document.getElementById('card').contains(document.activeElement)), true);
      await page.keyboard.press('Escape');
      assert.strictEqual(await page.isHidden('#card'), true);
      assert.strictEqual(await page.locator('.fw').count(), 1);
      await page.keyboard.press('Escape');
      assert.strictEqual(await page.locator('.fw').count(), 0);
      assert.strictEqual(await isFocused(page, '#pin'), true);
      assert.deepStrictEqual(page.errors, []);
    } finally {
      await page.context().close();
    }
  });

  it('walks the wall: chips, search, layout and card controls by Tab; a window and full screen by keys', async () => {
    const { page } = await openWall(world, { viewport: VIEWPORT, init: noFullscreen });
    try {
      // The first card with a view of its own.
      await page.evaluate(() => { document.querySelector('#wall article.feed:has([data-a="pin"])').dataset.first = ''; });
      const first = '#wall article[data-first]';
      const keys = await controls(page, `header, .wall-bar, #chips, ${first}`);
      const last = keys[keys.length - 1];
      const seen = await walk(page, (f) => f && f.key === last);
      assert.deepStrictEqual(await missed(page, keys, seen), []);
      assert.ok(seen.every((f) => f.ring === 'solid'), 'a focus ring on every stop');

      // Enter on a chip chooses it.
      await tabTo(page, '#chips [data-c="air"]');
      await page.keyboard.press('Enter');
      assert.strictEqual(await page.getAttribute('#chips [data-c="air"]', 'aria-pressed'), 'true');
      await tabTo(page, '#chips [data-c="all"]');
      await page.keyboard.press('Space');
      await page.waitForSelector('#wall article.feed:has([data-a="pin"])');
      await page.evaluate(() => { document.querySelector('#wall article.feed:has([data-a="pin"])').dataset.first = ''; });

      // Space on the float control: the window takes the focus; Escape gives it back.
      const pin = `${first} [data-a="pin"]`;
      await tabTo(page, pin);
      await page.keyboard.press('Space');
      await page.waitForSelector('.fw');
      assert.strictEqual(await isFocused(page, '.fw'), true);
      await page.keyboard.press('Escape');
      assert.strictEqual(await page.locator('.fw').count(), 0);
      assert.strictEqual(await isFocused(page, pin), true);

      // Full screen refused: Enter lays the view over the page, Escape takes it back.
      const fs = `${first} [data-a="fs"]`;
      await tabTo(page, fs);
      await page.keyboard.press('Enter');
      await page.waitForSelector('.feed-v.pseudo-fs');
      await page.keyboard.press('Escape');
      assert.strictEqual(await page.locator('.pseudo-fs, .fs-x').count(), 0);
      assert.strictEqual(await isFocused(page, fs), true);
      assert.deepStrictEqual(page.errors, []);
    } finally {
      await page.context().close();
    }
  });
});
