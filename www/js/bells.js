// Bell tower atlas: the bell inventory on a Leaflet map over satellite imagery.
// One canvas draws every tower; filters by status and source, an accent-blind
// search, a card per tower with its links and a synthesised bell, and a live
// look-up of the towers in view from OpenStreetMap.
//
// The first half is pure (text, numbers, HTML strings) and hangs on VT.atlas so
// node tests can call it; the second half runs the page when bells.html loads.
(function (root) {
  'use strict';
  var VT = root.VT = root.VT || {};
  var A = VT.atlas = VT.atlas || {};

  /* ==== Constants ==== */

  A.COLOURS = { standing: '#f4d35e', ruin: '#ee964b', gone: '#c0c0c0', unknown: '#7fb3ff' };
  A.OTHER_DOT = '#fff';
  A.LIVE_FILL = '#4dff9a';
  A.LIVE_RING = '#003';
  A.DARK_RING = 'rgba(0,0,0,.6)';
  A.SOURCES = [[1, 'OpenStreetMap'], [2, 'Wikidata'], [4, 'Dove’s Guide'], [8, 'OpenHistoricalMap']];
  A.DEFAULT_STATUS = ['standing', 'ruin', 'gone'];
  A.PICK_PX = 12;         // a click picks the nearest dot closer than this
  A.LIST_MAX = 300;       // result buttons listed
  A.FIT_MAX = 2000;       // the map fits the matches only below this many
  A.FIT_ZOOM = 15;
  A.FIT_PAD = 30;
  A.TOWER_ZOOM = 16;      // zoom for a tower opened from the list or the fragment
  A.SEARCH_MS = 200;
  A.FRAGMENT_DEG = 0.001; // a fragment this close to a tower opens its card
  A.LIVE_ZOOM = 8;        // the live look-up needs at least this zoom
  A.ZOOM_MSG_MS = 2500;
  A.TEXT = {
    loading: 'Loading the inventory…',
    live: 'Look up live from OpenStreetMap',
    closer: 'Zoom in closer first (to a region or city)',
    asking: 'Asking OpenStreetMap…',
    found: ' found live here (green)',
    busy: 'OpenStreetMap is busy, try again in a minute',
    hint: 'Type a name, town or country to search, or click a dot on the map.',
    unnamed: 'Bell tower'
  };
  // Tag filters of the live look-up, each a key and value.
  A.LIVE_TAGS = [
    ['tower:type', 'bell_tower'], ['building', 'bell_tower'], ['building', 'campanile'],
    ['man_made', 'campanile'], ['was:tower:type', 'bell_tower'],
    ['demolished:tower:type', 'bell_tower'], ['destroyed:tower:type', 'bell_tower']
  ];
  // Bell partials: multiple of the strike note, peak gain, decay time in seconds.
  A.PARTIALS = [
    [0.5, 1, 4.5], [1, 0.8, 3.2], [1.2, 0.55, 2.6], [1.5, 0.4, 2],
    [2, 0.7, 2.2], [2.5, 0.25, 1.4], [3, 0.2, 1.1], [4, 0.12, 0.8]
  ];
  A.NO_TENOR_HZ = 293.66;

  function esc(s) { return VT.esc(s == null ? '' : String(s)); }
  function num(n) { return Number(n).toLocaleString(); }
  function text(v) { return v == null ? '' : String(v); }
  function own(o, k) { return Object.prototype.hasOwnProperty.call(o, k); }

  /* ==== Search text ==== */

  // Lower-cased, decomposed and without combining marks, so "Église" meets "eglise".
  A.fold = function (s) {
    return String(s == null ? '' : s).toLowerCase().normalize('NFD').replace(/[\u0300-\u036f]/g, '');
  };

  A.words = function (q) {
    var t = A.fold(q).trim();
    return t ? t.split(/\s+/) : [];
  };

  // The searched text of a row: name, place, detail and, when known, its country.
  A.haystack = function (row, country) {
    return A.fold(text(row[2]) + ' ' + text(row[7]) + ' ' + text(row[6]) + (country ? ' ' + country : ''));
  };

  // Rows given their country per slice of the page's work (a few milliseconds each).
  A.COUNTRY_SLICE = 10000;

  // The searched texts of the rows, each with the country of its position (of(lat, lng)
  // from country-of.js; none without it).
  A.haystacks = function (rows, of) {
    return rows.map(function (r) { return A.haystack(r, of ? of(r[0], r[1]) : ''); });
  };

  A.hasWords = function (hay, words) {
    for (var i = 0; i < words.length; i++) if (hay.indexOf(words[i]) < 0) return false;
    return true;
  };

  /* ==== Tenor note ==== */

  var SEMI = { C: -9, D: -7, E: -5, F: -4, G: -2, A: 0, B: 2 };

  // Strike frequency of a tenor text: its first capital A-G with an optional sign,
  // in the octave from C 130.81 Hz to B 246.94 Hz; 293.66 Hz without a note.
  A.tenorHz = function (tenor) {
    var m = /([A-G])\s*([♭b♯#]?)/.exec(String(tenor || ''));
    if (!m) return A.NO_TENOR_HZ;
    var n = SEMI[m[1]] + (m[2] === '♭' || m[2] === 'b' ? -1 : m[2] === '♯' || m[2] === '#' ? 1 : 0);
    return 440 * Math.pow(2, (n - 12) / 12);
  };

  /* ==== Map geometry ==== */

  A.radius = function (z) { return z < 4 ? 1.6 : z < 7 ? 2.6 : z < 11 ? 4 : 6; };

  // Bounds {s, w, n, e} grown by 5 % of their height and width on every side.
  A.grow = function (b) {
    var dy = (b.n - b.s) * 0.05, dx = (b.e - b.w) * 0.05;
    return { s: b.s - dy, w: b.w - dx, n: b.n + dy, e: b.e + dx };
  };

  // The longitude at which a tower shows inside bounds (itself, +360 or -360), or null.
  A.plotLng = function (lat, lng, b) {
    if (!(lat >= b.s && lat <= b.n)) return null;
    if (lng >= b.w && lng <= b.e) return lng;
    if (lng + 360 >= b.w && lng + 360 <= b.e) return lng + 360;
    if (lng - 360 >= b.w && lng - 360 <= b.e) return lng - 360;
    return null;
  };

  // Index of the hit nearest to (x, y) closer than max pixels; the earlier wins a tie.
  A.nearest = function (hx, hy, count, x, y, max) {
    var best = -1, bd = max * max;
    for (var i = 0; i < count; i++) {
      var dx = hx[i] - x, dy = hy[i] - y, d = dx * dx + dy * dy;
      if (d < bd) { bd = d; best = i; }
    }
    return best;
  };

  /* ==== Dot stamping ==== */

  // Dots are stamped into one pixel buffer from precomputed coverage masks instead of
  // being filled as one canvas path each: with 100,000 dots and more, rasterising paths
  // is what a redraw would cost.

  // [r, g, b, alpha 0-1] of "#rgb", "#rrggbb" or "rgba(r,g,b,a)".
  A.rgba = function (css) {
    var m = /^#([0-9a-f]{3}|[0-9a-f]{6})$/i.exec(css);
    if (m) {
      var h = m[1].length === 3 ? m[1].replace(/./g, '$&$&') : m[1];
      return [parseInt(h.slice(0, 2), 16), parseInt(h.slice(2, 4), 16), parseInt(h.slice(4, 6), 16), 1];
    }
    m = /^rgba?\(\s*([\d.]+)\s*,\s*([\d.]+)\s*,\s*([\d.]+)\s*(?:,\s*([\d.]+)\s*)?\)$/.exec(css);
    if (m) return [Number(m[1]), Number(m[2]), Number(m[3]), m[4] === undefined ? 1 : Number(m[4])];
    return [255, 255, 255, 1];
  };

  var QUARTERS = 4, SAMPLES = 4, MASKS = {};

  // Coverage of a disc of radius r device pixels, or with w > 0 of its outline w pixels
  // wide, for the centre at each quarter-pixel position inside its pixel: per position
  // the covered pixels as offsets from the centre's pixel and a coverage from 1 to 255.
  A.mask = function (r, w) {
    var key = r + '/' + w;
    if (MASKS[key]) return MASKS[key];
    var reach = Math.ceil(r + w / 2) + 1, out = [];
    for (var qy = 0; qy < QUARTERS; qy++) {
      for (var qx = 0; qx < QUARTERS; qx++) {
        var cx = (qx + 0.5) / QUARTERS, cy = (qy + 0.5) / QUARTERS, dx = [], dy = [], cov = [];
        for (var b = -reach; b <= reach; b++) {
          for (var a = -reach; a <= reach; a++) {
            var hit = 0;
            for (var sy = 0; sy < SAMPLES; sy++) {
              for (var sx = 0; sx < SAMPLES; sx++) {
                var px = a + (sx + 0.5) / SAMPLES - cx, py = b + (sy + 0.5) / SAMPLES - cy;
                var d = Math.sqrt(px * px + py * py);
                if (w > 0 ? d >= r - w / 2 && d <= r + w / 2 : d <= r) hit++;
              }
            }
            if (hit) { dx.push(a); dy.push(b); cov.push(Math.round(hit / (SAMPLES * SAMPLES) * 255)); }
          }
        }
        // Fully covered pixels first: they are written without reading what lies under them.
        var order = cov.map(function (_, k) { return k; }).sort(function (i, j) { return (cov[j] === 255) - (cov[i] === 255) || i - j; });
        out.push({
          dx: Int16Array.from(order, function (k) { return dx[k]; }),
          dy: Int16Array.from(order, function (k) { return dy[k]; }),
          a: Uint8Array.from(order, function (k) { return cov[k]; }),
          full: cov.filter(function (v) { return v === 255; }).length,
          reach: reach, w: 0, off: null
        });
      }
    }
    MASKS[key] = out;
    return out;
  };

  // Offsets of a mask's pixels in an image w pixels wide, kept for the last width used.
  function offsets(m, w) {
    if (m.w !== w) {
      m.off = Int32Array.from(m.a, function (_, k) { return m.dy[k] * w + m.dx[k]; });
      m.w = w;
    }
    return m.off;
  }

  // Byte order of 32-bit pixels: shifts of red, green, blue and alpha.
  var LE = new Uint8Array(new Uint32Array([1]).buffer)[0] === 1;
  var SR = LE ? 0 : 24, SG = LE ? 8 : 16, SB = LE ? 16 : 8, SA = LE ? 24 : 0;

  // Source-over tables by (source alpha << 8 | destination alpha): the resulting alpha,
  // and the source's share of the resulting colour, both 0-255. Pixels are not premultiplied.
  var OVER_A = new Uint8Array(65536), OVER_K = new Uint8Array(65536);
  for (var sa = 0; sa < 256; sa++) {
    for (var da = 0; da < 256; da++) {
      var oa = sa / 255 + da / 255 * (1 - sa / 255);
      OVER_A[sa << 8 | da] = Math.round(oa * 255);
      OVER_K[sa << 8 | da] = oa ? Math.round(sa / 255 / oa * 255) : 0;
    }
  }

  // Paint a mask centred at device pixel (x, y) over 32-bit pixels p (Int32Array, w by h) in colour
  // c = [r, g, b, alpha 0-1].
  A.stamp = function (p, w, h, x, y, mask, c) {
    var ix = Math.floor(x), iy = Math.floor(y);
    var qx = Math.min(QUARTERS - 1, Math.floor((x - ix) * QUARTERS));
    var qy = Math.min(QUARTERS - 1, Math.floor((y - iy) * QUARTERS));
    var m = mask[qy * QUARTERS + qx], mx = m.dx, my = m.dy, ma = m.a;
    var R = c[0], G = c[1], B = c[2], ca = Math.round(c[3] * 255);
    var rgb = R << SR | G << SG | B << SB;
    for (var k = 0; k < ma.length; k++) {
      var px = ix + mx[k], py = iy + my[k];
      if (px < 0 || py < 0 || px >= w || py >= h) continue;
      var q = py * w + px, a = ca === 255 ? ma[k] : (ma[k] * ca + 127) / 255 | 0;
      // Fully covered pixels are written without reading what lies under them.
      if (a === 255) { p[q] = rgb | 255 << SA; continue; }
      var v = p[q], va = v >>> SA & 255;
      if (va === 0) { p[q] = rgb | a << SA; continue; }
      var j = a << 8 | va, s1 = OVER_K[j], s2 = 255 - s1;
      p[q] = ((R * s1 + (v >>> SR & 255) * s2) / 255 | 0) << SR |
        ((G * s1 + (v >>> SG & 255) * s2) / 255 | 0) << SG |
        ((B * s1 + (v >>> SB & 255) * s2) / 255 | 0) << SB |
        OVER_A[j] << SA;
    }
  };

  // The fast pass for opaque fills without outlines: pixels of 16 bits, a palette index
  // (1-255, 0 for none) over a coverage, half the memory traffic of 32-bit pixels. Where
  // two dots share a pixel the coverage adds up as source over, and the colour is the
  // one with the larger share.
  A.stamp16 = function (p, w, h, x, y, mask, idx) {
    var ix = Math.floor(x), iy = Math.floor(y);
    var qx = Math.min(QUARTERS - 1, Math.floor((x - ix) * QUARTERS));
    var qy = Math.min(QUARTERS - 1, Math.floor((y - iy) * QUARTERS));
    var m = mask[qy * QUARTERS + qx], mx = m.dx, my = m.dy, ma = m.a, hi = idx << 8, k, q, a, v, va, j;
    if (ix >= m.reach && iy >= m.reach && ix + m.reach < w && iy + m.reach < h) {
      // Wholly inside: straight offsets, no clipping.
      var off = offsets(m, w), base = iy * w + ix, n = ma.length;
      for (k = 0; k < m.full; k++) p[base + off[k]] = hi | 255;
      for (; k < n; k++) {
        q = base + off[k]; a = ma[k]; v = p[q]; va = v & 255;
        if (va === 0) { p[q] = hi | a; continue; }
        j = a << 8 | va;
        p[q] = ((v >> 8) === idx || OVER_K[j] >= 128 ? hi : v & 0xff00) | OVER_A[j];
      }
      return;
    }
    for (k = 0; k < ma.length; k++) {
      var px = ix + mx[k], py = iy + my[k];
      if (px < 0 || py < 0 || px >= w || py >= h) continue;
      q = py * w + px; a = ma[k];
      if (a === 255) { p[q] = hi | 255; continue; }
      v = p[q]; va = v & 255;
      if (va === 0) { p[q] = hi | a; continue; }
      j = a << 8 | va;
      p[q] = ((v >> 8) === idx || OVER_K[j] >= 128 ? hi : v & 0xff00) | OVER_A[j];
    }
  };

  // Turn 16-bit palette pixels into 32-bit pixels; palette[i] is [r, g, b].
  A.resolve = function (p, out, palette) {
    var rgb = palette.map(function (c) { return c ? c[0] << SR | c[1] << SG | c[2] << SB : 0; });
    for (var q = 0; q < p.length; q++) {
      var v = p[q];
      if (v) out[q] = rgb[v >> 8] | (v & 255) << SA;
    }
  };

  /* ==== Address fragment ==== */

  // "#lat,lng" as two finite numbers, or null (three numbers, text, empty parts).
  A.readFragment = function (hash) {
    var parts = String(hash || '').replace(/^#/, '').split(',');
    if (parts.length !== 2) return null;
    var out = [];
    for (var i = 0; i < 2; i++) {
      var p = parts[i].trim();
      var v = p === '' ? NaN : Number(p);
      if (!isFinite(v)) return null;
      out.push(v);
    }
    return out;
  };

  A.fragment = function (lat, lng) { return '#' + lat.toFixed(5) + ',' + lng.toFixed(5); };

  // Row nearest to a position by the sum of absolute differences: {i, d}, first on a tie.
  A.closest = function (rows, lat, lng) {
    var best = -1, bd = Infinity;
    for (var i = 0; i < rows.length; i++) {
      var d = Math.abs(rows[i][0] - lat) + Math.abs(rows[i][1] - lng);
      if (d < bd) { bd = d; best = i; }
    }
    return { i: best, d: bd };
  };

  /* ==== Inventory ==== */

  // A usable inventory document: an object with a row array. Anything else counts as not built.
  A.usable = function (doc) {
    return !!doc && typeof doc === 'object' && Array.isArray(doc.t);
  };

  // A row that is a row at all, with a latitude and longitude as numbers on the Earth.
  A.placed = function (r) {
    return Array.isArray(r) && typeof r[0] === 'number' && typeof r[1] === 'number' && !!VT.position(r[0], r[1]);
  };

  // The inventory rows that can be placed; anything else in the list is skipped, never
  // drawn at 0° (a null latitude would otherwise read as the equator).
  A.rowsOf = function (doc) {
    return doc.t.filter(A.placed);
  };

  A.statusList = function (doc) {
    return Array.isArray(doc.status) ? doc.status.map(String) : [];
  };

  // Rows per status name, in the order of the status list.
  A.counts = function (status, rows) {
    var byIdx = status.map(function () { return 0; });
    for (var i = 0; i < rows.length; i++) {
      var k = rows[i][3];
      if (k >= 0 && k < byIdx.length && k === Math.floor(k)) byIdx[k]++;
    }
    var out = {};
    status.forEach(function (name, i) { out[name] = (own(out, name) ? out[name] : 0) + byIdx[i]; });
    return out;
  };

  A.colour = function (name) {
    return Object.prototype.hasOwnProperty.call(A.COLOURS, name) ? A.COLOURS[name] : null;
  };

  function dotSpan(name) {
    var c = A.colour(name);
    return c ? '<span style="color:' + c + '">●</span>' : '<span>●</span>';
  }

  A.summaryHtml = function (doc, status, counts, total) {
    var rows = total === undefined ? doc.t.length : total;
    var parts = status.map(function (name) {
      var c = A.colour(name);
      return '<span' + (c ? ' style="color:' + c + '"' : '') + '>● ' + num(counts[name] || 0) + ' ' + esc(name) + '</span>';
    });
    var built = new Date(Number(doc.built) * 1000);
    var sources = Array.isArray(doc.sources) ? doc.sources : [];
    return '<b>' + num(rows) + '</b> bell towers on record · ' + parts.join(' · ') +
      '<br><small>Inventory built ' + esc(isNaN(built) ? '' : VT.dateText(built.getTime())) +
      ' from ' + sources.map(esc).join(', ') + '</small>';
  };

  A.notBuiltHtml = function () {
    return 'The worldwide inventory has not been built on this server yet. Zoom in anywhere and press <b>' +
      A.TEXT.live + '</b> to see the bell towers there right now.';
  };

  // The inventory could not be fetched (offline, or the Vantorel site not
  // answering): the page asks again by itself. `words` is the failure in words.
  A.awayHtml = function (words) {
    return '<b>The bell tower inventory could not be fetched.</b> It loads here by itself when the connection is back.' +
      '<br><small>' + esc(words) + '</small>';
  };
  A.AWAY_KINDS = { offline: 1, stopped: 1, unfetched: 1 };
  A.RETRY_MS = 60000;

  A.filtersHtml = function (status) {
    var h = '<fieldset><legend class="bf-h">Show</legend>';
    status.forEach(function (name, i) {
      if (status.indexOf(name) !== i) return;
      h += '<label><input type="checkbox" checked data-st="' + esc(name) + '"> ' + dotSpan(name) + ' ' + esc(name) + '</label>';
    });
    h += '</fieldset><fieldset><legend class="bf-h">From</legend>';
    A.SOURCES.forEach(function (s) {
      h += '<label><input type="checkbox" checked data-src="' + s[0] + '"> ' + esc(s[1]) + '</label>';
    });
    return h + '</fieldset>';
  };

  /* ==== Filters and results ==== */

  // Indices of the shown rows. f: {on: flags by status index, mask: source bits on,
  // words: search words, hay: folded search texts by row index}.
  A.select = function (rows, f) {
    var out = [];
    for (var i = 0; i < rows.length; i++) {
      var r = rows[i];
      if (!f.on[r[3]] || !(r[4] & f.mask)) continue;
      if (f.words.length && !A.hasWords(f.hay[i], f.words)) continue;
      out.push(i);
    }
    return out;
  };

  // What an empty atlas says when the filters leave nothing to show, with the
  // button that undoes it (data-b: st every status, src every source); '' when
  // they leave something. statusOn: is any status ticked; mask: the sources ticked.
  A.emptyHtml = function (statusOn, mask) {
    var text, act;
    if (!statusOn) {
      text = 'Every kind of tower is switched off under Show, so the map and this list are empty. ' +
        'Tick standing, ruin or gone to see towers again.';
      act = ['st', 'Show every kind'];
    } else if (!mask) {
      text = 'Every source is switched off under From, so the map and this list are empty. ' +
        'Tick at least one source to see towers again.';
      act = ['src', 'Use every source'];
    } else return '';
    return '<div class="empty" role="status"><p>' + esc(text) + '</p><p><button type="button" class="btn" data-b="' +
      act[0] + '">' + esc(act[1]) + '</button></p></div>';
  };

  // A search without a match: how to find more.
  A.TEXT.nomatch = 'No tower matches this search. Check the spelling, search for fewer words, or tick more kinds and sources above.';

  A.countLine = function (n) {
    return num(n) + (n === 1 ? ' match' : ' matches') + (n > A.LIST_MAX ? ' (first ' + A.LIST_MAX + ' listed)' : '');
  };

  A.listHtml = function (shown, rows, status) {
    var h = '<p class="bl-n">' + A.countLine(shown.length) + '</p>' +
      (shown.length ? '' : '<p class="empty" role="status">' + esc(A.TEXT.nomatch) + '</p>');
    var n = Math.min(shown.length, A.LIST_MAX);
    for (var k = 0; k < n; k++) {
      var i = shown[k], r = rows[i], st = status[r[3]];
      var sub = [r[7], st, r[6]].filter(function (x) { return x; }).map(esc).join(' · ');
      h += '<button type="button" data-i="' + i + '">' + dotSpan(st) + ' <b>' + esc(r[2] || A.TEXT.unnamed) + '</b>' +
        (sub ? '<small>' + sub + '</small>' : '') + '</button>';
    }
    return h;
  };

  /* ==== Bell card ==== */

  var OSM_PATH = { n: 'node', w: 'way', r: 'relation' };

  function elementPath(v) {
    var m = /^([nwr])(\d+)$/.exec(v);
    return m ? '/' + OSM_PATH[m[1]] + '/' + m[2] : null;
  }

  // The card's links in order: one per reference, the article, then the three map links.
  A.links = function (row) {
    var H = VT.HOSTS, out = [];
    String(row[5] || '').split('|').forEach(function (ref) {
      var c = ref.indexOf(':');
      if (c < 0) return;
      var key = ref.slice(0, c), v = ref.slice(c + 1), p;
      if (key === 'osm' && (p = elementPath(v))) out.push(['OpenStreetMap', H.osm + p]);
      else if (key === 'ohm' && (p = elementPath(v))) out.push(['OpenHistoricalMap', H.ohm + p]);
      else if (key === 'wd' && v) out.push(['Wikidata', H.wikidata + '/wiki/' + encodeURIComponent(v)]);
      else if (key === 'dove' && v) out.push(['Dove’s Guide', H.doves + '/tower/' + encodeURIComponent(v)]);
    });
    if (row[11]) out.push(['Wikipedia', H.wikipedia + '/wiki/' + encodeURIComponent(String(row[11]).replace(/ /g, '_'))]);
    var ll = row[0] + ',' + row[1];
    out.push(['Google Maps', H.googleMaps + '/maps/search/?api=1&query=' + ll]);
    out.push(['Street View', H.googleMaps + '/maps/@?api=1&map_action=pano&viewpoint=' + ll]);
    out.push(['On the Vantorel globe', 'globe.html#' + ll + ',0.08']);
    return out;
  };

  A.sourceNames = function (bits) {
    return A.SOURCES.filter(function (s) { return bits & s[0]; }).map(function (s) { return s[1]; });
  };

  A.hasCount = function (v) { return v !== '' && v != null; };

  A.cardHtml = function (row, st) {
    var c = A.colour(st);
    var h = '<button type="button" class="x" data-a="x" aria-label="Close">' + VT.icon('close') + '</button>' +
      '<span class="bbadge"' + (c ? ' style="background:' + c + '"' : '') + '>' + esc(st) + '</span>' +
      '<h2>' + esc(row[2] || A.TEXT.unnamed) + '</h2>';
    if (row[7]) h += '<p>' + esc(row[7]) + '</p>';
    if (row[6]) h += '<p>' + esc(row[6]) + '</p>';
    if (A.hasCount(row[8])) {
      h += '<p><b>' + esc(row[8]) + '</b>' + (Number(row[8]) === 1 ? ' bell' : ' bells') +
        (row[9] ? ' · tenor ' + esc(row[9]) : '') + '</p>';
    }
    if (row[10]) {
      h += '<img class="bpic" loading="lazy" alt="" src="' +
        esc(VT.HOSTS.commons + '/wiki/Special:FilePath/' + encodeURIComponent(row[10]) + '?width=480') + '">';
    }
    h += '<p class="bdim">' + Number(row[0]).toFixed(5) + ', ' + Number(row[1]).toFixed(5) +
      ' · sources: ' + A.sourceNames(row[4]).map(esc).join(', ') + '</p>';
    h += '<div class="acts">' + A.links(row).map(function (l) {
      var blank = /^http/.test(l[1]) ? ' target="_blank" rel="noopener"' : '';
      return '<a href="' + esc(l[1]) + '"' + blank + '>' + esc(l[0]) + '</a>';
    }).join('') + '<button type="button" data-a="ring">' + VT.icon('bell') + ' Ring a bell' + (row[9] ? ' (tenor note)' : '') +
      '</button></div>';
    return h;
  };

  /* ==== Live look-up ==== */

  A.capital = function (t) { return t.charAt(0).toUpperCase() + t.slice(1); };

  A.box = function (b) {
    return [b.s, b.w, b.n, b.e].map(function (v) { return v.toFixed(4); }).join(',');
  };

  // The view as boxes that Overpass takes: longitudes within -180 to 180, so a view
  // across the antimeridian (the map may show 179.9 to 180.4) becomes two boxes.
  A.liveBoxes = function (b) {
    var s = Math.max(-90, b.s), n = Math.min(90, b.n), width = b.e - b.w;
    if (!(width < 360)) return [{ s: s, w: -180, n: n, e: 180 }];
    var w = ((b.w + 180) % 360 + 360) % 360 - 180, e = w + width;
    if (e <= 180) return [{ s: s, w: w, n: n, e: e }];
    return [{ s: s, w: w, n: n, e: 180 }, { s: s, w: -180, n: n, e: e - 360 }];
  };

  A.liveQuery = function (b) {
    var boxes = A.liveBoxes(b).map(A.box);
    return '[out:json][timeout:50];(' + boxes.map(function (box) {
      return A.LIVE_TAGS.map(function (t) { return 'nwr["' + t[0] + '"="' + t[1] + '"](' + box + ');'; }).join('');
    }).join('') + ');out center tags;';
  };

  A.liveStatus = function (tags) {
    for (var k in tags) if (/^(was|demolished|destroyed|razed|removed):/.test(k)) return 'gone';
    if (tags.ruins === 'yes' || tags.historic === 'ruins') return 'ruin';
    return 'standing';
  };

  // One Overpass element as a live row (status by name, source bits 1), or null without a position.
  A.liveRow = function (el) {
    var lat = el.lat, lon = el.lon;
    if (!(typeof lat === 'number' && typeof lon === 'number') && el.center) { lat = el.center.lat; lon = el.center.lon; }
    if (typeof lat !== 'number' || typeof lon !== 'number' || !VT.position(lat, lon)) return null;
    var t = el.tags || {};
    var pic = t.wikimedia_commons || '';
    if (pic.indexOf('File:') === 0) pic = pic.slice(5);
    return [lat, lon, t.name || t['name:en'] || A.TEXT.unnamed, A.liveStatus(t), 1,
      'osm:' + String(el.type || '').charAt(0) + el.id,
      t.start_date ? 'built ' + t.start_date : '', t['addr:city'] || '', t.bells || '', '',
      pic, (t.wikipedia || '').replace(/^en:/, '')];
  };

  A.liveRows = function (answer) {
    var els = answer && Array.isArray(answer.elements) ? answer.elements : [];
    return els.map(A.liveRow).filter(Boolean);
  };

  /* ==== Tower bell sound ==== */

  var audio = null;

  // One strike at f Hz: eight decaying sine partials under a 0.25 master gain.
  A.strike = function (f) {
    var Ctx = root.AudioContext || root.webkitAudioContext;
    if (!Ctx) return null;
    if (!audio) audio = new Ctx();
    if (audio.state === 'suspended' && audio.resume) audio.resume();
    var t = audio.currentTime;
    var master = audio.createGain();
    master.gain.value = 0.25;
    master.connect(audio.destination);
    A.PARTIALS.forEach(function (p) {
      var osc = audio.createOscillator(), g = audio.createGain(), d = p[2];
      osc.type = 'sine';
      osc.frequency.value = f * p[0];
      g.gain.setValueAtTime(0, t);
      g.gain.linearRampToValueAtTime(p[1], t + 0.006);
      g.gain.exponentialRampToValueAtTime(0.0001, t + 1.6 * d);
      osc.connect(g);
      g.connect(master);
      osc.start(t);
      osc.stop(t + 1.7 * d);
    });
    return audio;
  };

  /* ==== The page ==== */

  if (typeof module === 'object' && module.exports) module.exports = A;
  if (!root.document || !root.L || !root.document.getElementById('bmap')) return;
  A.page = startPage(root.L, root.document);

  function startPage(L, doc) {
    var $ = function (id) { return doc.getElementById(id); };
    var stat = $('bstat'), bq = $('bq'), bfilt = $('bfilt'), blist = $('blist');
    var card = $('bcard'), blive = $('blive'), inview = $('inview'), tools = doc.querySelector('.btools');

    var S = {
      status: [], rows: [], hay: [], on: [], onName: {}, mask: 15, words: [],
      shown: [], live: [], sel: null, // sel: {row, live}
      mx: null, my: null, hx: new Float64Array(0), hy: new Float64Array(0), href: new Int32Array(0), hits: 0
    };

    var H = VT.HOSTS;
    var map = L.map('bmap', { worldCopyJump: true, preferCanvas: true, zoomControl: true }).setView([30, 10], 3);
    L.tileLayer(H.esri + '/ArcGIS/rest/services/World_Imagery/MapServer/tile/{z}/{y}/{x}',
      { maxZoom: 19, attribution: 'Imagery © Esri, Maxar, Earthstar Geographics' }).addTo(map);
    L.tileLayer(H.esri + '/ArcGIS/rest/services/Reference/World_Boundaries_and_Places/MapServer/tile/{z}/{y}/{x}',
      { maxZoom: 19, opacity: 0.85 }).addTo(map);

    var Dots = L.Layer.extend({
      onAdd: function (m) {
        this._c = L.DomUtil.create('canvas', 'leaflet-zoom-animated');
        m.getPanes().overlayPane.appendChild(this._c);
        m.on('moveend zoomend resize', this.redraw, this);
        m.on('zoomanim', this._anim, this);
        this.redraw();
      },
      onRemove: function (m) {
        L.DomUtil.remove(this._c);
        m.off('moveend zoomend resize', this.redraw, this);
        m.off('zoomanim', this._anim, this);
      },
      // Scale the last picture with the zoom animation until zoomend redraws it.
      _anim: function (e) {
        var m = this._map, scale = m.getZoomScale(e.zoom, m.getZoom());
        var offset = m._latLngToNewLayerPoint(m.containerPointToLatLng([0, 0]), e.zoom, e.center);
        L.DomUtil.setTransform(this._c, offset, scale);
      },
      redraw: function () { draw(this._map, this._c); }
    });

    // Web Mercator position of every row in [0, 1], computed once per inventory.
    function project(rows) {
      S.mx = new Float64Array(rows.length);
      S.my = new Float64Array(rows.length);
      for (var i = 0; i < rows.length; i++) {
        var p = merc(rows[i][0], rows[i][1]);
        S.mx[i] = p[0]; S.my[i] = p[1];
      }
    }

    var MAXLAT = 85.0511287798;
    function merc(lat, lng) {
      var s = Math.sin(Math.max(Math.min(lat, MAXLAT), -MAXLAT) * Math.PI / 180);
      return [(lng + 180) / 360, 0.5 - Math.log((1 + s) / (1 - s)) / (4 * Math.PI)];
    }

    function grownBounds(m) {
      var b = m.getBounds();
      return A.grow({ s: b.getSouth(), w: b.getWest(), n: b.getNorth(), e: b.getEast() });
    }

    function hitRoom(n) {
      if (S.hx.length >= n) return;
      var k = Math.max(n, S.hx.length * 2, 1024);
      S.hx = new Float64Array(k); S.hy = new Float64Array(k); S.href = new Int32Array(k);
    }

    var pixels = null, pal16 = null;
    function palBuffer(n) {
      if (!pal16 || pal16.length !== n) pal16 = new Uint16Array(n);
      else pal16.fill(0);
      return pal16;
    }
    var RGBA = {};
    function rgba(css) { return RGBA[css] || (RGBA[css] = A.rgba(css)); }

    function draw(m, c) {
      var size = m.getSize(), dpr = root.devicePixelRatio || 1;
      L.DomUtil.setPosition(c, m.containerPointToLayerPoint([0, 0]));
      var W = Math.round(size.x * dpr), Hh = Math.round(size.y * dpr);
      c.width = W; c.height = Hh;
      c.style.width = size.x + 'px'; c.style.height = size.y + 'px';
      var ctx = c.getContext('2d');
      if (!ctx) return;
      if (!pixels || pixels.width !== W || pixels.height !== Hh) pixels = W && Hh ? ctx.createImageData(W, Hh) : null;
      else pixels.data.fill(0);
      var z = m.getZoom(), r = A.radius(z), b = grownBounds(m);
      // Container pixel = world fraction * scale + offset.
      var scale = m.options.crs.scale(z);
      var o0 = m.latLngToContainerPoint([0, 0]), p0 = merc(0, 0);
      var ox = o0.x - p0[0] * scale, oy = o0.y - p0[1] * scale;
      var rows = S.rows, shown = S.shown, live = S.live;
      hitRoom(shown.length + live.length);
      var hx = S.hx, hy = S.hy, href = S.href, n = 0;
      var fill = A.mask(r * dpr, 0), line = A.mask(r * dpr, dpr);
      var ring = z > 6 ? rgba(A.DARK_RING) : null;
      var names = S.status.map(function (name) { return A.colour(name) || A.OTHER_DOT; });
      var d = pixels ? new Int32Array(pixels.data.buffer) : new Int32Array(0);
      // With outlines every dot is painted exactly; without, the 16-bit palette pass.
      var cols = ring ? names.map(rgba) : null, pidx = null, palette = [null], pal = null;
      if (!ring) {
        pal = palBuffer(W * Hh);
        pidx = names.map(function (css) {
          var at = palette.indexOf(css);
          if (at < 0) { at = palette.length; palette.push(css); }
          return at;
        });
      }

      for (var k = 0; k < shown.length; k++) {
        var i = shown[k], row = rows[i];
        var lng = A.plotLng(row[0], row[1], b);
        if (lng === null) continue;
        var x = S.mx[i] * scale + ox + (lng - row[1]) / 360 * scale, y = S.my[i] * scale + oy;
        if (ring) {
          A.stamp(d, W, Hh, x * dpr, y * dpr, fill, cols[row[3]]);
          A.stamp(d, W, Hh, x * dpr, y * dpr, line, ring);
        } else {
          A.stamp16(pal, W, Hh, x * dpr, y * dpr, fill, pidx[row[3]]);
        }
        hx[n] = x; hy[n] = y; href[n] = i; n++;
      }
      if (pal && pixels) A.resolve(pal, d, palette.map(function (css) { return css && rgba(css); }));
      var liveFill = rgba(A.LIVE_FILL), liveRing = rgba(A.LIVE_RING);
      for (var j = 0; j < live.length; j++) {
        var lr = live[j], ll = A.plotLng(lr[0], lr[1], b);
        if (ll === null) continue;
        var pt = m.latLngToContainerPoint([lr[0], ll]);
        A.stamp(d, W, Hh, pt.x * dpr, pt.y * dpr, fill, liveFill);
        A.stamp(d, W, Hh, pt.x * dpr, pt.y * dpr, line, liveRing);
        hx[n] = pt.x; hy[n] = pt.y; href[n] = -1 - j; n++;
      }
      if (pixels) ctx.putImageData(pixels, 0, 0);
      if (S.sel) {
        var sr = S.sel.row, sl = A.plotLng(sr[0], sr[1], b);
        if (sl !== null) {
          var sp = m.latLngToContainerPoint([sr[0], sl]);
          ctx.setTransform(dpr, 0, 0, dpr, 0, 0);
          ctx.lineWidth = 1;
          ctx.beginPath(); ctx.arc(sp.x, sp.y, r + 6, 0, Math.PI * 2);
          ctx.strokeStyle = '#fff'; ctx.stroke();
        }
      }
      S.hits = n;
      inview.textContent = num(n) + ' on screen';
    }

    var dots = new Dots().addTo(map);

    // Picking: the nearest dot of the last redraw within 12 px opens its card.
    map.on('click', function (e) {
      var p = e.containerPoint;
      var k = A.nearest(S.hx, S.hy, S.hits, p.x, p.y, A.PICK_PX);
      if (k < 0) return;
      var ref = S.href[k];
      openCard(ref >= 0 ? S.rows[ref] : S.live[-1 - ref], ref < 0, false);
    });

    /* ---- Card ---- */

    function statusOf(row, live) { return live ? String(row[3]) : S.status[row[3]]; }

    // The card leaves the tool row free: where it would cover one of its controls (on
    // narrow screens), it starts below them.
    function placeCard() {
      card.style.top = '';
      card.style.maxHeight = '';
      var c = card.getBoundingClientRect(), below = 0;
      Array.prototype.forEach.call(tools.children, function (item) {
        var r = item.getBoundingClientRect();
        if (r.width && r.left < c.right && r.right > c.left && r.top < c.bottom && r.bottom > c.top) below = Math.max(below, r.bottom);
      });
      if (!below) return;
      var top = below - card.parentNode.getBoundingClientRect().top + 6;
      card.style.top = top + 'px';
      card.style.maxHeight = 'calc(100% - ' + (top + 10) + 'px)';
    }

    function closeCard() {
      card.hidden = true;
      S.sel = null;
      dots.redraw();
      VT.released(card);
    }

    function openCard(row, live, fromList) {
      S.sel = { row: row, live: live };
      if (fromList) map.setView([row[0], row[1]], Math.max(map.getZoom(), A.TOWER_ZOOM));
      dots.redraw();
      card.innerHTML = A.cardHtml(row, statusOf(row, live));
      card.setAttribute('aria-label', String(row[2] || A.TEXT.unnamed));
      card.hidden = false;
      card.scrollTop = 0;
      placeCard();
      VT.escapable(card, closeCard);
      card.focus({ preventScroll: true });
      try { root.history.replaceState(null, '', A.fragment(row[0], row[1])); } catch (e) { /* sandboxed frame */ }
    }

    card.addEventListener('click', function (e) {
      var b = e.target.closest('[data-a]');
      if (!b || !S.sel) return;
      if (b.getAttribute('data-a') === 'x') {
        closeCard();
      } else if (b.getAttribute('data-a') === 'ring') {
        A.strike(A.tenorHz(S.sel.row[9]));
      }
    });
    map.on('resize', function () { if (!card.hidden) placeCard(); });

    /* ---- Filters, search and list ---- */

    function apply() {
      S.shown = A.select(S.rows, { on: S.on, mask: S.mask, words: S.words, hay: S.hay });
      dots.redraw();
      var none = A.emptyHtml(someName(), S.mask);
      if (none) {
        blist.innerHTML = none;
        return;
      }
      if (!S.words.length) {
        blist.innerHTML = '<p class="bl-n">' + VT.esc(A.TEXT.hint) + '</p>';
        return;
      }
      blist.innerHTML = A.listHtml(S.shown, S.rows, S.status);
      var n = S.shown.length;
      if (n >= 1 && n < A.FIT_MAX) {
        var pts = S.shown.map(function (i) { return [S.rows[i][0], S.rows[i][1]]; });
        map.fitBounds(L.latLngBounds(pts), { maxZoom: A.FIT_ZOOM, padding: [A.FIT_PAD, A.FIT_PAD] });
      }
    }

    // Whether any status box is ticked.
    function someName() {
      return Object.keys(S.onName).some(function (name) { return S.onName[name]; });
    }

    function setOn() {
      S.on = S.status.map(function (name) { return !!S.onName[name]; });
    }

    function buildFilters(names) {
      bfilt.innerHTML = A.filtersHtml(names);
      S.onName = {};
      names.forEach(function (name) { S.onName[name] = true; });
      S.mask = 15;
      setOn();
    }

    bfilt.addEventListener('change', function (e) {
      var box = e.target;
      if (box.hasAttribute('data-st')) S.onName[box.getAttribute('data-st')] = box.checked;
      else if (box.hasAttribute('data-src')) {
        var bit = Number(box.getAttribute('data-src'));
        S.mask = box.checked ? S.mask | bit : S.mask & ~bit;
      } else return;
      setOn();
      apply();
    });

    function search(text) {
      S.words = A.words(text);
      apply();
    }

    var timer = 0;
    bq.addEventListener('input', function () {
      clearTimeout(timer);
      timer = setTimeout(function () { search(bq.value); }, A.SEARCH_MS);
    });

    blist.addEventListener('click', function (e) {
      var b = e.target.closest('button[data-i]');
      if (b) openCard(S.rows[Number(b.getAttribute('data-i'))], false, true);
      var undo = e.target.closest('button[data-b]');
      if (!undo) return;
      var attr = undo.getAttribute('data-b') === 'st' ? 'data-st' : 'data-src';
      Array.prototype.forEach.call(bfilt.querySelectorAll('input[' + attr + ']'), function (box) { box.checked = true; });
      if (attr === 'data-st') Object.keys(S.onName).forEach(function (name) { S.onName[name] = true; });
      else S.mask = 15;
      setOn();
      apply();
    });

    /* ---- Live look-up ---- */

    var zoomTimer = 0;
    blive.addEventListener('click', function () {
      clearTimeout(zoomTimer);
      if (map.getZoom() < A.LIVE_ZOOM) {
        blive.textContent = A.TEXT.closer;
        zoomTimer = setTimeout(function () { blive.textContent = A.TEXT.live; }, A.ZOOM_MSG_MS);
        return;
      }
      blive.textContent = A.TEXT.asking;
      var bb = map.getBounds();
      var q = A.liveQuery({ s: bb.getSouth(), w: bb.getWest(), n: bb.getNorth(), e: bb.getEast() });
      VT.overpass(q).then(function (answer) {
        S.live = A.liveRows(answer);
        blive.textContent = num(S.live.length) + A.TEXT.found;
        dots.redraw();
      }, function () {
        blive.textContent = A.TEXT.busy;
      });
    });

    /* ---- Full screen ---- */

    $('bfs').addEventListener('click', function (e) {
      VT.fullscreen($('bwrap'), e.currentTarget);
      setTimeout(function () { map.invalidateSize(); }, 50);
    });
    doc.addEventListener('fullscreenchange', function () { map.invalidateSize(); });

    /* ---- Loading ---- */

    function readFragment() {
      var f = A.readFragment(root.location.hash);
      if (!f) return;
      map.setView(f, A.TOWER_ZOOM);
      var c = A.closest(S.rows, f[0], f[1]);
      if (c.i >= 0 && c.d < A.FRAGMENT_DEG) openCard(S.rows[c.i], false, false);
    }

    function loaded(doc) {
      S.status = A.statusList(doc);
      S.rows = A.rowsOf(doc);
      S.hay = A.haystacks(S.rows);
      addCountries(S.rows);
      project(S.rows);
      stat.innerHTML = A.summaryHtml(doc, S.status, A.counts(S.status, S.rows), S.rows.length) +
        (VT.BELLS_COPY ? '<br><small>' + esc(A.capital(VT.copyNote(VT.BELLS_COPY))) + '</small>' : '');
      buildFilters(S.status);
      apply();
      readFragment();
    }

    // The country of each tower, from its position over the world's country outlines,
    // joins its search text once the outlines are in; until then, or when they cannot
    // be read, the search goes by name, place and detail.
    var countryOf = null;
    function readCountries() {
      if (!VT.countryOf || !root.topojson) return;
      root.fetch('data/countries-110m.json').then(function (r) {
        if (!r.ok) throw new Error('HTTP ' + r.status);
        return r.json();
      }).then(function (topo) {
        countryOf = VT.countryOf(root.topojson.feature(topo, topo.objects.countries).features);
        addCountries(S.rows);
      }).catch(function () { /* searched without countries */ });
    }

    // The search texts with countries, made a slice at a time so typing is never held up,
    // then put in place of those without (unless another inventory came meanwhile). A
    // search already shown is applied again only when the countries change what it finds,
    // so a card opened meanwhile and the map where the user took it stay as they are.
    function addCountries(rows) {
      if (!countryOf || !rows.length) return;
      var hay = [], i = 0;
      (function slice() {
        hay = hay.concat(A.haystacks(rows.slice(i, i + A.COUNTRY_SLICE), countryOf));
        i += A.COUNTRY_SLICE;
        if (i < rows.length) { setTimeout(slice, 0); return; }
        if (S.rows !== rows) return;
        S.hay = hay;
        if (!S.words.length) return;
        var shown = A.select(S.rows, { on: S.on, mask: S.mask, words: S.words, hay: S.hay });
        if (shown.join() !== S.shown.join()) apply();
      })();
    }

    // Not built, or not fetched: the first asks nothing more, the second asks
    // again every minute and as soon as the browser is back online.
    var retry = 0;
    function failed(err) {
      S.status = []; S.rows = []; S.hay = [];
      project(S.rows);
      buildFilters(A.DEFAULT_STATUS);
      apply();
      VT.netState(err && err.kind === 'network').then(function (net) {
        if (S.rows.length) return;
        if (!A.AWAY_KINDS[VT.failKind(err, net)]) { stat.innerHTML = A.notBuiltHtml(); return; }
        stat.innerHTML = A.awayHtml(VT.failText(err, net));
        retry = setTimeout(fetchInventory, A.RETRY_MS);
      });
    }

    function fetchInventory() {
      clearTimeout(retry);
      retry = 0;
      VT.BELLS = null;
      VT.bells().then(function (doc) {
        if (!A.usable(doc)) throw new Error('bell tower inventory not built yet');
        loaded(doc);
      }).catch(failed);
    }

    // Back online: pictures that failed are asked again, and so is the inventory
    // when it could not be fetched.
    root.addEventListener('online', function () {
      map.eachLayer(function (layer) { if (layer.redraw && layer instanceof L.TileLayer) layer.redraw(); });
      if (retry) fetchInventory();
    });

    stat.textContent = A.TEXT.loading;
    blive.textContent = A.TEXT.live;
    var home = $('bosm');
    if (home) home.href = H.osm + '/';
    apply();
    readCountries();
    fetchInventory();

    return { map: map, dots: dots, state: S, apply: apply, search: search };
  }
})(typeof window !== 'undefined' ? window : globalThis);
