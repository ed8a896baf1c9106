// Opening the live wall in the fixture world: every outside page a card frames is answered
// with a small fixture page, every outside picture with a small fixture picture, anything else
// outside is aborted. The frames and pictures that the wall itself asks for are recorded.
'use strict';
const fs = require('fs');
const path = require('path');

const DIR = path.join(__dirname, '..', 'fixture', 'web', 'feeds');
const FRAME = fs.readFileSync(path.join(DIR, 'frame.html'));
const PIC = fs.readFileSync(path.join(DIR, 'pic.svg'));

// Options: hash (fragment with its '#'), viewport, context (more browser context options),
// init (a function run in the page before its scripts), time (start of a fake clock, ms since 1970).
async function openWall(world, { hash = '', viewport, context, init, time } = {}) {
  const page = await world.page({ viewport, context });
  if (init) await page.addInitScript(init);
  const loads = [];     // { kind: 'frame' | 'img', url } asked for by the wall page itself
  const dialogs = [];
  const answers = [];   // { url, status } of every answer the page got
  await page.context().route(/^https?:\/\/(?!127\.0\.0\.1[:/])/, (route) => {
    const kind = route.request().resourceType();
    if (kind === 'document') return route.fulfill({ status: 200, contentType: 'text/html; charset=utf-8', body: FRAME });
    if (kind === 'image') return route.fulfill({ status: 200, contentType: 'image/svg+xml', body: PIC });
    return route.abort('internetdisconnected');
  });
  page.on('request', (req) => {
    const f = req.frame();
    if (req.resourceType() === 'document' && f.parentFrame() === page.mainFrame()) loads.push({ kind: 'frame', url: req.url() });
    else if (req.resourceType() === 'image' && f === page.mainFrame()) loads.push({ kind: 'img', url: req.url() });
  });
  page.on('response', (r) => answers.push({ url: r.url(), status: r.status() }));
  page.on('dialog', (d) => { dialogs.push(d.message()); d.dismiss().catch(() => {}); });
  if (time !== undefined) await page.clock.install({ time });
  await page.goto(world.base + 'feeds.html' + hash);
  await page.waitForSelector('#wall article.feed');
  return { page, loads, dialogs, answers };
}

// Every card that shows a view: its id, whether it started, its address and where it lies.
function cardStates(page) {
  return page.evaluate(() => [...document.querySelectorAll('#wall article.feed')].map((a) => {
    const v = a.querySelector('.feed-v iframe, .feed-v img');
    const r = a.getBoundingClientRect();
    return { id: a.id, started: !!v, src: v ? v.src : null, link: !!a.querySelector('.ph a.btn'),
      top: r.top, bottom: r.bottom, vh: innerHeight };
  }));
}

// Let the visibility watcher report after a layout change: the browser tells every
// intersection observer of a page in one task, in the order they were made, so the first
// report of an observer made now comes just after the wall's own report of the change.
function settle(page) {
  return page.evaluate(() => new Promise((resolve) => {
    const probe = new IntersectionObserver(() => { probe.disconnect(); resolve(); });
    probe.observe(document.body);
  }));
}

module.exports = { openWall, cardStates, settle };
