// The site under load (bench/site/run.sh runs it in a network namespace of its own):
// wrk with N keep-alive clients through nginx in front of the site-mode host, for a mix
// of pages and proxy keys, interleaved with nginx serving the same bytes as static files.
// Prints requests/s and p99 of each and their ratios, the upstream fetches per minute of
// the proxy keys against the floor their freshness allows, and the host's own load (the
// requests nginx passed on to it, its CPU time) per client count.
'use strict';
const { execFileSync, spawn } = require('child_process');
const fs = require('fs');
const path = require('path');
const { startSite, request, ROOT, NGINX } = require('../../tests/site/front');

const DURATION = Number(process.env.DURATION || 20);
const CLIENTS = (process.env.CLIENTS || '200 1000 2000').split(/\s+/).filter(Boolean).map(Number);
const WORKERS = Number(process.env.WORKERS || 2);
const THREADS = Number(process.env.THREADS || 4);
const HOST_PORT = 27871, FRONT_PORT = 27872, PEER_PORT = 27873;

// Pages and proxy keys as pages ask them; each key with its row's freshness (seconds).
const PAGES = ['/vantorel/', '/vantorel/style.css', '/vantorel/js/core.js', '/vantorel/lib/leaflet.js',
  '/vantorel/globe.html', '/vantorel/icon.svg'];
const KEYS = [
  ['k=kp', 600], ['k=usgs&f=all_day', 90], ['k=usgs&f=all_hour', 90], ['k=ovation', 300],
  ['k=adsb&lat=51&lon=0', 15], ['k=adsb&lat=40&lon=-74', 15], ['k=adsbmil', 30], ['k=rvmaps', 240],
  ['k=rvtile&path=/v2/radar/abc&z=2&x=1&y=1', 900], ['k=rvtile&path=/v2/radar/abc&z=2&x=2&y=1', 900],
  ['k=celestrak&g=stations', 7200], ['k=iem&w=620&h=280', 240],
];
const MIX = [...PAGES, ...KEYS.map(([q]) => '/vantorel/proxy.php?' + q)];

function wrk(port, clients, mixFile) {
  const out = execFileSync('wrk', ['-t' + THREADS, '-c' + clients, '-d' + DURATION + 's', '--latency',
    '-s', path.join(__dirname, 'mix.lua'), `http://127.0.0.1:${port}/`],
  { env: { ...process.env, VT_MIX: mixFile }, encoding: 'utf8', maxBuffer: 1 << 24 });
  const ms = (v) => (v.endsWith('us') ? parseFloat(v) / 1000 : v.endsWith('ms') ? parseFloat(v) : parseFloat(v) * 1000);
  const errors = [...out.matchAll(/(?:connect|read|write|timeout) (\d+)/g)].reduce((n, m) => n + Number(m[1]), 0) +
    Number((out.match(/Non-2xx or 3xx responses: (\d+)/) || [0, 0])[1]);
  return { rps: parseFloat(out.match(/Requests\/sec:\s+([\d.]+)/)[1]), p99: ms(out.match(/\s99%\s+(\S+)/)[1]), errors };
}

// User and system CPU seconds of a process.
function cpuSeconds(pid) {
  const f = fs.readFileSync(`/proc/${pid}/stat`, 'utf8').split(') ')[1].split(' ');
  return (Number(f[11]) + Number(f[12])) / 100;
}

// nginx serving every answer of the mix as a static file of the host's own bytes.
async function startPeer(tmp) {
  const root = path.join(tmp, 'static');
  for (const target of MIX) {
    const r = await request(HOST_PORT, target);
    const rel = target.startsWith('/vantorel/proxy.php?') ? path.join('proxy', target.slice('/vantorel/proxy.php?'.length))
      : path.join('pages', target.slice('/vantorel/'.length) || 'index.html');
    fs.mkdirSync(path.dirname(path.join(root, rel)), { recursive: true });
    fs.writeFileSync(path.join(root, rel), r.body);
  }
  fs.writeFileSync(path.join(tmp, 'peer.conf'), `user root root;
worker_processes ${WORKERS};
worker_rlimit_nofile 16384;
daemon off;
pid ${tmp}/peer.pid;
error_log ${tmp}/peer-error.log;
events { worker_connections 8192; }
http {
  include /etc/nginx/mime.types;
  access_log off;
  keepalive_requests 1000000000;
  open_file_cache max=1000 inactive=600s;
  client_body_temp_path ${tmp}/pbody; proxy_temp_path ${tmp}/pproxy;
  fastcgi_temp_path ${tmp}/pfastcgi; uwsgi_temp_path ${tmp}/puwsgi; scgi_temp_path ${tmp}/pscgi;
  server {
    listen 127.0.0.1:${PEER_PORT};
    root ${root};
    location = /vantorel/proxy.php { default_type application/json; try_files /proxy/$args =404; }
    location = /vantorel/ { try_files /pages/index.html =404; }
    location /vantorel/ { rewrite ^/vantorel/(.*)$ /pages/$1 break; }
  }
}
`);
  const peer = spawn(NGINX, ['-p', tmp, '-c', path.join(tmp, 'peer.conf'), '-e', path.join(tmp, 'peer-error.log')],
    { stdio: ['ignore', 'ignore', 'inherit'] });
  for (let i = 0; i < 200; i++) {
    try { if ((await request(PEER_PORT, '/vantorel/style.css')).status === 200) return peer; } catch { /* not yet */ }
    await new Promise((r) => setTimeout(r, 25));
  }
  throw new Error('the static peer did not start');
}

