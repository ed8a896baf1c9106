// The list of what a point layer shows, opened from its row of the layer panel while the
// layer is on: in an order of the user's choice, with the layer's filters
// (point-filters.js), which apply to the map as well. Each entry is a button: it flies
// the map to its point and opens its card, so keyboards and screen readers reach every
// marker through the list. VT.pointList(panel, engine, opts) with opts: chosen (the
// filters an address asked for, layer id -> {key: value}), flyTo(lat, lng), open(point),
// now() (the instant ages count from, ms), changed() (a filter changed: the address
// follows). Gives {chosen()} (the filters chosen now).
(function (root) {
  'use strict';
  var VT = root.VT = root.VT || {};

  // Entries listed at most; the filters narrow the rest down.
  var LIST_MAX = 200;

  function pointLayer(id) { var l = VT.byId[id]; return !!l && l.kind === 'points'; }

  function options(pairs, value) {
    return pairs.map(function (p) {
      return '<option value="' + VT.esc(p[0]) + '"' + (p[0] === value ? ' selected' : '') + '>' + VT.esc(p[1]) + '</option>';
    }).join('');
  }

  // The order and filter controls of one layer's list.
  function controlsHtml(id, sort, chosen, kinds) {
    var F = VT.pointFilters, rules = F.rulesOf(id), name = VT.byId[id].name, html = '';
    if (rules.sorts.length > 1) {
      html += '<label>Order <select data-pl-sort="' + id + '" aria-label="Order of ' + VT.esc(name) + '">' +
        options(rules.sorts.map(function (s) { return [s.key, s.text]; }), sort) + '</select></label>';
    }
    rules.filters.forEach(function (f) {
      var v = chosen[f.key] || '';
      var label = VT.esc(f.text) + ' (' + VT.esc(name) + ')';
      if (f.check) {
        html += '<label><input type="checkbox" data-pl-f="' + f.key + '" value="' + VT.esc(f.choices[0][0]) + '"' +
          (v ? ' checked' : '') + ' aria-label="' + label + '"> ' + VT.esc(f.text) + '</label>';
        return;
      }
      var pairs = f.open ? kinds.map(function (k) { return [k, k]; }) : f.choices;
      if (f.open && v && kinds.indexOf(v) < 0) pairs = pairs.concat([[v, v]]);
      html += '<label>' + VT.esc(f.text) + ' <select data-pl-f="' + f.key + '" aria-label="' + label + '">' +
        options([['', 'Any']].concat(pairs), v) + '</select></label>';
    });
    return html;
  }

  // The entries: a button per point, its name and the words after it.
  function itemsHtml(id, list, now) {
    return list.slice(0, LIST_MAX).map(function (p, i) {
      var more = VT.pointFilters.detail(id, p, now);
      return '<li><button type="button" data-pl-i="' + i + '">' + VT.esc(p.name || 'Marker') +
        (more ? ' <small>' + VT.esc(more) + '</small>' : '') + '</button></li>';
    }).join('');
  }

  VT.pointList = function (panel, engine, opts) {
    var doc = panel.ownerDocument, F = VT.pointFilters;
    var chosen = {};
    Object.keys(opts.chosen || {}).forEach(function (id) { chosen[id] = Object.assign({}, opts.chosen[id]); });
    var sorts = {};   // per layer: the order chosen
    var shown = {};   // per layer: the entries listed, in list order
    var controls = {}; // per layer: the markup of its controls as drawn

    engine.sift = function (id, list) { return chosen[id] ? F.apply(id, list, chosen[id], opts.now()) : null; };

    // A "List" button and a hidden list block in each point layer's row.
    Array.prototype.forEach.call(panel.querySelectorAll('.lp-l'), function (row) {
      var box = row.querySelector('input[type="checkbox"][data-id]'), id = box && box.getAttribute('data-id');
      if (!id || !pointLayer(id)) return;
      var b = doc.createElement('button');
      b.type = 'button';
      b.className = 'lp-list';
      b.setAttribute('data-pl-open', id);
      b.setAttribute('aria-expanded', 'false');
      b.setAttribute('aria-controls', 'pl-' + id);
      b.setAttribute('aria-label', 'List and filter: ' + VT.byId[id].name);
      b.textContent = 'List';
      b.hidden = engine.state.on.indexOf(id) < 0;
      var meta = row.querySelector('.lp-meta');
      meta.insertBefore(b, meta.querySelector('.cr'));
      var block = doc.createElement('div');
      block.className = 'pl';
      block.id = 'pl-' + id;
      block.hidden = true;
      block.setAttribute('role', 'region');
      block.setAttribute('aria-label', 'List of ' + VT.byId[id].name);
      block.innerHTML = '<div class="pl-ctl"></div><ul class="pl-items" aria-label="' + VT.esc(VT.byId[id].name) +
        '"></ul><p class="pl-more" hidden></p>';
      row.appendChild(block);
    });

    function blockOf(id) { return doc.getElementById('pl-' + id); }
    function isOpen(id) { var b = blockOf(id); return !!b && !b.hidden; }

    // Draw one layer's list from what the view shows of it now.
    function draw(id) {
      var block = blockOf(id);
      if (!block) return;
      var all = engine.data[id], list = engine.shown(id) || [], now = opts.now();
      var ctl = block.querySelector('.pl-ctl');
      var html = controlsHtml(id, sorts[id], chosen[id] || {}, F.kinds(Array.isArray(all) ? all : []));
      if (controls[id] !== html) {
        // Redrawn controls keep the focus on the one that had it (a key just chose in it).
        var had = doc.activeElement && ctl.contains(doc.activeElement) ? doc.activeElement : null;
        var which = had && (had.hasAttribute('data-pl-sort') ? '[data-pl-sort]' : '[data-pl-f="' + had.getAttribute('data-pl-f') + '"]');
        ctl.innerHTML = html;
        controls[id] = html;
        var again = which && ctl.querySelector(which);
        if (again) again.focus();
      }
      // An entry that has the focus keeps it across a refresh: the same point (by its
      // transponder, else its name) in the new list.
      var items = block.querySelector('.pl-items'), was = doc.activeElement;
      var held = was && items.contains(was) && shown[id] ? shown[id][+was.getAttribute('data-pl-i')] : null;
      shown[id] = F.sorted(id, list, sorts[id]);
      items.innerHTML = itemsHtml(id, shown[id], now);
      if (held) {
        var same = function (p) { return held.key ? p.key === held.key : p.name === held.name; };
        for (var i = 0; i < Math.min(shown[id].length, LIST_MAX); i++) {
          if (same(shown[id][i])) { items.querySelector('[data-pl-i="' + i + '"]').focus(); break; }
        }
      }
      var more = block.querySelector('.pl-more');
      more.hidden = shown[id].length <= LIST_MAX;
      more.textContent = 'The first ' + LIST_MAX + ' of ' + shown[id].length.toLocaleString() + ' are listed; the filters narrow them down.';
    }

    function openList(id, open) {
      var block = blockOf(id), button = panel.querySelector('[data-pl-open="' + id + '"]');
      if (!block) return;
      block.hidden = !open;
      button.setAttribute('aria-expanded', String(open));
      if (open) draw(id);
    }

    panel.addEventListener('click', function (e) {
      var t = e.target.closest ? e.target : null;
      var opener = t && t.closest('[data-pl-open]');
      if (opener) { var id = opener.getAttribute('data-pl-open'); openList(id, !isOpen(id)); return; }
      var item = t && t.closest('[data-pl-i]');
      if (!item) return;
      var of = item.closest('.pl').id.slice(3), p = shown[of] && shown[of][+item.getAttribute('data-pl-i')];
      if (!p) return;
      opts.flyTo(p.lat, p.lng);
      opts.open(p);
    });

    panel.addEventListener('change', function (e) {
      var t = e.target, block = t.closest && t.closest('.pl');
      if (!block) return;
      var id = block.id.slice(3);
      if (t.hasAttribute('data-pl-sort')) { sorts[id] = t.value; draw(id); return; }
      var key = t.getAttribute('data-pl-f');
      if (!key) return;
      var v = t.type === 'checkbox' ? (t.checked ? t.value : '') : t.value;
      var of = chosen[id] || (chosen[id] = {});
      if (v) of[key] = v; else delete of[key];
      if (!Object.keys(of).length) delete chosen[id];
      engine.resift(id);
      if (opts.changed) opts.changed();
    });

    engine.on('shown', function (id) { if (isOpen(id)) draw(id); });
    engine.on('change', function () {
      Array.prototype.forEach.call(panel.querySelectorAll('[data-pl-open]'), function (b) {
        var id = b.getAttribute('data-pl-open'), on = engine.state.on.indexOf(id) >= 0;
        b.hidden = !on;
        if (!on && isOpen(id)) openList(id, false);
      });
    });

    return { chosen: function () { return chosen; }, draw: draw, open: openList };
  };
  VT.pointList.LIST_MAX = LIST_MAX;
})(window);
