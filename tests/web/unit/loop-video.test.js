// "Save video" in jsdom, with a recorder, canvases and timers that note what is
// done to them: one frame per instant, each shown, drawn and kept first, then all
// recorded one a step, each after the paint of the one before; the corner's text;
// at most the 144 steps of 24 hours; stopping; the button and the file it saves.
'use strict';
process.env.TZ = 'UTC';
const { describe, it } = require('node:test');
const assert = require('node:assert');
const { loadPage } = require('../load');

const NOW = Date.parse('2026-12-21T15:47:30Z');
const STEP = 600000;
const settle = () => new Promise((r) => setImmediate(r));

// A page with the video script and fakes for what a browser records with; log holds
// every call in order. The page's monotonic clock moves by each timer's wait and by
// paintMs at each animation frame.
function videoPage({ recorder = true, paintMs = 16 } = {}) {
  const w = loadPage({ scripts: ['js/core.js', 'js/loop-video.js'],
    html: '<!doctype html><html><body><button id="tb-video" hidden>Save video</button></body></html>' });
  w.Date.now = () => NOW;
  const log = [];
  const timers = [];
  let mono = 1000;
  w.setTimeout = (fn, ms) => { timers.push({ fn, ms }); return timers.length; };
  w.requestAnimationFrame = (fn) => { timers.push({ fn, paint: true }); return timers.length; };
  Object.defineProperty(w, 'performance', { value: { now: () => mono } });
  const texts = [];
  const ctx = { font: '', fillStyle: '', textBaseline: '', globalCompositeOperation: 'source-over',
    drawImage: (img, x, y, cw, ch) => log.push(`draw ${img.id} ${cw}x${ch}`),
    measureText: (t) => ({ width: t.length * 7 }), fillRect() {},
    fillText: (t, x, y) => texts.push([t, x, y]) };
  w.HTMLCanvasElement.prototype.getContext = () => ctx;
  let kept = 0;
  w.HTMLCanvasElement.prototype.toBlob = (done, type, q) => { log.push(`keep ${type} ${q}`); done({ shot: kept++ }); };
  w.createImageBitmap = (blob) => Promise.resolve({ id: `shot ${blob.shot}`, close() {} });
  const track = { requestFrame: () => log.push('frame'), stop: () => log.push('track stop') };
  if (recorder) {
    w.HTMLCanvasElement.prototype.captureStream = (fps) => { log.push(`stream ${fps}`); return { getVideoTracks: () => [track] }; };
    w.MediaRecorder = class {
      static isTypeSupported(t) { return t === 'video/webm;codecs=vp8'; }
      constructor(stream, opts) { this.state = 'inactive'; this.mimeType = opts.mimeType; log.push(`recorder ${opts.mimeType}`); }
      start() { this.state = 'recording'; log.push('start'); }
      stop() {
        this.state = 'inactive';
        log.push('stop');
        this.ondataavailable({ data: { size: 3 } });
        this.ondataavailable({ data: { size: 0 } });
        this.onstop();
      }
    };
  }
  w.Blob = class { constructor(parts, o) { this.parts = parts; this.type = o.type; } };
  // Run the timers due, in order, until none is left once what they lead to has settled.
  async function runTimers() {
    for (let quiet = 0; quiet < 5;) {
      await settle();
      const t = timers.shift();
      if (!t) { quiet++; continue; }
      quiet = 0;
      if (t.paint) { mono += paintMs; log.push('paint'); } else { mono += t.ms; log.push(`wait ${t.ms}`); }
      t.fn();
    }
  }
  return { w, log, texts, timers, runTimers };
}

// The view's picture: a canvas of the view's size.
const picture = (w, h) => { const c = { id: 'view', width: w, height: h }; return () => c; };

