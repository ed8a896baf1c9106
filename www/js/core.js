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

  // Private helpers and loaders of this script: not on VT; a test that loads this
  // script as a module finds them in its exports (internals).
  var _ = {};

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

  // An error marked with what failed, so that the status line can say what the
  // user can do (see failKind): network, timeout, status, image or format; or
  // hint, when nothing failed and the message says what to do (zoom in).
  function fault(messageText, kind, status) {
    var err = new Error(messageText);
    err.kind = kind;
    if (status) err.status = status;
    return err;
  }
  _.fault = fault;

  // Mark an error thrown elsewhere (the browser's fetch, a parser) with a kind.
  function marked(err, kind) {
    if (err && typeof err === 'object' && !err.kind) err.kind = kind;
    return err;
  }

  // Race a promise of a response head against a timer. The loser is not
  // aborted; a late answer is ignored.
  function within(ms, promise) {
    return new Promise(function (resolve, reject) {
      var timer = setTimeout(function () { reject(fault('timed out', 'timeout')); }, ms);
      if (timer && timer.unref) timer.unref(); // node only: never hold a test run open
      // A settled promise needs its limit no more.
      promise.then(function (v) { clearTimeout(timer); resolve(v); },
        function (e) { clearTimeout(timer); reject(e); });
    });
  }
  _.within = within;

  // The own proxy's words when it could not reach a source (its 502 answer is one
  // short line of plain text), or nothing.
  function proxySaid(res) {
    var type = (res.headers && res.headers.get && res.headers.get('Content-Type')) || '';
    if (res.status !== 502 || !/^text\/plain/i.test(type) || !res.text) return Promise.resolve('');
    return res.text().then(function (t) {
      t = String(t).trim();
      return t.length <= 200 && !/[\r\n<]/.test(t) ? t : '';
    }, function () { return ''; });
  }

  // The JSON body of an answer; a body that does not parse is an unreadable answer.
  function jsonOf(res) {
    return res.json().then(null, function (e) { throw marked(e, 'format'); });
  }

  // A stale copy from a cache on the way, by the answer's headers (see staleCopy).
  function copyOf(res) {
    var h = res.headers && res.headers.get ? res.headers : null;
    return h ? staleCopy(h.get('Cache-Status'), h.get('Age')) : null;
  }

  // When a source that limits requests takes them again (milliseconds since
  // 1970), by the answer's Retry-After in seconds; null when it says nothing.
  function limitOf(res, now) {
    var h = res.headers && res.headers.get ? res.headers : null;
    var m = /^\s*([0-9]{1,9})\s*$/.exec((h && h.get('Retry-After')) || '');
    return m ? (now === undefined ? Date.now() : now) + Number(m[1]) * 1000 : null;
  }
  _.limitOf = limitOf;

  // The failure of an answer that says the source limits requests (429).
  function limitFault(status, until) {
    var err = fault('The source limits requests' + (until ? '; next try at ' + VT.clockText(until, Date.now()) : '') +
      ' (HTTP ' + status + ')', 'limited', status);
    err.until = until;
    return err;
  }

  // One fetch: cookies only to the own proxy; a status outside 2xx fails. A stale
  // copy from the proxy's cache is noted in seen.copy ({age}, see staleCopy).
  function attempt(url, type, seen) {
    var own = url.indexOf('proxy.php') === 0;
    var head;
    try { head = root.fetch(url, { credentials: own ? 'same-origin' : 'omit' }); } catch (e) { return Promise.reject(marked(e, 'network')); }
    return within(HEAD_LIMIT_MS, head.then(null, function (e) { throw marked(e, 'network'); })).then(function (res) {
      if (res.status === 429 && own) throw limitFault(res.status, limitOf(res));
      if (res.status < 200 || res.status > 299) {
        return (own ? proxySaid(res) : Promise.resolve('')).then(function (said) {
          var err = fault('HTTP ' + res.status, 'status', res.status);
          if (said) err.said = said;
          throw err;
        });
      }
      if (seen) { seen.copy = copyOf(res); seen.limit = own ? limitOf(res) : null; }
      return type === 'text' ? res.text() : jsonOf(res);
    });
  }

  // Ask the source directly first, then through the own proxy by source key.
  // With a record `seen`, a stale copy of the proxy is noted in seen.copy.
  VT.get = function (direct, key, params, type, seen) {
    type = type || 'json';
    if (seen) { seen.copy = null; seen.limit = null; }
    if (!direct) return attempt(VT.px(key, params), type, seen);
    var first = attempt(direct, type, seen);
    if (!key) return first;
    return first.catch(function () { return attempt(VT.px(key, params), type, seen); });
  };

  // A source without a past of its own, at an instant of the clock: the own
  // host's recording of its answer at or before the instant (proxy.php with
  // at=<Unix seconds>), read and kept for the clock's steps (frame-store.js),
  // so that play asks nothing once loaded. The result carries `recorded` (its
  // fetch time, the answer's Date) and `since` (X-Recorded-Since: since when
  // the host has recordings of it; null when it does not say). In the app a
  // 404 is no recording by then, said as a hint and kept too (the past does
  // not change); elsewhere (the maker's site, whose server may not answer
  // `at`) a 400 or 404 fails with kind 'nowonly'.
  function recording(key, params, type, read, at) {
    var query = {};
    Object.keys(params || {}).forEach(function (name) { query[name] = params[name]; });
    query.at = Math.floor(at / 1000);
    var url = VT.px(key, query);
    return held('recorded-' + key + ' ' + url, function () {
      var head;
      try { head = root.fetch(url, { credentials: 'same-origin' }); } catch (e) { return Promise.reject(marked(e, 'network')); }
      return within(HEAD_LIMIT_MS, head.then(null, function (e) { throw marked(e, 'network'); })).then(function (res) {
        var h = res.headers && res.headers.get ? res.headers : { get: function () { return null; } };
        var since = Number(h.get('X-Recorded-Since')) * 1000 || null;
        if (res.status === 404 && inApp()) return { noRecording: VT.clock.noRecording(at, since, Date.now()) };
        if (res.status === 400 || res.status === 404) throw fault('HTTP ' + res.status, 'nowonly', res.status);
        if (res.status < 200 || res.status > 299) throw fault('HTTP ' + res.status, 'status', res.status);
        var date = Date.parse(h.get('Date') || '');
        return (type === 'text' ? res.text() : jsonOf(res)).then(read).then(function (result) {
          if (result) { result.recorded = isFinite(date) ? date : null; result.since = since; }
          return result;
        });
      });
    }).then(function (result) {
      if (result && result.noRecording) throw fault(result.noRecording, 'hint', 404);
      return result;
    });
  }
  _.recording = recording;

  // Ask a source with VT.get and read its answer; a stale copy of the proxy
  // rides along on the result as `copy`, for the status line. At an instant
  // of the clock (at), a source with a proxy key answers its recording then
  // (see recording); one that cannot be asked for it is shown as now (`nowOnly`).
  function fetched(direct, key, params, type, read, at) {
    if (isPast(at) && key) {
      return recording(key, params, type, read, at).catch(function (err) {
        if (err.kind !== 'nowonly') throw err;
        return fetched(direct, key, params, type, read).then(function (result) {
          if (result) result.nowOnly = true;
          return result;
        });
      });
    }
    var seen = {};
    return VT.get(direct, key, params, type, seen).then(read).then(function (result) {
      if (seen.copy && result) result.copy = seen.copy;
      return result;
    });
  }
  _.fetched = fetched;

  function loadImage(src) {
    return new Promise(function (resolve, reject) {
      var im = root.document.createElement('img');
      im.crossOrigin = 'anonymous';
      im.onload = function () { resolve(im); };
      im.onerror = function () { reject(fault('image failed', 'image')); };
      im.src = src;
    });
  }

  // Images keep their pixels readable on a canvas (anonymous cross-origin); no time limit.
  VT.img = function (direct, key, params) {
    if (!direct) return loadImage(VT.px(key, params));
    if (!key) return loadImage(direct);
    return loadImage(direct).catch(function () { return loadImage(VT.px(key, params)); });
  };

  // A picture through the own proxy, fetched so that the answer can say that
  // the source limits requests: {image, until} (until: see limitOf, or null).
  // A 429 fails with kind "limited" and its until. No time limit, as images.
  VT.picture = function (key, params) {
    var url = VT.px(key, params), head;
    try { head = root.fetch(url, { credentials: 'same-origin' }); } catch (e) { return Promise.reject(marked(e, 'network')); }
    return head.then(null, function (e) { throw marked(e, 'network'); }).then(function (res) {
      var until = limitOf(res);
      if (res.status === 429) throw limitFault(res.status, until);
      if (res.status < 200 || res.status > 299) throw fault('HTTP ' + res.status, 'status', res.status);
      return res.blob().then(function (blob) {
        var src = root.URL.createObjectURL(blob);
        var done = function () { root.URL.revokeObjectURL(src); };
        return loadImage(src).then(function (im) { done(); return { image: im, until: until }; },
          function (e) { done(); throw e; });
      });
    });
  };

  // Inside the desktop program the pages come from the local host on the
  // loopback address; on the web site from the site's own address.
  function inApp() {
    var loc = root.location;
    return !!loc && loc.hostname === '127.0.0.1';
  }
  _.inApp = inApp;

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

  // A plate carrée picture of a box, stretched onto a fresh overlay canvas (of W × H when
  // given, for a view that keeps a smaller copy).
  function placeBBox(image, box, W, H) {
    var c = VT.canvas(W, H), g = c.getContext('2d');
    if (!g) return c; // no 2-D drawing here: the layer stays clear
    var r = bboxRect(box, c.width, c.height);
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

  // Reproject a square Web-Mercator mosaic one strip per output row (onto W × H when given).
  VT.mercToEqui = function (mosaic, W, H) {
    var S = mosaic.width, c = VT.canvas(W, H), g = c.getContext('2d');
    if (!g) return c;
    g.imageSmoothingEnabled = true;
    for (var y = 0; y < c.height; y++) {
      var my = mercRow(y, c.height, S);
      if (my !== null) g.drawImage(mosaic, 0, my, S, 1, 0, y, c.width, 1);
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

  // An instant of the clock (a number of milliseconds), or live (anything else).
  function isPast(at) { return typeof at === 'number' && isFinite(at); }
  // A picture or answer kept for the clock's steps (frame-store.js), when it is there.
  function held(key, make, maxAgeMs) {
    return VT.frames ? VT.frames.get(key, make, maxAgeMs) : make();
  }

  // A picture kept for the clock's steps, as the map views take it: the same object at
  // every visit to its instant, so that a view keeps what it made of it (a texture, pixel
  // words) and never makes that again. draw(W, H) paints it onto a fresh overlay canvas
  // (VT.EW × VT.EH unless a smaller size is asked), only when a view asks. side: the width
  // past which a copy shows nothing more (none: the overlay canvas's).
  function keptFrame(picture, paint, side) {
    var f = { picture: picture, draw: function (W, H) { return paint(picture, W || VT.EW, H || VT.EH); } };
    if (side) f.side = side;
    return f;
  }
  _.keptFrame = keptFrame;

  // A raster result showing a kept frame: `frame` goes to the view, and the overlay canvas
  // is drawn only when something reads `canvas`.
  function frameResult(frame, fields) {
    var canvas = null;
    fields.frame = frame;
    Object.defineProperty(fields, 'canvas', { enumerable: true, configurable: true,
      get: function () { return canvas || (canvas = frame.draw()); } });
    return fields;
  }
  _.frameResult = frameResult;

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
  function placeWorld(picture, W, H) { return placeBBox(picture, WORLD, W, H); }

  // NASA GIBS whole-world picture in plate carrée; no proxy fallback.
  function gibsUrl(layer, day, format) {
    return VT.HOSTS.gibs + '/wms/epsg4326/best/wms.cgi?SERVICE=WMS&REQUEST=GetMap&VERSION=1.1.1&LAYERS=' + layer +
      '&STYLES=&SRS=EPSG:4326&BBOX=-180,-90,180,90&WIDTH=' + VT.EW + '&HEIGHT=' + VT.EH +
      '&FORMAT=' + (format || 'image/png') + '&TRANSPARENT=true' + (day ? '&TIME=' + day : '');
  }
  _.gibsUrl = gibsUrl;

  // Raster results carry the time of their data for the status line: `at` in
  // milliseconds since 1970, with `day` for a picture of a whole UTC day and
  // `forecast` for a forecast; `live` marks a picture computed for now.
  // Live, a daily picture is of yesterday's date and a current one the server's
  // latest, timed by its arrival; at an instant of the clock (at), the picture of
  // the layer's own time step then.
  VT.gibs = function (layer, daily, format, at, step) {
    var day = daily ? yesterday() : '';
    if (!isPast(at)) {
      return VT.img(gibsUrl(layer, day, format)).then(function (picture) {
        var result = { canvas: placeBBox(picture, WORLD), at: daily ? Date.parse(day + 'T00:00:00Z') : Date.now() };
        if (daily) result.day = true;
        return result;
      });
    }
    var when = VT.clock.gibsTime(step, daily, at), url = gibsUrl(layer, when.time, format);
    return held('gibs:' + layer + ' ' + url, function () {
      return VT.img(url).then(function (picture) { return keptFrame(picture, placeWorld); });
    }).then(function (frame) {
      var result = frameResult(frame, { at: when.at });
      if (when.day) result.day = true;
      return result;
    });
  };

  // RainViewer: the newest past frame as a 4 x 4 mosaic of 512-pixel tiles at
  // zoom 2 (16 requests for the 2048-pixel world). The service allows one
  // address 100 requests a minute: inside the desktop program every request
  // goes through the local host, which keeps them within that for every page.
  var RAIN_TILE = 512, RAIN_ZOOM = 2, RAIN_SIDE = 4;
  var RAIN_RETRY_MS = 30000; // a listed frame's tiles come some 40 s after the listing

  function rainFrame(index) {
    var past = index && index.radar && index.radar.past;
    var frame = Array.isArray(past) && past.length ? past[past.length - 1] : null;
    if (!frame) throw new Error('no radar frame');
    return frame;
  }
  _.rainFrame = rainFrame;

  // The listed frame before the newest, or null.
  function rainPrevious(index) {
    var past = index.radar.past;
    return past.length > 1 && past[past.length - 2] && past[past.length - 2].path ? past[past.length - 2] : null;
  }

  function rainTiles(host, path) {
    var tiles = [];
    var base = safeUrl(host);
    for (var x = 0; x < RAIN_SIDE; x++) {
      for (var y = 0; y < RAIN_SIDE; y++) {
        tiles.push({
          x: x, y: y,
          direct: base ? base + path + '/' + RAIN_TILE + '/' + RAIN_ZOOM + '/' + x + '/' + y + '/2/1_1.png' : null,
          params: { path: path, size: RAIN_TILE, z: RAIN_ZOOM, x: x, y: y }
        });
      }
    }
    return tiles;
  }
  _.rainTiles = rainTiles;

  // One tile: through the local host inside the desktop program, else directly
  // and through the site's proxy on failure. {image, until} (see VT.picture).
  function rainTile(t) {
    if (inApp()) return VT.picture('rvtile', t.params);
    return VT.img(t.direct, 'rvtile', t.params).then(function (im) { return { image: im, until: null }; });
  }

  // The mosaic of a frame, all tiles at once: {canvas, loaded, failed, until}. A
  // tile that fails stays transparent; `until` is the latest time at which the
  // source said it takes requests again (null when it did not limit them).
  function rainMosaic(host, path) {
    var mosaic = VT.canvas(RAIN_SIDE * RAIN_TILE, RAIN_SIDE * RAIN_TILE), g = mosaic.getContext('2d');
    var out = { canvas: mosaic, loaded: 0, failed: 0, until: null };
    function limit(until) { if (until && (!out.until || until > out.until)) out.until = until; }
    return Promise.all(rainTiles(host, path).map(function (t) {
      return rainTile(t).then(function (got) {
        if (g) g.drawImage(got.image, t.x * RAIN_TILE, t.y * RAIN_TILE);
        out.loaded++;
        limit(got.until);
      }, function (err) {
        out.failed++;
        if (err && err.kind === 'limited') limit(err.until || Date.now() + 60000);
      });
    })).then(function () { return out; });
  }
  _.rainMosaic = rainMosaic;

  // Frames that the index listed but whose tiles failed, retried once.
  var rainRetried = {};

  // The layer's failure when the source limits requests and nothing can be shown.
  function rainLimited(until) {
    var err = fault('radar: the source limits requests' + (until ? '; next frames at ' + VT.clockText(until, Date.now()) : ''), 'limited', 429);
    err.until = until;
    return err;
  }

  // A raster result of a frame's mosaic; `until` notes that the source limits requests. A
  // whole mosaic kept for the clock shows as its kept frame.
  function rainResult(frame, m, copy, until, again, kept) {
    var t = degrees(frame.time) * 1000, fields = { at: isFinite(t) ? t : null };
    var result = kept ? frameResult(m.frame || (m.frame = keptFrame(m.canvas, VT.mercToEqui)), fields)
      : Object.assign(fields, { canvas: VT.mercToEqui(m.canvas) });
    if (until) result.limit = { until: until, what: 'frames' };
    else if (copy) result.copy = copy;
    if (again) result.again = again;
    return result;
  }

  // Live: the newest frame (a stale copy of the index rides along as `copy`). Its
  // tiles may not be made yet: then the frame before it shows, and the newest is
  // asked once more after a short wait. At an instant of the clock (at): the
  // nearest frame before it, from an index and mosaics kept for the clock's steps.
  function rainviewer(at) {
    var past = isPast(at), seen = {};
    var direct = inApp() ? null : VT.HOSTS.rainviewer + '/public/weather-maps.json';
    var index = past ? held('rvmaps', function () { return VT.get(direct, 'rvmaps'); }, 600000)
      : VT.get(direct, 'rvmaps', undefined, undefined, seen);
    return index.then(function (index) {
      if (past) {
        var shown = VT.clock.radarFrame(index, at, Date.now()), key = 'rain ' + String(shown.path);
        return held(key, function () { return rainMosaic(index.host, String(shown.path)); }).then(function (m) {
          // A frame with holes is not kept: the next step asks its tiles again.
          if (m.failed && VT.frames) VT.frames.drop(key);
          return rainResult(shown, m, null, m.until, 0, !m.failed && !!VT.frames);
        });
      }
      var frame = rainFrame(index), path = String(frame.path), prev = rainPrevious(index);
      return rainMosaic(index.host, path).then(function (m) {
        var until = m.until || seen.limit;
        if (!m.loaded && m.until) throw rainLimited(until);
        if (m.failed && !m.until && prev && !rainRetried[path]) {
          rainRetried[path] = true;
          return rainMosaic(index.host, String(prev.path)).then(function (p) {
            return p.loaded > m.loaded ? rainResult(prev, p, seen.copy, p.until || seen.limit, RAIN_RETRY_MS)
              : rainResult(frame, m, seen.copy, until, RAIN_RETRY_MS);
          });
        }
        return rainResult(frame, m, seen.copy, until);
      });
    }, function (err) {
      if (err && err.kind === 'limited') throw rainLimited(err.until);
      throw err;
    });
  }
  _.rainviewer = rainviewer;

  // Iowa Environmental Mesonet US radar mosaic, square pixels in degrees.
  var NEXRAD_BOX = [-127, 23, -65, 51];
  function nexradSize(mobile) {
    var w = mobile ? 1200 : 2400;
    return [w, Math.round(w * 28 / 62)];
  }
  // The latest composite, or with timeS (Unix seconds on a 5-minute step) the
  // composite of that time from the time-enabled server.
  function nexradUrl(w, h, nowMs, timeS) {
    var dated = isPast(timeS);
    return VT.HOSTS.iem + '/cgi-bin/wms/nexrad/' + (dated ? 'n0q-t.cgi' : 'n0q.cgi') +
      '?SERVICE=WMS&REQUEST=GetMap&VERSION=1.1.1' +
      '&LAYERS=' + (dated ? 'nexrad-n0q-wmst' : 'nexrad-n0q-900913') +
      '&STYLES=&SRS=EPSG:4326&BBOX=-127,23,-65,51&WIDTH=' + w + '&HEIGHT=' + h +
      '&FORMAT=image/png&TRANSPARENT=true' +
      (dated ? '&TIME=' + VT.clock.utcSecond(timeS * 1000) : '&_=' + Math.floor(nowMs / 300000));
  }
  _.nexradSize = nexradSize;
  _.nexradUrl = nexradUrl;

  // Live: the picture of the present 5-minute span, timed by its start. At an
  // instant of the clock: the time-enabled composite of its 5-minute step.
  function nexrad(at) {
    var size = nexradSize(VT.mobile), w = size[0], h = size[1];
    if (!isPast(at)) {
      var now = Date.now();
      return VT.img(nexradUrl(w, h, now), 'iem', { w: w, h: h }).then(function (picture) {
        return { canvas: placeBBox(picture, NEXRAD_BOX), at: Math.floor(now / 300000) * 300000 };
      });
    }
    var s = VT.clock.nexradTime(at);
    return held('nexrad ' + w + ' ' + s, function () {
      return VT.img(nexradUrl(w, h, 0, s), 'iem', { w: w, h: h, time: s }).then(function (picture) {
        return keptFrame(picture, function (p, W, H) { return placeBBox(p, NEXRAD_BOX, W, H); });
      });
    }).then(function (frame) {
      return frameResult(frame, { at: s * 1000 });
    });
  }
  _.nexrad = nexrad;

  function modulo(a, m) { return ((a % m) + m) % m; }
  var DEG2RAD = Math.PI / 180;
  var J2000_MS = Date.UTC(2000, 0, 1, 12, 0, 0);

  // Sub-solar point: a short solar almanac, good to a fraction of a degree.
  VT.sunPos = function (t) {
    var n = (t - J2000_MS) / 86400000;
    var L = modulo(280.46 + 0.9856474 * n, 360);
    var g = modulo(357.528 + 0.9856003 * n, 360) * DEG2RAD;
    var lambda = (L + 1.915 * Math.sin(g) + 0.02 * Math.sin(2 * g)) * DEG2RAD;
    var eps = (23.439 - 0.0000004 * n) * DEG2RAD;
    var delta = Math.asin(Math.sin(eps) * Math.sin(lambda));
    var alpha = Math.atan2(Math.cos(eps) * Math.sin(lambda), Math.cos(lambda)) / DEG2RAD;
    var gst = modulo(18.697374558 + 24.06570982441908 * n, 24) * 15;
    return { lat: delta / DEG2RAD, lng: modulo(alpha - gst + 540, 360) - 180 };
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
    var sd = Math.sin(sun.lat * DEG2RAD), cd = Math.cos(sun.lat * DEG2RAD);
    for (var y = 0; y < 360; y++) {
      var lat = (90 - (y + 0.5) / 2) * DEG2RAD, sl = Math.sin(lat) * sd, cl = Math.cos(lat) * cd;
      for (var x = 0; x < 720; x++) {
        var c = sl + cl * Math.cos(((x + 0.5) / 2 - 180 - sun.lng) * DEG2RAD);
        var i = (y * 720 + x) * 4;
        data[i] = 2; data[i + 1] = 6; data[i + 2] = 24; data[i + 3] = nightAlpha(c);
      }
    }
    return data;
  }
  _.nightGrid = nightGrid;

  // A small RGBA grid as a canvas of its own size (null without 2-D drawing).
  function gridPicture(data, w, h) {
    var small = VT.canvas(w, h), sg = small.getContext('2d');
    if (!sg) return null;
    var im = sg.createImageData(w, h);
    im.data.set(data);
    sg.putImageData(im, 0, 0);
    return small;
  }

  // A small picture stretched with smoothing onto a fresh overlay canvas (W × H when given).
  function stretched(small, W, H) {
    var c = VT.canvas(W, H), g = c.getContext('2d');
    if (!small || !g) return c;
    g.imageSmoothingEnabled = true;
    g.drawImage(small, 0, 0, c.width, c.height);
    return c;
  }

  function gridCanvas(data, w, h) { return stretched(gridPicture(data, w, h)); }

  function nightPicture(at) {
    return gridPicture(nightGrid(VT.sunPos(isPast(at) ? at : Date.now())), 720, 360);
  }

  function terminator(at) { return stretched(nightPicture(at)); }
  _.terminator = terminator;

  // The colour of an aurora probability v (percent): none below 3, green more opaque
  // as it rises, pale yellow above 50. [r, g, b, alpha 0..255], or null for none.
  function auroraRgba(v) {
    if (!(v >= 3)) return null;
    return v > 50 ? [255, 255, 120, 255] : [60, 255, 110, Math.min(255, 40 + 6 * v)];
  }
  _.auroraRgba = auroraRgba;
  // The day and night halves at an instant of the clock, kept as a frame of its own.
  function sunAt(at) {
    // Its 720 × 360 cells show no more on a copy wider than 1024.
    return held('sun ' + at, function () { return keptFrame(nightPicture(at), stretched, 1024); })
      .then(function (frame) { return frameResult(frame, { live: true }); });
  }
  _.sunAt = sunAt;

  // OVATION triples [longitude 0..359 east, latitude, value] on a 360 x 181 grid.
  function auroraGrid(coords) {
    var data = new Uint8ClampedArray(360 * 181 * 4);
    (coords || []).forEach(function (t) {
      // A triple that is not three numbers is skipped, never read as zeros.
      if (!Array.isArray(t)) return;
      var lng = degrees(t[0]), lat = degrees(t[1]), v = degrees(t[2]), c = auroraRgba(v);
      if (!c || !isFinite(lng) || !isFinite(lat)) return;
      var x = modulo(Math.round(modulo(lng + 180, 360)), 360), y = Math.round(90 - lat);
      if (!(y >= 0 && y <= 180)) return;
      var i = (y * 360 + x) * 4;
      data[i] = c[0]; data[i + 1] = c[1]; data[i + 2] = c[2]; data[i + 3] = c[3];
    });
    return data;
  }
  _.auroraGrid = auroraGrid;

  function aurora(instant) {
    return fetched(VT.HOSTS.swpc + '/json/ovation_aurora_latest.json', 'ovation', undefined, undefined, function (a) {
      var coords = (a && a.coordinates) || [];
      if (!Array.isArray(coords)) throw fault('aurora answer has no coordinates', 'format');
      var at = Date.parse((a && a['Forecast Time']) || '');
      return { canvas: gridCanvas(auroraGrid(coords), 360, 181), at: isFinite(at) ? at : null, forecast: true };
    }, instant);
  }
  _.aurora = aurora;

  /* ==== Point sources ==== */

  function boldText(v) { return '<b>' + VT.esc(v) + '</b>'; }
  function brLines(list) { return list.join('<br>'); }
  function orElse(v, fallback) { return v === null || v === undefined || v === '' ? fallback : v; }
  function trimText(v) { return v === null || v === undefined ? '' : String(v).trim(); }
  // Set an address field only when it is http, https or relative.
  function setLink(point, field, address) {
    var u = safeUrl(address);
    if (u) point[field] = u;
    return point;
  }
  function splitLines(text) { return String(text).split(/\r?\n/); }

  // A text source that answers a web page (an error page served with 200) has
  // not sent its list: a failure, not an empty list.
  function notPage(text, what) {
    var t = String(text);
    if (/^[\s\ufeff]*</.test(t)) throw fault(what + ' expected, a web page came', 'format');
    return t;
  }
  _.notPage = notPage;

  // A coordinate from outside data: a finite number, or text holding a plain
  // decimal number ("12.5", "-0.12"). Anything else (null, "", "0x1F", "1e3",
  // true) is no coordinate, so that it can never stand for 0.
  var DECIMAL = /^[+-]?(?:[0-9]+\.?[0-9]*|\.[0-9]+)$/;
  function degrees(v) {
    if (typeof v === 'number') return isFinite(v) ? v : NaN;
    if (typeof v !== 'string') return NaN;
    var s = v.trim();
    return DECIMAL.test(s) ? Number(s) : NaN;
  }
  _.degrees = degrees;

  // [lat, lng] when both are coordinates on the Earth, else null: a record
  // without one is dropped rather than drawn somewhere else.
  function position(lat, lng) {
    var a = degrees(lat), b = degrees(lng);
    return a >= -90 && a <= 90 && b >= -180 && b <= 180 ? [a, b] : null;
  }
  VT.position = position;

  // Earthquakes: USGS GeoJSON features.
  function quakeColor(m) {
    return m >= 6 ? '#ff2d2d' : m >= 4.5 ? '#ff8c42' : m >= 2.5 ? '#ffd166' : '#c6f';
  }
  // Magnitudes above any ever measured size their dot as this one.
  var MAG_SIZE_MAX = 10;
  function quakePoint(f) {
    var p = f.properties || {}, c = (f.geometry && f.geometry.coordinates) || [];
    var pos = position(c[1], c[0]);
    if (!pos) return null;
    var m = Number(orElse(p.mag, 0)) || 0;
    var info = [boldText('Magnitude ' + m), VT.esc(orElse(p.place, '')), VT.esc(VT.cardTime(p.time)),
      'Depth ' + VT.esc(c[2]) + ' km'].filter(Boolean);
    if (p.tsunami) info.push(boldText('Tsunami flag'));
    return setLink({
      lat: pos[0], lng: pos[1], name: 'M' + m.toFixed(1) + ' ' + orElse(p.place, ''),
      size: Math.max(0.25, Math.min(m, MAG_SIZE_MAX) / 3), color: quakeColor(m), info: brLines(info),
      // For the list and its filters: the magnitude and the time (ms, NaN when not given).
      mag: m, time: p.time === null || p.time === undefined || p.time === '' ? NaN : Number(p.time)
    }, 'url', p.url);
  }
  function readQuakes(answer) {
    if (!answer || !Array.isArray(answer.features)) throw fault('earthquake feed has no features', 'format');
    var out = [];
    answer.features.forEach(function (f) {
      var q = f && quakePoint(f);
      if (q) out.push(q);
    });
    return out;
  }
  _.readQuakes = readQuakes;

  // At an instant of the clock, the quakes of the feed's span before it, from the
  // feed as last read (read again when that is more than 10 minutes old); a wider
  // feed when the span before the instant reaches past what the feed holds.
  function quakes(feed) {
    return function (ctx) {
      var at = ctx && ctx.at, past = isPast(at), seen = {};
      var read;
      try { read = past ? VT.clock.quakeFeed(feed, at, Date.now()) : feed; } catch (err) { return Promise.reject(err); }
      var answer = held('usgs ' + read, function () {
        return VT.get(VT.HOSTS.usgs + '/earthquakes/feed/v1.0/summary/' + read + '.geojson', 'usgs', { f: read },
          undefined, seen);
      }, past ? 600000 : 0);
      return answer.then(function (a) {
        var list = readQuakes(past ? VT.clock.quakeWindow(a, feed, at) : a);
        if (!past && seen.copy) list.copy = seen.copy;
        return list;
      });
    };
  }
  _.quakes = quakes;

  // Aircraft: ADS-B aggregator answers (v2).
  // Heights past any aircraft's (a broken transponder can send anything) stand this high.
  var FEET_MAX = 150000;
  function feet(a) {
    if (a.alt_baro === 'ground') return 0;
    var b = Number(a.alt_baro);
    if (a.alt_baro !== null && isFinite(b) && b !== 0) return Math.min(b, FEET_MAX);
    var g = Number(a.alt_geom);
    if (a.alt_geom !== null && isFinite(g) && g !== 0) return Math.min(g, FEET_MAX);
    return 0;
  }
  // A number an answer gives, or NaN when it gives none (null, empty, text).
  function given(v) {
    return v === null || v === undefined || v === '' || typeof v === 'boolean' ? NaN : Number(v);
  }
  // The direction of travel in degrees clockwise from north: the track over the
  // ground, else the heading; NaN when the answer gives neither.
  function heading(a) {
    var t = given(a.track);
    if (!isFinite(t)) t = given(a.true_heading);
    if (!isFinite(t)) t = given(a.mag_heading);
    if (!isFinite(t)) return NaN;
    t %= 360;
    return t < 0 ? t + 360 : t;
  }
  function planePoint(a, military, pos) {
    var flight = trimText(a.flight), hex = trimText(a.hex), ft = feet(a);
    var alt = 'Altitude ' + VT.esc(a.alt_baro) + ' ft · ';
    if (a.gs !== null && a.gs !== undefined && a.gs !== '') alt += VT.esc(Math.round(a.gs)) + ' kt';
    return {
      lat: pos[0], lng: pos[1], alt: ft * 0.0003048 / 6371,
      // For the arrows, trails, list and filters: feet (0 on the ground), ground speed in
      // knots, direction of travel, the transponder that follows one aircraft from
      // refresh to refresh, and the aggregator's military flag (bit 1 of dbFlags).
      ft: ft, kt: given(a.gs), track: heading(a), key: hex,
      mil: military || (given(a.dbFlags) & 1) === 1,
      name: flight || trimText(a.r) || hex || 'aircraft',
      // Searched besides the name: callsign, registration, type and transponder.
      terms: [flight, trimText(a.r), trimText(a.t), hex].join(' '),
      size: 0.35, color: military ? '#ff4d6d' : '#e9f5ff',
      info: brLines([boldText(flight || hex) + (a.t ? ' ' + VT.esc(a.t) : ''),
        'Registration ' + VT.esc(orElse(a.r, '?')), alt, 'Squawk ' + VT.esc(orElse(a.squawk, '—')),
        'Transponder 1090 MHz · hex ' + VT.esc(hex)]),
      url: VT.HOSTS.adsbSite + '/?icao=' + encodeURIComponent(hex)
    };
  }
  function readAircraft(answer, military) {
    var list = (answer && (answer.ac || answer.aircraft)) || [];
    if (!Array.isArray(list)) throw fault('aircraft answer has no list', 'format');
    var out = [];
    for (var i = 0; i < list.length && out.length < 4000; i++) {
      var a = list[i], pos = a && position(a.lat, a.lon);
      if (pos) out.push(planePoint(a, military, pos));
    }
    return out;
  }
  _.readAircraft = readAircraft;

  // Positions an aircraft's trail holds, the one it stands at now included: the last few refreshes.
  var TRAIL_POSITIONS = 6;

  // The trails of one layer's aircraft, followed by transponder from answer to answer:
  // each record of a new list gets `trail`, the positions [lat, lng] of the refreshes
  // before, oldest first (none for an aircraft seen for the first time). An aircraft
  // missing from an answer is forgotten.
  function trails() {
    var seen = Object.create(null);
    return function (list) {
      var now = Object.create(null);
      list.forEach(function (p) {
        if (!p.key) return;
        var before = seen[p.key] || [];
        p.trail = before.slice();
        now[p.key] = before.concat([[p.lat, p.lng]]).slice(-(TRAIL_POSITIONS - 1));
      });
      seen = now;
      return list;
    };
  }
  _.trails = trails;

  function aircraft(military) {
    var trail = trails();
    return function (ctx) {
      var at = ctx && ctx.at;
      // Trails follow the live answers only: the clock's frames load in any order.
      var follow = at ? function (list) { return list; } : trail;
      if (military) {
        return fetched(VT.HOSTS.adsb + '/v2/mil', 'adsbmil', undefined, undefined,
          function (a) { return follow(readAircraft(a, true)); }, at);
      }
      var c = (ctx && ctx.center) || { lat: 0, lng: 0 };
      var lat = Math.round(c.lat), lon = Math.round(c.lng);
      return fetched(VT.HOSTS.adsb + '/v2/lat/' + lat + '/lon/' + lon + '/dist/250', 'adsb', { lat: lat, lon: lon }, undefined,
        function (a) { return follow(readAircraft(a, false)); }, at);
    };
  }
  _.aircraft = aircraft;

  // Radio stations: Radio Browser search answer.
  function radioPoint(s, pos) {
    var where = [s.state, s.country].filter(function (v) { return v; }).join(', ');
    var p = {
      lat: pos[0], lng: pos[1], name: s.name, size: 0.22, color: '#ffb703',
      info: brLines([boldText(s.name), VT.esc(where), VT.esc(String(orElse(s.tags, '')).slice(0, 90)),
        VT.esc(orElse(s.codec, '')) + ' ' + (Number(s.bitrate) ? VT.esc(s.bitrate) + ' kbps' : '')])
    };
    setLink(p, 'url', s.homepage);
    if (!p.url) p.url = VT.HOSTS.radioSite;
    var stream = safeUrl(s.url_resolved);
    if (/^https:/.test(stream)) p.audio = stream;
    if (stream) p.stream = stream;
    return p;
  }
  function readRadios(list) {
    if (!Array.isArray(list)) throw fault('radio directory answer is not a list', 'format');
    var out = [];
    list.forEach(function (s) {
      var pos = s && position(s.geo_lat, s.geo_long);
      if (pos) out.push(radioPoint(s, pos));
    });
    return out;
  }
  _.readRadios = readRadios;

  function radios(at) {
    return fetched(VT.HOSTS.radio + '/json/stations/search?has_geo_info=true&hidebroken=true&order=votes&reverse=true&limit=6000', 'radio',
      undefined, undefined, readRadios, at);
  }
  _.radios = radios;

  // Reader of literal data written in script syntax, which it never runs:
  // objects, arrays, strings in either quote, numbers, true, false, null,
  // unquoted keys, trailing commas, and line and block comments.
  function readLiteral(src) {
    var s = String(src), i = 0, depth = 0;
    var NUM = /[+-]?(?:0[xX][0-9a-fA-F]+|Infinity|(?:[0-9]+\.?[0-9]*|\.[0-9]+)(?:[eE][+-]?[0-9]+)?)/y;
    var NAME = /[A-Za-z_$][A-Za-z0-9_$]*/y;
    var ESCAPES = { n: '\n', t: '\t', r: '\r', b: '\b', f: '\f', v: '\v', '0': '\0' };
    function fail(what) { throw new SyntaxError(what + ' at position ' + i + ' of the list'); }
    function blank() {
      for (;;) {
        var c = s.charAt(i);
        if (/[\s\ufeff]/.test(c) && c !== '') i++;
        else if (c === '/' && s.charAt(i + 1) === '/') { while (i < s.length && s.charAt(i) !== '\n') i++; }
        else if (c === '/' && s.charAt(i + 1) === '*') {
          var end = s.indexOf('*/', i + 2);
          if (end < 0) fail('unclosed comment');
          i = end + 2;
        } else return;
      }
    }
    function sticky(re) {
      re.lastIndex = i;
      var m = re.exec(s);
      if (m) i = re.lastIndex;
      return m ? m[0] : '';
    }
    function string() {
      var q = s.charAt(i++), out = '';
      for (;;) {
        if (i >= s.length) fail('unclosed string');
        var c = s.charAt(i++);
        if (c === q) return out;
        if (c === '\n') fail('line break in string');
        if (c !== '\\') { out += c; continue; }
        c = s.charAt(i++);
        if (ESCAPES.hasOwnProperty(c)) out += ESCAPES[c];
        else if (c === 'u' || c === 'x') {
          var n = c === 'u' ? 4 : 2, hex = s.substr(i, n);
          if (!/^[0-9a-fA-F]+$/.test(hex) || hex.length !== n) fail('bad escape');
          out += String.fromCharCode(parseInt(hex, 16));
          i += n;
        } else if (c === '\r') { if (s.charAt(i) === '\n') i++; }
        else if (c !== '\n') out += c;
      }
    }
    function key() {
      var c = s.charAt(i);
      if (c === '"' || c === "'") return string();
      var k = sticky(NAME) || sticky(NUM);
      if (!k) fail('expected a property name');
      return k;
    }
    function list(close, item) {
      if (++depth > 500) fail('too deeply nested');
      i++;
      for (;;) {
        blank();
        if (s.charAt(i) === close) { i++; depth--; return; }
        item();
        blank();
        var c = s.charAt(i);
        if (c === ',') i++;
        else if (c !== close) fail('expected "," or "' + close + '"');
      }
    }
    function value() {
      blank();
      var c = s.charAt(i);
      if (c === '[') {
        var arr = [];
        list(']', function () { arr.push(value()); });
        return arr;
      }
      if (c === '{') {
        var obj = {};
        list('}', function () {
          var k = key();
          blank();
          if (s.charAt(i++) !== ':') fail('expected ":"');
          Object.defineProperty(obj, k, { value: value(), enumerable: true, writable: true, configurable: true });
        });
        return obj;
      }
      if (c === '"' || c === "'") return string();
      var num = sticky(NUM);
      if (num) return /^[+-]?0[xX]/.test(num) ? (num.charAt(0) === '-' ? -1 : 1) * parseInt(num.replace(/^[+-]/, ''), 16) : Number(num);
      var word = sticky(NAME);
      if (word === 'true') return true;
      if (word === 'false') return false;
      if (word === 'null' || word === 'undefined') return null;
      if (word === 'NaN') return NaN;
      fail(word ? 'unexpected name ' + word : i >= s.length ? 'unexpected end' : 'unexpected character');
    }
    var v = value();
    blank();
    if (i < s.length) fail('unexpected text after the value');
    return v;
  }
  _.readLiteral = readLiteral;

  // KiwiSDR: a script file that assigns a list of receivers. It is data and is
  // never run: strict JSON first, then a lenient reader of literal data.
  function kiwiList(text) {
    var s = notPage(text, 'KiwiSDR list'), a = s.indexOf('['), b = s.lastIndexOf(']');
    if (a < 0 || b < a) throw fault('KiwiSDR list not found', 'format');
    var body = s.slice(a, b + 1);
    try {
      return JSON.parse(body.replace(/,(?=\s*[\]}])/g, ''));
    } catch (err) {
      return readLiteral(body);
    }
  }
  _.kiwiList = kiwiList;

  function kiwiGps(gps) {
    var m = /(-?[0-9.]+)[,\s]+(-?[0-9.]+)/.exec(String(orElse(gps, '')));
    return m ? position(m[1], m[2]) : null;
  }
  _.kiwiGps = kiwiGps;

  function readKiwis(text) {
    var list = kiwiList(text), out = [];
    if (!Array.isArray(list)) throw fault('KiwiSDR list not found', 'format');
    list.forEach(function (r) {
      var pos = r && kiwiGps(r.gps);
      if (!pos) return;
      var name = orElse(r.name, 'KiwiSDR');
      var info = [boldText(name), 'Shortwave receiver 0–30 MHz', 'Antenna: ' + VT.esc(orElse(r.antenna, '?')),
        'Users ' + VT.esc(orElse(r.users, 0)) + '/' + VT.esc(orElse(r.users_max, '?'))];
      if (orElse(r.loc, '') !== '') info.push(VT.esc(r.loc));
      out.push(setLink({ lat: pos[0], lng: pos[1], name: name, size: 0.3, color: '#7bdff2', info: brLines(info) }, 'url', r.url));
    });
    return out;
  }
  _.readKiwis = readKiwis;

  function kiwis(at) { return fetched(null, 'kiwi', null, 'text', readKiwis, at); }
  _.kiwis = kiwis;

  // NEXRAD and TDWR sites: fixed-width columns defined by the rule line of dashes.
  function readNexrad(text) {
    var rows = splitLines(notPage(text, 'radar site table')), r = -1;
    for (var i = 0; i < rows.length; i++) if (/^-+ -+/.test(rows[i])) { r = i; break; }
    if (r < 0) throw fault('radar site table without its rule line', 'format');
    var cols = [], m, re = /-+/g;
    while ((m = re.exec(rows[r]))) cols.push([m.index, m.index + m[0].length]);
    function cut(line) { return cols.map(function (c) { return line.slice(c[0], c[1]).trim(); }); }
    var names = cut(r > 0 ? rows[r - 1] : '');
    function col(n) { return names.indexOf(n); }
    var LAT = col('LAT'), LON = col('LON'), ICAO = col('ICAO'), NAME = col('NAME'), ST = col('ST'), TYPE = col('STNTYPE');
    var out = [];
    for (var j = r + 1; j < rows.length; j++) {
      var cells = cut(rows[j]);
      var cell = function (k) { return k < 0 ? '' : cells[k]; };
      var icao = cell(ICAO), pos = position(cell(LAT), cell(LON));
      if (!icao || !pos) continue;
      var page = VT.HOSTS.nwsRadar + '/station/' + encodeURIComponent(icao.toLowerCase()) + '/standard';
      out.push({
        lat: pos[0], lng: pos[1], name: icao + ' ' + cell(NAME), size: 0.45, color: '#ff5a5f', kind: cell(TYPE) || 'NEXRAD',
        info: brLines([boldText(icao), VT.esc(cell(NAME)) + ', ' + VT.esc(cell(ST)),
          VT.esc(cell(TYPE) || 'NEXRAD') + ' weather radar · S-band 2.7–3.0 GHz']),
        url: page, embed: page
      });
    }
    return out;
  }
  _.readNexrad = readNexrad;

  function nexradSites(at) { return fetched(null, 'nexrad', null, 'text', readNexrad, at); }
  _.nexradSites = nexradSites;

  // Seismometers: FDSN station text, one station per line, fields split by "|".
  // A text without its header line and without any station line is not the list.
  function readFdsn(text) {
    var out = [], known = false;
    splitLines(notPage(text, 'FDSN station list')).forEach(function (line) {
      if (!line) return;
      if (line.charAt(0) === '#') { known = true; return; }
      var f = line.split('|'), pos = f.length >= 6 && position(f[2], f[3]);
      if (f.length >= 6) known = true;
      if (!pos) return;
      out.push({
        lat: pos[0], lng: pos[1], name: f[0] + '.' + f[1] + ' ' + f[5], size: 0.3, color: '#06d6a0',
        info: brLines([boldText(f[0] + '.' + f[1]), VT.esc(f[5]), 'Seismometer (listens to the ground, below 50 Hz)',
          'Elevation ' + VT.esc(f[4]) + ' m']),
        url: VT.HOSTS.iris + '/mda/' + encodeURIComponent(f[0]) + '/' + encodeURIComponent(f[1])
      });
    });
    if (!known) throw fault('not an FDSN station list', 'format');
    return out;
  }
  _.readFdsn = readFdsn;

  function seismic(at) { return fetched(null, 'iris', null, 'text', readFdsn, at); }
  _.seismic = seismic;

  // Ocean buoys: NDBC active stations XML, one point per station element.
  function readBuoys(text) {
    var doc = new root.DOMParser().parseFromString(String(text), 'application/xml');
    if (doc.getElementsByTagName('parsererror').length) throw fault('buoy list is not readable XML', 'format');
    if (!doc.documentElement || doc.documentElement.nodeName !== 'stations') throw fault('buoy list expected, another document came', 'format');
    var st = doc.getElementsByTagName('station'), out = [];
    for (var i = 0; i < st.length; i++) {
      var a = function (n) { return st[i].getAttribute(n) || ''; };
      var id = a('id'), type = a('type'), dart = type === 'dart', pos = position(a('lat'), a('lon'));
      if (!pos) continue;
      out.push({
        lat: pos[0], lng: pos[1], name: id + ' ' + a('name'), size: 0.28, kind: type || 'other',
        color: dart ? '#ef476f' : '#118ab2',
        info: brLines([boldText(id), VT.esc(a('name')), VT.esc(type) + (dart ? ' (tsunami sensor)' : ''), VT.esc(a('owner'))]),
        url: VT.HOSTS.ndbc + '/station_page.php?station=' + encodeURIComponent(id)
      });
    }
    return out;
  }
  _.readBuoys = readBuoys;

  function buoys(at) { return fetched(null, 'ndbc', null, 'text', readBuoys, at); }
  _.buoys = buoys;

  // Facilities: the hand-gathered table, rows of the layer's kinds in table order.
  function facilityPoints(rows, kinds, only) {
    var out = [];
    (rows || []).forEach(function (r) {
      var K = kinds && Object.prototype.hasOwnProperty.call(kinds, r[3]) ? kinds[r[3]] : null;
      if (!K || only.indexOf(r[3]) < 0) return;
      var gone = r[4] === 'gone';
      var p = {
        lat: r[1], lng: r[2], name: r[0], size: 0.7, color: gone ? '#9a9a9a' : K.color,
        info: brLines([boldText(r[0]), VT.esc(K.label) + (gone ? ' · <b>gone</b>' : r[4] === 'partly' ? ' · partly in use' : ''),
          VT.esc(r[5]), VT.esc(r[6])]),
        url: VT.HOSTS.wikipedia + '/wiki/' + r[7]
      };
      if (gone) p.gone = true;
      out.push(p);
    });
    return out;
  }
  _.facilityPoints = facilityPoints;

  function facilities(kinds) {
    return function () {
      return new Promise(function (resolve) { resolve(facilityPoints(root.VT_FACILITIES, root.VT_FAC_KINDS, kinds)); });
    };
  }
  _.facilities = facilities;

  // Bell towers: the inventory from the own server, kept once it has arrived.
  // Failures are not remembered; calls made while a fetch runs each ask again.
  // A stale copy of the server's (see staleCopy) is noted in VT.BELLS_COPY.
  VT.BELLS = VT.BELLS || null;
  VT.BELLS_COPY = VT.BELLS_COPY || null;
  VT.bells = function () {
    if (VT.BELLS) return Promise.resolve(VT.BELLS);
    var copy = null;
    var head;
    try { head = root.fetch('bells.php'); } catch (e) { return Promise.reject(marked(e, 'network')); }
    return head.then(function (res) {
      if (res.status < 200 || res.status > 299) throw fault('bell tower inventory not built yet', 'absent', res.status);
      copy = copyOf(res);
      return jsonOf(res);
    }, function (e) { throw marked(e, 'network'); }).then(function (doc) {
      VT.BELLS = doc;
      VT.BELLS_COPY = copy;
      return doc;
    });
  };

  function bellColor(st) { return st === 'standing' ? '#f4d35e' : st === 'ruin' ? '#ee964b' : '#9b9b9b'; }
  function readBells(doc, which) {
    if (!doc || !Array.isArray(doc.t)) throw fault('bell tower inventory has no rows', 'format');
    var names = doc.status || [], rows = doc.t, out = [];
    for (var i = 0; i < rows.length; i++) {
      var r = rows[i];
      if (!Array.isArray(r)) continue;
      var st = names[r[3]];
      if (which === 'lost' ? st === 'standing' : which !== 'all' && st !== which) continue;
      var pos = position(r[0], r[1]);
      if (!pos) continue;
      var lat = pos[0], lng = pos[1], name = orElse(r[2], 'Bell tower');
      var head = VT.esc(st) + (orElse(r[6], '') !== '' ? ' · ' + VT.esc(r[6]) : '');
      out.push({
        lat: lat, lng: lng, name: name, size: 0.3, color: bellColor(st),
        info: boldText(name) + '<br>' + head + (orElse(r[7], '') !== '' ? '<br>' + VT.esc(r[7]) : ''),
        url: 'bells.html#' + lat.toFixed(5) + ',' + lng.toFixed(5)
      });
    }
    return out;
  }
  _.readBells = readBells;

  function bellPoints(which) {
    return function () {
      return VT.bells().then(function (doc) {
        var list = readBells(doc, which);
        if (VT.BELLS_COPY) list.copy = VT.BELLS_COPY;
        return list;
      });
    };
  }
  _.bellPoints = bellPoints;

  // Overpass: three mirrors in order; the last one's failure is the result.
  var OVERPASS_PATHS = ['/api/interpreter', '/api/interpreter', '/osm/tools/overpass/api/interpreter'];
  function overpassEndpoints() {
    return VT.HOSTS.overpass.map(function (h, i) { return h + OVERPASS_PATHS[i]; });
  }
  _.overpassEndpoints = overpassEndpoints;

  VT.overpass = function (query) {
    var ends = overpassEndpoints(), i = 0;
    function ask() {
      var head;
      try {
        head = root.fetch(ends[i], {
          method: 'POST', body: 'data=' + encodeURIComponent(query),
          headers: { 'Content-Type': 'application/x-www-form-urlencoded' }
        });
      } catch (err) { head = Promise.reject(err); }
      return within(60000, head.then(null, function (e) { throw marked(e, 'network'); })).then(function (res) {
        if (res.status < 200 || res.status > 299) throw fault('Overpass ' + res.status, 'status', res.status);
        return jsonOf(res);
      }).catch(function (err) {
        if (++i >= ends.length) throw err;
        return ask();
      });
    }
    return ask();
  };

  // A look-up may try every mirror in turn, each for up to a minute.
  var OVERPASS_LIMIT_S = 3 * 60 + 10;

  var ZOOM_MESSAGE = 'zoom in closer to load these (they come from OpenStreetMap for the area on screen)';
  var OSM_SHOWN = /^(name|operator|height|frequency|communication|tower:|telescope|navigationaid|ref|seamark:light|bells|start_date|denomination)/;

  function osmQuery(selectors, b) {
    var box = [b.s, b.w, b.n, b.e].map(function (v) { return Number(v).toFixed(3); }).join(',');
    return '[out:json][timeout:50];(' + selectors.map(function (s) { return 'nwr' + s + '(' + box + ');'; }).join('') +
      ');out center tags 3000;';
  }
  _.osmQuery = osmQuery;

  function osmPoints(answer, color, label) {
    if (!answer || !Array.isArray(answer.elements)) throw fault('Overpass answer has no elements', 'format');
    var out = [];
    answer.elements.forEach(function (el) {
      var c = el && (el.lat !== undefined && el.lat !== null ? el : el.center);
      var pos = c && position(c.lat, c.lon);
      if (!pos) return;
      var tags = el.tags || {}, shown = [];
      Object.keys(tags).forEach(function (k) {
        if (shown.length < 10 && OSM_SHOWN.test(k)) shown.push(VT.esc(k) + ': ' + VT.esc(tags[k]));
      });
      out.push({
        lat: pos[0], lng: pos[1], name: orElse(tags.name, orElse(tags.operator, label)), size: 0.35, color: color,
        info: brLines([boldText(orElse(tags.name, label))].concat(shown)),
        url: VT.HOSTS.osm + '/' + encodeURIComponent(el.type) + '/' + encodeURIComponent(el.id)
      });
    });
    return out;
  }
  _.osmPoints = osmPoints;

  function osm(selectors, color, label, maxSpan) {
    var limit = maxSpan || 12;
    return function (ctx) {
      var b = ctx && ctx.bounds;
      if (!b || b.span > limit) return Promise.reject(fault(ZOOM_MESSAGE, 'hint'));
      return VT.overpass(osmQuery(selectors, b)).then(function (a) { return osmPoints(a, color, label); });
    };
  }
  _.osm = osm;

  /* ==== Satellites and orbits ==== */

  var EARTH_KM = 6371;

  // Low orbits to scale; from 2000 km up squeezed so geostationary stands ~1.1 radii high.
  function displayAlt(km) {
    return km < 2000 ? km / EARTH_KM : 0.31 + (km - 2000) / EARTH_KM * 0.15;
  }
  _.displayAlt = displayAlt;

  // Name line and two element lines per set, walked in steps of three.
  function readTle(text, color, lib) {
    var rows = splitLines(text).map(function (l) { return l.trim(); }).filter(function (l) { return l; });
    var out = [];
    for (var i = 0; i + 2 < rows.length; i += 3) {
      if (rows[i + 1].charAt(0) !== '1') continue;
      var rec;
      try { rec = lib.twoline2satrec(rows[i + 1], rows[i + 2]); } catch (err) { continue; }
      // Searched besides the name: the catalogue number.
      var s = satRecord({ name: rows[i], terms: String(rec.satnum).trim(), satrec: rec, color: color, size: 0.3, sat: 1 });
      // The element lines, for the orbit worker (orbit-worker.js), which builds its own orbit records.
      Object.defineProperty(s, 'tle', { value: [rows[i + 1], rows[i + 2]], writable: true, enumerable: false, configurable: true });
      out.push(s);
    }
    return out;
  }
  _.readTle = readTle;

  function sats(group, color) {
    return function (ctx) {
      var direct = VT.HOSTS.celestrak + '/NORAD/elements/gp.php?GROUP=' + group + '&FORMAT=tle';
      return fetched(direct, 'celestrak', { g: group }, 'text', function (text) {
        var list = readTle(text, color, root.satellite);
        if (!list.length) throw new Error('no satellites returned');
        return new Promise(function (ok) { moveSatList(list, ctx && ctx.at, function () { ok(list); }); });
      });
    };
  }
  _.sats = sats;

  // The browser's digit grouping. Where it is plain thousands grouping of ASCII
  // digits, group by hand (the satellite tick writes thousands of these); any
  // other scheme goes through Intl itself.
  var numberFormat = null, groupSep = null, groupFrom = 4;
  function grouped(n) {
    if (groupSep === null) {
      numberFormat = root.Intl && root.Intl.NumberFormat ? new root.Intl.NumberFormat() : { format: String };
      var m = /^1([^0-9]+)234\1567$/.exec(numberFormat.format(1234567));
      var four = numberFormat.format(1234);
      groupSep = m ? m[1] : /^1234567$/.test(numberFormat.format(1234567)) ? '' : false;
      if (m && four === '1234') groupFrom = 5;
      else if (m && four !== '1' + m[1] + '234') groupSep = false;
    }
    if (groupSep === false || n < 0 || n !== Math.floor(n) || n >= 1e15) return numberFormat.format(n);
    if (!groupSep || n < (groupFrom === 5 ? 10000 : 1000)) return '' + n;
    return thousands(n);
  }
  function thousands(n) {
    if (n < 1000) return '' + n;
    var r = n % 1000;
    return thousands((n - r) / 1000) + groupSep + (r < 10 ? '00' : r < 100 ? '0' : '') + r;
  }
  _.grouped = grouped;

  // Two decimals, as toFixed(2) writes a positive number.
  function twoDecimals(x) {
    var c = Math.round(x * 100), whole = Math.floor(c / 100), frac = c - whole * 100;
    return whole + (frac < 10 ? '.0' : '.') + frac;
  }
  _.twoDecimals = twoDecimals;

  // The parts of a satellite's card that never change, kept per orbit record.
  var satCards = typeof WeakMap === 'function' ? new WeakMap() : null;
  function satCard(s) {
    var c = satCards && satCards.get(s.satrec);
    if (c && c.name === s.name) return c;
    var num = String(s.satrec.satnum).trim();
    c = {
      name: s.name,
      head: '<b>' + VT.esc(s.name) + '</b><br>NORAD ' + VT.esc(num) + '<br>Altitude ',
      url: VT.HOSTS.n2yo + '/satellite/?s=' + parseInt(num, 10)
    };
    if (satCards) satCards.set(s.satrec, c);
    return c;
  }

  // The card text of a satellite: read from the last position update when the
  // card asks for it, so the tick itself only writes numbers.
  function satInfo() {
    if (!(this.kms >= 0)) return undefined;
    return satCard(this).head + grouped(Math.round(this.altkm)) + ' km<br>Speed ' + twoDecimals(this.kms) + ' km/s';
  }
  function setInfo(v) {
    Object.defineProperty(this, 'info', { value: v, writable: true, enumerable: true, configurable: true });
  }
  function satRecord(s) {
    Object.defineProperty(s, 'kms', { value: NaN, writable: true, enumerable: false, configurable: true });
    Object.defineProperty(s, 'info', { get: satInfo, set: setInfo, enumerable: true, configurable: true });
    return s;
  }
  _.satRecord = satRecord;

  // A point at display height alt over (lat, lng) on the globe of radius 1, in the
  // globe's axes (y to the North Pole, z towards longitude 0), at offset o of out.
  function globePoint(lat, lng, alt, out, o) {
    var phi = (90 - lat) * Math.PI / 180, theta = (90 - lng) * Math.PI / 180;
    var r = 1 + (alt || 0), sp = Math.sin(phi);
    out[o] = r * sp * Math.cos(theta); out[o + 1] = r * Math.cos(phi); out[o + 2] = r * sp * Math.sin(theta);
  }
  VT.globePoint = globePoint;

  // Where each orbit record of satrecs stands at the instant t (ms), by the orbit library
  // lib: into geo, four numbers per satellite (latitude and longitude in degrees, height
  // in km, speed in km/s; latitude NaN when it cannot be computed), and into scene, when
  // given, three per satellite (globePoint at the display height; zeros when unplaced).
  // The one place where satellites are propagated, on the page and in the orbit worker.
  VT.satPlaces = function (lib, satrecs, t, geo, scene) {
    var now = new Date(t), gmst = lib.gstime(now);
    for (var i = 0; i < satrecs.length; i++) {
      var g = i * 4, ok = false;
      try {
        var pv = lib.propagate(satrecs[i], now), p = pv && pv.position, v = pv && pv.velocity;
        if (p && typeof p === 'object' && isFinite(p.x)) {
          var geoOf = lib.eciToGeodetic(p, gmst);
          geo[g] = lib.degreesLat(geoOf.latitude);
          geo[g + 1] = lib.degreesLong(geoOf.longitude);
          geo[g + 2] = geoOf.height;
          geo[g + 3] = Math.sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
          ok = isFinite(geo[g]) && isFinite(geo[g + 1]);
        }
      } catch (err) { ok = false; }
      if (!ok) geo[g] = NaN;
      if (!scene) continue;
      if (ok) globePoint(geo[g], geo[g + 1], displayAlt(geo[g + 2]), scene, i * 3);
      else { scene[i * 3] = 0; scene[i * 3 + 1] = 0; scene[i * 3 + 2] = 0; }
    }
  };

  // Write the places of geo (as VT.satPlaces gives them) into the records of list, in place.
  VT.satApply = function (list, geo) {
    for (var i = 0; i < list.length; i++) {
      var s = list[i], g = i * 4;
      if (s.kms === undefined) satRecord(s); // a record made elsewhere
      if (!(geo[g] === geo[g])) { s.lat = NaN; continue; } // hidden by the views until a later update succeeds
      var h = geo[g + 2];
      s.lat = geo[g];
      s.lng = geo[g + 1];
      s.altkm = h;
      s.alt = displayAlt(h);
      s.kms = geo[g + 3];
      if (!s.url) s.url = satCard(s).url; // fixed per satellite
    }
  };

  function satrecsOf(list) {
    var out = new Array(list.length);
    for (var i = 0; i < list.length; i++) out[i] = list[i] && list[i].satrec;
    return out;
  }
  VT.satrecsOf = satrecsOf;

  // The instant a satellite list is moved to: at when it is an instant of the past, else now.
  function satInstant(at) {
    return isPast(at) ? at : Date.now();
  }
  VT.satInstant = satInstant;

  // Move a satellite list as VT.satMove does, in the orbit worker when the page has it
  // (orbits.js), and call done(scene) with the dots' places once the records are written.
  function moveSatList(list, at, done) {
    if (VT.orbits) { VT.orbits.move(list, at, done); return; }
    var scene = new Float32Array(list.length * 3);
    VT.satMove(list, at, scene);
    done(scene);
  }

  // Move every satellite of the list to the present instant, or to the instant at, in
  // place, on this thread; scene, when given, gets the dots' places (VT.satPlaces).
  VT.satMove = function (list, at, scene) {
    var geo = new Float64Array(list.length * 4);
    VT.satPlaces(root.satellite, satrecsOf(list), satInstant(at), geo, scene);
    VT.satApply(list, geo);
  };

  // Future path from now (or from the instant at), one sample a minute, all at the
  // satellite's current display height.
  VT.track = function (sat, minutes, at) {
    var lib = root.satellite, t0 = isPast(at) ? at : Date.now(), out = [];
    var n = minutes === undefined || minutes === null ? 100 : minutes;
    for (var m = 0; m <= n; m++) {
      try {
        var at = new Date(t0 + m * 60000);
        var pv = lib.propagate(sat.satrec, at), p = pv && pv.position;
        if (!p || typeof p !== 'object') continue;
        var geo = lib.eciToGeodetic(p, lib.gstime(at));
        var lat = lib.degreesLat(geo.latitude), lng = lib.degreesLong(geo.longitude);
        if (isFinite(lat) && isFinite(lng)) out.push([lat, lng, sat.alt]);
      } catch (err) { /* leave this minute out */ }
    }
    return out;
  };

  var LABEL_GAP_PX = 16;  // a name is left out when a named dot already stands this close
  var LABELS_MAX = 40;

  // Keep at most LABELS_MAX names from placed ([[x, y, name, dot px], ...], in order) whose
  // dots stand at least LABEL_GAP_PX from every dot already named: [[x, y, name, px], ...].
  VT.spacedLabels = function (placed) {
    var out = [];
    for (var i = 0; i < placed.length && out.length < LABELS_MAX; i++) {
      var p = placed[i], near = false;
      for (var k = 0; k < out.length && !near; k++) near = Math.abs(out[k][0] - p[0]) < LABEL_GAP_PX && Math.abs(out[k][1] - p[1]) < LABEL_GAP_PX;
      if (!near && p[2]) out.push(p);
    }
    return out;
  };

  // A round marker's radius in CSS pixels for a record's relative size at zoom k (1 on
  // the globe): both views size dots by it, so a quake looks as large on either.
  VT.dotRadius = function (size, k) {
    return Math.max(1.6, (size || 0.3) * 5 * Math.min(2.2, Math.sqrt(k || 1)));
  };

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

  // Run several named loaders at once and join their lists, in order. A failed
  // one adds nothing and is named in the result's `missing`; when all fail, the
  // layer fails with the first one's error. The oldest stale copy among the
  // parts is the result's `copy`.
  function joined(parts) {
    return function (ctx) {
      return Promise.all(parts.map(function (part) {
        return new Promise(function (ok) { ok(part[1](ctx)); })
          .then(function (list) { return { list: list }; }, function (err) { return { err: err }; });
      })).then(function (got) {
        var out = [], missing = [], copy = null;
        got.forEach(function (g, i) {
          if (g.err) { missing.push(parts[i][0]); return; }
          out.push.apply(out, g.list);
          if (g.list.copy && (!copy || (g.list.copy.age === null || g.list.copy.age > copy.age))) copy = g.list.copy;
        });
        if (missing.length === parts.length) throw got[0].err;
        if (missing.length) out.missing = missing;
        if (copy) out.copy = copy;
        return out;
      });
    };
  }
  _.joined = joined;

  // step: the picture's time step in ms for the clock (none: daily or timeless).
  function gibsRow(layer, daily, format, step) {
    return function (ctx) { return VT.gibs(layer, daily, format, ctx && ctx.at, step); };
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

  // Legends of the picture layers that map a value to colours, from each source's own
  // published scale: title, unit, the stops [value, CSS colour] in rising order, the
  // scale the values are spaced on ('log' or 'linear'), steps (each colour holds from
  // its value to the next; else the picture blends between stops), the values
  // labelled under the bar; classes [colour, words] for a layer of kinds, not values.
  // legends.js draws them in the layer panel and on the maps.
  var LEGENDS = {
    // RainViewer's colour scheme 2 ("Universal Blue"), the one its tiles are asked in
    // (.../2/1_1.png): its published dBZ-to-RGBA table (rainviewer.com/api/color-schemes.html,
    // rainviewer_api_colors_table.csv), one colour per 5 dBZ; the faint ones its own alpha.
    rain: { title: 'Radar reflectivity', unit: 'dBZ', scale: 'linear', steps: true, ticks: [-10, 20, 50, 80],
      stops: [[-10, '#63615925'], [-5, '#7974605f'], [0, '#928871a3'], [5, '#cec087e0'], [10, '#88ddee'], [15, '#0099cc'],
        [20, '#0077aa'], [25, '#005588'], [30, '#ffee00'], [35, '#ffaa00'], [40, '#ff7700'], [45, '#ff4400'],
        [50, '#ee0000'], [55, '#990000'], [60, '#ffaaff'], [65, '#ff77ff'], [70, '#ff44ff'], [75, '#ff00ff'],
        [80, '#aa00aa']] },
    // The Iowa Environmental Mesonet's N0Q composite ramp (0.5 dBZ steps), every 5 dBZ,
    // from its published legend (mesonet.agron.iastate.edu/docs/nexrad_mosaic/, n0q_ramp.png).
    nexrad: { title: 'Base reflectivity', unit: 'dBZ', scale: 'linear', ticks: [5, 20, 35, 50, 65, 75],
      stops: [[5, '#46609f'], [10, '#5598c2'], [15, '#67d6d7'], [20, '#10c815'], [25, '#0c9811'], [30, '#096a0b'],
        [35, '#acb105'], [40, '#ffbf00'], [45, '#ff8900'], [50, '#c50000'], [55, '#770000'], [60, '#ff9cff'],
        [65, '#e71fe9'], [70, '#7100dd'], [75, '#04bcbf']] },
    // GIBS's colour map of the layer, GPM_Precipitation_Rate.xml (colormaps/v1.3): rates on
    // a logarithmic scale from 0.1 to 53.1 mm/h, sampled at twelve of its colours.
    imerg: { title: 'Rain rate', unit: 'mm/h', scale: 'log', ticks: [0.1, 1, 10, 53.1],
      stops: [[0.1, '#00764e'], [0.177, '#009129'], [0.313, '#10ad00'], [0.554, '#5fc800'], [0.98, '#c3e400'],
        [1.73, '#ffc201'], [3.07, '#ff731c'], [5.43, '#ff2626'], [9.6, '#e70000'], [17, '#a90000'], [30, '#6a0000'],
        [53.1, '#330000']] },
    // NOAA SWPC's OVATION forecast gives the probability of visible aurora in percent;
    // the colours are the ones the layer draws it in (auroraRgba above).
    aurora: { title: 'Chance of seeing aurora', unit: '%', scale: 'linear', ticks: [3, 25, 50, 100],
      stops: [3, 10, 25, 35, 50, 51, 100].map(function (v) {
        var c = auroraRgba(v);
        return [v, 'rgba(' + c[0] + ',' + c[1] + ',' + c[2] + ',' + Math.round(c[3] / 2.55) / 100 + ')'];
      }) },
    // The colour of a detection in GIBS's vector style of the layer,
    // FIRMS_VIIRS_Thermal_Anomalies.json (vector-styles/v1.0): one colour for every fire.
    fires: { title: 'Fires and hot spots', unit: '375 m pixels', classes: [['#f02828', 'fire or hot spot detected']] },
    // GIBS's colour map of the layer, GHRSST_Sea_Surface_Temperature.xml (colormaps/v1.3):
    // bins of 0.15 °C from 0 to 32 °C, sampled about every 2 °C.
    sst: { title: 'Sea surface temperature', unit: '°C', scale: 'linear', ticks: [0, 8, 16, 24, 32],
      stops: [[0, '#2b001a'], [4, '#7a0677'], [8, '#1e124e'], [12, '#214ea1'], [16, '#2ea3ef'], [18, '#1ba548'],
        [20, '#78d300'], [22, '#fcf300'], [24, '#ffaf00'], [26, '#fa6d00'], [28, '#e03e00'], [30, '#b01b00'],
        [32, '#6e0300']] }
  };

  var HOST = VT.HOSTS || {};
  var NAME = VT.NAMES || {};
  var OSM_CREDIT = '© OpenStreetMap contributors';
  var GOES_CREDIT = 'NOAA GOES via NASA GIBS';
  var MINUTE_MS = 60000;

  // A row's mark says how its points are drawn: 'dot', round and sized in screen pixels
  // by the record's size on both views (VT.dotRadius); 'arrow', turned to the record's
  // direction of travel with its trail; none, the globe's columns and the flat map's dots.
  VT.LAYERS = [
    { id: 'rain', legend: LEGENDS.rain, g: 'sky', kind: 'raster', name: 'World weather radar (RainViewer)', follows: 'radar',
      keeps: 2 * 60 * MINUTE_MS, keepsBy: 'RainViewer',
      load: function (ctx) { return rainviewer(ctx && ctx.at); }, every: 600, op: 0.85,
      credit: 'Weather data by ' + site(HOST.rainviewerSite, 'RainViewer') },
    { id: 'nexrad', legend: LEGENDS.nexrad, g: 'sky', kind: 'raster', name: 'US NEXRAD radar mosaic', follows: 'radar',
      load: function (ctx) { return nexrad(ctx && ctx.at); }, every: 300, op: 0.85,
      credit: site(HOST.iem, 'Iowa Environmental Mesonet') + ' / NOAA' },
    { id: 'imerg', legend: LEGENDS.imerg, g: 'sky', kind: 'raster', name: 'Global rain from space (GPM IMERG, 30 min)', follows: 'rain',
      load: gibsRow('IMERG_Precipitation_Rate', false, 'image/png', 30 * MINUTE_MS), every: 1800, op: 0.8,
      credit: 'NASA GPM IMERG via GIBS' },
    { id: 'nexradsites', g: 'sky', kind: 'points', name: 'NEXRAD & TDWR radar sites', recorded: true,
      load: function (ctx) { return nexradSites(ctx && ctx.at); },
      credit: 'NOAA NCEI station list' },
    { id: 'term', g: 'space', kind: 'raster', name: 'Day / night line', follows: 'sun',
      load: function (ctx) {
        var at = ctx && ctx.at;
        return new Promise(function (ok) { ok(isPast(at) ? sunAt(at) : { canvas: terminator(at), live: true }); });
      }, every: 300, op: 1,
      credit: 'computed from the Sun’s position' },
    { id: 'aurora', legend: LEGENDS.aurora, g: 'space', kind: 'raster', name: 'Aurora forecast (NOAA OVATION)', recorded: true,
      load: function (ctx) { return aurora(ctx && ctx.at); }, every: 600, op: 0.9,
      credit: 'NOAA Space Weather Prediction Center' },
    { id: 'goese', g: 'sat', kind: 'raster', name: 'GOES-East GeoColor (Americas)', follows: 'picture',
      load: gibsRow('GOES-East_ABI_GeoColor', false, 'image/jpeg', 10 * MINUTE_MS), every: 900, op: 1,
      credit: GOES_CREDIT },
    { id: 'goesw', g: 'sat', kind: 'raster', name: 'GOES-West GeoColor (Pacific)', follows: 'picture',
      load: gibsRow('GOES-West_ABI_GeoColor', false, 'image/jpeg', 10 * MINUTE_MS), every: 900, op: 1,
      credit: GOES_CREDIT },
    { id: 'hima', g: 'sat', kind: 'raster', name: 'Himawari infrared (Asia–Pacific)', follows: 'picture',
      load: gibsRow('Himawari_AHI_Band13_Clean_Infrared', false, 'image/png', 10 * MINUTE_MS), every: 900, op: 0.8,
      credit: 'JMA Himawari via NASA GIBS' },
    { id: 'viirs', g: 'sat', kind: 'raster', name: 'Yesterday’s Earth (VIIRS true color)', follows: 'picture',
      load: gibsRow('VIIRS_SNPP_CorrectedReflectance_TrueColor', true, 'image/jpeg'), every: 0, op: 1,
      credit: 'NASA VIIRS via GIBS' },
    { id: 'night', g: 'sat', kind: 'raster', name: 'City lights at night (VIIRS)', composite: 'yearly composite',
      load: gibsRow('VIIRS_Black_Marble', false, 'image/png'), every: 0, op: 0.9,
      credit: 'NASA Black Marble via GIBS' },
    { id: 'fires', legend: LEGENDS.fires, g: 'earth', kind: 'raster', name: 'Fires & heat seen from space (VIIRS)', follows: 'picture',
      load: gibsRow('VIIRS_SNPP_Thermal_Anomalies_375m_All', true, 'image/png'), every: 0, op: 1,
      credit: 'NASA FIRMS via GIBS' },
    { id: 'sst', legend: LEGENDS.sst, g: 'sea', kind: 'raster', name: 'Sea surface temperature', follows: 'picture',
      load: gibsRow('GHRSST_L4_MUR_Sea_Surface_Temperature', true, 'image/png'), every: 0, op: 0.75,
      credit: 'NASA JPL MUR via GIBS' },
    { id: 'quakeday', g: 'earth', kind: 'points', name: 'Earthquakes, last 24 hours', follows: 'quakes', mark: 'dot',
      load: later(function () { return quakes('all_day'); }), every: 120,
      credit: 'USGS' },
    { id: 'quakeweek', g: 'earth', kind: 'points', name: 'Earthquakes M2.5+, last 7 days', follows: 'quakes', mark: 'dot',
      load: later(function () { return quakes('2.5_week'); }), every: 600,
      credit: 'USGS' },
    { id: 'seismic', g: 'earth', kind: 'points', name: 'Seismometers (global networks)', recorded: true,
      load: function (ctx) { return seismic(ctx && ctx.at); },
      credit: 'EarthScope / IRIS FDSN' },
    { id: 'planes', g: 'air', kind: 'points', name: 'Aircraft near the view (ADS-B)', recorded: true, mark: 'arrow',
      load: later(function () { return aircraft(false); }), every: 20, moves: true,
      credit: site(HOST.adsbSite, NAME.adsb) + ' (ODbL)' },
    { id: 'mil', g: 'air', kind: 'points', name: 'Military aircraft worldwide', recorded: true, mark: 'arrow',
      load: later(function () { return aircraft(true); }), every: 30,
      credit: VT.esc(NAME.adsb) + ' (ODbL)' },
    { id: 'stations', g: 'sat', kind: 'points', name: 'Space stations (ISS, Tiangong)',
      load: satRow('stations', '#ffffff'), sats: true, label: true, credit: 'CelesTrak' },
    { id: 'gnss', g: 'sat', kind: 'points', name: 'GPS, GLONASS, Galileo, BeiDou',
      load: joined([['GPS', satRow('gps-ops', '#80ffdb')], ['GLONASS', satRow('glo-ops', '#ff99c8')],
        ['Galileo', satRow('galileo', '#a0c4ff')], ['BeiDou', satRow('beidou', '#ffd6a5')]]),
      sats: true, credit: 'CelesTrak' },
    { id: 'weather-sats', g: 'sat', kind: 'points', name: 'Weather satellites',
      load: satRow('weather', '#9bf6ff'), sats: true, credit: 'CelesTrak' },
    { id: 'earthobs', g: 'sat', kind: 'points', name: 'Earth-imaging & radar satellites',
      load: satRow('resource', '#caffbf'), sats: true, credit: 'CelesTrak' },
    { id: 'geo', g: 'sat', kind: 'points', name: 'Geostationary satellites',
      load: satRow('geo', '#ffc6ff'), sats: true, credit: 'CelesTrak' },
    { id: 'starlink', g: 'sat', kind: 'points', name: 'Starlink (thousands)',
      load: satRow('starlink', '#bdb2ff'), sats: true, heavy: true, credit: 'CelesTrak' },
    // CelesTrak's active group and the debris clouds it keeps apart: tens of thousands of
    // dots, moved in the orbit worker (orbits.js).
    { id: 'catalogue', g: 'sat', kind: 'points', name: 'Everything in orbit (public catalogue)',
      load: joined([['active', satRow('active', '#e8e8e8')], ['COSMOS 1408 debris', satRow('cosmos-1408-debris', '#ff9f80')],
        ['FENGYUN 1C debris', satRow('fengyun-1c-debris', '#ffb870')], ['IRIDIUM 33 debris', satRow('iridium-33-debris', '#ffd070')],
        ['COSMOS 2251 debris', satRow('cosmos-2251-debris', '#ff8fa0')]]),
      sats: true, heavy: true, credit: 'CelesTrak' },
    { id: 'amateur', g: 'radio', kind: 'points', name: 'Amateur radio satellites',
      load: satRow('amateur', '#fdffb6'), sats: true, credit: 'CelesTrak' },
    { id: 'buoys', g: 'sea', kind: 'points', name: 'Ocean buoys & tsunami sensors', recorded: true,
      load: function (ctx) { return buoys(ctx && ctx.at); },
      credit: 'NOAA NDBC' },
    { id: 'radio', g: 'radio', kind: 'points', name: 'Radio stations you can hear (AM/FM/web)', recorded: true,
      load: function (ctx) { return radios(ctx && ctx.at); },
      credit: VT.esc(NAME.radio) },
    { id: 'kiwi', g: 'radio', kind: 'points', name: 'KiwiSDR shortwave receivers', recorded: true,
      load: function (ctx) { return kiwis(ctx && ctx.at); },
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
      moves: true, limit: OVERPASS_LIMIT_S, credit: OSM_CREDIT },
    { id: 'osmcomm', g: 'towers', kind: 'points', name: 'Broadcast & cell towers',
      load: osmRow(['["tower:type"="communication"]', '["man_made"="mast"]',
        '["man_made"="communications_tower"]', '["communication:mobile_phone"="yes"]'], '#f8961e', 'Tower', 4),
      moves: true, limit: OVERPASS_LIMIT_S, credit: OSM_CREDIT },
    { id: 'osmnav', g: 'towers', kind: 'points', name: 'Aviation radio beacons (VOR, NDB)',
      load: osmRow(['["aeroway"="navigationaid"]', '["navigationaid"]'], '#b5e48c', 'Beacon', 12),
      moves: true, limit: OVERPASS_LIMIT_S, credit: OSM_CREDIT },
    { id: 'osmscope', g: 'towers', kind: 'points', name: 'Telescopes & observatories',
      load: osmRow(['["man_made"="telescope"]', '["man_made"="observatory"]'], '#4cc9f0', 'Telescope', 30),
      moves: true, limit: OVERPASS_LIMIT_S, credit: OSM_CREDIT },
    { id: 'osmlight', g: 'towers', kind: 'points', name: 'Lighthouses',
      load: osmRow(['["man_made"="lighthouse"]'], '#fff3b0', 'Lighthouse', 20),
      moves: true, limit: OVERPASS_LIMIT_S, credit: OSM_CREDIT },
    { id: 'osmpower', g: 'towers', kind: 'points', name: 'Power substations & plants (EMF)',
      load: osmRow(['["power"="substation"]', '["power"="plant"]'], '#e0aaff', 'Power', 3),
      moves: true, limit: OVERPASS_LIMIT_S, credit: OSM_CREDIT },
    { id: 'osmbells', g: 'towers', kind: 'points', name: 'Bell towers in view (live from OSM)',
      load: osmRow(['["tower:type"="bell_tower"]', '["building"="bell_tower"]', '["building"="campanile"]',
        '["was:tower:type"="bell_tower"]', '["demolished:tower:type"="bell_tower"]'], '#f4d35e', 'Bell tower', 6),
      moves: true, limit: OVERPASS_LIMIT_S, credit: OSM_CREDIT },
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

  /* ==== Status lines: times, copies and failures in words ==== */

  // A point that can be drawn: both coordinates numbers on the Earth.
  function placed(p) {
    return !!p && typeof p.lat === 'number' && typeof p.lng === 'number' &&
      p.lat >= -90 && p.lat <= 90 && p.lng >= -180 && p.lng <= 180;
  }
  _.placed = placed;

  // The points of a list that can be drawn: the list itself when all can, so
  // that a view keeps working on the same records.
  function drawable(list) {
    for (var i = 0; i < list.length; i++) if (!placed(list[i])) return list.filter(placed);
    return list;
  }
  _.drawable = drawable;

  // The dots' places (three numbers per record of list) of the records of shown, a part
  // of list in its order.
  function placesOf(list, shown, scene) {
    if (shown === list) return scene;
    var out = new Float32Array(shown.length * 3);
    for (var i = 0, j = 0; i < list.length && j < shown.length; i++) {
      if (list[i] !== shown[j]) continue;
      out[j * 3] = scene[i * 3]; out[j * 3 + 1] = scene[i * 3 + 1]; out[j * 3 + 2] = scene[i * 3 + 2];
      j++;
    }
    return out;
  }
  _.placesOf = placesOf;

  function sameRecords(a, b) {
    if (a === b) return true;
    if (!a || !b || a.length !== b.length) return false;
    for (var i = 0; i < a.length; i++) if (a[i] !== b[i]) return false;
    return true;
  }

  var MONTHS = ['Jan', 'Feb', 'Mar', 'Apr', 'May', 'Jun', 'Jul', 'Aug', 'Sep', 'Oct', 'Nov', 'Dec'];
  function dateText(y, m, d, thisYear) { return d + ' ' + MONTHS[m] + (y === thisYear ? '' : ' ' + y); }
  function nowOr(now) { return new Date(now === undefined ? Date.now() : now); }
  function localDate(d, n) { return dateText(d.getFullYear(), d.getMonth(), d.getDate(), n.getFullYear()); }
  function localTime(d) { return pad2(d.getHours()) + ':' + pad2(d.getMinutes()); }

  // The one time form of the status lines: the data's local time of day in
  // 24-hour form, after its date when that is not today ("15:50", "20 Dec 15:50",
  // "20 Dec 2025 15:50").
  VT.clockText = function (ms, now) {
    var d = new Date(ms), n = nowOr(now);
    var today = d.getFullYear() === n.getFullYear() && d.getMonth() === n.getMonth() && d.getDate() === n.getDate();
    return today ? localTime(d) : localDate(d, n) + ' ' + localTime(d);
  };

  // A local calendar date in the same form ("17 Dec", "17 Dec 2025").
  VT.dateText = function (ms, now) { return localDate(new Date(ms), nowOr(now)); };

  // The user's time zone at an instant, as its offset from UTC: "UTC", "UTC+1",
  // "UTC+5:30", "UTC−3".
  VT.zoneText = function (ms) {
    var off = -new Date(ms).getTimezoneOffset(), a = Math.abs(off);
    if (!off) return 'UTC';
    return 'UTC' + (off > 0 ? '+' : '\u2212') + Math.floor(a / 60) + (a % 60 ? ':' + pad2(a % 60) : '');
  };

  // An instant on a card, which may be read on another day and beside other
  // zones: always with its date, and with the zone ("20 Dec 16:24 UTC+1").
  // Empty when ms is not a time.
  VT.cardTime = function (ms, now) {
    var d = new Date(ms);
    if (typeof ms !== 'number' || !isFinite(d.getTime())) return '';
    return localDate(d, nowOr(now)) + ' ' + localTime(d) + ' ' + VT.zoneText(ms);
  };

  // A picture of a whole UTC day (the daily ones): its date alone ("20 Dec").
  var dayText = VT.dayText = function (ms, now) {
    var d = new Date(ms), n = nowOr(now);
    return dateText(d.getUTCFullYear(), d.getUTCMonth(), d.getUTCDate(), n.getUTCFullYear());
  };

  // How long ago, in seconds: "45 s ago", "14 min ago", "1 h 30 min ago", "3 days ago".
  VT.ago = function (seconds) {
    var s = Math.max(0, Math.floor(seconds)), m = Math.floor(s / 60), h = Math.floor(m / 60);
    if (s < 60) return s + ' s ago';
    if (m < 60) return m + ' min ago';
    if (h < 48) return h + ' h' + (m % 60 ? ' ' + m % 60 + ' min' : '') + ' ago';
    return Math.floor(h / 24) + ' days ago';
  };

  // A raster result's time: "updated 15:50", "forecast for 16:25", "updated now"
  // (computed), or "on" when the source gives none.
  function rasterWhen(result, now) {
    if (result.live) return 'updated now';
    if (typeof result.at !== 'number' || !isFinite(result.at)) return 'on';
    if (result.forecast) return 'forecast for ' + VT.clockText(result.at, now);
    return 'updated ' + (result.day ? dayText(result.at, now) : VT.clockText(result.at, now));
  }

  function andList(names) {
    return names.length < 2 ? names.join('') : names.slice(0, -1).join(', ') + ' and ' + names[names.length - 1];
  }

  // A stale copy ({age} in seconds, or null) in words.
  VT.copyNote = function (copy) {
    return (copy.age === null ? 'old copy' : 'copy from ' + VT.ago(copy.age)) + ', source not answering';
  };

  // A source that limits requests ({until, what}) in words: "the source limits
  // requests; next frames at 14:22".
  VT.limitNote = function (limit, now) {
    return 'the source limits requests' + (limit.until ? '; next ' + (limit.what || 'answer') + ' at ' +
      VT.clockText(limit.until, now === undefined ? Date.now() : now) : '');
  };

  // What a shown result leaves out, and whether it is an old copy.
  function resultNotes(result, now) {
    var notes = [];
    if (result && result.missing && result.missing.length) notes.push(andList(result.missing) + ' not answering');
    if (result && result.copy) notes.push(VT.copyNote(result.copy));
    if (result && result.limit) notes.push(VT.limitNote(result.limit, now));
    return notes;
  }

  // The kinds of status line and their classes, which give each its colour and
  // its sign beside the words (style.css): a load running, shown whole, shown in
  // part or from an old copy, a hint (nothing failed; the words say what to do),
  // failed.
  VT.STATUS = { loading: 'ld', ok: 'ok', warn: 'warn', hint: 'hint', error: 'err' };

  // The kind of a layer's outcome: {loading: true}, {result} or {error}. A result
  // that leaves something out (its `missing` parts, a `partial` flag) or is an old
  // copy is a warning; an error of kind hint is a hint.
  VT.statusKind = function (outcome) {
    if (!outcome || outcome.loading) return 'loading';
    if (outcome.error) return outcome.error.kind === 'hint' ? 'hint' : 'error';
    var r = outcome.result;
    return resultNotes(r).length || (r && r.partial) ? 'warn' : 'ok';
  };

  // How long a load has run, once that is worth saying ("loading… 20 s").
  var WAIT_SHOWN_S = 3;
  VT.loadingText = function (seconds) {
    return seconds >= WAIT_SHOWN_S ? 'loading… ' + Math.floor(seconds) + ' s' : 'loading…';
  };

  // A load that ran past its limit, and what happens next: the next refresh at
  // its time of day (next, in ms), the next move for a layer that follows the
  // view, else switching it off and on.
  VT.overdueText = function (layer, seconds, next, now) {
    var then = typeof next === 'number' && isFinite(next) ? 'tries again at ' + VT.clockText(next, now)
      : layer.moves ? 'tries again when the map moves' : 'switch it off and on to try again';
    return 'No answer after ' + Math.floor(seconds) + ' s · ' + then;
  };

  // The status line of a shown layer: its time or count, then its notes
  // ("12 shown · copy from 14 min ago, source not answering").
  // sift: what a point layer's filters left ({of, said}: how many there were and the
  // filters in words), or null when none is chosen.
  VT.statusText = function (layer, result, count, now, sift) {
    // A picture made of a whole year's nights says so instead of when it arrived.
    var main = layer.kind !== 'raster' ? VT.shownText(count, sift) : layer.composite || rasterWhen(result, now);
    return [main].concat(resultNotes(result, now)).join(' · ');
  };

  // How many points are shown: "312 shown", or with filters chosen "84 of 312 shown · M ≥ 4".
  VT.shownText = function (count, sift) {
    if (!sift) return count.toLocaleString() + ' shown';
    return count.toLocaleString() + ' of ' + sift.of.toLocaleString() + ' shown' + (sift.said ? ' · ' + sift.said : '');
  };

  // The members of a Cache-Status header (RFC 9211), in order: {name, params}.
  // Parameters without a value are true; values are kept as text.
  function readCacheStatus(text) {
    var s = String(text || ''), i = 0, out = [];
    function blank() { while (s.charAt(i) === ' ' || s.charAt(i) === '\t') i++; }
    function word(stop) {
      var j = i;
      while (i < s.length && stop.indexOf(s.charAt(i)) < 0) i++;
      return s.slice(j, i).trim();
    }
    function value() {
      if (s.charAt(i) !== '"') return word(';,');
      var v = '';
      for (i++; i < s.length && s.charAt(i) !== '"'; i++) v += s.charAt(i) === '\\' ? s.charAt(++i) : s.charAt(i);
      i++;
      return v;
    }
    while (i < s.length) {
      blank();
      var name = value(), params = Object.create(null);
      blank();
      while (s.charAt(i) === ';') {
        i++;
        blank();
        var key = word('=;,').toLowerCase();
        params[key] = s.charAt(i) === '=' ? (i++, value()) : true;
        blank();
      }
      word(',');
      i++;
      if (name) out.push({ name: name, params: params });
    }
    return out;
  }
  _.readCacheStatus = readCacheStatus;

  // A copy from a cache past its freshness (a ttl below 0), with its age in
  // seconds from the Age header (null when it has none); null for any other answer.
  function staleCopy(cacheStatus, age) {
    var stale = readCacheStatus(cacheStatus).some(function (m) {
      var ttl = m.params.ttl;
      return typeof ttl === 'string' && /^-[0-9]+$/.test(ttl) && Number(ttl) < 0;
    });
    if (!stale) return null;
    var a = /^\s*([0-9]+)\s*$/.exec(age || '');
    return { age: a ? Number(a[1]) : null };
  }
  _.staleCopy = staleCopy;

  // What the user can do about a failed load. One place for the words; the
  // technical detail follows them in brackets.
  var FAIL_WORDS = {
    offline: 'You are offline. This loads when the connection is back.',
    stopped: 'Vantorel is not running. Start it again, then reload this page.',
    source: 'The source is not answering. Try again in a minute.',
    unfetched: 'The Vantorel site is not answering. Try again in a minute.',
    unreadable: 'The source sent something unreadable. Try again later.'
  };
  // Failures of the way to a source, as marked by the fetch helpers.
  var WAY_FAULTS = { network: 1, timeout: 1, status: 1, image: 1 };

  // Which words a failure gets, given the state of the network: net.online (the
  // browser's own view), net.reachable (the own server answered /ping; null when
  // not asked) and net.local (the page comes from the local program). Null for a
  // failure that is its own message (zoom in, no inventory, no satellites).
  // The local program only passes the bell inventory on from the Vantorel site,
  // so there its absence means the site could not be reached.
  function failKind(err, net) {
    var kind = err && err.kind;
    if (kind === 'format' || (err && err.name === 'SyntaxError')) return 'unreadable';
    if (kind === 'absent') return net && net.online === false ? 'offline' : net && net.local ? 'unfetched' : null;
    if (!WAY_FAULTS[kind]) return null;
    if (net && net.online === false) return 'offline';
    if (kind !== 'status' && net && net.reachable === false) return net.local ? 'stopped' : 'offline';
    return 'source';
  }
  VT.failKind = failKind;

  VT.failText = function (err, net) {
    var kind = failKind(err, net), detail = err && err.kind === 'absent' ? 'HTTP ' + err.status : message(err);
    if (!kind) return message(err);
    return (kind === 'source' && err.said ? err.said : FAIL_WORDS[kind]) + ' (' + detail + ')';
  };

  // Whether the own server answers /ping (any answer counts), asked at most once
  // every few seconds however many layers fail together.
  var REACH_MS = 5000, reachMemo = null;
  function reachable() {
    var now = Date.now();
    if (reachMemo && now - reachMemo.at < REACH_MS) return reachMemo.answer;
    var answer;
    try {
      answer = root.fetch ? within(10000, root.fetch('/ping', { cache: 'no-store', credentials: 'same-origin' }))
        .then(function () { return true; }, function () { return false; }) : Promise.resolve(null);
    } catch (e) { answer = Promise.resolve(false); }
    reachMemo = { at: now, answer: answer };
    return answer;
  }

  function netState(reach) {
    var nav = root.navigator;
    return { online: !(nav && nav.onLine === false), reachable: reach, local: inApp() };
  }

  // Promise of the network's state: the browser's view and, when asked, /ping.
  VT.netState = function (ping) {
    return ping ? reachable().then(netState) : Promise.resolve(netState(null));
  };

  // Promise of a failure in the user's words; /ping is asked only when the way
  // to the source failed without an answer.
  VT.explain = function (err) {
    var kind = err && err.kind;
    return VT.netState(WAY_FAULTS[kind] && kind !== 'status' && !(root.navigator && root.navigator.onLine === false))
      .then(function (net) { return VT.failText(err, net); });
  };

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

  // The layer's status line, wherever it is on the page, with the class of its
  // kind (VT.STATUS; none for a layer switched off). While a load runs the line
  // is busy, so screen readers announce its outcome rather than every second.
  function setStatus(id, text, kind) {
    var doc = root.document;
    var el = doc && doc.querySelector('[data-st="' + id + '"]');
    if (!el) return;
    el.textContent = text;
    el.className = kind ? 'st ' + VT.STATUS[kind] : 'st';
    if (kind === 'loading') el.setAttribute('aria-busy', 'true'); else el.removeAttribute('aria-busy');
  }

  // How long a load may run before the engine stops waiting for it: beyond the
  // page's own limits for one source asked directly and then through the proxy.
  var LOAD_LIMIT_S = 60;

  function message(err) {
    return (err && err.message) || String(err);
  }

  // given: layer choices to start from instead of the saved ones (a shared address);
  // they are saved only when the user changes something.
  VT.engine = function (view, given) {
    var state = given || VT.loadState();
    // sift(id, list): what a point layer's filters leave of its drawable points,
    // {list, of, said}, or null to show them all (set by the page; point-filters.js).
    var eng = { state: state, data: {}, at: null, sift: null };
    var refreshT = {};
    var moveT = {};
    var busy = {};
    var loads = {};   // per layer: number of the latest load, so a late answer cannot overwrite a newer status
    var handed = {};  // per layer: the point list last handed to the view
    var sifts = {};   // per layer: what its filters left, {list, of, said}, or none
    var failedOn = {};
    var again = {};   // per layer: the clock moved while it loaded, so it loads once more
    var waitT = {};   // per layer: the once-a-second count of a running load's wait
    var dueAt = {};   // per layer: when its refresh timer fires (ms)
    var tick = null;
    var idle = [];    // told once no load runs (eng.idle)
    // What other parts of the page follow: 'change' (a layer switched or its
    // opacity set by the user), 'travel' (the clock moved; given the instant) and
    // 'recorded' (a layer shown from the host's recordings said since when they reach) and
    // 'shown' (a point layer's list handed to the view after a load or a change of
    // its filters, not on a satellite tick; given the layer id).
    var listeners = { change: [], travel: [], recorded: [], shown: [] };

    function emit(name, value) {
      listeners[name].forEach(function (fn) { fn(value); });
    }

    eng.on = function (name, fn) {
      if (!listeners[name]) throw new Error('the layer engine has no event ' + name);
      listeners[name].push(fn);
    };

    function isOn(id) { return state.on.indexOf(id) >= 0; }

    // A layer that loads again at an instant of the clock (clock.js); satellites
    // move in place instead, and the others show only now.
    function followsClock(layer) {
      return !layer.sats && !!(VT.clock && VT.clock.follows(layer));
    }

    function opacityOf(layer) {
      var v = state.op[layer.id];
      return typeof v === 'number' ? v : layer.op;
    }

    function context() {
      return { bounds: view.bounds ? view.bounds() : null, center: view.center ? view.center() : null, at: eng.at };
    }

    // Refresh cycle: armed when a load starts; a refresh due while the load
    // still runs starts nothing and waits another interval.
    // A result with `again` (milliseconds) is loaded again that soon instead.
    function armRefresh(layer, soon) {
      var id = layer.id;
      clearTimeout(refreshT[id]);
      dueAt[id] = Date.now() + layer.every * 1000;
      refreshT[id] = setTimeout(function due() {
        delete refreshT[id];
        if (!isOn(id)) return;
        if (busy[id]) {
          dueAt[id] = Date.now() + layer.every * 1000;
          refreshT[id] = setTimeout(due, layer.every * 1000);
          return;
        }
        load(id);
      }, soon || layer.every * 1000);
    }

    // While a load runs its status counts the seconds; past the layer's limit the
    // engine stops waiting: the load counts as failed, says what happens next, and
    // its late answer is dropped.
    function waitFor(layer, n) {
      var id = layer.id, seconds = 0, limit = layer.limit || LOAD_LIMIT_S;
      stopWaiting(id);
      waitT[id] = setInterval(function () {
        seconds++;
        if (seconds < limit) { setStatus(id, VT.loadingText(seconds), 'loading'); return; }
        stopWaiting(id);
        busy[id] = false;
        loads[id] = n + 1;
        failedOn[id] = true;
        view.clear(id);
        delete handed[id];
        setStatus(id, VT.overdueText(layer, seconds, refreshT[id] ? dueAt[id] : null), 'error');
        settled();
      }, 1000);
      if (waitT[id] && waitT[id].unref) waitT[id].unref(); // node only: never hold a test run open
    }

    function stopWaiting(id) {
      clearInterval(waitT[id]);
      delete waitT[id];
    }

    // The status of a shown layer; at an instant of the clock (clock.js) it names the instant.
    function statusText(layer, result, at) {
      var text = VT.statusText(layer, result, layer.kind === 'raster' ? 0 : (handed[layer.id] || drawable(result)).length,
        undefined, sifts[layer.id]);
      return VT.clock && VT.clock.isInstant(at) ? VT.clock.status(layer, result, text, at, Date.now()) : text;
    }

    // The points of a layer the view gets: those that can be placed, less what its
    // filters leave out.
    function sifted(id, list) {
      var s = eng.sift ? eng.sift(id, list) : null;
      if (s) sifts[id] = s; else delete sifts[id];
      return s ? s.list : list;
    }

    function shown(layer, result, at) {
      var id = layer.id;
      eng.data[id] = result;
      delete failedOn[id];
      // A kept frame goes as it is (its canvas is drawn only if the view needs it).
      if (layer.kind === 'raster') view.raster(id, result.frame || result.canvas, opacityOf(layer));
      // Only points that can be placed reach the view, and only they are counted.
      else view.points(id, handed[id] = sifted(id, drawable(result)));
      setStatus(id, statusText(layer, result, at), VT.statusKind({ result: result }));
      if (result && result.since) emit('recorded', result.since);
      if (layer.kind !== 'raster') emit('shown', id);
    }

    // Since when the host has recordings of the recorded layers shown, the
    // earliest of them (the time bar shows the span), or null.
    eng.recordedSince = function () {
      var since = null;
      state.on.forEach(function (id) {
        var r = eng.data[id];
        if (r && r.since && (since === null || r.since < since)) since = r.since;
      });
      return since;
    };

    // A point layer's filters changed: the view and the status line follow at once,
    // without loading the layer again.
    eng.resift = function (id) {
      var layer = VT.byId[id], result = eng.data[id];
      if (!layer || layer.kind === 'raster' || !isOn(id) || !result || failedOn[id]) return;
      var list = sifted(id, drawable(result));
      handed[id] = list;
      view.points(id, list);
      setStatus(id, statusText(layer, result, eng.at), VT.statusKind({ result: result }));
      emit('shown', id);
    };

    // What the view shows of a point layer now (after its filters), or null.
    eng.shown = function (id) { return handed[id] || null; };

    function failed(layer, err) {
      var id = layer.id, n = loads[id];
      failedOn[id] = true;
      view.clear(id);
      delete handed[id];
      VT.explain(err).then(function (text) {
        if (isOn(id) && loads[id] === n && !busy[id]) setStatus(id, text, VT.statusKind({ error: err }));
      });
    }

    function load(id) {
      var layer = VT.byId[id];
      if (!layer || busy[id]) return;
      busy[id] = true;
      var n = loads[id] = (loads[id] || 0) + 1;
      setStatus(id, VT.loadingText(0), 'loading');
      var ctx = context();
      var pending = new Promise(function (ok) { ok(layer.load(ctx)); });
      if (layer.every > 0) armRefresh(layer);
      waitFor(layer, n);
      pending.then(function (result) {
        if (loads[id] !== n) return;
        stopWaiting(id);
        busy[id] = false;
        if (isOn(id)) {
          try { shown(layer, result, ctx.at); } catch (err) { failed(layer, err); }
          if (result && result.again > 0 && !again[id]) armRefresh(layer, result.again);
          loadAgain(id);
        }
        settled();
      }, function (err) {
        if (loads[id] !== n) return;
        stopWaiting(id);
        busy[id] = false;
        if (isOn(id)) {
          failed(layer, err);
          loadAgain(id);
        }
        settled();
      });
    }

    // No load runs any more: tell those waiting (eng.idle).
    function settled() {
      for (var id in busy) if (busy[id]) return;
      var told = idle;
      idle = [];
      told.forEach(function (fn) { fn(); });
    }

    // Settles once no layer has a load running: every layer on shows the
    // instant of the clock, or has failed at it (a saved video waits for this
    // at each step).
    eng.idle = function () {
      return new Promise(function (ok) { idle.push(ok); settled(); });
    };

    // The clock moved while a load ran: load once more for the new instant.
    function loadAgain(id) {
      if (!again[id]) return;
      delete again[id];
      load(id);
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
          setStatus(id, VT.loadingText(0), 'loading');
          if (layer.every > 0) armRefresh(layer);
          waitFor(layer, loads[id]);
        }
        load(id);
        emit('change');
        return;
      }
      state.on = state.on.filter(function (x) { return x !== id; });
      VT.saveState(state);
      clearTimeout(refreshT[id]); delete refreshT[id];
      clearTimeout(moveT[id]); delete moveT[id];
      stopWaiting(id);
      delete again[id];
      delete eng.data[id];
      delete handed[id];
      delete sifts[id];
      delete failedOn[id];
      view.clear(id);
      setStatus(id, '', '');
      emit('change');
    };

    eng.opacity = function (id, value) {
      state.op[id] = value;
      VT.saveState(state);
      view.opacity(id, value);
      emit('change');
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

    // Move a satellite layer's records and hand them to the view with their dots' places
    // (in the orbit worker the answer comes later: only one for the list still shown counts).
    function moveSats(id) {
      var layer = VT.byId[id];
      var list = eng.data[id];
      if (!layer || !layer.sats || !list) return;
      try {
        moveSatList(list, eng.at, function (scene) {
          if (eng.data[id] !== list) return;
          try {
            // Moving only when the view gets the very records it had; a satellite
            // that cannot be placed now (or again) changes the list.
            var shownNow = sifted(id, drawable(list)), same = sameRecords(handed[id], shownNow);
            handed[id] = shownNow;
            view.points(id, shownNow, same, placesOf(list, shownNow, scene));
          } catch (e) { /* the next tick tries again */ }
        });
      } catch (e) { /* the next tick tries again */ }
    }

    // At an instant of the clock satellites stand still: travel has moved them there.
    function satTick() {
      if (eng.at === null) state.on.forEach(moveSats);
    }

    // Show every layer at the instant at (null: live). Layers that follow the
    // clock (clock.js) load again, satellites move in place, the others keep what
    // they show and their status lines say "now only".
    eng.travel = function (at) {
      eng.at = VT.clock && VT.clock.isInstant(at) ? at : null;
      state.on.forEach(function (id) {
        var layer = VT.byId[id];
        if (!layer) return;
        if (layer.sats) moveSats(id);
        if (followsClock(layer)) {
          if (busy[id]) again[id] = true; else load(id);
        } else if (eng.data[id] && !busy[id] && !failedOn[id]) {
          setStatus(id, statusText(layer, eng.data[id], eng.at), VT.statusKind({ result: eng.data[id] }));
        }
      });
      emit('travel', eng.at);
    };

    // The layers on that travel loads again, in the order they were switched on.
    eng.clocked = function () {
      return state.on.filter(function (id) { return VT.byId[id] && followsClock(VT.byId[id]); });
    };

    // Load what those layers show at the instant at, without showing it, so that
    // the clock finds it kept (frame-store.js) when it gets there; a view with
    // `prepare` gets each kept frame to make ready now (the globe sends its texture).
    // Settles once every one has answered; a failure is left for that instant to show.
    eng.preload = function (at) {
      var ctx = context();
      ctx.at = at;
      return Promise.all(eng.clocked().map(function (id) {
        return new Promise(function (ok) { ok(VT.byId[id].load(ctx)); }).then(function (result) {
          if (view.prepare && result && result.frame && isOn(id)) view.prepare(id, result.frame);
        }).catch(function () { return null; });
      })).then(function () { return undefined; });
    };

    // Back online: load again every layer that is on and failed.
    function reconnected() {
      state.on.slice().forEach(function (id) { if (failedOn[id]) load(id); });
    }

    eng.start = function () {
      state.on = state.on.filter(function (id) { return !!VT.byId[id]; });
      state.on.slice().forEach(load);
      if (!tick) {
        tick = setInterval(satTick, view.satEvery || 3000);
        if (root.addEventListener) root.addEventListener('online', reconnected);
      }
    };

    return eng;
  };

  function panelHtml(state) {
    var html = '<div class="lp-head"><input type="search" id="lpq" placeholder="Find a layer…" aria-label="Find a layer">' +
      '<button type="button" class="lp-none">Clear all</button></div>';
    VT.GROUPS.forEach(function (group) {
      var rows = VT.LAYERS.filter(function (l) { return l.g === group[0]; });
      if (!rows.length) return;
      html += '<details class="lp-g" open><summary>' + VT.esc(group[1]) + '</summary>' +
        '<fieldset><legend class="sr">' + VT.esc(group[1]) + '</legend>';
      rows.forEach(function (l) {
        html += '<div class="lp-l" data-n="' + VT.esc(l.name.toLowerCase()) + '">' +
          '<label><input type="checkbox" data-id="' + l.id + '"' + (state.on.indexOf(l.id) >= 0 ? ' checked' : '') + '>' +
          VT.esc(l.name) + '</label>';
        if (l.kind === 'raster') {
          var v = typeof state.op[l.id] === 'number' ? state.op[l.id] : l.op;
          html += '<input type="range" min="0" max="1" step="0.05" value="' + v + '" data-op="' + l.id +
            '" aria-label="Opacity of ' + VT.esc(l.name) + '"' + (state.on.indexOf(l.id) >= 0 ? '' : ' hidden') + '>';
        }
        html += '<div class="lp-meta"><span class="st" data-st="' + l.id + '" aria-live="polite"></span>' +
          '<span class="cr">' + l.credit + '</span></div></div>';
      });
      html += '</fieldset></details>';
    });
    return html;
  }

  VT.panel = function (container, eng) {
    container.innerHTML = panelHtml(eng.state);

    // A layer's opacity slider shows only while the layer is on.
    function sliderShown(id, on) {
      var slider = container.querySelector('[data-op="' + id + '"]');
      if (slider) slider.hidden = !on;
    }

    container.addEventListener('change', function (e) {
      var t = e.target;
      if (!t.matches || !t.matches('input[type="checkbox"][data-id]')) return;
      eng.toggle(t.getAttribute('data-id'), t.checked);
      sliderShown(t.getAttribute('data-id'), t.checked);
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
      container.querySelectorAll('[data-op]').forEach(function (slider) { slider.hidden = true; });
    });
  };

  /* ==== Details card, audio, floating windows and feed menu ==== */

  function newTab(href, text, title) {
    return '<a href="' + VT.esc(href) + '" target="_blank" rel="noopener"' +
      (title ? ' title="' + VT.esc(title) + '"' : '') + '>' + text + '</a>';
  }

  var cardPoint = null;
  var cardClosed = null;  // what the caller of the card shown asked to hear when it closes

  // The card shown closes or gives way to another: tell whoever opened it, once.
  function cardGone() {
    var fn = cardClosed;
    cardClosed = null;
    if (fn) fn();
  }

  // Clicks on the card are caught once, on the card itself.
  function cardClick(e) {
    var card = e.currentTarget;
    var act = e.target.closest && e.target.closest('[data-a]');
    if (!act || !cardPoint) return;
    var p = cardPoint;
    switch (act.getAttribute('data-a')) {
      case 'x':
        closeCard(card);
        break;
      case 'embed':
        var embed = safeUrl(p.embed);
        VT.float({ title: p.name, src: embed, url: embed });
        break;
      case 'listen':
        VT.play(safeUrl(p.audio), act);
        break;
      case 'orbit':
        if (typeof VT.onTrack === 'function') VT.onTrack(p);
        break;
    }
  }

  // The close button (or Escape) hides the card and stops the audio player.
  function closeCard(card) {
    card.hidden = true;
    cardGone();
    VT.stopAudio();
    VT.released(card);
  }

  // Icon first, then the text: the label of a card action or a player button.
  function iconText(icon, text) { return VT.icon(icon) + ' ' + text; }

  // Show the card of a point (none: hide it); closed() is called once when this card
  // closes or another takes its place.
  VT.card = function (point, closed) {
    var card = root.document && root.document.getElementById('card');
    if (!card) return;
    cardGone();
    if (!point) { card.hidden = true; VT.released(card); return; }
    cardClosed = typeof closed === 'function' ? closed : null;
    if (!card._vtWired) { card.addEventListener('click', cardClick); card._vtWired = true; }
    cardPoint = point;
    var url = safeUrl(point.url), embed = safeUrl(point.embed);
    var audio = safeUrl(point.audio), stream = safeUrl(point.stream);
    var acts = '';
    if (url) acts += newTab(url, 'Open source ' + VT.icon('open'));
    if (embed) acts += '<button type="button" data-a="embed">Watch live here</button>';
    if (audio) acts += '<button type="button" data-a="listen">' + iconText('play', 'Listen') + '</button>';
    else if (stream) acts += newTab(stream, iconText('play', 'Open stream'));
    if (point.sat) acts += '<button type="button" data-a="orbit">Show its orbit</button>';
    card.innerHTML = '<button type="button" class="x" data-a="x" aria-label="Close">' + VT.icon('close') + '</button>' +
      (point.info ? point.info : VT.esc(point.name)) + '<div class="acts">' + acts + '</div>';
    // A card is a small dialog that takes the focus when it opens; Escape closes it.
    card.setAttribute('role', 'dialog');
    card.setAttribute('aria-label', String(point.name || 'Details'));
    card.tabIndex = -1;
    card.hidden = false;
    VT.escapable(card, function () { closeCard(card); });
    card.focus({ preventScroll: true });
  };

  // At most one audio player per page.
  var player = null;
  var playerSrc = '';
  var playerStarted = false;   // a refused or still starting player is not playing

  VT.play = function (address, button) {
    if (player && playerSrc === address && playerStarted && !player.paused) {
      player.pause();
      button.innerHTML = iconText('play', 'Listen');
      return;
    }
    VT.stopAudio();
    var audio = new root.Audio(address);
    player = audio;
    playerSrc = address;
    playerStarted = false;
    new Promise(function (ok) { ok(audio.play()); }).then(function () {
      if (player !== audio) return;
      playerStarted = true;
      button.innerHTML = iconText('pause', 'Pause');
    }, function () {
      if (player === audio) button.textContent = 'Could not play';
    });
  };

  VT.stopAudio = function () {
    if (!player) return;
    var audio = player;
    player = null;
    playerSrc = '';
    try { audio.pause(); } catch (e) { /* already gone */ }
  };

  // Floating windows: each new one and each touched one goes on top.
  var zTop = 50;

  // Follow the pointer from a press on a handle until it is released.
  function drag(e, onMove) {
    e.preventDefault();
    var doc = root.document;
    var x0 = e.clientX, y0 = e.clientY;
    var frames = doc.querySelectorAll('iframe');
    frames.forEach(function (f) { f.style.pointerEvents = 'none'; });
    function move(ev) { onMove(ev.clientX - x0, ev.clientY - y0); }
    function end() {
      doc.removeEventListener('pointermove', move);
      doc.removeEventListener('pointerup', end);
      doc.removeEventListener('pointercancel', end);
      frames.forEach(function (f) { f.style.pointerEvents = ''; });
    }
    doc.addEventListener('pointermove', move);
    doc.addEventListener('pointerup', end);
    doc.addEventListener('pointercancel', end);
  }

  // Where a new window goes: cascaded from 20, 80; below any tool row it would cover
  // (on phones the tool row spans the screen); inside the viewport, shortened if need be.
  function placeWindow(fw, n) {
    var doc = root.document;
    var vw = doc.documentElement.clientWidth || root.innerWidth, vh = root.innerHeight;
    var w = fw.offsetWidth, h = fw.offsetHeight;
    var left = Math.max(0, Math.min(20 + 30 * n, vw - w - 8)), top = 80;
    // A tool row control under the first window's place moves the whole cascade down
    // (a wrapper without a box of its own counts by its children).
    doc.querySelectorAll('.tools > *, .btools > *, .tools > .tools-more > *').forEach(function (item) {
      var r = item.getBoundingClientRect();
      if (!r.width || r.left >= left + w || r.right <= left || r.top >= 80 + h || r.bottom <= 80) return;
      top = Math.max(top, r.bottom + 8);
    });
    top += 30 * n;
    if (top + h > vh - 8) fw.style.height = Math.max(160, vh - 8 - top) + 'px';
    fw.style.left = left + 'px';
    fw.style.top = Math.max(0, Math.min(top, vh - fw.offsetHeight)) + 'px';
  }

  function closeWindow(fw) {
    fw.remove();
    VT.released(fw);
  }

  VT.float = function (request) {
    var doc = root.document;
    var n = doc.querySelectorAll('.fw').length;
    var fw = doc.createElement('div');
    fw.className = 'fw';
    fw.style.zIndex = String(++zTop);
    var src = safeUrl(request.src);
    var link = safeUrl(request.url) || src;
    var title = VT.esc(request.title);
    var body = request.type === 'img'
      ? '<img src="' + VT.esc(src) + '" alt="' + title + '">'
      : '<iframe src="' + VT.esc(src) + '" title="' + title + '" allow="autoplay; fullscreen; geolocation"' +
        ' referrerpolicy="no-referrer-when-downgrade"></iframe>';
    fw.innerHTML = '<div class="fw-bar"><b>' + title + '</b><span>' +
      '<button type="button" data-a="fs" title="Full screen">' + VT.icon('fs', 'Full screen') + '</button>' +
      newTab(link, VT.icon('open', 'Open the source'), 'Open the source') +
      '<button type="button" data-a="x" title="Close">' + VT.icon('close', 'Close') + '</button></span></div>' +
      body + '<div class="fw-rs"></div>';
    // A window is a small dialog named by its title; it takes the focus when it opens.
    fw.setAttribute('role', 'dialog');
    fw.setAttribute('aria-label', String(request.title || ''));
    fw.tabIndex = -1;
    function onTop() { VT.escapable(fw, function () { closeWindow(fw); }); }

    fw.addEventListener('pointerdown', function (e) {
      fw.style.zIndex = String(++zTop);
      onTop();
      var t = e.target;
      if (t.closest('.fw-rs')) {
        var w0 = fw.offsetWidth, h0 = fw.offsetHeight;
        drag(e, function (dx, dy) {
          fw.style.width = Math.max(220, w0 + dx) + 'px';
          fw.style.height = Math.max(160, h0 + dy) + 'px';
        });
      } else if (t.closest('.fw-bar') && !t.closest('button, a')) {
        var l0 = fw.offsetLeft, t0 = fw.offsetTop;
        drag(e, function (dx, dy) {
          fw.style.left = (l0 + dx) + 'px';
          fw.style.top = Math.max(0, t0 + dy) + 'px';
        });
      }
    });
    fw.addEventListener('click', function (e) {
      var act = e.target.closest('[data-a]');
      if (!act) return;
      if (act.getAttribute('data-a') === 'x') closeWindow(fw);
      else if (act.getAttribute('data-a') === 'fs') VT.fullscreen(fw, act);
    });

    doc.body.appendChild(fw);
    placeWindow(fw, n);
    onTop();
    fw.focus({ preventScroll: true });
    return fw;
  };

  // A full-screen view keeps a way out in sight: unless the control that opened it stays
  // in sight inside the element, a close control of its own stays on top in the corner (a
  // control in a folding tool menu goes away). In the browser's full screen only the
  // element shows, so the control goes inside it (into the body for the whole page).
  function addFsClose(el, from, leave, inside) {
    var doc = root.document;
    if (el._vtFsX || (from && el.contains(from) && !from.closest('[data-menu-of]'))) return;
    var x = doc.createElement('button');
    x.type = 'button';
    x.className = 'fs-x';
    x.title = 'Leave full screen';
    x.innerHTML = VT.icon('close', 'Leave full screen');
    x.addEventListener('click', leave);
    el._vtFsX = x;
    (inside && el !== doc.documentElement ? el : doc.body).appendChild(x);
  }

  function dropFsClose(el) {
    if (el._vtFsX) { el._vtFsX.remove(); el._vtFsX = null; }
  }

  // The page's own full-screen view, where the browser has none: Escape leaves it.
  function pseudoFs(el, from) {
    if (el.classList.contains('pseudo-fs')) { leavePseudoFs(el); return; }
    el.classList.add('pseudo-fs');
    addFsClose(el, from, function () { leavePseudoFs(el); }, false);
    VT.escapable(el, function () { leavePseudoFs(el); }, from);
  }

  function leavePseudoFs(el) {
    el.classList.remove('pseudo-fs');
    dropFsClose(el);
    VT.released(el);
  }

  function exitFs() {
    var doc = root.document;
    var leave = doc.exitFullscreen || doc.webkitExitFullscreen;
    try { Promise.resolve(leave.call(doc)).catch(function () {}); } catch (e) { /* stays as it is */ }
  }

  // The browser's full screen: its close control comes with it and goes when it ends,
  // and then the focus goes back to where it was.
  function browserFs(el, from) {
    var doc = root.document;
    addFsClose(el, from, exitFs, true);
    VT.escapable(el, exitFs, from);
    function ended() {
      if (doc.fullscreenElement === el || doc.webkitFullscreenElement === el) return;
      doc.removeEventListener('fullscreenchange', ended);
      doc.removeEventListener('webkitfullscreenchange', ended);
      dropFsClose(el);
      VT.released(el);
    }
    doc.addEventListener('fullscreenchange', ended);
    doc.addEventListener('webkitfullscreenchange', ended);
  }

  // from: the control pressed (default: the focused element).
  VT.fullscreen = function (el, from) {
    var doc = root.document;
    if (doc.fullscreenElement || doc.webkitFullscreenElement) { exitFs(); return; }
    from = from || doc.activeElement;
    function fallback() { pseudoFs(el, from); }
    var ask = el.requestFullscreen || el.webkitRequestFullscreen;
    if (!ask) { fallback(); return; }
    try {
      var asked = ask.call(el);
      if (asked && asked.then) asked.then(function () { browserFs(el, from); }, fallback);
      else browserFs(el, from);
    } catch (e) {
      fallback();
    }
  };

  VT.feedMenu = function (button) {
    var doc = root.document;
    var feeds = root.VT_FEEDS || [];
    var cats = root.VT_FEED_CATS || {};
    var shown = feeds.filter(function (f) { return f.type !== 'link'; });
    var menu = doc.createElement('div');
    menu.className = 'fmenu';
    menu.setAttribute('role', 'dialog');
    menu.setAttribute('aria-label', 'Live feeds');
    menu.innerHTML = '<input type="search" placeholder="Find a live feed…" aria-label="Find a live feed"><div class="fl">' +
      shown.map(function (f) {
        return '<button type="button" data-f="' + VT.esc(f.id) + '"><small>' + VT.esc(cats[f.cat]) +
          '</small>' + VT.esc(f.title) + '</button>';
      }).join('') + '</div><p class="empty" role="status" hidden></p>';
    doc.body.appendChild(menu);

    // Under the button, right edges aligned, and wholly inside the viewport; the style
    // sheet caps its height by the room below. A button in a folding tool menu that is
    // open (it folds away as the feed menu opens) lends its place to the menu's button.
    var fold = button.closest && button.closest('[data-menu-of]');
    var anchor = fold && fold.getClientRects().length ? doc.getElementById(fold.getAttribute('data-menu-of')) || button : button;
    var r = anchor.getBoundingClientRect();
    var width = doc.documentElement.clientWidth || root.innerWidth;
    var top = r.bottom + 6;
    menu.style.top = top + 'px';
    menu.style.right = Math.max(8, Math.min(width - r.right, width - menu.offsetWidth - 8)) + 'px';
    menu.style.setProperty('--fmenu-room', Math.max(120, root.innerHeight - top - 8) + 'px');

    function close() {
      menu.remove();
      doc.removeEventListener('pointerdown', outside, true);
      VT.released(menu);
    }
    function outside(e) {
      if (!menu.contains(e.target)) close();
    }
    // A search that leaves no feed says so, and how to find one.
    var none = menu.querySelector('.empty');
    menu.addEventListener('input', function (e) {
      var q = e.target.value.toLowerCase(), left = 0;
      menu.querySelectorAll('[data-f]').forEach(function (b) {
        b.hidden = b.textContent.toLowerCase().indexOf(q) < 0;
        if (!b.hidden) left++;
      });
      none.hidden = left > 0;
      none.textContent = left ? '' : 'No live feed matches \u201c' + e.target.value +
        '\u201d. Try a shorter word or a category such as radar, satellite or radio; the live wall lists every feed.';
    });
    menu.addEventListener('click', function (e) {
      var b = e.target.closest('[data-f]');
      if (!b) return;
      var id = b.getAttribute('data-f');
      var row = shown.filter(function (f) { return f.id === id; })[0];
      close();
      if (row) VT.float(row);
    });
    // Watch for presses outside only once the opening click is over.
    setTimeout(function () {
      if (menu.isConnected) doc.addEventListener('pointerdown', outside, true);
    }, 0);
    VT.escapable(menu, close, button);
    // The focus goes to the search field, but on a touch screen to the menu itself: a
    // focused field would bring up the on-screen keyboard over the map.
    var field = menu.querySelector('input');
    var touch = false;
    try { touch = !!(root.matchMedia && root.matchMedia('(pointer: coarse)').matches); } catch (e) { touch = false; }
    if (touch) { menu.tabIndex = -1; menu.focus({ preventScroll: true }); } else if (field.focus) field.focus();
    return menu;
  };

  /* ==== Identity query and screen recorder ==== */

  VT.me = null;

  // Ask the own server who the user is; any failure counts as "not an administrator".
  VT.whoami = function () {
    return root.fetch('api.php?a=me', { credentials: 'same-origin' })
      .then(function (res) { return res.json(); })
      .then(function (me) {
        if (!me || typeof me !== 'object') throw new Error('no identity');
        VT.me = me;
        return me;
      })
      .catch(function () { return { user: null, admin: false, csrf: '' }; });
  };

  // Recording id: UTC start time (colons and points as hyphens, to the second)
  // and four random base-36 characters.
  function recordingId(date) {
    var rand = (Math.random().toString(36).slice(2) + '0000').slice(0, 4);
    return date.toISOString().replace(/[:.]/g, '-').slice(0, 19) + '-' + rand;
  }
  _.recordingId = recordingId;

  var REC_TYPES = ['video/webm;codecs=vp9,opus', 'video/webm;codecs=vp8,opus', 'video/webm'];

  function recordingType() {
    var MR = root.MediaRecorder;
    for (var i = 0; i < REC_TYPES.length; i++) {
      if (MR.isTypeSupported && MR.isTypeSupported(REC_TYPES[i])) return REC_TYPES[i];
    }
    return '';
  }

  function token() {
    return (VT.me && VT.me.csrf) || '';
  }

  function uploadChunk(id, n, blob) {
    var url = 'api.php?a=chunk&id=' + id + '&n=' + n + '&csrf=' + encodeURIComponent(token());
    return root.fetch(url, { method: 'POST', body: blob, credentials: 'same-origin' }).then(function (res) {
      if (res.status < 200 || res.status > 299) throw new Error('upload ' + res.status);
    });
  }

  VT.recorder = function (button, label, getLayers) {
    if (!button) return;
    button.hidden = true;
    var nav = root.navigator;
    var queue = Promise.resolve();   // uploads, one after another, for the life of the button
    var current = null;              // { rec, stream } while recording
    var asking = false;

    function enqueue(job, onError) {
      queue = queue.then(job).catch(onError);
    }

    function stop() {
      if (!current) return;
      var c = current;
      try { if (c.rec.state !== 'inactive') c.rec.stop(); } catch (e) { /* already stopped */ }
      c.stream.getTracks().forEach(function (t) { t.stop(); });
    }

    function begin(stream) {
      var started = Date.now();
      var id = recordingId(new Date(started));
      var count = 0;
      var type = recordingType();
      var opts = { videoBitsPerSecond: 2500000 };
      if (type) opts.mimeType = type;
      function refuse(err) {
        current = null;
        stream.getTracks().forEach(function (t) { t.stop(); });
        button.title = 'Could not record: ' + message(err);
      }
      var rec;
      try { rec = new root.MediaRecorder(stream, opts); } catch (err) { refuse(err); return; }
      current = { rec: rec, stream: stream };
      rec.ondataavailable = function (e) {
        if (!e.data || !e.data.size) return;
        var n = count++;
        var blob = e.data;
        enqueue(function () { return uploadChunk(id, n, blob); }, function (err) {
          button.title = 'Upload problem: ' + message(err);
        });
      };
      rec.onstop = function () {
        if (current && current.rec === rec) current = null;
        button.classList.remove('on');
        button.textContent = '● Record';
        var secs = Math.round((Date.now() - started) / 1000);
        var layers = getLayers ? (getLayers() || []).join(', ') : '';
        enqueue(function () {
          var form = new root.FormData();
          form.append('id', id);
          form.append('csrf', token());
          form.append('page', label);
          form.append('layers', layers);
          form.append('secs', String(secs));
          return root.fetch('api.php?a=done', { method: 'POST', body: form, credentials: 'same-origin' }).then(function () {
            button.title = 'Saved on the server. See the admin page.';
          });
        }, function () { /* the completion request did not get through */ });
      };
      try { rec.start(5000); } catch (err) { refuse(err); return; }
      stream.getVideoTracks().forEach(function (t) { t.addEventListener('ended', stop); });
      button.classList.add('on');
      button.textContent = '■ Stop recording';
    }

    function press() {
      if (current) { stop(); return; }
      if (asking) return;
      asking = true;
      var asked;
      try {
        asked = nav.mediaDevices.getDisplayMedia({
          video: { frameRate: 24 }, audio: true, preferCurrentTab: true, selfBrowserSurface: 'include'
        });
      } catch (e) {
        asked = Promise.reject(e);
      }
      Promise.resolve(asked).then(function (stream) {
        asking = false;
        begin(stream);
      }, function () {
        asking = false;   // refused or cancelled: stay idle, say nothing
      });
    }

    VT.whoami().then(function (me) {
      var canCapture = !!(nav && nav.mediaDevices && nav.mediaDevices.getDisplayMedia);
      if (!me || me.admin !== true || !canCapture || typeof root.MediaRecorder !== 'function') return;
      button.hidden = false;
      button.addEventListener('click', press);
    });
  };

  if (typeof module === 'object' && module.exports) module.exports = { VT: VT, internals: _ };
})(typeof window !== 'undefined' ? window : globalThis);
