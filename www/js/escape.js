// Escape for everything laid over a page: cards, menus, floating windows and full-screen
// views register here when they open, the last opened (or touched) on top. Escape closes
// the top one; whenever one closes, the focus goes back to where it was before it opened.
(function (root) {
  'use strict';
  var VT = root.VT = root.VT || {};
  var open = [];              // {el, close, from}, bottom first

  function rendered(el) {
    return !!el && el.isConnected && el.getClientRects().length > 0;
  }

  // Focus an element again, or, when it now sits in a folded-away tool menu, the menu's
  // button (the menu names it with data-menu-of).
  function focusBack(from) {
    if (!from || !from.isConnected || !from.focus) return;
    if (!rendered(from)) {
      var menu = from.closest && from.closest('[data-menu-of]');
      var toggle = menu && root.document.getElementById(menu.getAttribute('data-menu-of'));
      if (toggle) from = toggle;
    }
    from.focus({ preventScroll: true });
  }

  // el opened (or was touched): put it on top. close() is how a user would close it; it
  // must end with VT.released(el). from: where the focus goes back to (default: where it is).
  VT.escapable = function (el, close, from) {
    var kept = null;
    open = open.filter(function (o) { if (o.el === el) kept = o; return o.el !== el; });
    open.push({ el: el, close: close, from: kept ? kept.from : (from || root.document.activeElement) });
  };

  VT.released = function (el) {
    var doc = root.document, gone = null;
    open = open.filter(function (o) { if (o.el === el) gone = o; return o.el !== el; });
    if (!gone) return;
    var at = doc.activeElement;
    if (!at || at === doc.body || el.contains(at) || !rendered(at)) focusBack(gone.from);
  };

  function onKey(e) {
    if (e.key !== 'Escape' || e.defaultPrevented) return;
    while (open.length) {
      var top = open[open.length - 1];
      if (!rendered(top.el)) { open.pop(); continue; }
      e.preventDefault();
      top.close();
      return;
    }
  }

  if (root.document) root.document.addEventListener('keydown', onKey);
})(typeof window !== 'undefined' ? window : globalThis);
