// What the layers that are on hold, searched as the user types: satellites by name or
// catalogue number, aircraft by callsign, registration or type, quakes by place,
// stations, receivers, bell towers and the other sites by name. Pure: it reads the
// engine's data (layer id -> point list) and gives the matches grouped by kind.
// A point is searched by its name and, when it has them, its terms (more words the
// card shows: a catalogue number, a registration). Each list's folded texts are made
// once and kept while the list lives, so a keystroke costs one substring loop.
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

  // The folded texts of a list, made the first time the list is searched.
  var made = typeof WeakMap === 'function' ? new WeakMap() : null;
  function textsOf(list) {
    var hay = made && made.get(list);
    if (hay && hay.length === list.length) return hay;
    hay = [];
    for (var i = 0; i < list.length; i++) {
      var p = list[i];
      hay.push(p ? fold(p.terms ? p.name + ' ' + p.terms : p.name) : '');
    }
    if (made) made.set(list, hay);
    return hay;
  }

  // The matches of one list into its kind's tally a.
  function scan(list, hay, w, id, a) {
    var first = w[0], n = w.length;
    for (var i = 0; i < hay.length; i++) {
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
    var w = words(q), out = { words: w, total: 0, groups: [] };
    if (!w.length) return out;
    var acc = KINDS.map(function () { return { starts: [], others: [], total: 0 }; });
    var ids = Object.keys(data || {});
    for (var k = 0; k < ids.length; k++) {
      var id = ids[k], list = data[id];
      if (Array.isArray(list) && list.length) scan(list, textsOf(list), w, id, acc[kindOf(id, byId && byId[id])]);
    }
    acc.forEach(function (a, k) {
      if (!a.total) return;
      out.total += a.total;
      out.groups.push({ key: KINDS[k].key, text: KINDS[k].text, total: a.total,
        items: a.starts.concat(a.others).slice(0, PER_KIND) });
    });
    return out;
  }

  // What a search that found nothing, on the layers or among places, says.
  function nothingText(q) {
    return 'Nothing found for \'' + String(q).trim() + '\'';
  }

  VT.findLayers = { KINDS: KINDS, PER_KIND: PER_KIND, kindOf: kindOf, fold: fold, words: words, search: search,
    nothingText: nothingText };
  if (typeof module === 'object' && module.exports) module.exports = VT.findLayers;
})(typeof window !== 'undefined' ? window : globalThis);
