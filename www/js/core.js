// Vantorel shared page script, loaded by every page after the data scripts:
// data access and overlay canvases, picture and point sources, satellites,
// the layer catalog, the layer engine and panel, the details card and floating
// windows, the identity query and the screen recorder. Everything hangs on VT.
(function (root) {
  'use strict';
  var VT = root.VT = root.VT || {};

  /* ==== Outside hosts (settings) ==== */

  // Every outside service the pages call, by scheme and host (no trailing slash).
  // Paths and queries are fixed where each service is used; change a host here only.
  VT.HOSTS = {
    gibs: 'https://gibs.earthdata.nasa.gov',            // NASA GIBS WMS and WMTS
    rainviewer: 'https://api.rainviewer.com',           // RainViewer public API (index of frames)
    rainviewerSite: 'https://www.rainviewer.com',
    iem: 'https://mesonet.agron.iastate.edu',           // Iowa Environmental Mesonet
    swpc: 'https://services.swpc.noaa.gov',             // NOAA space weather services (JSON)
    swpcSite: 'https://www.swpc.noaa.gov',
    usgs: 'https://earthquake.usgs.gov',                // USGS earthquake feeds
    adsb: 'https://api.adsb.lol',                       // ADS-B aggregator, open API v2
    adsbSite: 'https://adsb.lol',                       // its live map (/?icao=)
    radio: 'https://de1.api.radio-browser.info',        // Radio Browser station directory API
    radioSite: 'https://www.radio-browser.info',        // the directory's own home page
    kiwiSite: 'http://kiwisdr.com',                     // KiwiSDR public receiver list
    kiwiListSite: 'http://rx.linkfanel.net',            // the site that republishes it
    celestrak: 'https://celestrak.org',
    n2yo: 'https://www.n2yo.com',
    // Overpass API mirrors, asked in this order: two at /api/interpreter,
    // the third at /osm/tools/overpass/api/interpreter.
    overpass: ['https://overpass-api.de', 'https://overpass.kumi.systems', 'https://maps.mail.ru'],
    osm: 'https://www.openstreetmap.org',
    ohm: 'https://www.openhistoricalmap.org',
    wikipedia: 'https://en.wikipedia.org',
    wikidata: 'https://www.wikidata.org',
    commons: 'https://commons.wikimedia.org',
    doves: 'https://dove.cccbr.org.uk',
    googleMaps: 'https://www.google.com',
    nwsRadar: 'https://radar.weather.gov',              // NWS radar page per station
    iris: 'https://ds.iris.edu',                        // EarthScope (IRIS) metadata pages
    ndbc: 'https://www.ndbc.noaa.gov',                  // NOAA NDBC station pages
    ncei: 'https://www.ncei.noaa.gov',
    esri: 'https://server.arcgisonline.com',            // Esri World Imagery tiles
    nominatim: 'https://nominatim.openstreetmap.org'
  };

  // Names of services shown in credits, kept beside their hosts.
  VT.NAMES = {
    adsb: 'adsb.lol',
    radio: 'Radio Browser',
    kiwi: 'KiwiSDR public receiver list, republished by rx.linkfanel.net'
  };

  /* ==== Data access helpers and overlay canvases ==== */

  // Private helpers and loaders of this script, reachable for the unit tests.
  var _ = VT._ = VT._ || {};

  VT.$ = function (selector, rootEl) {
    return (rootEl || root.document).querySelector(selector);
  };

  var ESC = { '&': '&amp;', '<': '&lt;', '>': '&gt;', '"': '&quot;', "'": '&#39;' };
  VT.esc = function (value) {
    if (value === null || value === undefined) return '';
    return String(value).replace(/[&<>"']/g, function (c) { return ESC[c]; });
  };

  // Keep an outside address only when it is http, https or relative.
  function safeUrl(u) {
    if (u === null || u === undefined) return '';
    var s = String(u).trim();
    if (!s) return '';
    var m = /^([A-Za-z][A-Za-z0-9+.-]*):/.exec(s);
    if (m) return /^https?$/i.test(m[1]) ? s : '';
    return /[\u0000-\u001f]/.test(s) ? '' : s;
  }
  _.safeUrl = safeUrl;

  // Phones and small screens: decided once, at load time.
  VT.mobile = (function () {
    var small = false;
    try { small = !!(root.matchMedia && root.matchMedia('(max-width:760px)').matches); } catch (e) { small = false; }
    var ua = (root.navigator && root.navigator.userAgent) || '';
    return small || /android|iphone|ipad/i.test(ua);
  })();

  // Overlay canvases: whole Earth, equirectangular, west edge 180° W, top edge 90° N.
  VT.EW = VT.mobile ? 2048 : 4096;
  VT.EH = VT.EW / 2;

  VT.px = function (key, params) {
    var s = 'proxy.php?k=' + encodeURIComponent(key);
    if (params) {
      Object.keys(params).forEach(function (name) {
        s += '&' + name + '=' + encodeURIComponent(params[name]);
      });
    }
    return s;
  };

  var HEAD_LIMIT_MS = 25000;

  // Race a promise of a response head against a timer. The loser is not
  // aborted; a late answer is ignored.
  function within(ms, promise) {
    return new Promise(function (resolve, reject) {
      setTimeout(function () { reject(new Error('timed out')); }, ms);
      promise.then(resolve, reject);
    });
  }
  _.within = within;

  // One fetch: cookies only to the own proxy; a status outside 2xx fails.
  function attempt(url, type) {
    var credentials = url.indexOf('proxy.php') === 0 ? 'same-origin' : 'omit';
    var head;
    try { head = root.fetch(url, { credentials: credentials }); } catch (e) { return Promise.reject(e); }
    return within(HEAD_LIMIT_MS, head).then(function (res) {
      if (res.status < 200 || res.status > 299) throw new Error('HTTP ' + res.status);
      return type === 'text' ? res.text() : res.json();
    });
  }

  // Ask the source directly first, then through the own proxy by source key.
  VT.get = function (direct, key, params, type) {
    type = type || 'json';
    if (!direct) return attempt(VT.px(key, params), type);
    var first = attempt(direct, type);
    if (!key) return first;
    return first.catch(function () { return attempt(VT.px(key, params), type); });
  };

  function loadImage(src) {
    return new Promise(function (resolve, reject) {
      var im = root.document.createElement('img');
      im.crossOrigin = 'anonymous';
      im.onload = function () { resolve(im); };
      im.onerror = function () { reject(new Error('image failed')); };
      im.src = src;
    });
  }

  // Images keep their pixels readable on a canvas (anonymous cross-origin); no time limit.
  VT.img = function (direct, key, params) {
    if (!direct) return loadImage(VT.px(key, params));
    if (!key) return loadImage(direct);
    return loadImage(direct).catch(function () { return loadImage(VT.px(key, params)); });
  };

  VT.canvas = function (width, height) {
    var c = root.document.createElement('canvas');
    c.width = width || VT.EW;
    c.height = height || VT.EH;
    return c;
  };

  // Rectangle of the overlay canvas covered by a box [west, south, east, north].
  function bboxRect(box, W, H) {
    return [(box[0] + 180) / 360 * W, (90 - box[3]) / 180 * H,
      (box[2] - box[0]) / 360 * W, (box[3] - box[1]) / 180 * H];
  }
  _.bboxRect = bboxRect;

  // A plate carrée picture of a box, stretched onto a fresh overlay canvas.
  function placeBBox(image, box) {
    var c = VT.canvas(), g = c.getContext('2d');
    var r = bboxRect(box, VT.EW, VT.EH);
    g.imageSmoothingEnabled = true;
    g.drawImage(image, r[0], r[1], r[2], r[3]);
    return c;
  }
  _.placeBBox = placeBBox;

  // Source row of a Web-Mercator square of side S for output row y of an
  // overlay canvas H rows high; null above 85.05° where the mosaic has nothing.
  function mercRow(y, H, S) {
    var lat = 90 - (y + 0.5) * 180 / H;
    if (Math.abs(lat) > 85.05) return null;
    var phi = lat * Math.PI / 180;
    var my = (1 - Math.log(Math.tan(Math.PI / 4 + phi / 2)) / Math.PI) / 2 * S;
    return Math.min(S - 1, Math.max(0, my));
  }
  _.mercRow = mercRow;

  // Reproject a square Web-Mercator mosaic one strip per output row.
  VT.mercToEqui = function (mosaic) {
    var S = mosaic.width, c = VT.canvas(), g = c.getContext('2d');
    g.imageSmoothingEnabled = true;
    for (var y = 0; y < VT.EH; y++) {
      var my = mercRow(y, VT.EH, S);
      if (my !== null) g.drawImage(mosaic, 0, my, S, 1, 0, y, VT.EW, 1);
    }
    return c;
  };

  function pad2(n) { return (n < 10 ? '0' : '') + n; }
  function ymd(date) {
    var y = String(date.getUTCFullYear());
    while (y.length < 4) y = '0' + y;
    return y + '-' + pad2(date.getUTCMonth() + 1) + '-' + pad2(date.getUTCDate());
  }
  function yesterday() { return ymd(new Date(Date.now() - 86400000)); }
  _.ymd = ymd;
  _.yesterday = yesterday;

  var PAGES = [
    ['index.html', 'Vantorel'], ['globe.html', 'Globe'], ['flat.html', 'Flat map'],
    ['feeds.html', 'Live wall'], ['bells.html', 'Bell towers'], ['spectrum.html', 'Spectrum'],
    ['download.html', 'Get the app']
  ];
  VT.nav = function (active) {
    return PAGES.map(function (p) {
      return '<a href="' + p[0] + '"' + (p[0] === active ? ' aria-current="page"' : '') + '>' + p[1] + '</a>';
    }).join('');
  };

  /* ==== Picture sources ==== */

  /* ==== Point sources ==== */

  /* ==== Satellites and orbits ==== */

  /* ==== Layer catalog ==== */

  /* ==== Layer engine, saved choices and layer panel ==== */

  /* ==== Details card, audio, floating windows and feed menu ==== */

  /* ==== Identity query and screen recorder ==== */

  if (typeof module === 'object' && module.exports) module.exports = VT;
})(typeof window !== 'undefined' ? window : globalThis);
