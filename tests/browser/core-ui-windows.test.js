// Floating windows, full screen fallback, feed menu, details card and audio in Chromium.
'use strict';
const { describe, it, before, after } = require('node:test');
const assert = require('node:assert');
const fs = require('fs');
const path = require('path');
const { startWorld, ROOT } = require('./harness');
const { openCorePage, toneWav } = require('./core-ui-page');

const OUT = path.join(ROOT, 'tests', 'out');

// Where an element lies, in whole CSS pixels.
function box(page, selector, index = 0) {
  return page.evaluate(([sel, i]) => {
    const r = document.querySelectorAll(sel)[i].getBoundingClientRect();
    return { x: Math.round(r.left), y: Math.round(r.top), w: Math.round(r.width), h: Math.round(r.height),
      right: Math.round(r.right), bottom: Math.round(r.bottom) };
  }, [selector, index]);
}

// Press at one point, move to another, release.
async function dragBy(page, from, dx, dy) {
  await page.mouse.move(from.x, from.y);
  await page.mouse.down();
  await page.mouse.move(from.x + dx / 2, from.y + dy / 2, { steps: 3 });
  await page.mouse.move(from.x + dx, from.y + dy, { steps: 3 });
  await page.mouse.up();
}

describe('floating windows in the browser', () => {
  let world;
  before(async () => {
    world = await startWorld();
    fs.mkdirSync(OUT, { recursive: true });
  });
  after(async () => { if (world) await world.close(); });

  it('cascades, resizes no smaller than 220 x 160, keeps the bar below the top, and raises the touched one', async () => {
    const page = await openCorePage(world);
    await page.evaluate(() => {
      for (const t of ['one', 'two', 'three']) VT.float({ title: t, src: 'https://frame.example/' + t });
    });
    assert.deepStrictEqual([await box(page, '.fw', 0), await box(page, '.fw', 2)].map((b) => [b.x, b.y]),
      [[20, 80], [80, 140]]);
    const first = await box(page, '.fw', 0);
    assert.deepStrictEqual([first.w, first.h], [520, 340]);

    // Resize the third window far below the floor.
    const grip = await box(page, '.fw-rs', 2);
    await dragBy(page, { x: grip.x + 9, y: grip.y + 9 }, -600, -400);
    const small = await box(page, '.fw', 2);
    assert.deepStrictEqual([small.w, small.h], [220, 160]);

    // Drag the second window's bar up past the top and to the right.
    const bar = await box(page, '.fw-bar', 1);
    await dragBy(page, { x: bar.x + 40, y: bar.y + 10 }, 100, -500);
    const moved = await box(page, '.fw', 1);
    assert.deepStrictEqual([moved.x, moved.y], [150, 0]);

    // Pressing on the lowest window (on its bar, clear of the others) brings it above them.
    const z = () => page.evaluate(() => [...document.querySelectorAll('.fw')].map((w) => Number(w.style.zIndex)));
    const [z0, z1, z2] = await z();
    assert.ok(z1 > z0 && z1 > z2, 'the window dragged last lies on top');
    await page.mouse.click(first.x + 10, first.y + 15);
    const after = await z();
    assert.ok(after[0] > after[1] && after[0] > after[2], `first window on top: ${after}`);
    await page.screenshot({ path: path.join(OUT, 'core-ui-windows.png') });

    // The close button removes only its window.
    await page.click('.fw >> nth=0 >> [data-a="x"]');
    assert.strictEqual(await page.locator('.fw').count(), 2);
    assert.deepStrictEqual(page.errors, []);
  });

  it('lays a window over the whole viewport when full screen is refused, and back on the second press', async () => {
    const page = await openCorePage(world, {
      viewport: { width: 1000, height: 700 },
      init: () => {
        Element.prototype.requestFullscreen = function () { return Promise.reject(new TypeError('refused')); };
      },
    });
    await page.evaluate(() => VT.float({ title: 'Sun', src: 'about:blank' }));
    const before = await box(page, '.fw');
    await page.click('.fw [data-a="fs"]');
    await page.waitForFunction(() => document.querySelector('.fw').classList.contains('pseudo-fs'));
    const full = await box(page, '.fw');
    assert.deepStrictEqual([full.x, full.y, full.w, full.h], [0, 0, 1000, 700]);
    await page.click('.fw [data-a="fs"]');
    await page.waitForFunction(() => !document.querySelector('.fw').classList.contains('pseudo-fs'));
    assert.deepStrictEqual(await box(page, '.fw'), before);
  });

  it('opens the feed menu under its button, filters it, floats a feed and closes on an outside press', async () => {
    const page = await openCorePage(world, {
      viewport: { width: 1200, height: 800 },
      body: '<button id="pin" style="position:fixed;top:20px;right:30px" onclick="VT.feedMenu(this)">Add a live feed</button>' +
        '<button id="edge" style="position:fixed;top:20px;right:0" onclick="VT.feedMenu(this)">x</button>',
    });
    await page.click('#pin');
    const menu = await box(page, '.fmenu');
    const pin = await box(page, '#pin');
    assert.strictEqual(menu.y, pin.bottom + 6);
    assert.strictEqual(menu.right, pin.right);
    assert.strictEqual(menu.w, 320);

    const types = await page.evaluate(() => [...document.querySelectorAll('.fmenu [data-f]')]
      .map((b) => VT_FEEDS.find((f) => f.id === b.dataset.f).type));
    assert.ok(types.length > 0);
    assert.ok(!types.includes('link'));

    await page.fill('.fmenu input', 'OCEAN');
    const shown = await page.evaluate(() => [...document.querySelectorAll('.fmenu [data-f]')]
      .filter((b) => !b.hidden).map((b) => b.dataset.f));
    const ocean = await page.evaluate(() => VT_FEEDS.filter((f) => f.type !== 'link' &&
      (VT_FEED_CATS[f.cat] + f.title).toLowerCase().includes('ocean')).map((f) => f.id));
    assert.ok(ocean.length > 1);
    assert.deepStrictEqual(shown, ocean);

    await page.click(`.fmenu [data-f="${shown[0]}"]`);
    assert.strictEqual(await page.locator('.fmenu').count(), 0);
    const title = await page.textContent('.fw .fw-bar b');
    assert.strictEqual(title, await page.evaluate((id) => VT_FEEDS.find((f) => f.id === id).title, shown[0]));

    // Near the right edge the menu keeps 8 pixels of room.
    await page.click('#edge');
    const edge = await box(page, '.fmenu');
    assert.strictEqual(1200 - edge.right, 8);
    // The menu watches for presses from a zero-delay timer set by the opening click; a
    // zero-delay timer set now fires after it.
    await page.evaluate(() => new Promise((done) => setTimeout(done, 0)));
    await page.mouse.click(600, 700);
    assert.strictEqual(await page.locator('.fmenu').count(), 0);
    assert.deepStrictEqual(page.errors, []);
  });

  it('plays, pauses and reports streams that cannot play', async () => {
    const wav = toneWav();
    const page = await openCorePage(world, {
      body: '<div id="card" hidden></div>',
      before: async (p) => {
        await p.route('https://radio.example/live.wav', (route) => route.fulfill({ status: 200, contentType: 'audio/wav', body: wav }));
        await p.route('https://radio.example/gone', (route) => route.fulfill({ status: 404, body: 'no' }));
      },
    });
    await page.evaluate(() => VT.card({ name: 'Radio Test', audio: 'https://radio.example/live.wav', url: 'mailto:a@b.example' }));
    assert.deepStrictEqual(await page.$$eval('#card .acts > *', (els) => els.map((e) => e.textContent.trim())), ['Listen']);
    const listen = page.locator('#card [data-a="listen"]');
    await listen.click();
    await page.waitForFunction(() => document.querySelector('#card [data-a="listen"]').textContent.trim() === 'Pause');
    assert.strictEqual(await listen.locator('svg.ic-pause').count(), 1);
    await listen.click();
    assert.strictEqual((await listen.textContent()).trim(), 'Listen');
    assert.strictEqual(await listen.locator('svg.ic-play').count(), 1);

    await page.evaluate(() => VT.card({ name: 'Broken', audio: 'https://radio.example/gone' }));
    await page.click('#card [data-a="listen"]');
    await page.waitForFunction(() => document.querySelector('#card [data-a="listen"]').textContent === 'Could not play');

    // A NEXRAD site's live page opens in a floating window titled with its name.
    await page.evaluate(() => VT.card({ name: 'KTLX Oklahoma City', embed: 'https://radar.example/station/ktlx/standard' }));
    await page.click('#card [data-a="embed"]');
    assert.strictEqual(await page.textContent('.fw-bar b'), 'KTLX Oklahoma City');
    assert.strictEqual(await page.getAttribute('.fw iframe', 'src'), 'https://radar.example/station/ktlx/standard');
    await page.click('#card .x');
    assert.strictEqual(await page.isHidden('#card'), true);
    assert.deepStrictEqual(page.errors, []);
  });
});