describe('recording the loop', () => {
  it('makes every frame first, then records them one a step, each after the paint that takes the one before', async () => {
    const p = videoPage();
    const list = [0, 1, 2].map((i) => NOW - NOW % STEP - (2 - i) * STEP);
    const done = [];
    const recorded = p.w.VT.loopVideo.record({
      win: p.w, instants: list, stepMs: 125, picture: picture(640, 360), stopped: () => false,
      show: (t) => { p.log.push(`show ${list.indexOf(t)}`); return new Promise((ok) => setImmediate(ok)); },
      lines: (t) => [`at ${list.indexOf(t)}`, 'World weather radar (RainViewer)'],
      done: (i, n, what) => done.push(`${i}/${n} ${what}`),
    });
    await p.runTimers();
    const blob = await recorded;
    // Each made and kept; then each drawn a step after the first, the paints that take it counted in.
    const made = (i) => [`show ${i}`, 'draw view 640x360', 'keep image/jpeg 0.92'];
    const taken = (i) => [`draw shot ${i} 640x360`, 'frame', 'paint', 'paint', 'wait 93'];
    assert.deepStrictEqual(p.log, [...made(0), ...made(1), ...made(2),
      'stream 0', 'recorder video/webm;codecs=vp8',
      'draw shot 0 640x360', 'start', ...taken(0).slice(1), ...taken(1), ...taken(2),
      'stop', 'track stop',
    ]);
    assert.deepStrictEqual(done, ['1/3 made', '2/3 made', '3/3 made', '1/3 recorded', '2/3 recorded', '3/3 recorded']);
    assert.strictEqual(blob.type, 'video/webm;codecs=vp8');
    assert.deepStrictEqual([...blob.parts].map((b) => b.size), [3], 'what the recorder gave, empty parts left out');
    // The corner: the instant and the layers, one line each, at the bottom left.
    assert.deepStrictEqual(p.texts.map((t) => t[0]), ['at 0', 'World weather radar (RainViewer)', 'at 1',
      'World weather radar (RainViewer)', 'at 2', 'World weather radar (RainViewer)']);
    assert.ok(p.texts.every(([, x, y]) => x < 40 && y > 300 && y < 360), JSON.stringify(p.texts.slice(0, 2)));
  });

  it('never draws the next frame before the paint that takes the one before is over, however late it comes', async () => {
    const p = videoPage({ paintMs: 200 });
    const recorded = p.w.VT.loopVideo.record({ win: p.w, instants: [1, 2, 3], stepMs: 125, picture: picture(10, 10),
      stopped: () => false, lines: () => [], done() {}, show: () => Promise.resolve() });
    await p.runTimers();
    await recorded;
    const from = p.log.indexOf('start');
    assert.deepStrictEqual(p.log.slice(from), ['start', 'frame', 'paint', 'paint', 'wait 0', 'draw shot 1 10x10', 'frame',
      'paint', 'paint', 'wait 0', 'draw shot 2 10x10', 'frame', 'paint', 'paint', 'wait 0', 'stop', 'track stop']);
  });

  it('takes the newest 144 steps at most, cuts a corner line too long for the picture, and ends empty when stopped', async () => {
    const p = videoPage();
    const list = Array.from({ length: 150 }, (_, i) => i);
    let stop = false;
    const shown = [];
    const recorded = p.w.VT.loopVideo.record({
      win: p.w, instants: list, stepMs: 250, picture: picture(200, 120), stopped: () => stop,
      show: (t) => { shown.push(t); return Promise.resolve(); },
      lines: () => ['x'.repeat(60)], done: (i) => { if (i === 3) stop = true; },
    });
    await p.runTimers();
    assert.strictEqual(await recorded, null, 'stopped: no video');
    assert.deepStrictEqual(shown, [6, 7, 8], 'from the oldest of the newest 144');
    assert.ok(!p.log.some((l) => l.startsWith('recorder')), 'nothing recorded');
    assert.ok(p.texts.every(([t]) => t.endsWith('…') && t.length * 7 <= 200 - 2 * 6), p.texts[0][0]);

    const q = videoPage();
    const all = [];
    const long = q.w.VT.loopVideo.record({ win: q.w, instants: list, stepMs: 1, picture: picture(10, 10), stopped: () => false,
      show: (t) => { all.push(t); return Promise.resolve(); }, lines: () => [], done() {} });
    await q.runTimers();
    await long;
    assert.deepStrictEqual([all.length, all[0], all.at(-1)], [144, 6, 149]);
  });

  it('stops the recorder and says why when a step fails', async () => {
    const p = videoPage();
    const recorded = p.w.VT.loopVideo.record({ win: p.w, instants: [1, 2], stepMs: 100, picture: picture(10, 10),
      stopped: () => false, lines: () => [], done() {},
      show: (t) => (t === 2 ? Promise.reject(new Error('the view is gone')) : Promise.resolve()) }).then(() => null, (e) => e);
    await p.runTimers();
    assert.match(String(await recorded), /the view is gone/);
    assert.ok(!p.log.some((l) => l.startsWith('recorder')), 'nothing recorded');
  });
});

describe('the Save video button', () => {
  it('is hidden where the browser cannot record a canvas', () => {
    const p = videoPage({ recorder: false });
    const b = p.w.document.getElementById('tb-video');
    assert.strictEqual(p.w.VT.loopVideo(b, { win: p.w }), null);
    assert.strictEqual(b.hidden, true);
  });

  it('records the span of the bar at its speed, names the file by the page and the span\'s end, and goes back to where the clock was', async () => {
    const p = videoPage();
    p.w.VT.byId = { rain: { name: 'World weather radar (RainViewer)' }, term: { name: 'Day / night line' } };
    const end = NOW - NOW % STEP;
    const list = [end - STEP, end];
    const asked = [];
    const bar = { instants: () => list, stepMs: () => 250, pause: () => asked.push('pause'),
      set: (t) => { asked.push(`set ${t === null ? 'live' : list.indexOf(t)}`); engine.at = t; } };
    const engine = { at: null, state: { on: ['rain', 'term'] },
      preload: (t) => { asked.push(`preload ${list.indexOf(t)}`); return Promise.resolve(); },
      idle: () => { asked.push('idle'); return Promise.resolve(); } };
    const saved = [];
    p.w.URL.createObjectURL = () => 'blob:video';
    p.w.URL.revokeObjectURL = () => {};
    p.w.HTMLAnchorElement.prototype.click = function () { saved.push([this.download, this.getAttribute('href')]); };
    const b = p.w.document.getElementById('tb-video');
    const video = p.w.VT.loopVideo(b, { win: p.w, bar, engine, picture: picture(800, 600), page: 'flat-map' });
    assert.strictEqual(b.hidden, false);
    b.click();
    assert.strictEqual(b.textContent, 'Stop video (frame 0 of 2)');
    await p.runTimers();
    await settle();
    assert.deepStrictEqual(asked, ['pause', 'preload 0', 'pause', 'set 0', 'idle', 'preload 1', 'pause', 'set 1', 'idle', 'set live']);
    assert.deepStrictEqual(p.log.filter((l) => l.startsWith('wait')), ['wait 218', 'wait 218', 'wait 60000'],
      'a step at the speed chosen each, then the file\'s address let go');
    assert.deepStrictEqual(saved, [['vantorel-flat-map-2026-12-21T1540Z.webm', 'blob:video']]);
    assert.strictEqual(video.last().type, 'video/webm;codecs=vp8');
    assert.strictEqual(b.textContent, 'Save video');
    assert.deepStrictEqual(p.texts.slice(0, 2).map((t) => t[0]), ['21 Dec 15:30 UTC', 'World weather radar (RainViewer) · Day / night line']);
  });
});
