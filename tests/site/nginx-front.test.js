// The site behind real nginx (Debian's, with deploy/nginx/vantorel.conf): every answer
// through nginx has the host's own bytes (pages, ranges, proxy keys, identity, inventory,
// plain and gzip); 500 clients asking one key within its freshness make one upstream
// fetch; after the source fails, and after the host itself is gone, nginx keeps
// answering the copy. Runs in the tests' own network namespace (fixed loopback ports).
'use strict';
const { describe, it, before, after } = require('node:test');
const assert = require('node:assert');
const { execFileSync } = require('child_process');
const http = require('http');
const path = require('path');
const zlib = require('zlib');
const { startSite, request, ROOT } = require('./front');

const HOST_PORT = 27861;
const NGINX_PORT = 27862;
const BELLS = execFileSync(process.execPath, [path.join(ROOT, 'tools', 'gen-bells.js'), '--rows', '2000', '--seed', '7']);

// What a reader sees of an answer, whoever gave it.
function seen(r) {
  return { status: r.status, type: r.headers['content-type'], encoding: r.headers['content-encoding'],
    etag: r.headers.etag, range: r.headers['content-range'], body: r.body.toString('base64') };
}

describe('the site behind nginx', () => {
  let site;
  before(async () => { site = await startSite({ hostPort: HOST_PORT, nginxPort: NGINX_PORT, bells: BELLS }); });
  after(async () => { if (site) await site.close(); });

  it('answers with the host\'s own bytes, plain and gzip, whole and in ranges', async () => {
    const targets = ['/vantorel/', '/vantorel/style.css', '/vantorel/lib/globe-bundle.min.js', '/vantorel/js/core.js',
      '/vantorel/icon.svg', '/vantorel/proxy.php?k=kp', '/vantorel/proxy.php?k=usgs&f=all_day',
      '/vantorel/proxy.php?k=iem&w=620&h=280', '/vantorel/proxy.php?k=celestrak&g=stations',
      '/vantorel/proxy.php?k=nope', '/vantorel/api.php'];
    const forms = [{}, { 'Accept-Encoding': 'gzip, deflate, br' }, { 'Accept-Encoding': 'identity' }];
    for (const target of targets) {
      for (const headers of forms) {
        const label = `${target} ${JSON.stringify(headers)}`;
        // Twice through nginx: the first may be its miss, the second its copy.
        const first = await request(NGINX_PORT, target, headers);
        const again = await request(NGINX_PORT, target, headers);
        const direct = await request(HOST_PORT, target, headers);
        assert.deepStrictEqual(seen(first), seen(direct), label);
        assert.deepStrictEqual(seen(again), seen(direct), label + ' (nginx\'s copy)');
      }
    }
    // Ranges of the bundle, from nginx's copy, are the file's bytes.
    const whole = (await request(HOST_PORT, '/vantorel/lib/globe-bundle.min.js')).body;
    for (const [range, from, to] of [['bytes=0-99', 0, 99], ['bytes=1000-1999', 1000, 1999], ['bytes=-10', whole.length - 10, whole.length - 1]]) {
      const r = await request(NGINX_PORT, '/vantorel/lib/globe-bundle.min.js', { Range: range });
      assert.strictEqual(r.status, 206, range);
      assert.deepStrictEqual(r.body, whole.subarray(from, to + 1), range);
      assert.strictEqual(r.headers['content-range'], `bytes ${from}-${to}/${whole.length}`, range);
    }
    // The inventory: the operator's file, compressed by nginx for those who take it.
    const plain = await request(NGINX_PORT, '/vantorel/bells.php');
    assert.deepStrictEqual(plain.body, BELLS);
    const packed = await request(NGINX_PORT, '/vantorel/bells.php', { 'Accept-Encoding': 'gzip' });
    assert.strictEqual(packed.headers['content-encoding'], 'gzip');
    assert.deepStrictEqual(zlib.gunzipSync(packed.body), BELLS);
  });

  it('lets 500 clients asking one fresh key make one upstream fetch', async () => {
    await site.fixtureControl('/__ctl/reset');
    const agent = new http.Agent({ keepAlive: true, maxSockets: 500 });
    const target = '/vantorel/proxy.php?k=usgs&f=all_week';
    const answers = await Promise.all(Array.from({ length: 500 }, () => request(NGINX_PORT, target, {}, agent)));
    agent.destroy();
    const bodies = new Set(answers.map((r) => r.status + ' ' + r.body.toString('base64')));
    assert.strictEqual(bodies.size, 1);
    assert.strictEqual(answers[0].status, 200);
    assert.strictEqual(await site.fixtureControl('/__ctl/count?path=/earthquakes/feed/v1.0/summary/all_week.geojson'), '1');
  });

  it('fetches again once stale, and keeps answering the copy after the source fails and after the host is gone', async () => {
    const target = '/vantorel/proxy.php?k=adsb&lat=10&lon=20';
    const count = async () => Number(await site.fixtureControl('/__ctl/count?path=/v2/lat/10/lon/20/dist/250'));
    const copy = await request(NGINX_PORT, target);
    assert.strictEqual(copy.status, 200);
    assert.strictEqual(await count(), 1);
    // Past the row's 15 seconds of freshness: nginx answers its copy and has it fetched again.
    await new Promise((r) => setTimeout(r, 16000));
    assert.deepStrictEqual((await request(NGINX_PORT, target)).body, copy.body);
    for (let i = 0; i < 200 && await count() < 2; i++) await new Promise((r) => setTimeout(r, 25));
    assert.strictEqual(await count(), 2, 'fetched again once stale');
    await site.fixtureControl('/__ctl/mode?path=/v2/lat/10/lon/20/dist/250&status=500');
    await new Promise((r) => setTimeout(r, 16000));
    for (let i = 0; i < 3; i++) {
      const r = await request(NGINX_PORT, target);
      assert.strictEqual(r.status, 200, 'source down, ask ' + i);
      assert.deepStrictEqual(r.body, copy.body, 'source down, ask ' + i);
    }
    const page = await request(NGINX_PORT, '/vantorel/style.css');
    await site.stopHost();
    await new Promise((r) => setTimeout(r, 16000));
    const r = await request(NGINX_PORT, target);
    assert.strictEqual(r.status, 200, 'host gone');
    assert.deepStrictEqual(r.body, copy.body, 'host gone');
    const again = await request(NGINX_PORT, '/vantorel/style.css');
    assert.strictEqual(again.status, 200, 'host gone: the page');
    assert.deepStrictEqual(again.body, page.body, 'host gone: the page');
  });
});
