// The frame script of every page: the footer year and the keep-alive ping,
// which runs only on the local host, first one minute after load.
'use strict';
const { describe, it } = require('node:test');
const assert = require('node:assert');
const fs = require('fs');
const path = require('path');
const { loadPage, WWW } = require('../load');
const { PAGES, MAP_PAGES, frameScript, widgetLoader } = require('./frame-read');

// Run the frame script in a jsdom window with recorded timers and fetches.
function run({ url, body = '<span id="yr">2026</span>', fetchImpl, code = frameScript('index.html') }) {
  const intervals = [];
  const timeouts = [];
  const fetches = [];
  const w = loadPage({
    url,
    html: `<!doctype html><html><head></head><body>${body}</body></html>`,
    before(win) {
      win.setInterval = (fn, ms) => { intervals.push({ fn, ms }); return intervals.length; };
      win.setTimeout = (fn, ms) => { timeouts.push({ fn, ms }); return timeouts.length; };
      win.fetch = (...args) => { fetches.push(args); return fetchImpl ? fetchImpl(...args) : Promise.resolve({ ok: true }); };
    },
  });
  w.eval(code);
  return { w, intervals, timeouts, fetches };
}

describe('frame script', () => {
  it('is the same on every page', () => {
    const first = frameScript(PAGES[0]);
    for (const p of PAGES) assert.strictEqual(frameScript(p), first, p);
  });

  it('replaces the footer year with the current year', () => {
    const { w } = run({ url: 'https://vantorel.example/vantorel/index.html' });
    assert.strictEqual(w.document.getElementById('yr').textContent, String(new Date().getFullYear()));
  });

  it('starts the ping on a map page that has no year element', () => {
    const { intervals } = run({ url: 'http://127.0.0.1:47813/vantorel/globe.html', body: '<main class="stage"></main>',
      code: frameScript(MAP_PAGES[0]) });
    assert.strictEqual(intervals.length, 1);
  });

  const hosts = [
    ['http://127.0.0.1:47813/vantorel/index.html', true],
    ['http://127.0.0.1:47813/vantorel/globe.html#10,20', true],
    ['http://127.0.0.1:27823/vantorel/index.html', false],
    ['http://localhost:47813/vantorel/index.html', false],
    ['http://127.0.0.1/vantorel/index.html', false],
    ['https://vantorel.example/vantorel/index.html', false],
    ['http://127.0.0.2:47813/vantorel/index.html', false],
    ['http://127.0.0.1:4781/vantorel/index.html', false],
  ];
  for (const [url, pings] of hosts) {
    it(`${pings ? 'pings' : 'sends no ping'} at ${url}`, () => {
      const { intervals, timeouts, fetches } = run({ url });
      assert.strictEqual(fetches.length, 0, 'nothing is sent at load');
      assert.strictEqual(timeouts.length, 0);
      if (!pings) { assert.strictEqual(intervals.length, 0); return; }
      assert.strictEqual(intervals.length, 1);
      assert.strictEqual(intervals[0].ms, 60000);
      intervals[0].fn();
      intervals[0].fn();
      assert.strictEqual(fetches.length, 2);
      assert.strictEqual(fetches[0][0], '/ping');
    });
  }

  it('ignores a failed ping, whether it rejects or throws', async () => {
    const errors = [];
    for (const fetchImpl of [() => Promise.reject(new Error('down')), () => { throw new TypeError('no fetch'); }]) {
      const { w, intervals } = run({ url: 'http://127.0.0.1:47813/vantorel/index.html', fetchImpl });
      w.addEventListener('unhandledrejection', (e) => errors.push(e));
      assert.doesNotThrow(() => intervals[0].fn());
    }
    await new Promise((r) => setImmediate(r));
    assert.deepStrictEqual(errors, []);
  });
});

describe('links of the maker\'s site', () => {
  // The content pages' footer, with the forum and admin links waiting hidden in the markup.
  const foot = (file) => {
    const m = /<footer class="foot">[\s\S]*?<\/footer>/.exec(fs.readFileSync(path.join(WWW, file), 'utf8'));
    return m[0];
  };
  const where = [
    ['inside the program', 'http://127.0.0.1:47813/vantorel/index.html', false],
    ['a test build of the program', 'http://127.0.0.1:27823/vantorel/feeds.html', false],
    ['the web site', 'https://vantorel.example/vantorel/index.html', true],
    ['a copy of the site elsewhere', 'http://localhost:8080/vantorel/spectrum.html', true],
  ];
  for (const file of PAGES.filter((p) => !MAP_PAGES.includes(p))) {
    for (const [label, url, shows] of where) {
      it(`${file} ${label}: Forum and Admin ${shows ? 'show' : 'stay hidden'}`, () => {
        const { w } = run({ url, body: foot(file) });
        const visible = [...w.document.querySelectorAll('footer a')].filter((a) => !a.closest('[hidden]'))
          .map((a) => a.textContent);
        assert.deepStrictEqual(visible.slice(-2), shows ? ['Forum', 'Admin'] : ['Sources & credits', 'Get the app']);
        const right = w.document.querySelector('.wrap > span:last-child');
        const seen = [...right.childNodes].filter((n) => !(n.hidden)).map((n) => n.textContent).join('');
        assert.strictEqual(seen, shows ? 'Sources & credits · Get the app · Forum · Admin' : 'Sources & credits · Get the app');
      });
    }
  }
});

describe('external widget loader', () => {
  it('is the same on every page and loads nothing while its address is empty', () => {
    const first = widgetLoader(PAGES[0]);
    for (const p of PAGES) assert.strictEqual(widgetLoader(p), first, p);
    assert.match(first, /\}\)\(''\);\s*$/);
    const { w } = run({ url: 'https://vantorel.example/vantorel/', code: first });
    assert.strictEqual(w.document.querySelectorAll('script').length, 0);
  });

  it('adds one deferred script at the end of the body once an address is set', () => {
    const code = widgetLoader('index.html').replace(/\(''\);\s*$/, "('https://widget.example/w.js');");
    const { w } = run({ url: 'https://vantorel.example/vantorel/', code, body: '<p>x</p>' });
    const s = w.document.querySelectorAll('script');
    assert.strictEqual(s.length, 1);
    assert.strictEqual(s[0].src, 'https://widget.example/w.js');
    assert.strictEqual(s[0].defer, true);
    assert.strictEqual(w.document.body.lastElementChild, s[0]);
  });
});
