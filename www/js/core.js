// Vantorel shared page script, loaded by every page after the data scripts:
// data access and overlay canvases, picture and point sources, satellites,
// the layer catalog, the layer engine and panel, the details card and floating
// windows, the identity query and the screen recorder. Everything hangs on VT.
(function (root) {
  'use strict';
  var VT = root.VT = root.VT || {};

  /* ==== Outside hosts (settings) ==== */

  /* ==== Data access helpers and overlay canvases ==== */

  /* ==== Picture sources ==== */

  /* ==== Point sources ==== */

  /* ==== Satellites and orbits ==== */

  /* ==== Layer catalog ==== */

  /* ==== Layer engine, saved choices and layer panel ==== */

  /* ==== Details card, audio, floating windows and feed menu ==== */

  /* ==== Identity query and screen recorder ==== */

  if (typeof module === 'object' && module.exports) module.exports = VT;
})(typeof window !== 'undefined' ? window : globalThis);
