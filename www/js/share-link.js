// The map pages' address carries their whole state, so that it can be shared:
//   globe.html?l=rain,quakeday,term:0.6&b=esri&t=2026-12-21T14:20Z&speed=2&span=6#38,-40,2.4
// l: the layers on, in order, each with its opacity when one was chosen; b: the
// base; t: the instant when not live; f: the point layers' filters (point-filters.js),
// as in f=quakeday.mag:4,planes.mil:1; speed and span: play's speed (0.5, 2 or 4
// times) and span (6 or 24 hours) when not the usual 1 and 2; the fragment: the view (the globe's
// latitude, longitude and altitude; the flat map's centre, turn, zoom and pan).
// Everything read from an address is outside input: only known layer ids and
// bases, bounded numbers and an instant within the clock's window are taken.
(function (root) {
  'use strict';
  var VT = root.VT = root.VT || {};

  var WRITE_DELAY_MS = 400; // the address is rewritten at most this often

  // Query parameters as a plain record (first value of each name).
  function params(search) {
    var out = Object.create(null);
    String(search || '').replace(/^\?/, '').split('&').forEach(function (pair) {
      if (!pair) return;
      var i = pair.indexOf('='), name = i < 0 ? pair : pair.slice(0, i), value = i < 0 ? '' : pair.slice(i + 1);
      try { name = decodeURIComponent(name); value = decodeURIComponent(value.replace(/\+/g, ' ')); } catch (e) { return; }
      if (!(name in out)) out[name] = value;
    });
    return out;
  }

  // A number written plainly (no exponent, hex or words) within [lo, hi], or null.
  function bounded(text, lo, hi) {
    var s = String(text === undefined ? '' : text).trim();
    if (!/^-?(\d+\.?\d*|\.\d+)$/.test(s)) return null;
    var v = Number(s);
    return v >= lo && v <= hi ? v : null;
  }

  // Short decimal text: at most `places` decimals, no trailing zeros.
  function num(v, places) {
    var s = v.toFixed(places);
    if (s.indexOf('.') >= 0) s = s.replace(/0+$/, '').replace(/\.$/, '');
    return s === '-0' ? '0' : s;
  }

  // The layers of l: known ids only, each once, with an opacity 0 to 1 for picture layers.
  function readLayers(text) {
    var byId = VT.byId || Object.create(null);
    var on = [], op = {};
    String(text).split(',').forEach(function (item) {
      var parts = item.split(':'), id = parts[0];
      var layer = byId[id];
      if (!layer || on.indexOf(id) >= 0 || parts.length > 2) return;
      on.push(id);
      if (parts.length === 2 && layer.kind === 'raster') {
        var v = bounded(parts[1], 0, 1);
        if (v !== null) op[id] = v;
      }
    });
    return { on: on, op: op };
  }

  function writeLayers(state) {
    return state.on.filter(function (id) { return VT.byId && VT.byId[id]; }).map(function (id) {
      var v = state.op[id], layer = VT.byId[id];
      return typeof v === 'number' && layer.kind === 'raster' && v !== layer.op ? id + ':' + num(v, 2) : id;
    }).join(',');
  }

  // One of the values allowed, written exactly as this page writes it, or null.
  function oneOf(text, allowed) {
    for (var i = 0; allowed && i < allowed.length; i++) if (String(allowed[i]) === text) return allowed[i];
    return null;
  }

  // What an address asks for. opts: bases (the page's base keys), now. Each part
  // is null when the address does not give it or gives it wrongly; play's speed
  // and span are there only when the address names them.
  function read(search, opts) {
    var q = params(search), now = opts && opts.now !== undefined ? opts.now : Date.now();
    var bases = (opts && opts.bases) || [];
    var C = VT.clock;
    var out = {
      state: 'l' in q ? readLayers(q.l) : null,
      base: bases.indexOf(q.b) >= 0 ? q.b : null,
      at: 't' in q && C ? C.readInstant(q.t, now) : null,
      filters: 'f' in q && VT.pointFilters ? VT.pointFilters.read(q.f) : null
    };
    if ('speed' in q) out.speed = C ? oneOf(q.speed, C.SPEEDS) : null;
    if ('span' in q) out.span = C ? oneOf(q.span, C.SPANS_H) : null;
    return out;
  }

  // The query of a state: { state, base, at, filters, speed, span } (at null: live,
  // no t; filters: the f text, empty for none; speed 1 and span 2, or none given:
  // not written).
  function write(parts) {
    var out = '?l=' + writeLayers(parts.state), C = VT.clock;
    if (parts.base) out += '&b=' + encodeURIComponent(parts.base);
    if (C && C.isInstant(parts.at)) out += '&t=' + C.utcMinute(parts.at);
    if (parts.filters) out += '&f=' + parts.filters;
    if (C && parts.speed && parts.speed !== 1 && C.SPEEDS.indexOf(parts.speed) >= 0) out += '&speed=' + parts.speed;
    if (C && parts.span && parts.span !== C.PLAY_MS / 3600000 && C.SPANS_H.indexOf(parts.span) >= 0) out += '&span=' + parts.span;
    return out;
  }

  // The globe's fragment: latitude, longitude, altitude.
  function globeHash(pov) {
    return '#' + num(pov.lat, 2) + ',' + num(pov.lng, 2) + ',' + num(pov.altitude, 2);
  }

  // The flat map's fragment: centre latitude and longitude, turn, zoom, and the
  // pan in units of the map scale (so it fits any window size).
  function flatHash(V, S) {
    var px = S ? V.tx / S : 0, py = S ? V.ty / S : 0;
    return '#' + [num(V.lat0, 3), num(V.lon0, 3), num(V.rot, 1), num(V.k, 3), num(px, 4), num(py, 4)].join(',');
  }

  function readFlat(hash) {
    var p = String(hash || '').replace(/^#/, '').split(',');
    if (p.length !== 4 && p.length !== 6) return null;
    var v = {
      lat0: bounded(p[0], -90, 90), lon0: bounded(p[1], -180, 180), rot: bounded(p[2], -180, 180),
      k: bounded(p[3], 0.6, 400), px: p.length > 4 ? bounded(p[4], -10, 10) : 0, py: p.length > 4 ? bounded(p[5], -10, 10) : 0
    };
    for (var f in v) if (v[f] === null) return null;
    return v;
  }

  // Keep the page's address current and wire "Copy link". opts: engine, bar (the
  // time bar), base() (the base key), hash() (the view's fragment), filters() (the f
  // text, optional), button.
  function attach(opts) {
    var loc = root.location, timer = null;
    var eng = opts.engine;

    function address() {
      var bar = opts.bar;
      return loc.pathname + write({ state: eng.state, base: opts.base(), at: eng.at,
        filters: opts.filters ? opts.filters() : '',
        speed: bar && bar.speed ? bar.speed() : null, span: bar && bar.span ? bar.span() : null }) + opts.hash();
    }

    function now() {
      clearTimeout(timer); timer = null;
      var a = address();
      if (a === loc.pathname + loc.search + loc.hash) return;
      try { root.history.replaceState(root.history.state, '', a); } catch (e) { /* too many rewrites: the next one catches up */ }
    }

    // While the clock plays the address waits: each rewrite would have the browser
    // ask for the page icon again. Pausing writes it.
    function playing() { return !!(opts.bar && opts.bar.playing()); }
    function changed() {
      if (playing() || timer) return;
      timer = setTimeout(function () { timer = null; if (!playing()) now(); }, WRITE_DELAY_MS);
    }

    eng.on('change', changed);
    eng.on('travel', changed);
    if (opts.bar) opts.bar.onPause(changed);
    if (opts.bar && opts.bar.onChoice) opts.bar.onChoice(changed);

    var button = opts.button;
    if (button) {
      button.addEventListener('click', function () {
        now();
        var href = loc.href;
        copy(href).then(function () { flash(button, 'Link copied'); },
          function () { flash(button, 'Copy failed'); });
      });
    }
    now();
    return { changed: changed, write: now, address: address };
  }

  // Copy text with the clipboard interface, else through a selected text field.
  function copy(text) {
    var nav = root.navigator;
    var viaField = function () {
      var doc = root.document, ta = doc.createElement('textarea');
      ta.value = text;
      ta.setAttribute('readonly', '');
      ta.style.position = 'fixed'; ta.style.opacity = '0';
      doc.body.appendChild(ta);
      ta.select();
      var ok = false;
      try { ok = doc.execCommand('copy'); } catch (e) { ok = false; }
      ta.remove();
      if (!ok) throw new Error('copy refused');
    };
    if (nav && nav.clipboard && nav.clipboard.writeText) {
      return nav.clipboard.writeText(text).catch(viaField);
    }
    return new Promise(function (ok) { viaField(); ok(); });
  }

  function flash(button, text) {
    var was = button.getAttribute('data-text') || button.textContent;
    button.setAttribute('data-text', was);
    button.textContent = text;
    setTimeout(function () { button.textContent = was; }, 1600);
  }

  VT.share = {
    params: params, read: read, write: write, readLayers: readLayers, writeLayers: writeLayers,
    globeHash: globeHash, flatHash: flatHash, readFlat: readFlat, attach: attach
  };

  if (typeof module === 'object' && module.exports) module.exports = VT.share;
})(typeof window !== 'undefined' ? window : globalThis);
