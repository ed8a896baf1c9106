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

  /* ==== Details card, audio, floating windows and feed menu ==== */

  /* ==== Identity query and screen recorder ==== */

  if (typeof module === 'object' && module.exports) module.exports = VT;
})(typeof window !== 'undefined' ? window : globalThis);
