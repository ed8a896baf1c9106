// The map pages' tool row. On narrow screens it keeps one row: the controls inside
// .tools-more fold away behind the "More tools" button (the style sheet decides when),
// which opens them as a menu; a button pressed in the menu, a press outside it or Escape
// closes it. The Layers button tells whether the layer panel is open.
// Loaded after the shared page script and escape.js.
(function (root) {
  'use strict';
  var VT = root.VT = root.VT || {}, doc = root.document;

  function wireMenu(toggle) {
    var row = toggle.closest('.tools');
    var menu = doc.getElementById(toggle.getAttribute('aria-controls'));
    if (!row || !menu) return;

    function outside(e) {
      if (!menu.contains(e.target) && !toggle.contains(e.target)) close();
    }
    function close() {
      if (!row.classList.contains('open')) return;
      row.classList.remove('open');
      toggle.setAttribute('aria-expanded', 'false');
      doc.removeEventListener('pointerdown', outside, true);
      VT.released(menu);
    }
    function open() {
      row.classList.add('open');
      toggle.setAttribute('aria-expanded', 'true');
      doc.addEventListener('pointerdown', outside, true);
      VT.escapable(menu, close, toggle);
    }

    toggle.addEventListener('click', function () {
      if (row.classList.contains('open')) close(); else open();
    });
    // After the pressed button has done its work (its own handler runs first).
    menu.addEventListener('click', function (e) {
      if (e.target.closest && e.target.closest('button')) close();
    });
  }

  // aria-expanded of a button that controls the layer panel follows the panel's class.
  function wirePanelButton(button) {
    var panel = doc.getElementById(button.getAttribute('aria-controls'));
    if (!panel || !root.MutationObserver) return;
    function show() { button.setAttribute('aria-expanded', String(!panel.classList.contains('closed'))); }
    new root.MutationObserver(show).observe(panel, { attributes: true, attributeFilter: ['class'] });
    show();
  }

  Array.prototype.forEach.call(doc.querySelectorAll('.tools-btn[aria-controls]'), wireMenu);
  var lpbtn = doc.getElementById('lpbtn');
  if (lpbtn && lpbtn.hasAttribute('aria-controls')) wirePanelButton(lpbtn);
})(window);
