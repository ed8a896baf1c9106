// Control icons as inline SVG, drawn in the text colour of the control that holds them,
// so they show on every machine whatever symbol fonts it has. VT.icon(name, label) gives
// the markup; with a label the icon is an image of that name, without one it is hidden
// from assistive technology (the control's own text names it). VT.icons(root) fills every
// element marked data-icon="name" (and data-icon-label for an icon-only control).
// Needs the shared page script's VT.esc (modules.js says what each script needs).
(function (root) {
  'use strict';
  var VT = root.VT = root.VT || {};

  // 24 × 24 drawings: strokes and fills in currentColor.
  var PATHS = {
    layers: '<path d="M12 3 2 8l10 5 10-5-10-5Z"/><path d="m2 12 10 5 10-5"/><path d="m2 16 10 5 10-5"/>',
    float: '<rect x="3" y="8" width="13" height="13" rx="2"/><path d="M8 8V5a2 2 0 0 1 2-2h9a2 2 0 0 1 2 2v9a2 2 0 0 1-2 2h-3"/>',
    fs: '<path d="M3 9V3h6M15 3h6v6M21 15v6h-6M9 21H3v-6"/>',
    locate: '<circle cx="12" cy="12" r="7"/><circle cx="12" cy="12" r="2.5" fill="currentColor"/><path d="M12 1v4M12 19v4M1 12h4M19 12h4"/>',
    spin: '<path d="M20 12a8 8 0 1 1-2.34-5.66"/><path d="M20 3v5h-5"/>',
    reload: '<path d="M4 12a8 8 0 0 1 13.66-5.66L20 8.7"/><path d="M20 3v5.7h-5.7"/><path d="M20 12a8 8 0 0 1-13.66 5.66L4 15.3"/><path d="M4 21v-5.7h5.7"/>',
    turn: '<path d="M21 12a9 9 0 1 1-3-6.7"/><path d="M21 3v5h-5"/><path d="M12 8v4l3 2"/>',
    home: '<path d="m3 11 9-8 9 8"/><path d="M5 10v11h5v-6h4v6h5V10"/>',
    save: '<path d="M12 3v12"/><path d="m7 10 5 5 5-5"/><path d="M4 17v3h16v-3"/>',
    open: '<path d="M14 3h7v7"/><path d="M21 3 10 14"/><path d="M19 14v5a2 2 0 0 1-2 2H5a2 2 0 0 1-2-2V7a2 2 0 0 1 2-2h5"/>',
    close: '<path d="M6 6l12 12M18 6 6 18"/>',
    play: '<path d="M7 4v16l13-8L7 4Z" fill="currentColor"/>',
    pause: '<rect x="6" y="4" width="4" height="16" rx="1" fill="currentColor"/><rect x="14" y="4" width="4" height="16" rx="1" fill="currentColor"/>',
    bell: '<path d="M6 16V11a6 6 0 0 1 12 0v5l2 2H4l2-2Z"/><path d="M10 21h4"/><path d="M12 3v2"/>',
    more: '<circle cx="12" cy="5" r="1.8" fill="currentColor"/><circle cx="12" cy="12" r="1.8" fill="currentColor"/><circle cx="12" cy="19" r="1.8" fill="currentColor"/>'
  };

  VT.ICONS = Object.keys(PATHS);

  VT.icon = function (name, label) {
    var body = PATHS[name];
    if (!body) throw new Error('no icon named ' + name);
    var named = label ? ' role="img" aria-label="' + VT.esc(label) + '"' : ' aria-hidden="true"';
    return '<svg class="ic ic-' + name + '" viewBox="0 0 24 24" width="16" height="16" focusable="false"' + named +
      ' fill="none" stroke="currentColor" stroke-width="2" stroke-linecap="round" stroke-linejoin="round">' +
      body + '</svg>';
  };

  // Put the named icon first in every marked element that has none yet.
  VT.icons = function (scope) {
    var els = (scope || root.document).querySelectorAll('[data-icon]');
    Array.prototype.forEach.call(els, function (el) {
      if (el.querySelector('svg.ic')) return;
      el.insertAdjacentHTML('afterbegin', VT.icon(el.getAttribute('data-icon'), el.getAttribute('data-icon-label')));
    });
  };

  if (root.document && root.document.querySelectorAll) VT.icons(root.document);
})(typeof window !== 'undefined' ? window : globalThis);
