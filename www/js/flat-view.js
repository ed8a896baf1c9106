// Flat map: the whole Earth as one azimuthal equidistant disc (azimuthal-equidistant.js),
// drawn by hand. The first half is DOM-free (reprojection table, blending, lines,
// hit tests, bounds) and is what node tests and the benchmark load; the second
// half is the page: controls, base imagery, markers, pointer gestures and the
// layer engine's view interface.
(function (root) {
  'use strict';
  var VT = root.VT = root.VT || {};
  // In node (tests, benchmark) the projection and the reduced copies come in by require; pages load them first.
  if (typeof module === 'object' && typeof require === 'function') {
    if (!VT.azimuthalEquidistant) require('./azimuthal-equidistant.js');
    if (!VT.flatReduced) require('./flat-reduced.js');
  }
  var AE = VT.azimuthalEquidistant, derive = AE.derive, fwd = AE.fwd, inv = AE.inv, fold = AE.fold;

  var PI = Math.PI;
  var D2R = PI / 180;
  var R2D = 180 / PI;
  var NAVY = 0xff1a0d06;          // #060d1a, opaque, as a little-endian pixel word
  var K_MIN = 0.6, K_MAX = 400;

  /* ==== View state and derived values ==== */

  function defaultView() {
    return { lat0: 90, lon0: 0, rot: 0, k: 1, tx: 0, ty: 0 };
  }

  // Device pixel ratio used for drawing: at most 1.5, 1 when the browser gives none.
  function capDpr(ratio) {
    return Math.min(1.5, ratio || 1);
  }

  // Sampling steps in device pixels of the full and the fast pass.
  function steps(dpr) {
    var R = Math.floor(dpr + 0.5);
    return { full: Math.max(1, R), fast: Math.max(2, 2 * R) };
  }

  /* ==== Reprojection table and blending ==== */

  function lutKey(w, h, step, V) {
    return [w, h, step, V.lat0, V.lon0, V.rot, V.k, V.tx, V.ty].join(',');
  }

  // Fill lut (w × h cells) with picture indices row × EW + column, −1 beyond the rim.
  // The inverse projection is written out here (see inv in azimuthal-equidistant.js) with
  // the per-column and per-row products taken out of the inner loop.
  function fillLUT(lut, F, w, h, s, EW, EH) {
    var XC = new Float64Array(w), XS = new Float64Array(w);
    var S = F.S, sp0 = F.sp0, cp0 = F.cp0, lon0 = F.lon0, lat0 = F.lat0;
    for (var x = 0; x < w; x++) {
      var xr = ((x + 0.5) * s - F.cx) / S;
      XC[x] = xr * F.cr; XS[x] = xr * F.sr;
    }
    var i = 0, lastRow = EH - 1, lastCol = EW - 1;
    for (var y = 0; y < h; y++) {
      var yr = -((y + 0.5) * s - F.cy) / S;
      var YS = yr * F.sr, YC = yr * F.cr;
      for (x = 0; x < w; x++, i++) {
        var dx = XC[x] + YS, dy = -XS[x] + YC;
        var rho = Math.sqrt(dx * dx + dy * dy);
        if (rho > PI) { lut[i] = -1; continue; }
        var lon, lat;
        if (rho < 1e-9) { lon = lon0; lat = lat0; } else {
          var sr = Math.sin(rho), cr = Math.cos(rho);
          var z = cr * sp0 + dy * sr * cp0 / rho;
          if (z > 1) z = 1; else if (z < -1) z = -1;
          lat = Math.asin(z) * R2D;
          var v = lon0 + Math.atan2(dx * sr, rho * cp0 * cr - dy * sp0 * sr) * R2D + 540;
          lon = v >= 0 && v < 1080 ? (v >= 720 ? v - 720 : v >= 360 ? v - 360 : v) - 180 : (v % 360) - 180;
        }
        var col = Math.floor((lon + 180) / 360 * EW);
        var row = Math.floor((90 - lat) / 180 * EH);
        if (col > lastCol) col = lastCol;
        if (row < 0) row = 0; else if (row > lastRow) row = lastRow;
        lut[i] = row * EW + col;
      }
    }
  }

  // The one reprojection table of a map, rebuilt only when its key changes.
  function makeLUT(m, step) {
    var w = Math.ceil(m.W * m.dpr / step), h = Math.ceil(m.H * m.dpr / step);
    var key = lutKey(w, h, step, m.V);
    if (key === m.lutKey && m.lut) return m.lut;
    var F = derive(m.V, m.W, m.H);
    var lut = m.lut && m.lut.length === w * h ? m.lut : new Int32Array(w * h);
    fillLUT(lut, F, w, h, step / m.dpr, m.EW, m.EH);
    m.lut = lut; m.lutKey = key; m.lw = w; m.lh = h; m.step = step; m.lutF = F;
    m.builds++;
    return lut;
  }

  // Layers to lay over the base, bottom first: present and with some opacity.
  function visibleLayers(m) {
    var list = [];
    for (var i = 0; i < m.order.length; i++) {
      var r = m.rasters[m.order[i]];
      if (r && r.op > 0) list.push(r);
    }
    return list;
  }

  // Math.round(x) for 0 ≤ x < 2^31, bit for bit: adding the largest number below one half
  // rounds up exactly where Math.round does (x + 0.5 would also round 0.49999999999999994
  // up), and truncation is several times faster than the call.
  var HALF = 0.49999999999999994;
  function round(x) { return (x + HALF) | 0; }

  // Blend cells i … end − 1 of the table into out (one pixel word per cell), reading the
  // pictures at level l: base and px[j] are then the copies of that level (see
  // flat-reduced.js), and a full-resolution entry row × 2^ewb + column becomes
  // (row >> l) × 2^(ewb − l) + (column >> l). Level 0 reads the entries as they are.
  // Pixel words are little-endian RGBA: red in the low byte, alpha in the high byte.
  function blendRun(lut, i, end, base, px, op, out, l, ewb) {
    var L = px.length, mask = (1 << ewb) - 1, sh = ewb - l, last = -1, lastC = 0;
    for (; i < end; i++) {
      var idx = lut[i];
      if (idx < 0) { out[i] = 0; continue; }
      if (l) idx = (idx >>> ewb >>> l << sh) | ((idx & mask) >>> l);
      // Where the picture is magnified, neighbouring cells read the same pixels.
      if (idx === last) { out[i] = lastC; continue; }
      last = idx;
      var c = base ? base[idx] : NAVY;
      for (var j = 0; j < L; j++) {
        var p = px[j][idx];
        var a = (p >>> 24) / 255 * op[j];
        if (a <= 0.01) continue;
        var b = 1 - a;
        var r = round((p & 255) * a + (c & 255) * b);
        var g = round((p >>> 8 & 255) * a + (c >>> 8 & 255) * b);
        var bl = round((p >>> 16 & 255) * a + (c >>> 16 & 255) * b);
        c = 0xff000000 | bl << 16 | g << 8 | r;
      }
      out[i] = lastC = c;
    }
  }

  // Blend base and rasters through the table into out, at full resolution, row by row.
  function blend(lut, n, base, layers, out) {
    var px = [], op = [];
    for (var j = 0; j < layers.length; j++) { px.push(layers[j].px); op.push(layers[j].op); }
    blendRun(lut, 0, n, base, px, op, out, 0, 0);
    return out;
  }

  function log2(v) { var b = 0; while ((1 << b) < v) b++; return b; }

  // Blend the map's base and rasters through its current table, tile by tile, each tile
  // from the reduced copies its scale allows (flat-reduced.js). `how` is 'full' to read
  // the full pictures everywhere, 'fast' for a fast pass (one level inside the rim, by the
  // cells' radial span), else the full pass's rule. A picture without copies means the
  // full pictures everywhere.
  function compose(m, how) {
    var w = m.lw, h = m.lh, n = w * h;
    if (!m.out || m.out.length !== n) m.out = new Uint32Array(n);
    var R = VT.flatReduced, layers = visibleLayers(m), sets = [], ops = [];
    var max = how === 'full' || (m.EW & (m.EW - 1)) ? 0 : R.MAX_LEVEL;
    var base = m.base ? R.of(m.base) : null;
    if (base) max = Math.min(max, base.length - 1);
    for (var j = 0; j < layers.length; j++) {
      sets.push(R.of(layers[j].px));
      ops.push(layers[j].op);
      max = Math.min(max, sets[j].length - 1);
    }
    var pl = R.plan(m.lutF, w, h, m.step / m.dpr, m.EW, m.EH, max, how === 'fast'), T = pl.tile;
    var ewb = log2(m.EW), byLevel = [];
    for (var ty = 0, t = 0; ty < pl.th; ty++) {
      for (var tx = 0; tx < pl.tw; tx++, t++) {
        var l = pl.level[t], x0 = tx * T, x1 = Math.min(w, x0 + T), y = ty * T, yEnd = Math.min(h, y + T);
        if (l === R.OUTSIDE) {
          for (; y < yEnd; y++) m.out.fill(0, y * w + x0, y * w + x1);
          continue;
        }
        var at = byLevel[l] || (byLevel[l] = sets.map(function (s) { return s[l]; }));
        var b = base ? base[l] : null;
        for (; y < yEnd; y++) blendRun(m.lut, y * w + x0, y * w + x1, b, at, ops, m.out, l, ewb);
      }
    }
    m.level = pl;
    m.blends++;
    return m.out;
  }

  // The DOM-free state of one flat map.
  function createMap(opts) {
    opts = opts || {};
    return {
      V: defaultView(), W: 0, H: 0, dpr: capDpr(opts.dpr),
      EW: opts.EW || VT.EW || 4096, EH: opts.EH || VT.EH || 2048,
      rasters: {}, order: [], base: null,
      lut: null, lutKey: '', lutF: null, lw: 0, lh: 0, step: 1, out: null, level: null,
      builds: 0, blends: 0
    };
  }

  // Pixel words of a canvas, read once when a picture arrives.
  function pixels(canvas) {
    var g = canvas.getContext('2d');
    var data = g.getImageData(0, 0, canvas.width, canvas.height).data;
    return new Uint32Array(data.buffer, data.byteOffset, data.length >> 2);
  }

  // A picture as it arrives: its pixel words, with its reduced copies made once, now.
  function picture(m, canvas) {
    var px = pixels(canvas);
    VT.flatReduced.make(px, m.EW, m.EH);
    return px;
  }

  /* ==== Lines ==== */

  // Trace rings of [lon, lat] into the context's path as projected polylines.
  // A vertex that cannot be drawn lifts the pen; a jump of 1.2·S or more moves without a line.
  function tracePath(ctx, F, rings) {
    var jump = 1.2 * F.S;
    for (var r = 0; r < rings.length; r++) {
      var ring = rings[r], prev = null;
      for (var i = 0; i < ring.length; i++) {
        var p = fwd(F, ring[i][0], ring[i][1]);
        if (!p) { prev = null; continue; }
        if (prev && Math.abs(p[0] - prev[0]) + Math.abs(p[1] - prev[1]) < jump) ctx.lineTo(p[0], p[1]);
        else ctx.moveTo(p[0], p[1]);
        prev = p;
      }
    }
  }

  function poly(ctx, F, rings, color, width) {
    if (color) { ctx.strokeStyle = color; ctx.lineWidth = width || 1; }
    ctx.beginPath();
    tracePath(ctx, F, rings);
    ctx.stroke();
  }

  function parallel(lat, every) {
    var ring = [];
    for (var lon = -180; lon <= 180; lon += every) ring.push([lon, lat]);
    return ring;
  }

  function meridian(lon) {
    var ring = [];
    for (var lat = -89; lat <= 89; lat += 2) ring.push([lon, lat]);
    return ring;
  }

  // Graticule lines: plain parallels and meridians, then the five highlighted parallels.
  var GRID = (function () {
    var plain = [], gold = [];
    for (var lat = -75; lat <= 75; lat += 15) plain.push(parallel(lat, 2));
    for (var lon = -180; lon <= 165; lon += 15) plain.push(meridian(lon));
    [0, 23.44, -23.44, 66.56, -66.56].forEach(function (l) { gold.push(parallel(l, 1)); });
    return { plain: plain, gold: gold };
  })();

  function drawGrid(ctx, F) {
    var i;
    for (i = 0; i < GRID.plain.length; i++) poly(ctx, F, [GRID.plain[i]], 'rgba(120,190,255,.22)', 0.6);
    for (i = 0; i < GRID.gold.length; i++) poly(ctx, F, [GRID.gold[i]], 'rgba(255,193,69,.45)', 0.6);
  }

  // Every ring (outer rings and holes) of the Polygon and MultiPolygon features.
  function landRings(geo) {
    var feats = !geo ? [] : geo.type === 'FeatureCollection' ? geo.features || [] : [geo];
    var rings = [];
    feats.forEach(function (f) {
      var g = f && f.geometry;
      if (!g) return;
      if (g.type === 'Polygon') rings.push.apply(rings, g.coordinates);
      else if (g.type === 'MultiPolygon') g.coordinates.forEach(function (p) { rings.push.apply(rings, p); });
    });
    return rings;
  }

  /* ==== Markers, hit tests, zoom and bounds ==== */

  var FIND_ZOOM = 6;     // the zoom a place found by the search field is shown at
  var SAT_RADIUS = 3;   // CSS pixels: a satellite's dot is found at every zoom (the globe's 6 px across)
  var RING_RADIUS = 10;  // the ring around the chosen satellite

  var ARROW_PX = 13;    // an aircraft's arrow, tip to tail

  // A record's dot radius at zoom k; satellites (records with orbit data) at least SAT_RADIUS.
  function markerRadius(d, k) {
    var r = VT.dotRadius(d.size, k);
    return d.satrec ? Math.max(SAT_RADIUS, r) : r;
  }

  // The direction on screen of a record's travel (its track, degrees from north) at its
  // place on the map F, as radians clockwise from screen up; NaN when it has no track or
  // the step along it leaves the map.
  function screenHeading(F, d) {
    var h = d.track;
    if (typeof h !== 'number' || !isFinite(h)) return NaN;
    var step = 0.05, r = h * PI / 180, c = Math.max(0.01, Math.cos(d.lat * PI / 180));
    var a = fwd(F, d.lng, d.lat), b = fwd(F, d.lng + step * Math.sin(r) / c, d.lat + step * Math.cos(r));
    if (!a || !b || (a[0] === b[0] && a[1] === b[1])) return NaN;
    return Math.atan2(b[0] - a[0], a[1] - b[1]);
  }

  // An arrow of length L at (x, y) pointing a radians clockwise from up: filled in the
  // record's colour with a dark rim, so that it keeps apart from bright ground.
  function drawArrow(ctx, x, y, a, L, color) {
    var s = Math.sin(a), c = Math.cos(a);
    // Tip, right back corner, notch, left back corner, in the arrow's own frame (y forward).
    var shape = [[0, 0.5], [0.36, -0.45], [0, -0.22], [-0.36, -0.45]];
    ctx.beginPath();
    shape.forEach(function (p, i) {
      var px = p[0] * L, py = p[1] * L;
      var sx = x + px * c + py * s, sy = y + px * s - py * c;
      if (i) ctx.lineTo(sx, sy); else ctx.moveTo(sx, sy);
    });
    ctx.closePath();
    ctx.fillStyle = color || '#fff';
    ctx.fill();
    ctx.strokeStyle = 'rgba(0,0,0,.75)'; ctx.lineWidth = 1; ctx.stroke();
  }

  // A record's trail: its earlier positions and the one it stands at, a thin line.
  function drawTrail(ctx, F, d) {
    var pts = (d.trail || []).concat([[d.lat, d.lng]]), line = [];
    pts.forEach(function (p) { var s = fwd(F, p[1], p[0]); if (s) line.push(s); });
    if (line.length < 2) return;
    ctx.beginPath();
    line.forEach(function (s, i) { if (i) ctx.lineTo(s[0], s[1]); else ctx.moveTo(s[0], s[1]); });
    ctx.strokeStyle = 'rgba(0,0,0,.55)'; ctx.lineWidth = 3; ctx.stroke();
    ctx.strokeStyle = d.color || '#fff'; ctx.lineWidth = 1.2; ctx.stroke();
  }

  // Markers to draw, in drawing order: [x, y, r, record] for every visible record.
  function placeMarkers(F, pts, W, H, k) {
    var drawn = [];
    pts.forEach(function (list) {
      for (var i = 0; i < list.length; i++) {
        var d = list[i];
        if (typeof d.lat !== 'number' || !isFinite(d.lat)) continue;
        var p = fwd(F, d.lng, d.lat);
        if (!p || !(p[0] >= -10 && p[1] >= -10 && p[0] <= W + 10 && p[1] <= H + 10)) continue;
        drawn.push([p[0], p[1], markerRadius(d, k), d]);
      }
    });
    return drawn;
  }

  // Nearest entry closer than max(reach, r + pad); the first drawn wins a tie.
  function nearest(drawn, x, y, reach, pad) {
    var best = null, bestD = Infinity;
    for (var i = 0; i < drawn.length; i++) {
      var e = drawn[i], d = Math.hypot(e[0] - x, e[1] - y);
      if (d < Math.max(reach, e[2] + pad) && d < bestD) { best = e; bestD = d; }
    }
    return best;
  }

  function hit(drawn, x, y) { var e = nearest(drawn, x, y, 9, 3); return e ? e[3] : null; }

  function hoverCursor(drawn, x, y, picking) {
    if (picking) return 'crosshair';
    return nearest(drawn, x, y, 8, 2) ? 'pointer' : 'grab';
  }

  // Zoom about (x, y) by f, k kept within 0.6 … 400; the place under (x, y) stays put.
  function zoomAt(V, W, H, x, y, f) {
    var k = Math.min(K_MAX, Math.max(K_MIN, V.k * f));
    var g = k / V.k;
    V.tx = (V.tx + W / 2 - x) * g - (W / 2 - x);
    V.ty = (V.ty + H / 2 - y) * g - (H / 2 - y);
    V.k = k;
  }

  // Area on screen from 25 sample points, or null when none lies inside the rim.
  function bounds(F, W, H) {
    var s = Infinity, n = -Infinity, w = Infinity, e = -Infinity, any = false;
    for (var i = 0; i <= 4; i++) {
      for (var j = 0; j <= 4; j++) {
        var p = inv(F, W * i / 4, H * j / 4);
        if (!p) continue;
        any = true;
        if (p[1] < s) s = p[1];
        if (p[1] > n) n = p[1];
        if (p[0] < w) w = p[0];
        if (p[0] > e) e = p[0];
      }
    }
    if (!any) return null;
    if (e - w > 300) { w = -180; e = 180; }
    return { s: s, n: n, w: w, e: e, span: Math.max(n - s, (e - w) * Math.cos((s + n) / 2 * D2R)) };
  }

  function coordText(p) {
    return p ? p[1].toFixed(3) + '°, ' + p[0].toFixed(3) + '°' : 'beyond the rim';
  }

  function pngName(date) {
    return 'vantorel-flat-map-' + date.toISOString().slice(0, 16).replace(':', '') + '.png';
  }

  // Stored centre and turn merged into a fresh view; zoom and pan always start anew.
  function restoreView(text) {
    var V = defaultView(), o = null;
    try { o = JSON.parse(text); } catch (e) { o = null; }
    if (o && typeof o === 'object') {
      ['lat0', 'lon0', 'rot'].forEach(function (f) {
        if (typeof o[f] === 'number' && isFinite(o[f])) V[f] = o[f];
      });
    }
    return V;
  }

  // Ids of the catalog's raster layers that have pixels, in catalog order.
  function rasterOrder(layers, rasters) {
    return layers.filter(function (l) { return l.kind === 'raster' && rasters[l.id]; })
      .map(function (l) { return l.id; });
  }

  var api = {
    defaultView: defaultView, capDpr: capDpr, steps: steps, derive: derive,
    fwd: fwd, inv: inv, fold: fold, lutKey: lutKey, makeLUT: makeLUT, round: round, blend: blend, compose: compose,
    createMap: createMap, pixels: pixels, picture: picture, poly: poly, tracePath: tracePath, GRID: GRID,
    drawGrid: drawGrid, landRings: landRings, markerRadius: markerRadius, screenHeading: screenHeading, ARROW_PX: ARROW_PX,
    placeMarkers: placeMarkers, hit: hit, hoverCursor: hoverCursor, zoomAt: zoomAt,
    bounds: bounds, coordText: coordText, pngName: pngName, restoreView: restoreView,
    rasterOrder: rasterOrder, NAVY: NAVY
  };
  VT.flat = api;


  /* ==== The page ==== */

  var BASES = [
    { key: 'marble', text: 'Blue Marble relief (NASA)', gibs: 'BlueMarble_ShadedRelief_Bathymetry', credit: 'NASA GIBS', land: false },
    { key: 'viirs', text: 'Yesterday from space (VIIRS)', gibs: 'VIIRS_SNPP_CorrectedReflectance_TrueColor', daily: true, credit: 'NASA GIBS', land: false },
    { key: 'esri', text: 'Satellite (Esri)', credit: 'Imagery © Esri, Maxar, Earthstar Geographics', land: false },
    { key: 'night', text: 'Earth at night', gibs: 'VIIRS_Black_Marble', credit: 'NASA GIBS', land: true },
    { key: 'dark', text: 'Dark (best for overlays)', credit: '', land: true }
  ];
  api.BASES = BASES;

  function baseByKey(key) {
    for (var i = 0; i < BASES.length; i++) if (BASES[i].key === key) return BASES[i];
    return BASES[0];
  }
  api.baseByKey = baseByKey;

  // Esri World Imagery at level 3: 8 × 8 tiles of 256 pixels; a failed tile stays empty.
  function esriMosaic() {
    var host = (VT.HOSTS && VT.HOSTS.esri) || '';
    var mosaic = VT.canvas(2048, 2048), g = mosaic.getContext('2d');
    var loads = [];
    for (var y = 0; y < 8; y++) {
      for (var x = 0; x < 8; x++) {
        loads.push((function (x, y) {
          return VT.img(host + '/ArcGIS/rest/services/World_Imagery/MapServer/tile/3/' + y + '/' + x)
            .then(function (im) { g.drawImage(im, 256 * x, 256 * y, 256, 256); }, function () { /* left empty */ });
        })(x, y));
      }
    }
    return Promise.all(loads).then(function () {
      var eq = VT.mercToEqui(mosaic);
      var c = VT.canvas(), cg = c.getContext('2d');
      cg.fillStyle = '#0a1e3c';
      cg.fillRect(0, 0, c.width, c.height);
      cg.drawImage(eq, 0, 0);
      return c;
    });
  }

  function storeGet(key) {
    try { return root.localStorage.getItem(key); } catch (e) { return null; }
  }
  function storeSet(key, value) {
    try { root.localStorage.setItem(key, value); } catch (e) { /* storage full or off */ }
  }

  function startPage(doc) {
    var el = doc.getElementById('view');
    var cv = doc.getElementById('flat');
    var ctx = cv.getContext('2d');
    var off = doc.createElement('canvas');
    var og = off.getContext('2d');
    var img = null;
    var m = createMap({ dpr: root.devicePixelRatio });
    m.V = restoreView(storeGet('vt.fview'));
    var V = m.V;
    // What a shared address asks for (share-link.js): layers, base, instant and view. The stored
    // view is kept until the user changes the centre or the turn.
    var shared = VT.mapPage.readAddress(BASES);
    var sharedView = VT.share ? VT.share.readFlat(root.location.hash) : null;
    var heldView = null;
    if (sharedView) {
      V.lat0 = sharedView.lat0; V.lon0 = sharedView.lon0; V.rot = sharedView.rot; V.k = sharedView.k;
      heldView = JSON.stringify({ lat0: V.lat0, lon0: V.lon0, rot: V.rot });
    }
    var page = null;

    var pts = new Map();
    var arrowLayer = new Set(); // the records of layers drawn as arrows
    var drawn = [];
    var track = null;
    var ringed = null;  // the chosen satellite
    var names = [];     // the names drawn: [[x, y, name, dot px], ...]
    var baseKey = 'marble';
    var showGrid = true, showLand = true, land = null;
    var picking = false;
    var fullTimer = null, wheelTimer = null;
    var engine = null;
    // The gesture side (flat-gesture.js): what the offscreen picture was composed for, its
    // step, and the timer that draws a fast pass once a gesture rests.
    var G = VT.flatGesture;
    var shown = null, shownStep = 1;
    var rest = G.restTimer(function () { render(false); });

    function frame() { return derive(V, m.W, m.H); }

    function isArrows(id) { return !!(VT.byId && VT.byId[id] && VT.byId[id].mark === 'arrow'); }
    function arrowsOf() {
      arrowLayer = new Set();
      pts.forEach(function (list, id) { if (isArrows(id)) list.forEach(function (d) { arrowLayer.add(d); }); });
    }

    // One full pass at the next frame, however many ask before it.
    var passFrame = null;
    function passSoon() {
      if (passFrame !== null) return;
      passFrame = root.requestAnimationFrame(function () { passFrame = null; render(true); });
    }

    function moved() { if (engine) engine.moved(); }

    // A pass: build or reuse the table for the pass's step, blend into the offscreen
    // canvas and draw it. During a gesture (the rest timer running) a pass asked for by
    // new data waits for the gesture to rest, and the frame moves the last picture instead.
    function render(full) {
      // An empty view (no width, or no height in a window shorter than the header) has nothing to draw.
      if (!m.W || !m.H) return;
      if (rest.running() && gestureFrame(false)) return;
      var st = steps(m.dpr), step = full ? st.full : st.fast;
      makeLUT(m, step);
      // Blend straight into the image data of the offscreen canvas.
      if (!img || img.width !== m.lw || img.height !== m.lh) {
        img = og.createImageData(m.lw, m.lh);
        m.out = new Uint32Array(img.data.buffer, img.data.byteOffset, m.lw * m.lh);
      }
      compose(m, full ? '' : 'fast');
      if (off.width !== m.lw || off.height !== m.lh) { off.width = m.lw; off.height = m.lh; }
      og.putImageData(img, 0, 0);
      shown = G.snapshot(V, m.W, m.H, m.dpr);
      shownStep = step;
      paint(G.IDENTITY);
      if (!full) {
        clearTimeout(fullTimer);
        fullTimer = setTimeout(function () { fullTimer = null; render(true); }, 220);
      }
    }

    // A gesture frame: the last picture through the screen transform of the gesture, with
    // rim, lines and markers at the view as it is now. A frame of a move (re)starts the
    // rest timer, so the fast pass comes once the gesture rests; a pending full pass waits.
    // False (and nothing drawn) when the picture does not fit the view any more.
    function gestureFrame(isMove) {
      var T = G.transform(shown, V, m.W, m.H, m.dpr);
      if (!T) return false;
      clearTimeout(fullTimer);
      fullTimer = null;
      paint(T);
      if (isMove) rest.move();
      return true;
    }

    // A pan or zoom of a gesture: a gesture frame, or a fast pass when there is no picture
    // to move yet.
    function gestureMoved() {
      if (!m.W || !m.H) return;
      if (!gestureFrame(true)) render(false);
    }

    // Draw a frame: the offscreen picture through T (CSS pixels; identity for a pass),
    // then rim, graticule, land, track and markers at the current view.
    function paint(T) {
      var F = frame();
      ctx.setTransform(1, 0, 0, 1, 0, 0);
      ctx.fillStyle = '#02060c';
      ctx.fillRect(0, 0, cv.width, cv.height);
      // Picture at device resolution; a fast pass is stretched smoothly. Each cell is
      // shownStep device pixels wide; the last row and column may run past the edge.
      ctx.imageSmoothingEnabled = true;
      ctx.setTransform(T.f, 0, 0, T.f, T.ex * m.dpr, T.ey * m.dpr);
      ctx.drawImage(off, 0, 0, off.width * shownStep, off.height * shownStep);

      // Lines and markers in CSS pixels.
      ctx.setTransform(m.dpr, 0, 0, m.dpr, 0, 0);
      ctx.beginPath();
      ctx.arc(F.cx, F.cy, PI * F.S, 0, 2 * PI);
      ctx.strokeStyle = 'rgba(61,255,162,.5)';
      ctx.lineWidth = 1.2;
      ctx.stroke();
      if (showGrid) drawGrid(ctx, F);
      if (showLand && land) poly(ctx, F, land, 'rgba(255,255,255,.55)', 0.7);
      if (track) { poly(ctx, F, [track], 'rgba(0,0,0,.7)', 4); poly(ctx, F, [track], '#ffe14d', 2); }
      drawn = placeMarkers(F, pts, m.W, m.H, V.k);
      var named = [], ringAt = null;
      // Aircraft trails first, under every marker.
      pts.forEach(function (list, id) {
        if (!isArrows(id)) return;
        for (var j = 0; j < list.length; j++) if (list[j].trail && list[j].trail.length) drawTrail(ctx, F, list[j]);
      });
      for (var i = 0; i < drawn.length; i++) {
        var d = drawn[i], rec = d[3];
        var turn = arrowLayer.has(rec) ? screenHeading(F, rec) : NaN;
        if (isFinite(turn)) { drawArrow(ctx, d[0], d[1], turn, ARROW_PX, rec.color); continue; }
        ctx.beginPath();
        ctx.arc(d[0], d[1], d[2], 0, 2 * PI);
        ctx.fillStyle = rec.color || '#fff';
        ctx.fill();
        if (rec.gone) { ctx.strokeStyle = '#fff'; ctx.lineWidth = 1; ctx.stroke(); }
        // A satellite's dark rim, just outside its dot, keeps it apart from bright ground.
        else if (rec.satrec) {
          ctx.beginPath();
          ctx.arc(d[0], d[1], d[2] + 0.5, 0, 2 * PI);
          ctx.strokeStyle = 'rgba(0,0,0,.7)'; ctx.lineWidth = 1; ctx.stroke();
        }
        if (rec === ringed) ringAt = d;
      }
      if (ringAt) {
        ctx.beginPath();
        ctx.arc(ringAt[0], ringAt[1], RING_RADIUS, 0, 2 * PI);
        ctx.strokeStyle = '#000'; ctx.lineWidth = 4; ctx.stroke();
        ctx.strokeStyle = '#ffe14d'; ctx.lineWidth = 2; ctx.stroke();
      }
      pts.forEach(function (list, id) {
        if (!VT.byId || !VT.byId[id] || !VT.byId[id].label) return;
        placeMarkers(F, [list], m.W, m.H, V.k).forEach(function (e) { named.push([e[0], e[1], e[3].name, e[2] * 2]); });
      });
      names = VT.spacedLabels(named);
      ctx.font = 'bold 12px sans-serif';
      ctx.textBaseline = 'middle';
      ctx.lineWidth = 3;
      ctx.strokeStyle = 'rgba(0,0,0,.8)';
      ctx.fillStyle = '#fff';
      names.forEach(function (n) {
        var x = n[0] + n[3] / 2 + 4;
        ctx.strokeText(n[2], x, n[1]);
        ctx.fillText(n[2], x, n[1]);
      });
      var fview = JSON.stringify({ lat0: V.lat0, lon0: V.lon0, rot: V.rot });
      if (fview !== heldView) { heldView = null; storeSet('vt.fview', fview); }
      if (page) page.changed();
    }

    function size() {
      m.W = el.clientWidth; m.H = el.clientHeight;
      cv.width = Math.floor(m.W * m.dpr);
      cv.height = Math.floor(m.H * m.dpr);
      cv.style.width = m.W + 'px';
      cv.style.height = m.H + 'px';
      render(true);
    }

    function setCentre(lat, lon) {
      V.lat0 = lat; V.lon0 = lon; V.k = 1; V.tx = 0; V.ty = 0;
      m.lutKey = '';
      render(true);
      moved();
    }

    // A place found by the search field: the map centred on it (the projection's own
    // centre, where it is truest) and zoomed in to at least FIND_ZOOM.
    function flyTo(lat, lon) {
      V.lat0 = lat; V.lon0 = lon; V.rot = 0; V.k = Math.max(V.k, FIND_ZOOM); V.tx = 0; V.ty = 0;
      doc.getElementById('rot').value = '0';
      m.lutKey = '';
      render(true);
      moved();
    }

    /* Base imagery */

    // keep: the base comes from the address; the stored one stays.
    function loadBase(key, keep) {
      var b = baseByKey(key);
      baseKey = b.key;
      if (!keep) storeSet('vt.fbase', baseKey);
      m.base = null;
      render(true);
      var cr = doc.getElementById('basecr');
      if (b.key === 'dark') {
        cr.textContent = '';
        showLand = true;
        render(true);
        return;
      }
      cr.textContent = b.credit;
      new Promise(function (ok) {
        ok(b.gibs ? VT.gibs(b.gibs, !!b.daily, 'image/jpeg').then(function (r) { return r.canvas; }) : esriMosaic());
      }).then(function (canvas) {
        if (baseKey !== b.key) return;
        m.base = picture(m, canvas);
        showLand = b.land;
        render(true);
      }).catch(function () {
        if (baseKey !== b.key) return;
        m.base = null;
        showLand = true;
        render(true);
      });
    }

    /* View interface */

    var view = {
      // A kept frame of the clock (core.js) is drawn at the map's picture size; the frames of
      // one step come layer by layer, and one full pass at the next frame shows them all.
      raster: function (id, shown, op) {
        var px;
        try { px = picture(m, shown.draw ? shown.draw(m.EW, m.EH) : shown); } catch (e) { return; }
        var isNew = m.order.indexOf(id) < 0;
        m.rasters[id] = { px: px, op: op };
        if (isNew) m.order = rasterOrder(VT.LAYERS || [], m.rasters);
        if (shown.draw) passSoon(); else render(true);
      },
      opacity: function (id, v) {
        if (!m.rasters[id]) return;
        m.rasters[id].op = v;
        render(false);
      },
      points: function (id, list) {
        pts.set(id, list || []);
        arrowsOf();
        render(true);
      },
      clear: function (id) {
        delete m.rasters[id];
        m.order = m.order.filter(function (x) { return x !== id; });
        pts.delete(id);
        arrowsOf();
        render(true);
      },
      center: function () {
        var p = inv(frame(), m.W / 2, m.H / 2);
        return p ? { lat: p[1], lng: p[0] } : { lat: V.lat0, lng: V.lon0 };
      },
      bounds: function () { return bounds(frame(), m.W, m.H); },
      satEvery: 4000
    };

    /* Clicks and gestures */

    function setPicking(on) {
      picking = on;
      cv.style.cursor = on ? 'crosshair' : '';
    }

    function click(x, y) {
      var p = inv(frame(), x, y);
      if (picking) {
        setPicking(false);
        if (p) setCentre(p[1], p[0]);
        return;
      }
      page.choose(hit(drawn, x, y));
      doc.getElementById('coord').textContent = coordText(p);
    }

    var ptrs = new Map();
    var lastUp = null;
    var g = { x: 0, y: 0, tx: 0, ty: 0, k: 1, dist: 0, moved: false };

    function spread() {
      var a = Array.from(ptrs.values());
      return a.length === 2 ? Math.hypot(a[0].x - a[1].x, a[0].y - a[1].y) : 0;
    }

    function restart(x, y, keepMoved) {
      g.x = x; g.y = y; g.tx = V.tx; g.ty = V.ty; g.k = V.k; g.dist = spread();
      if (!keepMoved) g.moved = false;
    }

    cv.addEventListener('pointerdown', function (ev) {
      try { cv.setPointerCapture(ev.pointerId); } catch (e) { /* capture not offered */ }
      ptrs.set(ev.pointerId, { x: ev.offsetX, y: ev.offsetY });
      restart(ev.offsetX, ev.offsetY, false);
    });

    cv.addEventListener('pointermove', function (ev) {
      if (!ptrs.size) { cv.style.cursor = hoverCursor(drawn, ev.offsetX, ev.offsetY, picking); return; }
      if (!ptrs.has(ev.pointerId)) return;
      ptrs.set(ev.pointerId, { x: ev.offsetX, y: ev.offsetY });
      if (ptrs.size === 2 && g.dist > 0) {
        var want = Math.min(K_MAX, Math.max(K_MIN, g.k * spread() / g.dist));
        zoomAt(V, m.W, m.H, m.W / 2, m.H / 2, want / V.k);
        g.moved = true;
        gestureMoved();
        return;
      }
      var dx = ev.offsetX - g.x, dy = ev.offsetY - g.y;
      if (Math.abs(dx) + Math.abs(dy) > 3) g.moved = true;
      if (g.moved) {
        V.tx = g.tx + dx; V.ty = g.ty + dy;
        gestureMoved();
      }
    });

    function release(ev) {
      if (!ptrs.delete(ev.pointerId)) return;
      lastUp = { x: ev.offsetX, y: ev.offsetY };
      if (!ptrs.size) {
        if (g.moved) moved();
        else click(ev.offsetX, ev.offsetY);
        return;
      }
      if (ptrs.size === 1) {
        var rest = ptrs.values().next().value;
        restart(rest.x, rest.y, true);
      }
    }
    cv.addEventListener('pointerup', release);
    cv.addEventListener('pointercancel', release);

    // A wheel turn or a key press moved the view: the engine hears of it once they rest.
    function stepped() {
      gestureMoved();
      clearTimeout(wheelTimer);
      wheelTimer = setTimeout(moved, 500);
    }

    cv.addEventListener('wheel', function (ev) {
      ev.preventDefault();
      zoomAt(V, m.W, m.H, ev.offsetX, ev.offsetY, Math.exp(-0.0015 * ev.deltaY));
      stepped();
    }, { passive: false });

    // Mouse events carry whole-pixel offsets; the pointer release just before has the exact spot.
    cv.addEventListener('dblclick', function (ev) {
      var at = { x: ev.offsetX, y: ev.offsetY };
      if (lastUp && Math.abs(lastUp.x - at.x) <= 1 && Math.abs(lastUp.y - at.y) <= 1) at = lastUp;
      zoomAt(V, m.W, m.H, at.x, at.y, 2);
      gestureMoved();
      moved();
    });

    /* Start-up */

    // The frame around the map (map-page.js). The keyboard: arrow keys pan by an eighth of
    // the view, + and − zoom about the middle, Tab walks the markers drawn.
    page = VT.mapPage(doc, {
      view: view, shared: shared, title: 'Flat map', el: el,
      orbit: function (samples) {
        track = (samples || []).map(function (s) { return [s[1], s[0]]; });
        render(true);
      },
      highlight: function (d) {
        ringed = d || null;
        if (m.W && m.H && shown) paint(G.IDENTITY);
      },
      keys: {
        move: function (x, y) {
          var d = Math.min(m.W, m.H) / 8;
          V.tx -= x * d; V.ty -= y * d;
          stepped();
        },
        zoom: function (dir) {
          zoomAt(V, m.W, m.H, m.W / 2, m.H / 2, dir > 0 ? 1.25 : 0.8);
          stepped();
        },
        markers: function () {
          var F = frame(), out = [];
          pts.forEach(function (list, id) {
            out.push({ id: id, items: placeMarkers(F, [list], m.W, m.H, V.k).map(function (e) { return [e[0], e[1], e[3]]; }) });
          });
          return out;
        },
        where: function (d) {
          var p = fwd(frame(), d.lng, d.lat);
          return p && p[0] >= 0 && p[1] >= 0 && p[0] <= m.W && p[1] <= m.H ? [p[0], p[1]] : null;
        }
      },
      base: function () { return baseKey; },
      hash: function () { return VT.share.flatHash(V, frame().S); },
      find: { flyTo: flyTo, stays: 'the map' },
      // A saved video's frame: the map drawn now, in full.
      picture: function () { render(true); return cv; },
      name: 'flat-map'
    });
    engine = page.engine;

    baseKey = shared.base || baseByKey(storeGet('vt.fbase')).key;
    VT.mapPage.baseSelector(doc.getElementById('base'), BASES, baseKey, loadBase);

    var rot = doc.getElementById('rot');
    var centre = doc.getElementById('center');
    var notice = page.notice;
    centre.addEventListener('change', function () {
      var v = centre.value;
      centre.value = '';
      var fixed = { n: [90, 0], s: [-90, 0], eq: [0, 0] }[v];
      if (fixed) {
        V.rot = 0;
        rot.value = '0';
        setCentre(fixed[0], fixed[1]);
      } else if (v === 'me') {
        VT.myLocation(notice, setCentre);
      } else if (v === 'pick') {
        setPicking(true);
      }
    });

    rot.value = String(V.rot);
    rot.addEventListener('input', function () {
      V.rot = Number(rot.value);
      render(false);
    });

    doc.getElementById('grid').addEventListener('change', function (ev) {
      showGrid = ev.target.checked;
      render(true);
    });

    doc.getElementById('home').addEventListener('click', function () {
      V.k = 1; V.tx = 0; V.ty = 0;
      render(true);
      moved();
    });

    doc.getElementById('png').addEventListener('click', function () {
      var a = doc.createElement('a');
      a.download = pngName(new Date());
      a.href = cv.toDataURL('image/png');
      doc.body.appendChild(a);
      a.click();
      a.remove();
    });

    root.addEventListener('resize', size);

    root.fetch('data/land-110m.json').then(function (r) {
      if (!r.ok) throw new Error('HTTP ' + r.status);
      return r.json();
    }).then(function (topo) {
      land = landRings(root.topojson.feature(topo, topo.objects.land));
      render(true);
    }).catch(function () { /* no outline is drawn */ });

    size();
    if (sharedView) {
      var S = frame().S;
      V.tx = sharedView.px * S; V.ty = sharedView.py * S;
      render(true);
    }
    loadBase(baseKey, !!shared.base);
    page.start();
    page.share();

    // Handles for tests and the console.
    api.page = { map: m, pts: pts, view: view, engine: engine, bar: page.bar, video: page.video, link: page.link, render: render, click: click,
      drawn: function () { return drawn; }, state: function () {
        return { baseKey: baseKey, showGrid: showGrid, showLand: showLand, picking: picking, land: !!land, track: track,
          ringed: ringed, names: names.map(function (n) { return n[2]; }) };
      } };
  }

  if (typeof module === 'object' && module.exports) module.exports = api;
  if (root.document && root.document.getElementById('flat') && root.document.getElementById('view')) startPage(root.document);
})(typeof window !== 'undefined' ? window : globalThis);
