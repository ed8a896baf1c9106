// What the layers that are on hold, searched as the user types: satellites by name or
// catalogue number, aircraft by callsign, registration or type, quakes by place,
// stations, receivers, bell towers and the other sites by name. Pure: it reads the
// engine's data (layer id -> point list) and gives the matches grouped by kind.
// A point is searched by its name and, when it has them, its terms (more words the
// card shows: a catalogue number, a registration). Each list's folded texts are made
// once and kept while the list lives, so a keystroke costs one substring loop. The
// search as the user types runs in slices of a few milliseconds (searchInSlices), so
// that even the first search over new lists, which folds their texts, never holds up
// the next key.
(function (root) {
  'use strict';
  var VT = root.VT = root.VT || {};

  // The kinds in the order their groups are listed; a layer not named falls under the
  // last one, and satellite layers (layer.sats) under the first.
  var KINDS = [
    { key: 'sat', text: 'Satellites', ids: [] },
    { key: 'air', text: 'Aircraft', ids: ['planes', 'mil'] },
    { key: 'quake', text: 'Earthquakes', ids: ['quakeday', 'quakeweek'] },
    { key: 'station', text: 'Stations', ids: ['seismic', 'buoys', 'radio', 'nexradsites'] },
    { key: 'receiver', text: 'Receivers', ids: ['kiwi'] },
    { key: 'bell', text: 'Bell towers', ids: ['bells', 'bellsgone', 'osmbells'] },
    { key: 'site', text: 'Other sites', ids: [] }
  ];
  // Matches listed per kind; the count says how many there are in all.
  var PER_KIND = 8;

  function kindOf(id, layer) {
    if (layer && layer.sats) return 0;
    for (var k = 1; k < KINDS.length - 1; k++) if (KINDS[k].ids.indexOf(id) >= 0) return k;
    return KINDS.length - 1;
  }

  // Lower-cased, decomposed and without combining marks, so "Zürich" meets "zurich".
  var MARKS = /[\u0300-\u036f]/g, WIDE = /[^\x00-\x7f]/;
  function fold(s) {
    var t = String(s == null ? '' : s).toLowerCase();
    return WIDE.test(t) ? t.normalize('NFD').replace(MARKS, '') : t;
  }

  function words(q) {
    var t = fold(q).trim();
    return t ? t.split(/\s+/) : [];
  }

  // The folded texts of a list, made as far as index end (the whole list without one)
  // the first time the list is searched there, and kept.
  var made = typeof WeakMap === 'function' ? new WeakMap() : null;
  function textsOf(list, end) {
    var kept = made && made.get(list);
    if (!kept || kept.n !== list.length) {
      kept = { n: list.length, hay: [] };
      if (made) made.set(list, kept);
    }
    var hay = kept.hay, stop = end === undefined ? list.length : Math.min(end, list.length);
    for (var i = hay.length; i < stop; i++) {
      var p = list[i];
      hay.push(p ? fold(p.terms ? p.name + ' ' + p.terms : p.name) : '');
    }
    return hay;
  }

  // The matches among items from to end of one list into its kind's tally a.
  function scan(list, hay, w, id, a, from, end) {
    var first = w[0], n = w.length, stop = end === undefined ? hay.length : end;
    for (var i = from || 0; i < stop; i++) {
      var at = hay[i].indexOf(first);
      if (at < 0) continue;
      var all = true;
      for (var j = 1; j < n && all; j++) all = hay[i].indexOf(w[j]) >= 0;
      if (!all) continue;
      a.total++;
      var into = at === 0 ? a.starts : a.others;
      if (into.length < PER_KIND) into.push({ point: list[i], layer: id });
    }
  }

  // data: layer id -> the layer's result (point layers give arrays); byId: the
  // catalogue by id. Gives {words, total, groups: [{key, text, total, items:
  // [{point, layer}]}]}, groups in KINDS order and only those with a match; within a
  // group the points whose text starts with the first word come first, then the
  // others, each in the order of the data.
  function search(data, q, byId) {
    var w = words(q);
    var acc = KINDS.map(function () { return { starts: [], others: [], total: 0 }; });
    if (!w.length) return grouped(w, acc);
    var ids = Object.keys(data || {});
    for (var k = 0; k < ids.length; k++) {
      var id = ids[k], list = data[id];
      if (Array.isArray(list) && list.length) scan(list, textsOf(list), w, id, acc[kindOf(id, byId && byId[id])]);
    }
    return grouped(w, acc);
  }

  // The tallies per kind as search gives them.
  function grouped(w, acc) {
    var out = { words: w, total: 0, groups: [] };
    acc.forEach(function (a, k) {
      if (!a.total) return;
      out.total += a.total;
      out.groups.push({ key: KINDS[k].key, text: KINDS[k].text, total: a.total,
        items: a.starts.concat(a.others).slice(0, PER_KIND) });
    });
    return out;
  }

  // Items folded and scanned between two looks at the clock.
  var CHUNK = 1000;
  // The longest a slice runs before it lets the page go on (ms).
  var SLICE_MS = 8;

  // The same search as search(), in slices of at most about SLICE_MS: the lists' texts
  // are folded and scanned CHUNK items at a time, and between slices the page handles
  // keys and draws. opts: done(result) once it is through, later(fn) (the next task;
  // setTimeout by default), now() (ms; performance.now or Date.now by default), sliceMs.
  // Gives {cancel()}: a newer query cancels the one before, whose done never comes.
  function searchInSlices(data, q, byId, opts) {
    var w = words(q), stopped = false;
    var acc = KINDS.map(function () { return { starts: [], others: [], total: 0 }; });
    var later = opts.later || function (fn) { setTimeout(fn, 0); };
    var perf = root.performance;
    var now = opts.now || (perf && perf.now ? function () { return perf.now(); } : function () { return Date.now(); });
    var budget = opts.sliceMs || SLICE_MS;
    var ids = Object.keys(data || {}).filter(function (id) { return Array.isArray(data[id]) && data[id].length; });
    var k = 0, at = 0;
    function slice() {
      if (stopped) return;
      var until = now() + budget;
      while (w.length && k < ids.length) {
        var id = ids[k], list = data[id], end = Math.min(at + CHUNK, list.length);
        scan(list, textsOf(list, end), w, id, acc[kindOf(id, byId && byId[id])], at, end);
        at = end;
        if (at >= list.length) { k++; at = 0; }
        if (now() >= until && k < ids.length) { later(slice); return; }
      }
      stopped = true;
      opts.done(grouped(w, acc));
    }
    slice();
    return { cancel: function () { stopped = true; } };
  }

  // What a search that found nothing, on the layers or among places, says.
  function nothingText(q) {
    return 'Nothing found for \'' + String(q).trim() + '\'';
  }

  VT.findLayers = { KINDS: KINDS, PER_KIND: PER_KIND, CHUNK: CHUNK, SLICE_MS: SLICE_MS, kindOf: kindOf, fold: fold,
    words: words, search: search, searchInSlices: searchInSlices, nothingText: nothingText };
  if (typeof module === 'object' && module.exports) module.exports = VT.findLayers;
})(typeof window !== 'undefined' ? window : globalThis);
