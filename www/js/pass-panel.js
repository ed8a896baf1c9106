// "Passes over me": from the user's place (the browser's location, a place picked on the
// map or typed), the next passes within 24 hours of the satellites of the layers on, the
// stations and the brightest first, and the satellites overhead now (higher than 10
// degrees), kept current by every satellite tick. The work is done in the orbit worker
// (orbits.js, passes.js); this file says it in words and lists it. Words in
// VT.passPanel.rowText and friends are pure; VT.passPanel(box, opts) runs the panel.
(function (root) {
  'use strict';
  var VT = root.VT = root.VT || {};

  var HOURS = 24;
  var LISTED = 30;          // passes listed
  var OVER_LISTED = 12;     // satellites listed overhead
  var AGAIN_MS = 30 * 60000; // the passes are worked out again this long after, or when the layers change

  function compass(az) { return VT.passMath.compass(az); }

  // One pass in words: name, rise, highest and set with their directions, how it can be
  // seen; the times in the status lines' form (with the date when it is not today at now).
  function rowText(p, now) {
    function clock(t) { return VT.clockText(t, now); }
    return {
      name: p.sat ? p.sat.name : '',
      rise: clock(p.rise) + ' ' + compass(p.riseAz),
      peak: clock(p.peak) + ' ' + Math.round(p.el) + '\u00b0 ' + compass(p.peakAz),
      set: clock(p.set) + ' ' + compass(p.setAz),
      seen: p.seen ? 'Visible' + (p.mag !== null ? ' (about mag ' + p.mag.toFixed(1) + ')' : '') : 'Not visible'
    };
  }

  function placeText(place) {
    if (!place) return 'No place chosen yet';
    return Math.abs(place.lat).toFixed(2) + '\u00b0' + (place.lat < 0 ? 'S' : 'N') + ' ' +
      Math.abs(place.lng).toFixed(2) + '\u00b0' + (place.lng < 0 ? 'W' : 'E') + (place.name ? ' (' + place.name + ')' : '');
  }

  function summary(got, sats) {
    if (!sats) return 'Switch on a satellite layer to see what passes over you.';
    return got.total + ' passes of ' + sats + ' satellites in the next ' + HOURS + ' hours';
  }

  // The satellite layers on, stations first: [[id, list], ...].
  function satLists(engine) {
    var out = [];
    engine.state.on.forEach(function (id) {
      var l = VT.byId[id], list = engine.data[id];
      if (l && l.sats && Array.isArray(list) && list.length) out.push([id, list]);
    });
    out.sort(function (a, b) { return (b[0] === 'stations') - (a[0] === 'stations'); });
    return out;
  }

  // opts: engine, notice, choose(record), flyTo(lat, lng), pick(fn) (call fn(lat, lng) at
  // the next click on the map), finder (place-finder.js), button (opens and closes the box).
  function passPanel(box, opts) {
    var doc = box.ownerDocument, place = null, asked = 0, againT = null, shownPasses = [], overhead = [];
    box.innerHTML = '<div class="ps-head"><b>Passes over your place</b> <button type="button" class="btn" data-p="x" aria-label="Close">' + VT.icon('close') + '</button></div>' +
      '<p class="ps-place" aria-live="polite"></p>' +
      '<div class="ps-from"><button type="button" class="btn" data-p="me">My location</button> ' +
      '<button type="button" class="btn" data-p="pick">Pick on the map</button> ' +
      '<form class="ps-q"><input type="search" name="q" placeholder="or type a place\u2026" aria-label="Place for the passes"></form></div>' +
      '<h3>Overhead now</h3><ul class="ps-over" aria-live="off"></ul>' +
      '<h3>Next passes</h3><p class="ps-st st" aria-live="polite"></p>' +
      '<table class="ps-list"><thead><tr><th>Satellite</th><th>Rises</th><th>Highest</th><th>Sets</th><th>Seen</th></tr></thead><tbody></tbody></table>';
    var el = function (sel) { return box.querySelector(sel); };

    function say(text, kind) {
      var st = el('.ps-st');
      st.textContent = text;
      st.className = 'ps-st st' + (kind ? ' ' + VT.STATUS[kind] : '');
    }

    function showOverhead() {
      var ul = el('.ps-over');
      ul.textContent = '';
      if (!place) return;
      if (!overhead.length) { ul.innerHTML = '<li>None higher than 10\u00b0</li>'; return; }
      overhead.slice(0, OVER_LISTED).forEach(function (o) {
        var li = doc.createElement('li'), b = doc.createElement('button');
        b.type = 'button';
        b.textContent = o.sat.name + ' ' + Math.round(o.el) + '\u00b0 ' + compass(o.az);
        b.addEventListener('click', function () { open(o.sat); });
        li.appendChild(b);
        ul.appendChild(li);
      });
    }

    function open(sat) {
      if (isFinite(sat.lat)) opts.flyTo(sat.lat, sat.lng);
      opts.choose(sat);
    }

    function showPasses(got, sats) {
      var body = el('.ps-list tbody');
      body.textContent = '';
      shownPasses = got.passes;
      got.passes.forEach(function (p, k) {
        var t = rowText(p, Date.now()), tr = doc.createElement('tr');
        tr.innerHTML = '<td><button type="button" data-k="' + k + '"></button></td><td></td><td></td><td></td><td></td>';
        tr.firstChild.firstChild.textContent = t.name;
        [t.rise, t.peak, t.set, t.seen].forEach(function (s, i) { tr.childNodes[i + 1].textContent = s; });
        body.appendChild(tr);
      });
      say(summary(got, sats), 'ok');
    }

    // Work the passes out again for the place and the layers on now.
    function work() {
      clearTimeout(againT);
      againT = null;
      if (!place || box.hidden) return;
      var lists = satLists(opts.engine), n = ++asked, sats = 0;
      lists.forEach(function (l) { sats += l[1].length; });
      if (!sats) { showPasses({ total: 0, passes: [] }, 0); say(summary(null, 0), 'hint'); return; }
      say('Working out the passes of ' + sats + ' satellites\u2026', 'loading');
      var first = lists[0][0] === 'stations';
      VT.orbits.passes(lists.map(function (l) { return l[1]; }), place, Date.now(), HOURS, LISTED, function (got) {
        if (n !== asked) return;
        showPasses(got, sats);
        againT = setTimeout(work, AGAIN_MS);
      }, first ? lists[0][1].length : 0);
    }

    function setPlace(lat, lng, name) {
      place = { lat: lat, lng: lng, name: name || '' };
      el('.ps-place').textContent = 'From ' + placeText(place);
      VT.orbits.place(place);
      overBy.clear();
      overhead = [];
      showOverhead();
      work();
    }

    // What stands overhead, per list, of the lists still on.
    var overBy = new Map();
    VT.orbits.onOverhead(function (list, found) {
      overBy.set(list, found);
      var on = satLists(opts.engine).map(function (l) { return l[1]; });
      overBy.forEach(function (v, l) { if (on.indexOf(l) < 0) overBy.delete(l); });
      overhead = [];
      overBy.forEach(function (v) { overhead.push.apply(overhead, v); });
      overhead.sort(function (a, b) { return b.el - a.el; });
      showOverhead();
    });

    box.addEventListener('click', function (ev) {
      var b = ev.target.closest && ev.target.closest('button');
      if (!b) return;
      var what = b.getAttribute('data-p');
      if (what === 'x') toggle(false);
      else if (what === 'me') VT.myLocation(opts.notice, function (lat, lng) { setPlace(lat, lng, 'your location'); });
      else if (what === 'pick') {
        say('Click the place on the map.', 'hint');
        opts.pick(function (lat, lng) { setPlace(lat, lng, 'picked on the map'); });
      } else if (b.hasAttribute('data-k')) open(shownPasses[Number(b.getAttribute('data-k'))].sat);
    });
    el('.ps-q').addEventListener('submit', function (ev) {
      ev.preventDefault();
      var q = el('.ps-q input').value.trim();
      if (!q) return;
      opts.finder.find(q).then(function (p) {
        if (p) setPlace(p.lat, p.lng, q); else say(VT.findLayers.nothingText(q), 'warn');
      }, function () { say('The place search did not answer. Try again in a moment.', 'error'); });
    });
    opts.engine.on('change', function () { if (place) work(); });

    function toggle(on) {
      box.hidden = !on;
      if (opts.button) opts.button.setAttribute('aria-expanded', on ? 'true' : 'false');
      if (on) { el('.ps-place').textContent = 'From ' + placeText(place); work(); }
    }
    if (opts.button) opts.button.addEventListener('click', function () { toggle(box.hidden); });

    return { place: setPlace, toggle: toggle, passes: function () { return shownPasses; }, overhead: function () { return overhead; } };
  }

  passPanel.rowText = rowText;
  passPanel.placeText = placeText;
  passPanel.satLists = satLists;
  VT.passPanel = passPanel;
  if (typeof module === 'object' && module.exports) module.exports = passPanel;
})(typeof window !== 'undefined' ? window : globalThis);
