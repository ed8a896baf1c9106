// The download page's size lines, filled from HEAD requests for the two files,
// and the program's SHA-256, from the digest line beside it.
'use strict';
const { describe, it } = require('node:test');
const assert = require('node:assert');
const { loadPage } = require('../load');
const { html, ownInlineScript } = require('./frame-read');

const settle = () => new Promise((r) => setTimeout(r, 10));

// Serve every request with `answer(path)`: {status, length, text} or an Error.
async function sizes(answer, url = 'http://127.0.0.1:27823/vantorel/download.html') {
  const asked = [];
  const w = loadPage({
    url,
    html: html('download.html').replace(/<script[\s\S]*?<\/script>/g, ''),
    before(win) {
      win.fetch = (url, init) => {
        asked.push([url, init && init.method]);
        const a = answer(url);
        if (a instanceof Error) return Promise.reject(a);
        const headers = new Map(a.length === undefined ? [] : [['content-length', String(a.length)]]);
        return Promise.resolve({ status: a.status, ok: a.status >= 200 && a.status < 300,
          headers: { get: (k) => (headers.has(k.toLowerCase()) ? headers.get(k.toLowerCase()) : null) },
          text: () => (a.text instanceof Error ? Promise.reject(a.text) : Promise.resolve(a.text || '')) });
      };
    },
  });
  w.eval(ownInlineScript('download.html'));
  await settle();
  const sha = w.document.getElementById('exesha');
  return { exe: w.document.getElementById('exesz').textContent, apk: w.document.getElementById('apksz').textContent, asked,
    sha: sha.hidden ? null : sha.querySelector('code').textContent, doc: w.document };
}

describe('download size lines', () => {
  it('asks HEAD for each file relative to the page', async () => {
    const { asked } = await sizes(() => ({ status: 200, length: 1 }));
    assert.deepStrictEqual(asked, [['download/Vantorel.exe', 'HEAD'], ['download/Vantorel.apk', 'HEAD'],
      ['download/Vantorel.exe.sha256', undefined]]);
  });

  const cases = [
    ['exactly 1 MiB', { status: 200, length: 1048576 }, '1.0 MB'],
    ['one and a half MiB', { status: 200, length: 1572864 }, '1.5 MB'],
    ['a small file rounds to one decimal', { status: 200, length: 20000 }, '0.0 MB'],
    ['a 2xx other than 200', { status: 203, length: 3 * 1048576 }, '3.0 MB'],
    ['no Content-Length', { status: 200 }, ''],
    ['zero Content-Length', { status: 200, length: 0 }, ''],
    ['a Content-Length that is not a number', { status: 200, length: 'lots' }, ''],
    ['a 404 with a length', { status: 404, length: 1048576 }, ''],
    ['a redirect status', { status: 304, length: 1048576 }, ''],
    ['a failed request', new TypeError('Failed to fetch'), ''],
  ];
  for (const [name, answer, want] of cases) {
    it(`${name} shows "${want}"`, async () => {
      const got = await sizes(() => answer);
      assert.deepStrictEqual([got.exe, got.apk], [want, want]);
    });
  }

  // Inside the desktop program the local host has no downloads: a note says so and links
  // to the site's download page; elsewhere the buttons stay and the note is hidden.
  for (const [where, url, inside] of [
    ['the desktop program', 'http://127.0.0.1:47813/vantorel/download.html', true],
    ['the maker\'s site', 'https://vantorel.example/vantorel/download.html', false],
  ]) {
    it(`on ${where} ${inside ? 'gives the buttons way to a note with the site\'s page' : 'keeps the buttons'}`, async () => {
      const got = await sizes(() => ({ status: 200, length: 1048576 }), url);
      const note = got.doc.getElementById('inapp');
      assert.strictEqual(note.hidden, !inside);
      assert.deepStrictEqual([...got.doc.querySelectorAll('.dl')].map((d) => d.hidden), [inside, inside]);
      assert.strictEqual(got.asked.length, inside ? 0 : 3);
      if (inside) assert.strictEqual(got.sha, null);
      assert.match(note.textContent, /desktop program already/);
      assert.strictEqual(note.querySelector('a').href, 'https://vantorel.example/vantorel/download.html');
    });
  }

  it('fills each line on its own', async () => {
    const got = await sizes((u) => (u.endsWith('.exe') ? { status: 200, length: 5 * 1048576 } : { status: 404 }));
    assert.deepStrictEqual([got.exe, got.apk], ['5.0 MB', '']);
  });
});

describe('download SHA-256 line', () => {
  const hex = 'ab'.repeat(32);
  const line = (text, status = 200) => (u) => (u.endsWith('.sha256') ? { status, text } : { status: 404 });
  const cases = [
    ['a sha256sum line', line(`${hex}  Vantorel.exe\n`), hex],
    ['without the last newline', line(`${hex}  Vantorel.exe`), hex],
    ['with a Windows line end', line(`${hex}  Vantorel.exe\r\n`), hex],
    ['binary mode mark', line(`${hex} *Vantorel.exe\n`), hex],
    ['upper-case digits are shown in lower case', line(`${hex.toUpperCase()}  Vantorel.exe\n`), hex],
    ['another file\'s line', line(`${hex}  Vantorel.apk\n`), null],
    ['a name that only starts like the program', line(`${hex}  Vantorel.exe.old\n`), null],
    ['63 digits', line(`${hex.slice(1)}  Vantorel.exe\n`), null],
    ['65 digits', line(`${hex}a  Vantorel.exe\n`), null],
    ['not hexadecimal', line(`${'zz'.repeat(32)}  Vantorel.exe\n`), null],
    ['a second line', line(`${hex}  Vantorel.exe\n${hex}  Vantorel.exe\n`), null],
    ['markup in place of a digest', line(`<b>${hex}</b>  Vantorel.exe\n`), null],
    ['an HTML error page', line('<html>not found</html>', 200), null],
    ['a 404', line(`${hex}  Vantorel.exe\n`, 404), null],
    ['a failed request', (u) => (u.endsWith('.sha256') ? new TypeError('Failed to fetch') : { status: 404 }), null],
    ['a body that fails to read', line(new TypeError('network error')), null],
  ];
  for (const [name, answer, want] of cases) {
    it(`${name}: ${want ? 'shown' : 'hidden'}`, async () => {
      const got = await sizes(answer);
      assert.strictEqual(got.sha, want);
      assert.deepStrictEqual([got.exe, got.apk], ['', '']);
    });
  }

});
