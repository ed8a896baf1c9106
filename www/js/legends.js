// What the colours of a picture layer mean: its legend (the catalogue's `legend`: the
// source's own published scale), a bar of its colours with the values under it and
// the unit, or a swatch per kind. Shown under the layer's row of the layer panel and
// in a box on the map while the layer is on, in catalogue order.
// VT.legends.attach(panel, box, engine): box is the map's legend box.
(function (root) {
  'use strict';
  var VT = root.VT = root.VT || {};

  // Where a value stands along the bar, 0 to 1, on the legend's scale. A legend of steps
  // gives its last colour one more step of room.
  function span(lg) {
    var s = lg.stops, lo = s[0][0], hi = s[s.length - 1][0];
    if (lg.steps && s.length > 1) hi += s[s.length - 1][0] - s[s.length - 2][0];
    return [lo, hi];
  }
  function at(lg, v) {
    var r = span(lg), f = lg.scale === 'log' ? Math.log : function (x) { return x; };
    var t = (f(v) - f(r[0])) / (f(r[1]) - f(r[0]));
    return Math.max(0, Math.min(1, t));
  }

  function pct(t) { return Math.round(t * 10000) / 100 + '%'; }

  // The CSS gradient of a legend's bar: blended between stops, or a hard edge at each.
  function gradient(lg) {
    var s = lg.stops, parts = [];
    s.forEach(function (stop, i) {
      var from = at(lg, stop[0]);
      if (!lg.steps) { parts.push(stop[1] + ' ' + pct(from)); return; }
      var to = i + 1 < s.length ? at(lg, s[i + 1][0]) : 1;
      parts.push(stop[1] + ' ' + pct(from), stop[1] + ' ' + pct(to));
    });
    return 'linear-gradient(to right, ' + parts.join(', ') + ')';
  }

  // A number as the labels show it: minus sign, no trailing zeros.
  function valueText(v) {
    return String(v).replace(/^-/, '\u2212');
  }

  // The labels under the bar: [text, position 0 to 1].
  function ticks(lg) {
    return (lg.ticks || [lg.stops[0][0], lg.stops[lg.stops.length - 1][0]]).map(function (v) {
      return [valueText(v), at(lg, v)];
    });
  }

  // The legend's markup: a heading with the unit, then the bar and its labels, or a
  // swatch and words per class. The bar is a picture; its labels and heading are text.
  function html(layer) {
    var lg = layer.legend;
    var head = '<p class="lg-t">' + VT.esc(lg.title) + (lg.unit ? ' <span class="lg-u">' + VT.esc(lg.unit) + '</span>' : '') + '</p>';
    if (lg.classes) {
      return head + '<ul class="lg-c">' + lg.classes.map(function (c) {
        return '<li><i style="background:' + VT.esc(c[0]) + '"></i>' + VT.esc(c[1]) + '</li>';
      }).join('') + '</ul>';
    }
    var first = lg.stops[0][0], last = lg.stops[lg.stops.length - 1][0];
    return head + '<div class="lg-bar" role="img" aria-label="' + VT.esc('Colours from ' + valueText(first) + ' to ' +
      valueText(last) + ' ' + lg.unit + (lg.scale === 'log' ? ', on a logarithmic scale' : '')) + '" style="background:' +
      VT.esc(gradient(lg)) + '"></div><div class="lg-v" aria-hidden="true">' + ticks(lg).map(function (t) {
        var edge = t[1] <= 0.02 ? ' class="lg-l"' : t[1] >= 0.98 ? ' class="lg-r"' : '';
        return '<span' + edge + ' style="left:' + pct(t[1]) + '">' + VT.esc(t[0]) + '</span>';
      }).join('') + '</div>';
  }

  // Legends under the panel's rows and in the map's box, each shown while its layer is on.
  function attach(panel, box, engine) {
    var doc = panel.ownerDocument;
    var withLegend = (VT.LAYERS || []).filter(function (l) { return l.kind === 'raster' && l.legend; });
    withLegend.forEach(function (l) {
      var toggle = panel.querySelector('input[type="checkbox"][data-id="' + l.id + '"]');
      var row = toggle && toggle.closest('.lp-l');
      if (!row) return;
      var el = doc.createElement('div');
      el.className = 'lg';
      el.setAttribute('data-lg', l.id);
      el.innerHTML = html(l);
      row.appendChild(el);
    });
    if (box) {
      box.innerHTML = withLegend.map(function (l) {
        return '<div class="lg" data-lg="' + l.id + '" role="group" aria-label="' + VT.esc('Legend: ' + l.name) + '">' +
          html(l) + '</div>';
      }).join('');
    }
    function follow() {
      var on = engine.state.on, any = false;
      Array.prototype.forEach.call(doc.querySelectorAll('.lg[data-lg]'), function (el) {
        el.hidden = on.indexOf(el.getAttribute('data-lg')) < 0;
        if (!el.hidden && box && box.contains(el)) any = true;
      });
      if (box) box.hidden = !any;
    }
    engine.on('change', follow);
    follow();
  }

  VT.legends = { html: html, gradient: gradient, ticks: ticks, at: at, attach: attach };
  if (typeof module === 'object' && module.exports) module.exports = VT.legends;
})(typeof window !== 'undefined' ? window : globalThis);
