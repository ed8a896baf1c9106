// What the globe and the flat map pages share around their view: the shared address
// read once, the base selector, the layer engine with its panel, the point layers'
// lists and filters, the legends, the time bar with the radar's cross-fade and
// "Save video", an orbit that follows the clock, the notice under the tool row, the
// search field, the feed menu, full screen, the screen recorder, the keyboard and,
// once started, the address kept current. The page brings its view (the layer engine's view interface) and what
// only it knows: how to draw an orbit, move with the keys, name its base and view.
(function (root) {
  'use strict';
  var VT = root.VT = root.VT || {};

  // What a shared address asks for (share-link.js): layers, base, instant and the point
  // layers' filters; saved choices stay as they are until the user changes one.
  function readAddress(bases) {
    return VT.share ? VT.share.read(root.location.search, { bases: bases.map(function (b) { return b.key; }) }) : {};
  }

  // Fill the base selector with the bases, key chosen; pick(key) on each change.
  function baseSelector(sel, bases, key, pick) {
    sel.innerHTML = bases.map(function (b) {
      return '<option value="' + b.key + '"' + (b.key === key ? ' selected' : '') + '>' + VT.esc(b.text) + '</option>';
    }).join('');
    sel.value = key;
    sel.addEventListener('change', function () { pick(sel.value); });
  }

  // The browser's session storage, or null where the browser refuses it.
  function sessionStore() {
    try { return root.sessionStorage || null; } catch (e) { return null; }
  }

  // opts: view (the engine's view interface), shared (readAddress), title (the
  // recorder's name of the page), el (the element that takes the keys), keys (the
  // page's part of map-keys.js: move, zoom, markers, where), orbit(samples) draws
  // the orbit shown (VT.track's samples, null for none), highlight(record) marks the
  // chosen satellite (null: none), base() and hash() name the base and the view in the
  // address; find: {flyTo(lat, lng), stays} for the search field and the point lists, when
  // the page has them; picture() the view's canvas drawn as it stands and name the
  // page's name in a saved video's file name.
  function mapPage(doc, opts) {
    var bar = null, video = null;
    // Radar frames cross-fade when the bar's setting says so, over half a step of play;
    // never while a video is recorded (its frames are the radar's own).
    var view = VT.crossFade ? VT.crossFade(opts.view, {
      on: function (id) {
        return !!bar && bar.fade() && !(video && video.recording()) && !!VT.byId[id] && VT.byId[id].follows === 'radar';
      },
      ms: function () { return bar ? bar.stepMs() / 2 : 250; },
      canvas: function (w, h) { return VT.canvas(w, h); },
      later: function (fn, ms) { return setTimeout(fn, ms); },
      cancel: function (t) { clearTimeout(t); }
    }) : opts.view;
    var engine = VT.engine(view, opts.shared.state);
    var lp = doc.getElementById('lp');
    VT.panel(lp, engine);
    if (VT.mobile) lp.classList.add('closed');
    doc.getElementById('lpbtn').addEventListener('click', function () { lp.classList.toggle('closed'); });

    // What the colours of the picture layers on mean, in the panel and on the map (legends.js).
    if (VT.legends) VT.legends.attach(lp, doc.getElementById('maplg'), engine);

    // The clock (time-bar.js); an orbit shown follows it.
    var tbar = doc.getElementById('tbar');
    bar = VT.timeBar && tbar ? VT.timeBar(tbar, engine, opts.shared.at,
      { speed: opts.shared.speed, span: opts.shared.span }) : null;
    video = VT.loopVideo && bar && opts.picture ? VT.loopVideo(doc.getElementById('tb-video'),
      { win: root, bar: bar, engine: engine, picture: opts.picture, page: opts.name }) : null;
    var trackPoint = null, trackLayer = null;
    VT.onTrack = function (point) {
      if (point !== trackPoint) trackLayer = layerOf(point);
      trackPoint = point;
      opts.orbit(VT.track(point, 100, engine.at));
    };
    engine.on('travel', function () { if (trackPoint) VT.onTrack(trackPoint); });

    // The layer switched on whose records hold d, or null (a record no layer of the engine gave).
    function layerOf(d) {
      for (var i = 0; i < engine.state.on.length; i++) {
        var list = engine.data[engine.state.on[i]];
        if (Array.isArray(list) && list.indexOf(d) >= 0) return engine.state.on[i];
      }
      return null;
    }

    // The record whose card is open: a satellite is highlighted while its card is open,
    // and the card and the orbit shown go when the layer they came from is switched off.
    var chosen = null, chosenLayer = null;
    function unchoose() {
      chosen = chosenLayer = null;
      if (opts.highlight) opts.highlight(null);
    }
    function choose(d) {
      if (!d) { if (VT.card) VT.card(null); unchoose(); return; }
      chosen = d;
      chosenLayer = layerOf(d);
      if (opts.highlight) opts.highlight(d.satrec ? d : null);
      if (VT.card) VT.card(d, function () { if (chosen === d) unchoose(); });
    }
    engine.on('change', function () {
      var on = engine.state.on;
      if (chosenLayer && on.indexOf(chosenLayer) < 0) choose(null);
      if (trackLayer && on.indexOf(trackLayer) < 0) { trackPoint = trackLayer = null; opts.orbit(null); }
    });
    VT.view = { raster: opts.view.raster, clear: opts.view.clear, points: opts.view.points };

    // What the page could not do (a place, a location), said under the tool row.
    var notice = VT.notice(doc.querySelector('.stage > .tools'));

    doc.getElementById('pin').addEventListener('click', function (ev) { VT.feedMenu(ev.currentTarget); });
    doc.getElementById('fs').addEventListener('click', function () { VT.fullscreen(doc.documentElement); });
    VT.recorder(doc.getElementById('rec'), opts.title, function () {
      return engine.state.on.map(function (id) { var l = VT.byId[id]; return l ? l.name : id; });
    });

    // The keyboard (map-keys.js); Enter on a marker opens its card.
    if (VT.mapKeys) {
      var keys = { open: choose };
      Object.keys(opts.keys).forEach(function (k) { keys[k] = opts.keys[k]; });
      VT.mapKeys(opts.el, keys);
    }

    // The search field (find-box.js): what the layers hold as the user types, places
    // from the geocoder on submit.
    var form = doc.getElementById('find');
    var finder = VT.placeFinder ? VT.placeFinder({
      address: function (q) { return VT.HOSTS.nominatim + '/search?format=json&limit=1&q=' + encodeURIComponent(q); },
      fetch: function (url) { return root.fetch(url); },
      now: function () { return Date.now(); },
      later: function (fn, ms) { return setTimeout(fn, ms); },
      store: sessionStore()
    }) : null;
    if (form && opts.find) {
      VT.findBox(form, {
        engine: engine, notice: notice, flyTo: opts.find.flyTo, stays: opts.find.stays,
        open: choose,
        finder: finder
      });
    }

    // finder: the places the user types (place-finder.js), one for the whole page.
    var page = { engine: engine, bar: bar, video: video, notice: notice, link: null, choose: choose, list: null,
      finder: finder };

    // The point layers' lists and filters in the panel (point-list.js); the filters an
    // address asked for apply from the first load.
    if (VT.pointList && VT.pointFilters && opts.find) {
      page.list = VT.pointList(lp, engine, {
        chosen: opts.shared.filters, flyTo: opts.find.flyTo, open: choose,
        now: function () { return engine.at !== null ? engine.at : Date.now(); },
        changed: function () { page.changed(); }
      });
    }

    // The f text of the filters of the layers on.
    function filtersText() {
      if (!page.list) return '';
      var chosen = page.list.chosen(), on = {};
      engine.state.on.forEach(function (id) { if (chosen[id]) on[id] = chosen[id]; });
      return VT.pointFilters.write(on);
    }

    // Start the layers.
    page.start = function () { engine.start(); };

    // From now on the address says what the page shows, and "Copy link" copies it.
    page.share = function () {
      if (!VT.share) return null;
      page.link = VT.share.attach({ engine: engine, bar: bar, button: doc.getElementById('tb-copy'),
        base: opts.base, hash: opts.hash, filters: filtersText });
      return page.link;
    };

    // The base or the view changed: the address follows.
    page.changed = function () { if (page.link) page.link.changed(); };

    return page;
  }

  mapPage.readAddress = readAddress;
  mapPage.baseSelector = baseSelector;
  VT.mapPage = mapPage;
})(typeof window !== 'undefined' ? window : globalThis);