async function main() {
  // nginx logs only the requests it passed on to the host.
  const site = await startSite({ hostPort: HOST_PORT, nginxPort: FRONT_PORT, workers: WORKERS,
    httpLines: 'map $upstream_status $vt_passed { "" 0; default 1; }\n  log_format passed "$upstream_status";\n' +
      '  log_subrequest on;\n  access_log $TMP/passed.log passed if=$vt_passed;' });
  let peer;
  try {
    peer = await startPeer(site.tmp);
    const mixFile = path.join(site.tmp, 'mix.txt');
    fs.writeFileSync(mixFile, MIX.join('\n') + '\n');
    // Same bytes from both, before anything is measured.
    for (const t of MIX) {
      const a = await request(FRONT_PORT, t).catch((e) => { throw new Error(`the site, ${t}: ${e.message}`); });
      const b = await request(PEER_PORT, t).catch((e) => { throw new Error(`the peer, ${t}: ${e.message}`); });
      if (a.status !== 200 || b.status !== 200 || !a.body.equals(b.body))
        throw new Error(`the site (${a.status}) and the peer (${b.status}) differ for ${t}`);
    }
    const passedLog = path.join(site.tmp, 'passed.log');
    const lines = () => (fs.existsSync(passedLog) ? fs.readFileSync(passedLog, 'utf8').split('\n').length - 1 : 0);
    const rows = [];
    const fetches = async () => Object.values(JSON.parse(await site.fixtureControl('/__ctl/count'))).reduce((a, b) => a + b, 0);
    let fetched = 0, loadMs = 0;
    for (const clients of CLIENTS) {
      const passedBefore = lines(), cpuBefore = cpuSeconds(site.host.pid), fetchedBefore = await fetches();
      const started = Date.now();
      const front = wrk(FRONT_PORT, clients, mixFile);
      loadMs += Date.now() - started;
      const passed = lines() - passedBefore, cpu = cpuSeconds(site.host.pid) - cpuBefore;
      fetched += (await fetches()) - fetchedBefore;
      const staticPeer = wrk(PEER_PORT, clients, mixFile);
      rows.push({ clients, front, staticPeer, passed, cpu });
    }
    const minutes = loadMs / 60000;
    // The floor: each key fetched once per freshness time while the site is asked.
    const floor = KEYS.reduce((n, [, fresh]) => n + 60 / fresh, 0);

    console.log(`wrk -t${THREADS} -d${DURATION}s, keep-alive, a mix of ${PAGES.length} pages and ${KEYS.length} proxy keys; ` +
      `${WORKERS} nginx workers each; host: ${path.basename(process.env.VT_HOST_BIN || 'vantorel-test')} (release)`);
    console.log('clients  site req/s  static req/s  ratio   site p99 ms  static p99 ms  ratio   errors  host requests  host CPU s');
    for (const r of rows) {
      console.log(`${String(r.clients).padStart(7)}  ${r.front.rps.toFixed(0).padStart(10)}  ${r.staticPeer.rps.toFixed(0).padStart(12)}  ` +
        `${(r.front.rps / r.staticPeer.rps).toFixed(2).padStart(5)}x  ${r.front.p99.toFixed(2).padStart(11)}  ` +
        `${r.staticPeer.p99.toFixed(2).padStart(13)}  ${(r.front.p99 / r.staticPeer.p99).toFixed(2).padStart(5)}x  ` +
        `${String(r.front.errors + r.staticPeer.errors).padStart(6)}  ${String(r.passed).padStart(13)}  ${r.cpu.toFixed(2).padStart(10)}`);
    }
    console.log(`upstream fetches while the site was asked: ${fetched} in ${minutes.toFixed(2)} min = ` +
      `${(fetched / minutes).toFixed(1)}/min; the freshness floor of the ${KEYS.length} keys ${floor.toFixed(1)}/min; ` +
      `ratio ${(fetched / minutes / floor).toFixed(2)}x`);
    console.log('(host requests: what nginx passed on to the host, background updates included)');
  } finally {
    if (peer) { peer.kill('SIGTERM'); await new Promise((r) => peer.once('exit', r)); }
    await site.close();
  }
}

main().catch((e) => { console.error(e); process.exit(1); });
