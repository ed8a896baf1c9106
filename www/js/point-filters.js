// What a point layer's list can be ordered by, and which of its points its filters
// keep: quakes by least magnitude and age, aircraft by altitude band and military only,
// stations by kind. The filters apply to the map as well; the status line says them
// ("84 of 312 shown · M ≥ 4") and the shared address carries them:
//   globe.html?l=quakeday,planes&f=quakeday.mag:4,planes.alt:high,planes.mil:1
// Pure: the page keeps the chosen filters (layer id -> {key: value}) and hands them in.
// An address is outside input: only known layers, keys and choices are taken.
(function (root) {
  'use strict';
  var VT = root.VT = root.VT || {};

  var HOUR_MS = 3600000;
  // A station kind as an address may carry it (the kinds are the sources' own words).
  var KIND_TEXT = /^[A-Za-z0-9][A-Za-z0-9 _-]{0,23}$/;

  // Descending by a number, points without one last; ties by name.
  function byName(a, b) { return String(a.name || '').localeCompare(String(b.name || '')); }
  function descending(field) {
    return function (a, b) {
      var x = Number(a[field]), y = Number(b[field]);
      x = isFinite(x) ? x : -Infinity; y = isFinite(y) ? y : -Infinity;
      return y - x || byName(a, b);
    };
  }

  var SORTS = {
    time: { key: 'time', text: 'Newest first', order: descending('time') },
    mag: { key: 'mag', text: 'Largest first', order: descending('mag') },
    alt: { key: 'alt', text: 'Highest first', order: descending('ft') },
    speed: { key: 'speed', text: 'Fastest first', order: descending('kt') },
    name: { key: 'name', text: 'By name', order: byName }
  };

  // A filter: its key in the address, its label, its choices [value, words] (open: the
  // choices come from the points, as the station kinds), keep(point, value, now) and
  // said(value) for the status line. check: a single on/off choice.
  function choice(f, v) {
    for (var i = 0; i < f.choices.length; i++) if (f.choices[i][0] === v) return f.choices[i];
    return null;
  }
  var MAG = {
    key: 'mag', text: 'Least magnitude',
    choices: [['2.5', 'M ≥ 2.5'], ['4', 'M ≥ 4'], ['4.5', 'M ≥ 4.5'], ['6', 'M ≥ 6']],
    keep: function (p, v) { return p.mag >= Number(v); }
  };
  var AGE = {
    key: 'age', text: 'Age',
    choices: [['1', 'last hour'], ['6', 'last 6 hours'], ['24', 'last 24 hours'], ['72', 'last 3 days']],
    keep: function (p, v, now) { return isFinite(p.time) && p.time <= now && now - p.time <= Number(v) * HOUR_MS; }
  };
  var BAND = {
    key: 'alt', text: 'Altitude',
    choices: [['ground', 'on the ground'], ['low', 'below 10,000 ft'], ['mid', '10,000–30,000 ft'],
      ['high', 'above 30,000 ft']],
    keep: function (p, v) {
      var ft = p.ft;
      if (v === 'ground') return ft === 0;
      if (v === 'low') return ft > 0 && ft < 10000;
      if (v === 'mid') return ft >= 10000 && ft <= 30000;
      return ft > 30000;
    }
  };
  var MILITARY = {
    key: 'mil', text: 'Military only', check: true, choices: [['1', 'military only']],
    keep: function (p) { return !!p.mil; }
  };
  var KIND = {
    key: 'kind', text: 'Kind', open: true,
    keep: function (p, v) { return p.kind === v; },
    said: function (v) { return v + ' only'; }
  };

  var PLAIN = { sorts: [SORTS.name], filters: [] };
  var QUAKES = { sorts: [SORTS.time, SORTS.mag], filters: [MAG, AGE] };
  var AIRCRAFT = { sorts: [SORTS.alt, SORTS.speed, SORTS.name], filters: [BAND, MILITARY] };
  var STATIONS = { sorts: [SORTS.name], filters: [KIND] };
  var LAYERS = {
    quakeday: QUAKES, quakeweek: QUAKES,
    planes: AIRCRAFT,
    // Every aircraft of the military layer is military.
    mil: { sorts: AIRCRAFT.sorts, filters: [BAND] },
    buoys: STATIONS, nexradsites: STATIONS
  };

  function rulesOf(id) {
    return Object.prototype.hasOwnProperty.call(LAYERS, id) ? LAYERS[id] : PLAIN;
  }

  function filterOf(id, key) {
    var fs = rulesOf(id).filters;
    for (var i = 0; i < fs.length; i++) if (fs[i].key === key) return fs[i];
    return null;
  }

  // Whether value is a choice of the layer's filter key.
  function valid(id, key, value) {
    var f = filterOf(id, key);
    if (!f || typeof value !== 'string') return false;
    return f.open ? KIND_TEXT.test(value) : !!choice(f, value);
  }

  function saidOf(f, v) {
    if (f.said) return f.said(v);
    var c = choice(f, v);
    return c ? c[1] : v;
  }

  // The chosen filters of one layer in words, in the layer's order ('' for none).
  function said(id, chosen) {
    return rulesOf(id).filters.filter(function (f) { return chosen && valid(id, f.key, chosen[f.key]); })
      .map(function (f) { return saidOf(f, chosen[f.key]); }).join(' · ');
  }

  // What the filters chosen for a layer keep of its list: {list, of, said}, or null when
  // none is chosen (the list is shown whole). now: the instant ages count from (ms).
  function apply(id, list, chosen, now) {
    var active = rulesOf(id).filters.filter(function (f) { return chosen && valid(id, f.key, chosen[f.key]); });
    if (!active.length) return null;
    var kept = list.filter(function (p) {
      for (var i = 0; i < active.length; i++) if (!active[i].keep(p, chosen[active[i].key], now)) return false;
      return true;
    });
    return { list: kept, of: list.length, said: said(id, chosen) };
  }

  // A copy of the list in the order of the sort key (the layer's first when not one of its own).
  function sorted(id, list, key) {
    var sorts = rulesOf(id).sorts, s = sorts[0];
    for (var i = 0; i < sorts.length; i++) if (sorts[i].key === key) s = sorts[i];
    return list.slice().sort(s.order);
  }

  // The station kinds a list holds, in alphabetical order.
  function kinds(list) {
    var seen = Object.create(null), out = [];
    list.forEach(function (p) {
      if (typeof p.kind === 'string' && KIND_TEXT.test(p.kind) && !seen[p.kind]) { seen[p.kind] = true; out.push(p.kind); }
    });
    return out.sort();
  }

  // The filters of an address's f parameter (decoded text): known layers, keys and
  // choices only, the first value of each.
  function read(text) {
    var out = {};
    String(text || '').split(',').forEach(function (item) {
      var dot = item.indexOf('.'), colon = item.indexOf(':');
      if (dot < 1 || colon < dot + 2) return;
      var id = item.slice(0, dot), key = item.slice(dot + 1, colon), value = item.slice(colon + 1);
      if (!Object.prototype.hasOwnProperty.call(LAYERS, id) || !valid(id, key, value)) return;
      var of = out[id] || (out[id] = {});
      if (!(key in of)) of[key] = value;
    });
    return out;
  }

  // The f parameter's text of the chosen filters ('' for none), layers in the order given.
  function write(chosen) {
    var items = [];
    Object.keys(chosen || {}).forEach(function (id) {
      rulesOf(id).filters.forEach(function (f) {
        var v = chosen[id] && chosen[id][f.key];
        if (valid(id, f.key, v)) items.push(id + '.' + f.key + ':' + encodeURIComponent(v));
      });
    });
    return items.join(',');
  }

  // The words after a point's name in its layer's list: its age, its height and speed,
  // its kind.
  function detail(id, p, now) {
    var rules = rulesOf(id);
    if (rules === QUAKES) return isFinite(p.time) && VT.ago ? VT.ago((now - p.time) / 1000) : '';
    if (rules.filters.indexOf(BAND) >= 0) {
      var parts = [p.ft === 0 ? 'on the ground' : Math.round(p.ft).toLocaleString() + ' ft'];
      if (isFinite(p.kt)) parts.push(Math.round(p.kt) + ' kt');
      return parts.join(' · ');
    }
    return rules === STATIONS && p.kind ? p.kind : '';
  }

  VT.pointFilters = { rulesOf: rulesOf, filterOf: filterOf, valid: valid, said: said, apply: apply, sorted: sorted,
    kinds: kinds, read: read, write: write, detail: detail, choice: choice };
  if (typeof module === 'object' && module.exports) module.exports = VT.pointFilters;
})(typeof window !== 'undefined' ? window : globalThis);
