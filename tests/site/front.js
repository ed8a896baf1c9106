// The site as it is deployed, on loopback: the fixture upstream on 127.0.0.1:27824
// (where the test build's sources point), the site-mode host (build/debug/vantorel-test
// or VT_HOST_BIN) and Debian's nginx with deploy/nginx/vantorel.conf in front of it, its
// addresses, cache folder and user adapted to a private temporary folder. Every process
// is ended by its id. Used by tests/site/ and bench/site/.
'use strict';
const { spawn } = require('child_process');
const fs = require('fs');
const http = require('http');
const os = require('os');
const path = require('path');

const ROOT = path.resolve(__dirname, '..', '..');
const PUBLIC_HOST = 'vantorel.example';
const FIXTURE_PORT = 27824;
const NGINX = ['/usr/sbin/nginx', '/usr/bin/nginx'].find((p) => fs.existsSync(p));

// One request; resolves {status, headers, body (Buffer)}.
function request(port, target, headers = {}, agent) {
  return new Promise((resolve, reject) => {
    // A fresh connection unless an agent is given: a kept one may be closed by its server meanwhile.
    const req = http.get({ host: '127.0.0.1', port, path: target, agent: agent || false,
      headers: { Host: PUBLIC_HOST, ...headers } }, (res) => {
      const parts = [];
      res.on('data', (c) => parts.push(c));
      res.on('end', () => resolve({ status: res.statusCode, headers: res.headers, body: Buffer.concat(parts) }));
      res.on('error', reject);
    });
    req.on('error', reject);
  });
}

async function waitFor(check, what) {
  for (let i = 0; i < 400; i++) {
    try { if (await check()) return; } catch { /* not yet */ }
    await new Promise((r) => setTimeout(r, 25));
  }
  throw new Error(what + ' did not start');
}

// deploy/nginx/vantorel.conf with this run's addresses and folders; each change must apply.
function adaptedConf(tmp, hostPort, nginxPort) {
  let conf = fs.readFileSync(path.join(ROOT, 'deploy', 'nginx', 'vantorel.conf'), 'utf8');
  const swaps = [
    ['/var/cache/nginx/vantorel', path.join(tmp, 'cache')],
    ['server 127.0.0.1:47814;', `server 127.0.0.1:${hostPort};`],
    ['listen 80;', `listen 127.0.0.1:${nginxPort};`],
    ['listen [::]:80;', ''],
  ];
  for (const [from, to] of swaps) {
    if (!conf.includes(from)) throw new Error(`deploy/nginx/vantorel.conf no longer holds "${from}"`);
    conf = conf.split(from).join(to);
  }
  return conf;
}

// Start the three; `workers` nginx worker processes; `bells` the bytes of the operator's
// inventory, if any; `httpLines` replaces the access log line of nginx's http block.
async function startSite({ hostPort, nginxPort, workers = 2, bells = null, httpLines = null }) {
  if (!NGINX) throw new Error('nginx is not installed (bash tools/setup.sh test)');
  const tmp = fs.mkdtempSync(path.join(os.tmpdir(), 'vt-site-'));
  const children = [];
  const start = (cmd, args, env = {}) => {
    const child = spawn(cmd, args, { env: { ...process.env, ...env }, stdio: ['ignore', 'pipe', 'pipe'] });
    child.stderr.on('data', () => {});
    children.push(child);
    return child;
  };

  const fixture = start(process.execPath, [path.join(ROOT, 'tests', 'fixture', 'upstream.js'), '--port', String(FIXTURE_PORT)]);
  await new Promise((resolve, reject) => {
    fixture.stdout.once('data', resolve);
    fixture.once('exit', () => reject(new Error('the fixture upstream did not start')));
  });

  const local = path.join(tmp, 'local');
  fs.mkdirSync(path.join(local, 'Vantorel'), { recursive: true });
  if (bells) fs.writeFileSync(path.join(local, 'Vantorel', 'bells.json'), bells);
  const hostBin = process.env.VT_HOST_BIN || path.join(ROOT, 'build', 'debug', 'vantorel-test');
  const host = start(hostBin, ['--site', '--listen', `127.0.0.1:${hostPort}`, '--public-host', PUBLIC_HOST],
    { LocalAppData: local, VT_NOOPEN: '1' });
  await waitFor(async () => (await request(hostPort, '/vantorel/api.php')).status === 200, 'the site-mode host');

  fs.mkdirSync(path.join(tmp, 'cache'));
  // As root the workers would be nobody, who cannot write the private cache folder.
  const user = process.getuid() === 0 ? 'user root root;' : '';
  fs.writeFileSync(path.join(tmp, 'nginx.conf'), `${user}
worker_processes ${workers};
worker_rlimit_nofile 16384;
daemon off;
pid ${tmp}/nginx.pid;
error_log ${tmp}/error.log;
events { worker_connections 8192; }
http {
  include /etc/nginx/mime.types;
  default_type application/octet-stream;
  ${httpLines === null ? `access_log ${tmp}/access.log;` : httpLines.split('$TMP').join(tmp)}
  keepalive_requests 1000000000;
  client_body_temp_path ${tmp}/body; proxy_temp_path ${tmp}/proxy;
  fastcgi_temp_path ${tmp}/fastcgi; uwsgi_temp_path ${tmp}/uwsgi; scgi_temp_path ${tmp}/scgi;
${adaptedConf(tmp, hostPort, nginxPort)}
}
`);
  const nginx = start(NGINX, ['-p', tmp, '-c', path.join(tmp, 'nginx.conf'), '-e', path.join(tmp, 'error.log')]);
  await waitFor(async () => (await request(nginxPort, '/vantorel/api.php')).status === 200, 'nginx');

  // nginx's master ends its workers on SIGTERM (a killed master would leave them running).
  const stop = (child) => new Promise((resolve) => {
    if (child.exitCode !== null || child.signalCode !== null) return resolve();
    child.once('exit', resolve);
    child.kill(child === nginx ? 'SIGTERM' : 'SIGKILL');
  });
  return {
    tmp, host, nginx, fixture,
    fixtureControl: async (target) => (await request(FIXTURE_PORT, target)).body.toString(),
    stopHost: () => stop(host),
    async close() {
      for (const child of children.reverse()) await stop(child);
      fs.rmSync(tmp, { recursive: true, force: true });
    },
  };
}

module.exports = { startSite, request, PUBLIC_HOST, ROOT, NGINX };
