// A message in words under a map page's tool row, where the user just pressed
// something: what the page could not do and what to try instead (a place that
// was not found, a location the browser would not give). It takes the status
// lines' kinds (VT.STATUS), so its colour and sign mean what theirs mean, and it
// is announced to screen readers. VT.notice(row) gives {say(text, kind), clear()}.
// Loaded after the shared page script and icons.js.
(function (root) {
  'use strict';
  var VT = root.VT = root.VT || {};

  VT.notice = function (row) {
    var doc = row.ownerDocument, box = null;

    function clear() {
      if (box) box.hidden = true;
    }

    function say(text, kind) {
      if (!box) {
        box = doc.createElement('div');
        box.className = 'notice';
        box.setAttribute('role', 'status');
        box.innerHTML = '<span class="st"></span><button type="button" class="notice-x" aria-label="Close">' +
          VT.icon('close') + '</button>';
        box.lastChild.addEventListener('click', clear);
        row.appendChild(box);
      }
      var line = box.firstChild;
      line.textContent = text;
      line.className = 'st ' + VT.STATUS[kind || 'hint'];
      box.hidden = false;
    }

    return { say: say, clear: clear };
  };
})(window);
