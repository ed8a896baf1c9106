// The map views without a mouse. The skip links at the top of the page ("Skip to the map",
// "Skip to the map tools") put the focus on the map or its tool row. The map itself takes the focus: arrow keys turn or pan it, + and −
// zoom. Right after the map in the Tab order comes the marker stop: Tab and Shift+Tab walk
// the markers on screen, one layer after another, a ring marks the one reached and its
// name is read out; Enter opens its card; past the last marker (or with Escape) the focus
// goes on to the page's next control. Loaded after the shared page script.
(function (root) {
  'use strict';
  var VT = root.VT = root.VT || {};

  // The marker stop's name while the walk is not on.
  var REST = 'Markers on the map';

  // Keys on the map: [what, x, y] for a move, [what, direction] for a zoom.
  var KEYS = {
    ArrowLeft: ['move', -1, 0], ArrowRight: ['move', 1, 0], ArrowUp: ['move', 0, -1], ArrowDown: ['move', 0, 1],
    '+': ['zoom', 1], '=': ['zoom', 1], '-': ['zoom', -1], '_': ['zoom', -1],
  };

  // The markers of the walk, in walk order: the layers in the order given, and inside a
  // layer from the top of the screen down, left to right on a line. Only markers inside
  // the w × h view count. groups: [{name, items: [[x, y, record], ...]}].
  function walkList(groups, w, h) {
    var out = [];
    groups.forEach(function (g) {
      g.items.filter(function (it) { return it[0] >= 0 && it[1] >= 0 && it[0] <= w && it[1] <= h; })
        .sort(function (a, b) { return Math.round(a[1]) - Math.round(b[1]) || a[0] - b[0]; })
        .forEach(function (it) { out.push({ x: it[0], y: it[1], record: it[2], layer: g.name }); });
    });
    return out;
  }

  // Where a step of the walk lands: the index in list of the marker after (dir 1) or before
  // (dir -1) the record reached last, or -1 when the step leaves the walk. A walk entered
  // afresh (no record, or one no longer on screen) starts at its first marker going
  // forward, at its last going back.
  function step(list, record, dir) {
    var at = -1;
    for (var i = 0; record && i < list.length; i++) if (list[i].record === record) { at = i; break; }
    if (at < 0) return list.length ? (dir > 0 ? 0 : list.length - 1) : -1;
    var next = at + dir;
    return next >= 0 && next < list.length ? next : -1;
  }

  // Marker groups [{id, items}] of the views in the catalog's order, named after their layers.
  function named(groups) {
    var order = (VT.LAYERS || []).map(function (l) { return l.id; });
    return groups.map(function (g) {
      var layer = VT.byId && VT.byId[g.id];
      return { name: layer ? layer.name : String(g.id), items: g.items, at: order.indexOf(g.id) };
    }).sort(function (a, b) { return a.at - b.at; });
  }

  // A skip link puts the focus on its target without changing the address (the map pages
  // keep their view in the fragment).
  function wireSkipLinks(doc) {
    Array.prototype.forEach.call(doc.querySelectorAll('a.skip[href^="#"]'), function (a) {
      a.addEventListener('click', function (e) {
        var target = doc.getElementById(a.getAttribute('href').slice(1));
        if (!target) return;
        e.preventDefault();
        target.focus();
      });
    });
  }

  // The keyboard on one map view. el: the map holder. opts: move(x, y) and zoom(direction)
  // with x, y, direction each -1, 0 or 1; markers() the markers on screen as walkList takes
  // them; where(record) its [x, y] on screen now (null when it is not shown); open(record).
  function mapKeys(el, opts) {
    var doc = el.ownerDocument;
    el.tabIndex = 0;
    el.setAttribute('role', 'application');
    el.setAttribute('aria-roledescription', 'map');
    el.setAttribute('aria-label', 'Map. Arrow keys move it, plus and minus zoom; Tab goes on to the markers on screen.');
    el.addEventListener('keydown', function (e) {
      if (e.target !== el || e.altKey || e.ctrlKey || e.metaKey) return;
      var k = KEYS[e.key];
      if (!k) return;
      e.preventDefault();
      if (k[0] === 'move') opts.move(k[1], k[2]); else opts.zoom(k[1]);
    });

    var stop = doc.createElement('button');
    stop.type = 'button';
    stop.className = 'mk';
    stop.textContent = REST;
    var said = doc.createElement('div');
    said.className = 'sr';
    said.setAttribute('aria-live', 'polite');
    el.parentNode.insertBefore(stop, el.nextSibling);
    el.parentNode.insertBefore(said, stop.nextSibling);

    var walk = { record: null, opened: null, frame: 0 };

    // Keep the ring on its marker as the view or the marker moves (it stays where it was
    // when the marker leaves the screen).
    function place() {
      walk.frame = 0;
      var p = walk.record && opts.where(walk.record);
      if (p) {
        var box = el.getBoundingClientRect(), parent = stop.offsetParent ? stop.offsetParent.getBoundingClientRect() : box;
        stop.style.left = (box.left - parent.left + p[0]) + 'px';
        stop.style.top = (box.top - parent.top + p[1]) + 'px';
      }
      if (doc.activeElement === stop) walk.frame = root.requestAnimationFrame(place);
    }

    function reach(item, n, of) {
      walk.record = item.record;
      stop.classList.remove('none', 'off');
      var name = String(item.record.name || 'Marker');
      var text = name + ' · ' + item.layer + ', ' + n + ' of ' + of;
      stop.textContent = name;
      stop.setAttribute('aria-label', text);
      said.textContent = text;
      if (walk.frame) root.cancelAnimationFrame(walk.frame);
      place();
    }

    // A step of the walk from the record reached last (dir 0: stay on it); false when the
    // step leaves the walk.
    function go(dir) {
      var list = walkList(named(opts.markers()), el.clientWidth, el.clientHeight);
      var i = dir ? step(list, walk.record, dir) : list.map(function (it) { return it.record; }).indexOf(walk.record);
      if (i < 0) return false;
      reach(list[i], i + 1, list.length);
      return true;
    }

    // The stop takes the focus from the map (Tab), from the control after it (Shift+Tab),
    // or back from the card it opened, where the walk goes on from the same marker.
    stop.addEventListener('focus', function (e) {
      var back = e.relatedTarget && (stop.compareDocumentPosition(e.relatedTarget) & 4);
      walk.record = walk.opened;
      walk.opened = null;
      if (walk.record && go(0)) return;
      walk.record = null;
      if (!go(back ? -1 : 1)) {
        stop.textContent = 'No markers on screen';
        stop.removeAttribute('aria-label');
        said.textContent = 'No markers on screen';
        stop.style.left = stop.style.top = '';
        stop.classList.remove('off');
        stop.classList.add('none');
      }
    });
    stop.addEventListener('blur', function () {
      walk.record = null;
      stop.textContent = REST;
      stop.removeAttribute('aria-label');
      stop.classList.remove('none');
      stop.classList.add('off');
      if (walk.frame) root.cancelAnimationFrame(walk.frame);
      walk.frame = 0;
    });
    stop.addEventListener('keydown', function (e) {
      if (e.key === 'Tab' && go(e.shiftKey ? -1 : 1)) e.preventDefault();
      else if (e.key === 'Escape') { e.preventDefault(); leave(); }
    });
    stop.addEventListener('click', function () {
      if (!walk.record) return;
      walk.opened = walk.record;
      opts.open(walk.record);
    });

    // Out of the walk to the first control after it that can take the focus.
    function leave() {
      var all = doc.querySelectorAll('a[href], button, input, select, textarea, summary, [tabindex]');
      for (var i = 0; i < all.length; i++) {
        var c = all[i];
        if (!(stop.compareDocumentPosition(c) & 4) || c.disabled || c.tabIndex < 0 || !c.getClientRects().length) continue;
        if (root.getComputedStyle(c).visibility === 'hidden') continue;
        c.focus();
        if (doc.activeElement === c) return;
      }
    }

    stop.classList.add('off');
    return { stop: stop, said: said };
  }

  VT.mapKeys = mapKeys;
  if (root.document) wireSkipLinks(root.document);
  if (typeof module === 'object' && module.exports) module.exports = { KEYS: KEYS, walkList: walkList, step: step };
})(typeof window !== 'undefined' ? window : globalThis);
