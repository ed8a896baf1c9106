'use strict';
// Layers without a past of their own at an instant of the clock, in Chromium
// against the host test build: the host holds recordings made before the test
// (tests/tools/vt_record.cpp writes them into the data folder it starts on), and
// the status lines say what was recorded when, that nothing was, or "now only".
// The pages' clock is pinned (clock-world); the host keeps the real one, which
// the pinned one never passes.
const { describe, it, before, after, afterEach } = require('node:test');
const assert = require('node:assert');
const fs = require('fs');
const os = require('os');
const path = require('path');
const { execFileSync } = require('child_process');
const { startWorld, ROOT, UPSTREAM_PORT } = require('./harness');
const { open, clockNow, STEP } = require('./clock-world');

const BODIES = path.join(ROOT, 'tests', 'fixture', 'bodies');
const RECORD = process.env.VT_RECORD_BIN || path.join(ROOT, 'build', 'debug', 'vt-record');
const UPSTREAM = `http://127.0.0.1:${UPSTREAM_PORT}`;
const MIN = 60000;

const layers = (on) => ({ 'vt.layers.v1': JSON.stringify({ on, op: {} }) });
const hhmm = (t) => new Date(t).toISOString().slice(11, 16);

function record(dataDir, address, fetched, typ, bodyFile) {
  execFileSync(RECORD, [path.join(dataDir, 'Vantorel'), address, String(fetched), typ, bodyFile]);
}

async function waitStatus(page, id, re) {
  await page.waitForFunction(([i, src]) => {
    const el = document.querySelector(`[data-st="${i}"]`);
    return el && new RegExp(src).test(el.textContent);
  }, [id, re.source], { timeout: 60000 }).catch(() => {});
  assert.match(await page.$eval(`[data-st="${id}"]`, (el) => el.textContent), re, `status line of ${id}`);
}

describe('layers without a past at an instant of the clock', () => {
  let world;
  // The instant the test goes to: half an hour before the pinned clock's step,
  // on the same day (the status lines then write times alone).
  const now = clockNow();
  const t = Math.floor(now / STEP) * STEP - 3 * STEP;
  before(async () => {
    const dataDir = fs.mkdtempSync(path.join(os.tmpdir(), 'vt-data-'));
    // Buoys recorded an hour and five minutes before the instant; radio stations only after it.
    record(dataDir, `${UPSTREAM}/activestations.xml`, t - 60 * MIN, 'application/xml', path.join(BODIES, 'activestations.xml'));
    record(dataDir, `${UPSTREAM}/activestations.xml`, t - 5 * MIN, 'application/xml', path.join(BODIES, 'activestations.xml'));
    const radioBody = path.join(dataDir, 'radio.json');
    fs.writeFileSync(radioBody, JSON.stringify([{ name: 'Fixture FM', geo_lat: 10, geo_long: 20, url_resolved: '' }]));
    record(dataDir, `${UPSTREAM}/json/stations/search?has_geo_info=true&hidebroken=true&order=votes&reverse=true&limit=6000`,
      t + 5 * MIN, 'application/json', radioBody);
    world = await startWorld({ dataDir });
  });
  after(async () => { if (world) await world.close(); });
  afterEach(async () => { if (world) await world.closePages(); });

  it('says what the host recorded by the instant, that nothing was, or "now only", and shades the recorded span', async () => {
    const { page } = await open(world, 'flat.html', { store: layers(['buoys', 'radio', 'kiwi', 'bigradar']) });
    for (const id of ['buoys', 'radio', 'kiwi', 'bigradar']) await waitStatus(page, id, /^\d+ shown$/);
    await page.evaluate((x) => VT.flat.page.bar.set(x), t);
    await waitStatus(page, 'buoys', new RegExp(`^\\d+ shown · recorded ${hhmm(t - 5 * MIN)}$`));
    await waitStatus(page, 'radio', new RegExp(`^no recording at ${hhmm(t)} \\(recorded since ${hhmm(t + 5 * MIN)}\\)$`));
    // The receivers were first recorded when the page loaded them live, after the instant.
    await waitStatus(page, 'kiwi', new RegExp(`^no recording at ${hhmm(t)} \\(recorded since .+\\)$`));
    assert.strictEqual(await page.$eval('[data-st="kiwi"]', (el) => el.className), 'st hint', 'nothing failed');
    await waitStatus(page, 'bigradar', /^now only · \d+ shown$/);
    // The time bar shades the span the recordings cover, from the buoys' first.
    assert.strictEqual(await page.$eval('#tb-range', (r) => r.title), `Recordings since ${hhmm(t - 60 * MIN)}`);
    assert.strictEqual(await page.$eval('#tb-range', (r) => r.classList.contains('recorded')), true);

    // A step to a kept instant asks the host nothing more.
    const asked = [];
    page.on('request', (r) => { if (r.url().includes('&at=')) asked.push(r.url()); });
    await page.evaluate((x) => VT.flat.page.bar.set(x), t + STEP);
    await waitStatus(page, 'buoys', new RegExp(`^\\d+ shown · recorded ${hhmm(t - 5 * MIN)}$`));
    const once = asked.length;
    assert.ok(once > 0, 'a new instant is asked for');
    await page.evaluate((x) => VT.flat.page.bar.set(x), t);
    await waitStatus(page, 'buoys', new RegExp(`^\\d+ shown · recorded ${hhmm(t - 5 * MIN)}$`));
    await page.evaluate((x) => VT.flat.page.bar.set(x), t + STEP);
    await waitStatus(page, 'buoys', new RegExp(`^\\d+ shown · recorded ${hhmm(t - 5 * MIN)}$`));
    assert.strictEqual(asked.length, once, `instants already loaded are kept: ${asked.slice(once)}`);

    // Live again: as before.
    await page.click('[data-tb="live"]');
    await waitStatus(page, 'buoys', /^\d+ shown$/);
    assert.deepStrictEqual(page.errors, []);
  });
});
