// When the live wall loads what: frames and pictures only near the screen, pictures with the
// minute stamp, their refresh on `every`, and the controls that hand a card to the core.
'use strict';
const { describe, it, before, after } = require('node:test');
const assert = require('node:assert');
const { startWorld, eventually } = require('./harness');
const { openWall, cardStates, settle } = require('./feeds-routes');

const MARGIN = 200;
const T0 = Date.UTC(2026, 5, 1, 12, 0, 5);    // five seconds into a minute
const STAMP = Math.floor(T0 / 60000);

// Cards further than the margin below the viewport still wait (the wall only scrolls down here).
function checkStarts(states) {
  for (const s of states.filter((c) => !c.link && c.top >= c.vh + MARGIN)) {
    assert.ok(!s.started, `${s.id} started while ${Math.round(s.top - s.vh)} px below the viewport`);
  }
}

// Wait until every address in srcs has been asked for.
async function askedFor(loads, srcs) {
  assert.ok(await eventually(() => [...srcs].every((u) => loads.some((l) => l.url === u))),
    'every started card asked for its address');
}

// Wait until the frame of the iframe at sel has loaded.
async function loaded(page, sel) {
  const frame = await (await page.$(sel)).contentFrame();
  await frame.waitForLoadState('load');
}

describe('live wall loading', () => {
  let world;
  before(async () => { world = await startWorld(); });
  after(async () => { if (world) await world.close(); });

  it('loads no frame or picture before its card is within 200 px of the viewport', async () => {
    const { page, loads } = await openWall(world, { viewport: { width: 1400, height: 900 } });
    await settle(page);
    let states = await cardStates(page);
    checkStarts(states);
    for (const s of states.filter((c) => !c.link && c.top < c.vh + MARGIN)) assert.ok(s.started, `${s.id} in view but waiting`);
    const first = states.filter((s) => s.started);
    assert.ok(first.length >= 3, 'the first row starts');
    // Every frame or picture asked for belongs to a started card.
    const srcs = new Set(states.filter((s) => s.started).map((s) => s.src));
    // Once every started card's address has been asked for, a stray one would be among them.
    await askedFor(loads, srcs);
    for (const l of loads) assert.ok(srcs.has(l.url), `${l.kind} ${l.url} asked for without a started card`);
    const before = loads.length;

    // Scroll to the space cards: they start, the ones between stay as they were.
    await page.evaluate(() => document.getElementById('f-sdo').scrollIntoView());
    await settle(page);
    states = await cardStates(page);
    checkStarts(states);
    const byId = Object.fromEntries(states.map((s) => [s.id, s]));
    assert.ok(byId['f-sdo'].started && byId['f-soho'].started);
    assert.ok(!byId['f-vesselfinder'].started, 'a card scrolled past without coming near stays waiting');
    assert.ok(await eventually(() => loads.length > before), 'the space cards asked for their sources');
    const started = new Set(states.filter((s) => s.started).map((s) => s.src));
    await askedFor(loads, started);
    for (const l of loads) assert.ok(started.has(l.url), `${l.kind} ${l.url} asked for without a started card`);
    // A card starts once: its address was asked for once.
    const sdo = loads.filter((l) => l.url === byId['f-sdo'].src);
    assert.strictEqual(sdo.length, 1);
    await page.screenshot({ path: 'tests/out/feeds-space.png' });
    assert.deepStrictEqual(page.errors, []);
  });

  it('stamps pictures with the minute, through the proxy for schumann, and refreshes them on every', async () => {
    const { page, loads, answers } = await openWall(world, { hash: '#schumann', time: T0 });
    await page.waitForSelector('#f-schumann .feed-v img');
    assert.strictEqual(await page.getAttribute('#f-schumann .feed-v img', 'src'), `proxy.php?k=schumann&t=${STAMP}`);
    // The host's proxy answers the picture from its source.
    await page.waitForFunction(() => document.querySelector('#f-schumann .feed-v img').complete);
    assert.deepStrictEqual(answers.filter((a) => a.url.includes('proxy.php')),
      [{ url: `${world.base}proxy.php?k=schumann&t=${STAMP}`, status: 200 }]);

    await page.evaluate(() => document.getElementById('f-sdo').scrollIntoView());
    await page.waitForSelector('#f-sdo .feed-v img');
    const sdo = await page.getAttribute('#f-sdo .feed-v img', 'src');
    assert.strictEqual(sdo, `https://sdo.gsfc.nasa.gov/assets/img/latest/latest_1024_0193.jpg?t=${STAMP}`);

    // 900 s later the sdo picture asks for a freshly stamped address; schumann (1800 s) does not yet.
    const fresh = `https://sdo.gsfc.nasa.gov/assets/img/latest/latest_1024_0193.jpg?t=${STAMP + 15}`;
    const again = page.waitForRequest(fresh);
    await page.clock.runFor(900 * 1000);
    await again;
    assert.strictEqual(await page.getAttribute('#f-sdo .feed-v img', 'src'), fresh);
    assert.strictEqual(await page.getAttribute('#f-schumann .feed-v img', 'src'), `proxy.php?k=schumann&t=${STAMP}`);
    await page.clock.runFor(900 * 1000);
    await page.waitForFunction((s) => document.querySelector('#f-schumann .feed-v img').getAttribute('src') === s,
      `proxy.php?k=schumann&t=${STAMP + 30}`);
    assert.ok(loads.some((l) => l.url === fresh));
    assert.deepStrictEqual(page.errors, []);
  });

  it('reloads a frame from scratch with ↻', async () => {
    const { page, loads } = await openWall(world);
    await page.waitForSelector('#f-windy-radar .feed-v iframe');
    const src = await page.getAttribute('#f-windy-radar .feed-v iframe', 'src');
    const n = () => loads.filter((l) => l.url === src).length;
    await eventually(() => n() > 0);
    await loaded(page, '#f-windy-radar .feed-v iframe');
    const was = n();
    await page.evaluate(() => { document.querySelector('#f-windy-radar iframe').dataset.old = '1'; });
    await page.click('#f-windy-radar [data-a="re"]');
    await page.waitForSelector('#f-windy-radar .feed-v iframe:not([data-old])');
    await eventually(() => n() > was);
    // A second load would be asked for before the frame has loaded.
    await loaded(page, '#f-windy-radar .feed-v iframe');
    assert.strictEqual(n(), was + 1);
    assert.strictEqual(await page.$$eval('#f-windy-radar .feed-v iframe', (f) => f.length), 1);
  });
});
