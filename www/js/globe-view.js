// Globe view: the 3-D globe under a chosen base imagery, raster layers as
// transparent spheres laid on the surface, point layers as columns (the instanced
// marker layer), and one satellite orbit as a white path. Implements the layer
// engine's view interface.
(function (root) {
  'use strict';
  var VT = root.VT = root.VT || {};

  var START = { lat: 38, lng: -40, altitude: 2.4 };
  var DAY_MS = 86400000;
  // Camera altitudes the globe's controls allow (globe radii).
  var MIN_ALT = 0.001, MAX_ALT = 99;

  function host(name) { return (VT.HOSTS && VT.HOSTS[name]) || ''; }

  // UTC calendar date of the moment one day before now (YYYY-MM-DD).
  function yesterdayUTC(now) {
    return new Date(now - DAY_MS).toISOString().slice(0, 10);
  }

  // Base imageries in selector order. tile(x, y, level) gives the tile address,
  // or '' above the base's deepest level.
  var BASES = [
    { key: 'esri', text: 'Satellite (Esri World Imagery)', max: 0,
      credit: 'Imagery © Esri, Maxar, Earthstar Geographics',
      tile: function (x, y, l) { return host('esri') + '/ArcGIS/rest/services/World_Imagery/MapServer/tile/' + l + '/' + y + '/' + x; } },
    { key: 'viirs', text: 'Yesterday from space (NASA VIIRS)', max: 9, credit: 'NASA GIBS / VIIRS',
      tile: function (x, y, l) {
        return host('gibs') + '/wmts/epsg3857/best/VIIRS_SNPP_CorrectedReflectance_TrueColor/default/' +
          yesterdayUTC(Date.now()) + '/GoogleMapsCompatible_Level9/' + l + '/' + y + '/' + x + '.jpg';
      } },
    { key: 'marble', text: 'Blue Marble relief (NASA)', max: 8, credit: 'NASA Blue Marble via GIBS',
      tile: function (x, y, l) {
        return host('gibs') + '/wmts/epsg3857/best/BlueMarble_ShadedRelief_Bathymetry/default/2004-08-01/GoogleMapsCompatible_Level8/' +
          l + '/' + y + '/' + x + '.jpeg';
      } },
    { key: 'night', text: 'Earth at night (NASA Black Marble)', max: 8, credit: 'NASA Black Marble via GIBS',
      tile: function (x, y, l) {
        return host('gibs') + '/wmts/epsg3857/best/VIIRS_Black_Marble/default/2016-01-01/GoogleMapsCompatible_Level8/' +
          l + '/' + y + '/' + x + '.png';
      } },
    { key: 'dark', text: 'Dark (best for overlays)', max: 0, credit: '', tile: null },
  ];

  function baseByKey(key) {
    for (var i = 0; i < BASES.length; i++) if (BASES[i].key === key) return BASES[i];
    return BASES[0];
  }

  // The tile address function of a base, capped at its deepest level.
  function tileFunction(base) {
    if (!base.tile) return null;
    return function (x, y, level) {
      if (base.max && level > base.max) return '';
      return base.tile(x, y, level);
    };
  }

  // Area on screen estimated from the point of view; never null.
  function bounds(pov) {
    var h = Math.min(90, pov.altitude * 32);
    var c = Math.max(0.2, Math.cos(pov.lat * Math.PI / 180));
    return {
      s: Math.max(-90, pov.lat - h),
      n: Math.min(90, pov.lat + h),
      w: Math.max(-180, pov.lng - h / c),
      e: Math.min(180, pov.lng + h / c),
      span: 2 * h,
    };
  }

  // "#lat,lng[,alt]" → {lat, lng, altitude} or null.
  function readFragment(hash) {
    var parts = String(hash || '').replace(/^#/, '').split(',');
    if (parts.length < 2 || parts[0].trim() === '' || parts[1].trim() === '') return null;
    var lat = Number(parts[0]), lng = Number(parts[1]);
    if (!isFinite(lat) || !isFinite(lng)) return null;
    var alt = parts.length > 2 ? Number(parts[2]) : 0;
    // An address may be shared: only places on the Earth; below the surface or
    // beyond the controls' reach the camera would be lost, so the height is clamped.
    if (Math.abs(lat) > 90 || Math.abs(lng) > 180) return null;
    return { lat: lat, lng: lng, altitude: Math.min(MAX_ALT, Math.max(MIN_ALT, alt || 0.6)) };
  }

  // Start altitude for a view of width × height: the start altitude where the height is the
  // narrower side; else far enough that the globe takes the same share of the width as it
  // takes of the height at the start altitude (the tangent of the globe's apparent radius
  // scales with the view's width to height).
  function startAltitude(width, height) {
    if (!(width > 0 && height > 0) || width >= height) return START.altitude;
    var tanR = Math.tan(Math.asin(1 / (1 + START.altitude))) * width / height;
    return 1 / Math.sin(Math.atan(tanR)) - 1;
  }

  // The orbit path data of a track: nothing when fewer than two samples could be worked out.
  function orbitPaths(samples) {
    return samples && samples.length >= 2 ? [{ p: samples }] : [];
  }

  var api = { BASES: BASES, baseByKey: baseByKey, tileFunction: tileFunction, bounds: bounds,
    readFragment: readFragment, startAltitude: startAltitude, orbitPaths: orbitPaths, yesterdayUTC: yesterdayUTC };
  VT.globe = api;

  function storedBase() {
    var key = null;
    try { key = root.localStorage.getItem('vt.base'); } catch (e) { key = null; }
    return baseByKey(key).key;
  }

  function startPage(doc) {
    var THREE = root.THREE;
    var el = doc.getElementById('view');
    var globe = new root.Globe(el, { animateIn: false });
    globe.width(el.clientWidth).height(el.clientHeight);
    globe.backgroundColor('#02060c').showAtmosphere(true).atmosphereColor('#4fb3ff').atmosphereAltitude(0.18);

    var markers = VT.globeMarkers(globe, {
      label: function (d) { return '<div class="gl-tip">' + VT.esc(d.name) + '</div>'; },
      onClick: function (d) { page.choose(d); },
      labelled: function (id) { return !!(VT.byId && VT.byId[id] && VT.byId[id].label); },
      look: function (id) { return (VT.byId && VT.byId[id] && VT.byId[id].mark) || null; },
    });

    globe.pathPoints('p')
      .pathPointLat(function (s) { return s[0]; })
      .pathPointLng(function (s) { return s[1]; })
      .pathPointAlt(function (s) { return s[2] || 0.01; })
      .pathColor(function () { return '#ffe14d'; })
      .pathStroke(2.5).pathTransitionDuration(0);

    var R = globe.getGlobeRadius();
    globe.pointOfView({ lat: START.lat, lng: START.lng,
      altitude: startAltitude(el.clientWidth, el.clientHeight) }, 0);
    globe.controls().autoRotate = false;

    var meshes = new Map();
    var order = VT.LAYERS.filter(function (l) { return l.kind === 'raster'; }).map(function (l) { return l.id; });
    var baseKey = 'esri';
    var engine = null;
    var page = null;
    var shared = VT.mapPage.readAddress(BASES);

    // keep: the base comes from the address; the stored one stays.
    function setBase(key, keep) {
      var base = baseByKey(key);
      baseKey = base.key;
      if (!keep) try { root.localStorage.setItem('vt.base', baseKey); } catch (e) { /* storage full or off */ }
      if (base.tile) {
        globe.globeImageUrl(null);
        // The tile engine keeps tiles it has, whatever their source: drop the old base's.
        globe.globeTileEngineClearCache();
        globe.globeTileEngineMaxLevel(base.max || 17);
        globe.globeTileEngineUrl(tileFunction(base));
      } else {
        globe.globeTileEngineUrl(null);
        globe.globeImageUrl(null);
        try { globe.globeMaterial().color = new THREE.Color('#0c1a2c'); } catch (e) { /* material not ready */ }
      }
      var cr = doc.getElementById('basecr');
      if (cr) cr.textContent = base.credit;
      if (page) page.changed();
    }

    // Textures of the kept frames (the clock's steps), within a memory budget: a step back to
    // a frame already on the GPU swaps the sphere's map and sends nothing. The least recently
    // shown go first, never one on a sphere.
    var textures = VT.keptCache((VT.mobile ? 128 : 512) * 1048576, function (tex) { tex.dispose(); }, onSphere);

    function onSphere(tex) {
      var found = false;
      meshes.forEach(function (m) { if (m.material.map === tex) found = true; });
      return found;
    }

    // A kept frame's texture, made once; any other picture's lives while it is shown. The
    // textures are kept under a key of their own for each frame, so that they hold nothing of
    // a frame the frame store has let go of (its picture).
    var keys = new WeakMap();
    function textureOf(picture) {
      if (!picture.draw) return VT.pictureTexture(THREE, picture, VT.EW);
      var key = keys.get(picture);
      if (!key) keys.set(picture, key = {});
      var tex = textures.get(key);
      if (!tex) {
        tex = VT.pictureTexture(THREE, picture, VT.EW);
        textures.set(key, tex, tex.userData.bytes);
      }
      return tex;
    }

    function letGo(tex) { if (tex && !textures.holds(tex)) tex.dispose(); }

    function clear(id) {
      var mesh = meshes.get(id);
      if (mesh) {
        globe.scene().remove(mesh);
        var tex = mesh.material.map;
        VT.disposeSphere(mesh);
        meshes.delete(id);
        letGo(tex);
      }
      markers.clear(id);
    }

    // A kept frame that play loads ahead (engine.preload): its texture goes to the GPU now,
    // so that the step that shows it only swaps the sphere's map.
    function prepare(id, picture) {
      if (!picture.draw) return;
      globe.renderer().initTexture(textureOf(picture));
      textures.trim();
    }

    // The layer's sphere is made once; a new picture swaps its map.
    function raster(id, picture, opacity) {
      var tex = textureOf(picture), mesh = meshes.get(id);
      if (!mesh) {
        clear(id);
        mesh = VT.pictureSphere(THREE, R, tex, opacity, Math.max(0, order.indexOf(id)));
        meshes.set(id, mesh);
        globe.scene().add(mesh);
      } else {
        var old = mesh.material.map;
        mesh.material.map = tex;
        mesh.material.opacity = opacity;
        if (old !== tex) letGo(old);
      }
      textures.trim();
    }

    function points(id, list, moving, scene) {
      markers.set(id, list, moving, scene);
    }

    function moveLater() {
      setTimeout(function () { if (engine) engine.moved(); }, 1600);
    }

    function flyTo(lat, lng, altitude) {
      globe.pointOfView({ lat: lat, lng: lng, altitude: altitude }, 1500);
      moveLater();
    }

    var view = {
      raster: raster,
      prepare: prepare,
      clear: clear,
      points: points,
      opacity: function (id, v) { var m = meshes.get(id); if (m) m.material.opacity = v; },
      center: function () { var p = globe.pointOfView(); return { lat: p.lat, lng: p.lng }; },
      bounds: function () { return bounds(globe.pointOfView()); },
      satEvery: 3000,
    };

    // Base selector.
    baseKey = shared.base || storedBase();
    VT.mapPage.baseSelector(doc.getElementById('base'), BASES, baseKey, setBase);
    setBase(baseKey, !!shared.base);

    // The frame around the globe (map-page.js). The keyboard: arrow keys turn the globe by a
    // step that shrinks as the camera comes down, + and − zoom, Tab walks the markers on the near side.
    page = VT.mapPage(doc, {
      view: view, shared: shared, title: 'Globe', el: el,
      orbit: function (samples) { globe.pathsData(orbitPaths(samples)); },
      highlight: markers.highlight,
      keys: {
        move: function (x, y) {
          var p = globe.pointOfView(), d = Math.min(20, Math.max(0.02, 6 * p.altitude));
          var lng = ((p.lng + x * d + 540) % 360) - 180;
          globe.pointOfView({ lat: Math.max(-85, Math.min(85, p.lat - y * d)), lng: lng, altitude: p.altitude }, 200);
          moveLater();
        },
        zoom: function (dir) {
          var p = globe.pointOfView();
          globe.pointOfView({ altitude: Math.min(MAX_ALT, Math.max(MIN_ALT, p.altitude * (dir > 0 ? 0.75 : 1 / 0.75))) }, 200);
          moveLater();
        },
        markers: markers.onScreen,
        where: markers.screenOf
      },
      base: function () { return baseKey; },
      hash: function () { return VT.share.globeHash(globe.pointOfView()); },
      // A saved video's frame: the scene rendered now, read before the browser shows it.
      picture: function () {
        var r = globe.renderer();
        r.render(globe.scene(), globe.camera());
        return r.domElement;
      },
      name: 'globe',
      find: { flyTo: function (lat, lng) { flyTo(lat, lng, 0.5); }, stays: 'the globe' }
    });
    engine = page.engine;
    globe.onZoom(function () { engine.moved(); page.changed(); });

    // What "My location" could not do, said under the tool row.
    var notice = page.notice;

    doc.getElementById('me').addEventListener('click', function () {
      VT.myLocation(notice, function (lat, lng) { flyTo(lat, lng, 0.6); });
    });

    // "Passes over me" (pass-panel.js): a place picked on the globe is the next click on it.
    var picking = null;
    globe.onGlobeClick(function (c) {
      var fn = picking;
      picking = null;
      if (fn && c) fn(c.lat, c.lng);
    });
    var passBox = doc.getElementById('passes');
    if (passBox && VT.passPanel) {
      api.passes = VT.passPanel(passBox, {
        engine: engine, notice: notice, choose: page.choose, finder: page.finder,
        flyTo: function (lat, lng) { flyTo(lat, lng, 0.6); },
        pick: function (fn) { picking = fn; },
        button: doc.getElementById('passbtn')
      });
    }

    var spinBtn = doc.getElementById('spin');
    spinBtn.addEventListener('click', function () {
      var c = globe.controls();
      c.autoRotate = !c.autoRotate;
      c.autoRotateSpeed = 0.4;
      spinBtn.classList.toggle('pri', c.autoRotate);
    });

    root.addEventListener('resize', function () { globe.width(el.clientWidth).height(el.clientHeight); });

    page.start();

    var frag = readFragment(root.location.hash);
    if (frag) { globe.pointOfView(frag, 0); engine.moved(); }
    page.share();

    api.globe = globe;
    api.engine = engine;
    api.meshes = meshes;
    api.textures = textures;
    api.bar = page.bar;
    api.video = page.video;
    api.link = page.link;
    api.markers = markers;
  }

  if (typeof module === 'object' && module.exports) module.exports = api;
  if (root.document && root.document.getElementById('view') && root.Globe) startPage(root.document);
})(typeof window !== 'undefined' ? window : globalThis);
