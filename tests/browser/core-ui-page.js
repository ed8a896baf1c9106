// A bare test page served at the host's origin that loads the real style sheet,
// orbit library, data scripts and shared page script from the host test build, so the core's
// card, windows, menu and recorder can be driven without a map view.
'use strict';

const PAGE = 'core-ui-test.html';

function pageHtml(body) {
  return `<!doctype html><html><head><meta charset="utf-8"><title>core ui</title>
<link rel="stylesheet" href="style.css?v=1"></head>
<body>${body || ''}
<script src="lib/satellite.min.js"></script>
<script src="data/facilities.js"></script>
<script src="data/feeds.js"></script>
<script src="js/core.js?v=1"></script>
<script src="js/icons.js?v=1"></script>
<script src="js/escape.js?v=1"></script>
</body></html>`;
}

// Open the test page in a fresh page of the world. Options: body (extra markup),
// viewport, context (browser context options), init (a function run in the page before any script), before(page)
// (to add routes before the page loads).
async function openCorePage(world, opts = {}) {
  const page = await world.page({ viewport: opts.viewport, context: opts.context });
  await page.route(world.base + PAGE, (route) => route.fulfill({
    status: 200, contentType: 'text/html; charset=utf-8', body: pageHtml(opts.body),
  }));
  if (opts.init) await page.addInitScript(opts.init);
  if (opts.before) await opts.before(page);
  await page.goto(world.base + PAGE);
  await page.waitForFunction(() => !!(window.VT && window.VT.float));
  return page;
}

// A playable sound: thirty seconds of a quiet 440 Hz tone as 8 kHz 16-bit PCM WAV.
function toneWav() {
  const rate = 8000;
  const n = rate * 30;
  const buf = Buffer.alloc(44 + n * 2);
  buf.write('RIFF', 0); buf.writeUInt32LE(36 + n * 2, 4); buf.write('WAVE', 8);
  buf.write('fmt ', 12); buf.writeUInt32LE(16, 16); buf.writeUInt16LE(1, 20); buf.writeUInt16LE(1, 22);
  buf.writeUInt32LE(rate, 24); buf.writeUInt32LE(rate * 2, 28); buf.writeUInt16LE(2, 32); buf.writeUInt16LE(16, 34);
  buf.write('data', 36); buf.writeUInt32LE(n * 2, 40);
  for (let i = 0; i < n; i++) buf.writeInt16LE(Math.round(2000 * Math.sin(2 * Math.PI * 440 * i / rate)), 44 + i * 2);
  return buf;
}

module.exports = { openCorePage, toneWav, PAGE };
