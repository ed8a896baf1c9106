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
      var timer = setTimeout(function () { reject(new Error('timed out')); }, ms);
      if (timer && timer.unref) timer.unref(); // node only: never hold a test run open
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

  var WORLD = [-180, -90, 180, 90];

  // NASA GIBS whole-world picture in plate carrée; no proxy fallback.
  function gibsUrl(layer, day, format) {
    return VT.HOSTS.gibs + '/wms/epsg4326/best/wms.cgi?SERVICE=WMS&REQUEST=GetMap&VERSION=1.1.1&LAYERS=' + layer +
      '&STYLES=&SRS=EPSG:4326&BBOX=-180,-90,180,90&WIDTH=' + VT.EW + '&HEIGHT=' + VT.EH +
      '&FORMAT=' + (format || 'image/png') + '&TRANSPARENT=true' + (day ? '&TIME=' + day : '');
  }
  _.gibsUrl = gibsUrl;

  VT.gibs = function (layer, daily, format) {
    var day = daily ? yesterday() : '';
    return VT.img(gibsUrl(layer, day, format)).then(function (picture) {
      return { canvas: placeBBox(picture, WORLD), time: daily ? day : 'latest' };
    });
  };

  // RainViewer: the newest past frame as an 8 x 8 mosaic of zoom-3 tiles.
  function rainFrame(index) {
    var past = index && index.radar && index.radar.past;
    var frame = Array.isArray(past) && past.length ? past[past.length - 1] : null;
    if (!frame) throw new Error('no radar frame');
    return frame;
  }
  _.rainFrame = rainFrame;

  function rainTiles(host, path) {
    var tiles = [];
    var base = safeUrl(host);
    for (var x = 0; x < 8; x++) {
      for (var y = 0; y < 8; y++) {
        tiles.push({
          x: x, y: y,
          direct: base ? base + path + '/256/3/' + x + '/' + y + '/2/1_1.png' : null,
          params: { path: path, z: 3, x: x, y: y }
        });
      }
    }
    return tiles;
  }
  _.rainTiles = rainTiles;

  function rainviewer() {
    return VT.get(VT.HOSTS.rainviewer + '/public/weather-maps.json', 'rvmaps').then(function (index) {
      var frame = rainFrame(index);
      var mosaic = VT.canvas(2048, 2048), g = mosaic.getContext('2d');
      // All 64 at once; a tile that fails both ways stays transparent.
      return Promise.all(rainTiles(index.host, String(frame.path)).map(function (t) {
        return VT.img(t.direct, 'rvtile', t.params).then(function (im) {
          g.drawImage(im, t.x * 256, t.y * 256);
        }, function () { /* leave the square empty */ });
      })).then(function () {
        return { canvas: VT.mercToEqui(mosaic), time: new Date(frame.time * 1000).toLocaleTimeString() };
      });
    });
  }
  _.rainviewer = rainviewer;

  // Iowa Environmental Mesonet US radar mosaic, square pixels in degrees.
  var NEXRAD_BOX = [-127, 23, -65, 51];
  function nexradSize(mobile) {
    var w = mobile ? 1200 : 2400;
    return [w, Math.round(w * 28 / 62)];
  }
  function nexradUrl(w, h, nowMs) {
    return VT.HOSTS.iem + '/cgi-bin/wms/nexrad/n0q.cgi?SERVICE=WMS&REQUEST=GetMap&VERSION=1.1.1' +
      '&LAYERS=nexrad-n0q-900913&STYLES=&SRS=EPSG:4326&BBOX=-127,23,-65,51&WIDTH=' + w + '&HEIGHT=' + h +
      '&FORMAT=image/png&TRANSPARENT=true&_=' + Math.floor(nowMs / 300000);
  }
  _.nexradSize = nexradSize;
  _.nexradUrl = nexradUrl;

  function nexrad() {
    var size = nexradSize(VT.mobile), w = size[0], h = size[1];
    return VT.img(nexradUrl(w, h, Date.now()), 'iem', { w: w, h: h }).then(function (picture) {
      return { canvas: placeBBox(picture, NEXRAD_BOX), time: 'latest 5 min' };
    });
  }
  _.nexrad = nexrad;

  function mod(a, m) { return ((a % m) + m) % m; }
  var RAD = Math.PI / 180;
  var J2000_MS = Date.UTC(2000, 0, 1, 12, 0, 0);

  // Sub-solar point: a short solar almanac, good to a fraction of a degree.
  VT.sunPos = function (t) {
    var n = (t - J2000_MS) / 86400000;
    var L = mod(280.46 + 0.9856474 * n, 360);
    var g = mod(357.528 + 0.9856003 * n, 360) * RAD;
    var lambda = (L + 1.915 * Math.sin(g) + 0.02 * Math.sin(2 * g)) * RAD;
    var eps = (23.439 - 0.0000004 * n) * RAD;
    var delta = Math.asin(Math.sin(eps) * Math.sin(lambda));
    var alpha = Math.atan2(Math.cos(eps) * Math.sin(lambda), Math.cos(lambda)) / RAD;
    var gst = mod(18.697374558 + 24.06570982441908 * n, 24) * 15;
    return { lat: delta / RAD, lng: mod(alpha - gst + 540, 360) - 180 };
  };

  // Night opacity for the cosine of the Sun's zenith angle: clear above 0.1,
  // 175 below -0.1, a straight ramp through twilight.
  function nightAlpha(c) {
    if (c > 0.1) return 0;
    if (c < -0.1) return 175;
    return Math.round((0.1 - c) / 0.2 * 175);
  }
  _.nightAlpha = nightAlpha;

  // 720 x 360 RGBA cells of half a degree, dark navy with the night opacity.
  function nightGrid(sun) {
    var data = new Uint8ClampedArray(720 * 360 * 4);
    var sd = Math.sin(sun.lat * RAD), cd = Math.cos(sun.lat * RAD);
    for (var y = 0; y < 360; y++) {
      var lat = (90 - (y + 0.5) / 2) * RAD, sl = Math.sin(lat) * sd, cl = Math.cos(lat) * cd;
      for (var x = 0; x < 720; x++) {
        var c = sl + cl * Math.cos(((x + 0.5) / 2 - 180 - sun.lng) * RAD);
        var i = (y * 720 + x) * 4;
        data[i] = 2; data[i + 1] = 6; data[i + 2] = 24; data[i + 3] = nightAlpha(c);
      }
    }
    return data;
  }
  _.nightGrid = nightGrid;

  // A small RGBA grid stretched with smoothing onto a fresh overlay canvas.
  function gridCanvas(data, w, h) {
    var small = VT.canvas(w, h), sg = small.getContext('2d');
    var im = sg.createImageData(w, h);
    im.data.set(data);
    sg.putImageData(im, 0, 0);
    var c = VT.canvas(), g = c.getContext('2d');
    g.imageSmoothingEnabled = true;
    g.drawImage(small, 0, 0, VT.EW, VT.EH);
    return c;
  }

  function terminator() {
    return gridCanvas(nightGrid(VT.sunPos(Date.now())), 720, 360);
  }
  _.terminator = terminator;

  // OVATION triples [longitude 0..359 east, latitude, value] on a 360 x 181 grid.
  function auroraGrid(coords) {
    var data = new Uint8ClampedArray(360 * 181 * 4);
    (coords || []).forEach(function (t) {
      var v = Number(t[2]);
      if (!(v >= 3)) return;
      var x = mod(Math.round(mod(Number(t[0]) + 180, 360)), 360), y = Math.round(90 - Number(t[1]));
      if (!(y >= 0 && y <= 180) || !(x >= 0)) return;
      var i = (y * 360 + x) * 4, bright = v > 50;
      data[i] = bright ? 255 : 60; data[i + 1] = 255; data[i + 2] = bright ? 120 : 110;
      data[i + 3] = Math.min(255, 40 + 6 * v);
    });
    return data;
  }
  _.auroraGrid = auroraGrid;

  function aurora() {
    return VT.get(VT.HOSTS.swpc + '/json/ovation_aurora_latest.json', 'ovation').then(function (a) {
      var coords = (a && a.coordinates) || [];
      if (!Array.isArray(coords)) throw new Error('aurora answer has no coordinates');
      return { canvas: gridCanvas(auroraGrid(coords), 360, 181), time: (a && a['Forecast Time']) || '' };
    });
  }
  _.aurora = aurora;

  /* ==== Point sources ==== */

  /* ==== Satellites and orbits ==== */

  /* ==== Layer catalog ==== */

  VT.GROUPS = [
    ['sky', 'Weather radar & sky'],
    ['sat', 'Satellite eyes'],
    ['air', 'Air'],
    ['sea', 'Water & ocean'],
    ['earth', 'Earth & ground'],
    ['space', 'Sun, sky & space'],
    ['radio', 'Radio & frequencies'],
    ['towers', 'Towers & emitters in view (zoom in)'],
    ['bells', 'Bell towers']
  ];

  // The source loaders live in the sections above; a row looks its loader up
  // only when the layer first loads, so the table never depends on their order.
  function later(make) {
    var loader = null;
    return function (ctx) {
      if (!loader) loader = make();
      return loader(ctx);
    };
  }

  // Run several loaders at once and join their lists; a failed one adds nothing.
  function joined(loaders) {
    return function (ctx) {
      return Promise.all(loaders.map(function (load) {
        return new Promise(function (ok) { ok(load(ctx)); }).catch(function () { return []; });
      })).then(function (lists) { return [].concat.apply([], lists); });
    };
  }

  function gibsRow(layer, daily, format) {
    return function () { return VT.gibs(layer, daily, format); };
  }

  function satRow(group, color) {
    return later(function () { return sats(group, color); });
  }

  function osmRow(selectors, color, label, span) {
    return later(function () { return osm(selectors, color, label, span); });
  }

  // A link to a provider's site, opening in a new tab.
  function site(href, text) {
    return '<a href="' + VT.esc(href) + '" target="_blank" rel="noopener">' + VT.esc(text) + '</a>';
  }

  var HOST = VT.HOSTS || {};
  var NAME = VT.NAMES || {};
  var OSM_CREDIT = '© OpenStreetMap contributors';
  var GOES_CREDIT = 'NOAA GOES via NASA GIBS';

  VT.LAYERS = [
    { id: 'rain', g: 'sky', kind: 'raster', name: 'World weather radar (RainViewer)',
      load: function () { return rainviewer(); }, every: 600, op: 0.85,
      credit: 'Weather data by ' + site(HOST.rainviewerSite, 'RainViewer') },
    { id: 'nexrad', g: 'sky', kind: 'raster', name: 'US NEXRAD radar mosaic',
      load: function () { return nexrad(); }, every: 300, op: 0.85,
      credit: site(HOST.iem, 'Iowa Environmental Mesonet') + ' / NOAA' },
    { id: 'imerg', g: 'sky', kind: 'raster', name: 'Global rain from space (GPM IMERG, 30 min)',
      load: gibsRow('IMERG_Precipitation_Rate', false, 'image/png'), every: 1800, op: 0.8,
      credit: 'NASA GPM IMERG via GIBS' },
    { id: 'nexradsites', g: 'sky', kind: 'points', name: 'NEXRAD & TDWR radar sites',
      load: function () { return nexradSites(); },
      credit: 'NOAA NCEI station list' },
    { id: 'term', g: 'space', kind: 'raster', name: 'Day / night line',
      load: function () {
        return new Promise(function (ok) { ok({ canvas: terminator(), time: 'now' }); });
      }, every: 300, op: 1,
      credit: 'computed from the Sun’s position' },
    { id: 'aurora', g: 'space', kind: 'raster', name: 'Aurora forecast (NOAA OVATION)',
      load: function () { return aurora(); }, every: 600, op: 0.9,
      credit: 'NOAA Space Weather Prediction Center' },
    { id: 'goese', g: 'sat', kind: 'raster', name: 'GOES-East GeoColor (Americas)',
      load: gibsRow('GOES-East_ABI_GeoColor', false, 'image/jpeg'), every: 900, op: 1,
      credit: GOES_CREDIT },
    { id: 'goesw', g: 'sat', kind: 'raster', name: 'GOES-West GeoColor (Pacific)',
      load: gibsRow('GOES-West_ABI_GeoColor', false, 'image/jpeg'), every: 900, op: 1,
      credit: GOES_CREDIT },
    { id: 'hima', g: 'sat', kind: 'raster', name: 'Himawari infrared (Asia–Pacific)',
      load: gibsRow('Himawari_AHI_Band13_Clean_Infrared', false, 'image/png'), every: 900, op: 0.8,
      credit: 'JMA Himawari via NASA GIBS' },
    { id: 'viirs', g: 'sat', kind: 'raster', name: 'Yesterday’s Earth (VIIRS true color)',
      load: gibsRow('VIIRS_SNPP_CorrectedReflectance_TrueColor', true, 'image/jpeg'), every: 0, op: 1,
      credit: 'NASA VIIRS via GIBS' },
    { id: 'night', g: 'sat', kind: 'raster', name: 'City lights at night (VIIRS)',
      load: gibsRow('VIIRS_Black_Marble', false, 'image/png'), every: 0, op: 0.9,
      credit: 'NASA Black Marble via GIBS' },
    { id: 'fires', g: 'earth', kind: 'raster', name: 'Fires & heat seen from space (VIIRS)',
      load: gibsRow('VIIRS_SNPP_Thermal_Anomalies_375m_All', true, 'image/png'), every: 0, op: 1,
      credit: 'NASA FIRMS via GIBS' },
    { id: 'sst', g: 'sea', kind: 'raster', name: 'Sea surface temperature',
      load: gibsRow('GHRSST_L4_MUR_Sea_Surface_Temperature', true, 'image/png'), every: 0, op: 0.75,
      credit: 'NASA JPL MUR via GIBS' },
    { id: 'quakeday', g: 'earth', kind: 'points', name: 'Earthquakes, last 24 hours',
      load: later(function () { return quakes('all_day'); }), every: 120,
      credit: 'USGS' },
    { id: 'quakeweek', g: 'earth', kind: 'points', name: 'Earthquakes M2.5+, last 7 days',
      load: later(function () { return quakes('2.5_week'); }), every: 600,
      credit: 'USGS' },
    { id: 'seismic', g: 'earth', kind: 'points', name: 'Seismometers (global networks)',
      load: function () { return seismic(); },
      credit: 'EarthScope / IRIS FDSN' },
    { id: 'planes', g: 'air', kind: 'points', name: 'Aircraft near the view (ADS-B)',
      load: later(function () { return aircraft(false); }), every: 20, moves: true,
      credit: site(HOST.adsbSite, NAME.adsb) + ' (ODbL)' },
    { id: 'mil', g: 'air', kind: 'points', name: 'Military aircraft worldwide',
      load: later(function () { return aircraft(true); }), every: 30,
      credit: VT.esc(NAME.adsb) + ' (ODbL)' },
    { id: 'stations', g: 'sat', kind: 'points', name: 'Space stations (ISS, Tiangong)',
      load: satRow('stations', '#ffffff'), sats: true, credit: 'CelesTrak' },
    { id: 'gnss', g: 'sat', kind: 'points', name: 'GPS, GLONASS, Galileo, BeiDou',
      load: joined([satRow('gps-ops', '#80ffdb'), satRow('glo-ops', '#ff99c8'),
        satRow('galileo', '#a0c4ff'), satRow('beidou', '#ffd6a5')]),
      sats: true, credit: 'CelesTrak' },
    { id: 'weather-sats', g: 'sat', kind: 'points', name: 'Weather satellites',
      load: satRow('weather', '#9bf6ff'), sats: true, credit: 'CelesTrak' },
    { id: 'earthobs', g: 'sat', kind: 'points', name: 'Earth-imaging & radar satellites',
      load: satRow('resource', '#caffbf'), sats: true, credit: 'CelesTrak' },
    { id: 'geo', g: 'sat', kind: 'points', name: 'Geostationary satellites',
      load: satRow('geo', '#ffc6ff'), sats: true, credit: 'CelesTrak' },
    { id: 'starlink', g: 'sat', kind: 'points', name: 'Starlink (thousands)',
      load: satRow('starlink', '#bdb2ff'), sats: true, heavy: true, credit: 'CelesTrak' },
    { id: 'amateur', g: 'radio', kind: 'points', name: 'Amateur radio satellites',
      load: satRow('amateur', '#fdffb6'), sats: true, credit: 'CelesTrak' },
    { id: 'buoys', g: 'sea', kind: 'points', name: 'Ocean buoys & tsunami sensors',
      load: function () { return buoys(); },
      credit: 'NOAA NDBC' },
    { id: 'radio', g: 'radio', kind: 'points', name: 'Radio stations you can hear (AM/FM/web)',
      load: function () { return radios(); },
      credit: VT.esc(NAME.radio) },
    { id: 'kiwi', g: 'radio', kind: 'points', name: 'KiwiSDR shortwave receivers',
      load: function () { return kiwis(); },
      credit: VT.esc(NAME.kiwi) },
    { id: 'bigradar', g: 'radio', kind: 'points', name: 'Giant radars & over-the-horizon radars',
      load: later(function () { return facilities(['radar', 'oth']); }),
      credit: 'Vantorel list (Wikipedia)' },
    { id: 'heaters', g: 'radio', kind: 'points', name: 'Ionospheric heaters (HAARP, EISCAT…)',
      load: later(function () { return facilities(['heater']); }),
      credit: 'Vantorel list' },
    { id: 'scopes', g: 'radio', kind: 'points', name: 'Radio telescopes & deep-space dishes',
      load: later(function () { return facilities(['telescope']); }),
      credit: 'Vantorel list' },
    { id: 'vlf', g: 'radio', kind: 'points', name: 'VLF/ELF, time signals & giant masts',
      load: later(function () { return facilities(['vlf', 'time', 'broadcast', 'schumann']); }),
      credit: 'Vantorel list' },
    { id: 'osmradar', g: 'towers', kind: 'points', name: 'Radar towers & domes',
      load: osmRow(['["tower:type"="radar"]', '["man_made"="radar"]', '["building"="radome"]',
        '["tower:type"="radome"]'], '#ff5a5f', 'Radar', 12),
      moves: true, credit: OSM_CREDIT },
    { id: 'osmcomm', g: 'towers', kind: 'points', name: 'Broadcast & cell towers',
      load: osmRow(['["tower:type"="communication"]', '["man_made"="mast"]',
        '["man_made"="communications_tower"]', '["communication:mobile_phone"="yes"]'], '#f8961e', 'Tower', 4),
      moves: true, credit: OSM_CREDIT },
    { id: 'osmnav', g: 'towers', kind: 'points', name: 'Aviation radio beacons (VOR, NDB)',
      load: osmRow(['["aeroway"="navigationaid"]', '["navigationaid"]'], '#b5e48c', 'Beacon', 12),
      moves: true, credit: OSM_CREDIT },
    { id: 'osmscope', g: 'towers', kind: 'points', name: 'Telescopes & observatories',
      load: osmRow(['["man_made"="telescope"]', '["man_made"="observatory"]'], '#4cc9f0', 'Telescope', 30),
      moves: true, credit: OSM_CREDIT },
    { id: 'osmlight', g: 'towers', kind: 'points', name: 'Lighthouses',
      load: osmRow(['["man_made"="lighthouse"]'], '#fff3b0', 'Lighthouse', 20),
      moves: true, credit: OSM_CREDIT },
    { id: 'osmpower', g: 'towers', kind: 'points', name: 'Power substations & plants (EMF)',
      load: osmRow(['["power"="substation"]', '["power"="plant"]'], '#e0aaff', 'Power', 3),
      moves: true, credit: OSM_CREDIT },
    { id: 'osmbells', g: 'towers', kind: 'points', name: 'Bell towers in view (live from OSM)',
      load: osmRow(['["tower:type"="bell_tower"]', '["building"="bell_tower"]', '["building"="campanile"]',
        '["was:tower:type"="bell_tower"]', '["demolished:tower:type"="bell_tower"]'], '#f4d35e', 'Bell tower', 6),
      moves: true, credit: OSM_CREDIT },
    { id: 'bells', g: 'bells', kind: 'points', name: 'All bell towers (inventory)',
      load: later(function () { return bellPoints('all'); }), heavy: true,
      credit: 'OpenStreetMap, Wikidata, Dove’s Guide' },
    { id: 'bellsgone', g: 'bells', kind: 'points', name: 'Bell towers that are gone or ruined',
      load: later(function () { return bellPoints('lost'); }),
      credit: 'OpenStreetMap, Wikidata, OpenHistoricalMap' }
  ];

  // No prototype, so that a saved id such as "constructor" finds nothing.
  VT.byId = Object.create(null);
  VT.LAYERS.forEach(function (layer) { VT.byId[layer.id] = layer; });

  /* ==== Layer engine, saved choices and layer panel ==== */

  var STATE_KEY = 'vt.layers.v1';

  function defaultState() {
    return { on: ['rain', 'term', 'quakeday', 'bigradar'], op: {} };
  }

  // The saved layer choices; anything unreadable gives the first-visit choices.
  VT.loadState = function () {
    var saved = null;
    try { saved = JSON.parse(root.localStorage.getItem(STATE_KEY)); } catch (e) { saved = null; }
    if (!saved || typeof saved !== 'object') return defaultState();
    var on = [];
    (Array.isArray(saved.on) ? saved.on : []).forEach(function (id) {
      if (typeof id === 'string' && on.indexOf(id) < 0) on.push(id);
    });
    var op = {};
    if (saved.op && typeof saved.op === 'object') {
      Object.keys(saved.op).forEach(function (id) {
        var v = saved.op[id];
        if (typeof v === 'number' && v >= 0 && v <= 1) op[id] = v;
      });
    }
    return { on: on, op: op };
  };

  VT.saveState = function (state) {
    try { root.localStorage.setItem(STATE_KEY, JSON.stringify({ on: state.on, op: state.op })); } catch (e) { /* keep them in memory */ }
  };

  // The layer's status line, wherever it is on the page.
  function setStatus(id, text, cls) {
    var doc = root.document;
    var el = doc && doc.querySelector('[data-st="' + id + '"]');
    if (!el) return;
    el.textContent = text;
    el.className = cls ? 'st ' + cls : 'st';
  }

  function message(err) {
    return (err && err.message) || String(err);
  }

  VT.engine = function (view) {
    var state = VT.loadState();
    var eng = { state: state, data: {} };
    var refreshT = {};
    var moveT = {};
    var busy = {};
    var tick = null;

    function isOn(id) { return state.on.indexOf(id) >= 0; }

    function opacityOf(layer) {
      var v = state.op[layer.id];
      return typeof v === 'number' ? v : layer.op;
    }

    function context() {
      return { bounds: view.bounds ? view.bounds() : null, center: view.center ? view.center() : null };
    }

    // Refresh cycle: armed when a load starts; a refresh due while the load
    // still runs starts nothing and waits another interval.
    function armRefresh(layer) {
      var id = layer.id;
      clearTimeout(refreshT[id]);
      refreshT[id] = setTimeout(function due() {
        delete refreshT[id];
        if (!isOn(id)) return;
        if (busy[id]) { refreshT[id] = setTimeout(due, layer.every * 1000); return; }
        load(id);
      }, layer.every * 1000);
    }

    function shown(layer, result) {
      var id = layer.id;
      eng.data[id] = result;
      if (layer.kind === 'raster') {
        view.raster(id, result.canvas, opacityOf(layer));
        setStatus(id, result.time ? 'updated ' + result.time : 'on', 'ok');
      } else {
        view.points(id, result);
        setStatus(id, result.length.toLocaleString() + ' shown', 'ok');
      }
    }

    function failed(layer, err) {
      setStatus(layer.id, message(err), 'err');
      view.clear(layer.id);
    }

    function load(id) {
      var layer = VT.byId[id];
      if (!layer || busy[id]) return;
      busy[id] = true;
      setStatus(id, 'loading…', 'ld');
      var pending = new Promise(function (ok) { ok(layer.load(context())); });
      if (layer.every > 0) armRefresh(layer);
      pending.then(function (result) {
        busy[id] = false;
        if (!isOn(id)) return;
        try { shown(layer, result); } catch (err) { failed(layer, err); }
      }, function (err) {
        busy[id] = false;
        if (!isOn(id)) return;
        failed(layer, err);
      });
    }

    eng.toggle = function (id, on) {
      var layer = VT.byId[id];
      if (!layer) return;
      if (on) {
        if (!isOn(id)) state.on.push(id);
        VT.saveState(state);
        if (busy[id]) {
          // Switched off and on again while a load runs: that load's result
          // now counts; keep the refresh cycle going from here.
          setStatus(id, 'loading…', 'ld');
          if (layer.every > 0) armRefresh(layer);
        }
        load(id);
        return;
      }
      state.on = state.on.filter(function (x) { return x !== id; });
      VT.saveState(state);
      clearTimeout(refreshT[id]); delete refreshT[id];
      clearTimeout(moveT[id]); delete moveT[id];
      delete eng.data[id];
      view.clear(id);
      setStatus(id, '', '');
    };

    eng.opacity = function (id, value) {
      state.op[id] = value;
      VT.saveState(state);
      view.opacity(id, value);
    };

    // One reload per view-dependent layer, 1.2 s after the last move.
    eng.moved = function () {
      state.on.forEach(function (id) {
        var layer = VT.byId[id];
        if (!layer || !layer.moves) return;
        clearTimeout(moveT[id]);
        moveT[id] = setTimeout(function () {
          delete moveT[id];
          if (isOn(id)) load(id);
        }, 1200);
      });
    };

    eng.reloadAll = function () {
      state.on.slice().forEach(load);
    };

    function satTick() {
      state.on.forEach(function (id) {
        var layer = VT.byId[id];
        var list = eng.data[id];
        if (!layer || !layer.sats || !list) return;
        try {
          VT.satMove(list);
          view.points(id, list, true);
        } catch (e) { /* the next tick tries again */ }
      });
    }

    eng.start = function () {
      state.on = state.on.filter(function (id) { return !!VT.byId[id]; });
      state.on.slice().forEach(load);
      if (!tick) tick = setInterval(satTick, view.satEvery || 3000);
    };

    return eng;
  };

  function panelHtml(state) {
    var html = '<div class="lp-head"><input type="search" id="lpq" placeholder="Find a layer…">' +
      '<button type="button" class="lp-none">Clear all</button></div>';
    VT.GROUPS.forEach(function (group) {
      var rows = VT.LAYERS.filter(function (l) { return l.g === group[0]; });
      if (!rows.length) return;
      html += '<details class="lp-g" open><summary>' + VT.esc(group[1]) + '</summary>';
      rows.forEach(function (l) {
        html += '<div class="lp-l" data-n="' + VT.esc(l.name.toLowerCase()) + '">' +
          '<label><input type="checkbox" data-id="' + l.id + '"' + (state.on.indexOf(l.id) >= 0 ? ' checked' : '') + '>' +
          VT.esc(l.name) + '</label>';
        if (l.kind === 'raster') {
          var v = typeof state.op[l.id] === 'number' ? state.op[l.id] : l.op;
          html += '<input type="range" min="0" max="1" step="0.05" value="' + v + '" data-op="' + l.id +
            '" aria-label="Opacity of ' + VT.esc(l.name) + '">';
        }
        html += '<div class="lp-meta"><span class="st" data-st="' + l.id + '"></span>' +
          '<span class="cr">' + l.credit + '</span></div></div>';
      });
      html += '</details>';
    });
    return html;
  }

  VT.panel = function (container, eng) {
    container.innerHTML = panelHtml(eng.state);

    container.addEventListener('change', function (e) {
      var t = e.target;
      if (t.matches && t.matches('input[type="checkbox"][data-id]')) eng.toggle(t.getAttribute('data-id'), t.checked);
    });

    container.addEventListener('input', function (e) {
      var t = e.target;
      if (t.hasAttribute && t.hasAttribute('data-op')) {
        eng.opacity(t.getAttribute('data-op'), Number(t.value));
      } else if (t.id === 'lpq') {
        var q = t.value.toLowerCase();
        container.querySelectorAll('.lp-l').forEach(function (row) {
          row.hidden = row.getAttribute('data-n').indexOf(q) < 0;
        });
      }
    });

    container.addEventListener('click', function (e) {
      if (!e.target.closest || !e.target.closest('.lp-none')) return;
      eng.state.on.slice().forEach(function (id) { eng.toggle(id, false); });
      container.querySelectorAll('input[type="checkbox"][data-id]').forEach(function (box) { box.checked = false; });
    });
  };

  /* ==== Details card, audio, floating windows and feed menu ==== */

  /* ==== Identity query and screen recorder ==== */

  if (typeof module === 'object' && module.exports) module.exports = VT;
})(typeof window !== 'undefined' ? window : globalThis);
