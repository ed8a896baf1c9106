// The map page's search field: what the layers that are on hold is listed as the user
// types (find-layers.js), grouped by kind, each match opening its card and flying to
// it; a submitted search also asks the geocoder for a place (place-finder.js) and
// flies there. A search that finds nothing anywhere says so in the notice.
// VT.findBox(form, opts) with opts: engine, notice, finder (a placeFinder), flyTo(lat,
// lng), open(point) (the card), stays (what stays put when the geocoder fails).
(function (root) {
  'use strict';
  var VT = root.VT = root.VT || {};

  function failedText(stays) {
    return 'The place search is not answering, so ' + stays + ' stays where it is. Try again in a minute.';
  }

  // The list of matches: a heading per kind with its count, a button per match.
  function listHtml(found) {
    return found.groups.map(function (g, gi) {
      var more = g.total > g.items.length ? ' (' + g.items.length + ' of ' + g.total + ')' : '';
      return '<div class="find-g" role="group" aria-label="' + VT.esc(g.text) + '"><p class="find-h">' +
        VT.esc(g.text) + more + '</p>' + g.items.map(function (m, i) {
          return '<button type="button" data-g="' + gi + '" data-i="' + i + '">' + VT.esc(m.point.name) + '</button>';
        }).join('') + '</div>';
    }).join('');
  }

  VT.findBox = function (form, opts) {
    var doc = form.ownerDocument, input = form.elements.q, asks = 0, found = null;
    var list = doc.createElement('div');
    list.className = 'find-res';
    list.id = 'findres';
    list.hidden = true;
    form.appendChild(list);
    input.setAttribute('aria-controls', list.id);

    function close() { list.hidden = true; }

    function show(q) {
      found = VT.findLayers.search(opts.engine.data, q, VT.byId);
      list.innerHTML = listHtml(found);
      list.hidden = !found.total;
      return found;
    }

    input.addEventListener('input', function () { show(input.value); });

    list.addEventListener('click', function (ev) {
      var b = ev.target.closest && ev.target.closest('button[data-g]');
      if (!b || !found) return;
      var m = found.groups[+b.getAttribute('data-g')].items[+b.getAttribute('data-i')];
      close();
      opts.notice.clear();
      opts.flyTo(m.point.lat, m.point.lng);
      opts.open(m.point);
    });

    form.addEventListener('keydown', function (ev) { if (ev.key === 'Escape') close(); });
    doc.addEventListener('click', function (ev) { if (!form.contains(ev.target)) close(); });

    form.addEventListener('submit', function (ev) {
      ev.preventDefault();
      var q = (input.value || '').trim();
      if (!q) return;
      var onMap = show(q).total, asked = ++asks;
      opts.notice.say('Looking for \u201c' + q + '\u201d\u2026', 'loading');
      opts.finder.find(q).then(function (place) {
        if (asked !== asks) return;
        if (place) {
          opts.notice.clear();
          close();
          opts.flyTo(place.lat, place.lng);
        } else if (onMap) opts.notice.clear();
        else opts.notice.say(VT.findLayers.nothingText(q), 'hint');
      }, function () {
        if (asked === asks) opts.notice.say(failedText(opts.stays), 'error');
      });
    });

    return { show: show, close: close };
  };
  VT.findBox.listHtml = listHtml;
})(window);
