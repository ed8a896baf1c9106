'use strict';
// The world radar against the fixture's RainViewer, which limits requests as the
// service does, in Chromium against the host test build (inside the program every
// radar request goes through the host): a listed frame whose tiles answer 404 at
// first, and a 429 with Retry-After said in words and honoured. Each case has a
// world of its own, so that no hold or cached tile carries over.
const { describe, it, afterEach } = require('node:test');
const assert = require('node:assert');
const { startWorld } = require('./harness');
const { open, rainIndex, rainCounted } = require('./clock-world');

const hhmm = (t) => new Date(t).toISOString().slice(11, 16);
const layers = (on) => ({ 'vt.layers.v1': JSON.stringify({ on, op: {} }) });

async function waitStatus(page, re, timeout = 90000) {
  await page.waitForFunction((src) => {
    const el = document.querySelector('[data-st="rain"]');
    return el && new RegExp(src).test(el.textContent);
  }, re.source, { timeout }).catch(() => {});
  const text = await page.$eval('[data-st="rain"]', (el) => el.textContent);
  assert.match(text, re, 'status line of the radar');
  return text;
}

describe('the world radar within RainViewer\'s limits', () => {
  let world;
  afterEach(async () => { if (world) await world.close(); world = null; });

  it('shows the frame before a listed frame whose tiles answer 404 at first, then asks once more', async () => {
    world = await startWorld();
    const past = rainIndex().radar.past, newest = past.at(-1), before = past.at(-2);
    await world.control(`path=${encodeURIComponent(newest.path + '/*')}&status=404&times=16`);
    const { page } = await open(world, 'flat.html', { store: layers(['rain']) });
    await waitStatus(page, new RegExp(`^updated ${hhmm(before.time * 1000)}$`));
    // The newest frame, asked again after a short wait, is made by then.
    await waitStatus(page, new RegExp(`^updated ${hhmm(newest.time * 1000)}$`));
    const asked = await new Promise((resolve) => require('http').get(`${world.upstream}/__ctl/count`, (res) => {
      let body = '';
      res.on('data', (c) => { body += c; });
      res.on('end', () => resolve(JSON.parse(body)));
    }));
    const ofNewest = Object.entries(asked).filter(([p]) => p.startsWith(newest.path + '/512/2/'));
    assert.strictEqual(ofNewest.length, 16);
    assert.ok(ofNewest.every(([, n]) => n === 2), `each tile of the newest frame asked twice: ${JSON.stringify(ofNewest)}`);
    assert.deepStrictEqual(page.errors, []);
  });

  it('says in words that the source limits requests and when the next frames come, and asks nothing before then', async () => {
    world = await startWorld();
    await new Promise((resolve) => require('http').get(`${world.upstream}/__ctl/limit?requests=5&seconds=60`, (res) => { res.resume(); res.on('end', resolve); }));
    const { page } = await open(world, 'flat.html', { store: layers(['rain']) });
    const from = await page.evaluate(() => Date.now());
    const text = await waitStatus(page, /^(updated \d\d:\d\d · )?(radar: )?the source limits requests; next frames at \d\d:\d\d$/);
    const next = /at (\d\d:\d\d)$/.exec(text)[1];
    assert.ok([hhmm(from + 50000), hhmm(from + 60000), hhmm(from + 70000)].includes(next), `next frames at ${next}`);
    const counted = await rainCounted(world);
    assert.strictEqual(counted.times.length, 5);
    assert.ok(counted.refused >= 1);

    // Another page, and the layer asked again: the host answers from what it holds and asks RainViewer nothing.
    const other = await open(world, 'globe.html', { store: layers(['rain']) });
    await waitStatus(other.page, /the source limits requests; next frames at \d\d:\d\d$/);
    await page.evaluate(() => VT.flat.page.engine.reloadAll());
    await waitStatus(page, /the source limits requests; next frames at \d\d:\d\d$/);
    assert.deepStrictEqual(await rainCounted(world), counted);
  });
});
