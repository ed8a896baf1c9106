// The map page's search field: what the layers that are on hold is listed as the user
// types (find-layers.js, in slices that never hold up the next key; a newer text
// cancels the search of the one before), grouped by kind, each match opening its card
// and flying to it; a submitted search also asks the geocoder for a place
// (place-finder.js) and flies there. A search that finds nothing anywhere says so in
// the notice.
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
    var doc = form.ownerDocument, input = form.elements.q, asks = 0, found = null, running = null;
    var list = doc.createElement('div');
    list.className = 'find-res';
    list.id = 'findres';
    list.hidden = true;
    form.appendChild(list);
    input.setAttribute('aria-controls', list.id);

    function close() { list.hidden = true; }

    function listed(result) {
      found = result;
      list.innerHTML = listHtml(found);
      list.hidden = !found.total;
    }

    // List the matches of q once the search is through; a newer text cancels it.
    function show(q) {
      if (running) running.cancel();
      running = VT.findLayers.searchInSlices(opts.engine.data, q, VT.byId, { done: function (result) {
        running = null;
        listed(result);
      } });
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
      var asked = ++asks, onMap = null, place;
      opts.notice.say('Looking for \u201c' + q + '\u201d\u2026', 'loading');
      // Both answers in, whichever comes last: the place, else the matches, else nothing.
      function settle() {
        if (asked !== asks || onMap === null || place === undefined) return;
        if (place) {
          opts.notice.clear();
          close();
          opts.flyTo(place.lat, place.lng);
        } else if (onMap) opts.notice.clear();
        else opts.notice.say(VT.findLayers.nothingText(q), 'hint');
      }
      // A search of its own, which typing does not cancel: the notice waits for it.
      VT.findLayers.searchInSlices(opts.engine.data, q, VT.byId, { done: function (result) {
        if (asked !== asks) return;
        // Unless the user has typed on since: that text's own search lists its matches.
        if (!running && (input.value || '').trim() === q) listed(result);
        onMap = result.total;
        settle();
      } });
      opts.finder.find(q).then(function (p) { place = p; settle(); }, function () {
        if (asked === asks) opts.notice.say(failedText(opts.stays), 'error');
      });
    });

    return { show: show, close: close };
  };
  VT.findBox.listHtml = listHtml;
})(window);
