// A phone in the browser tests: 390 × 844 CSS pixels, touch, device scale 3, and the
// helpers that tell whether a control is on screen and free to be pressed.
'use strict';

const PHONE = { viewport: { width: 390, height: 844 }, context: { deviceScaleFactor: 3, isMobile: true, hasTouch: true } };

// A browser without element full screen, as on an iPhone.
function noFullscreen() {
  delete Element.prototype.requestFullscreen;
  delete Element.prototype.webkitRequestFullscreen;
}

// Where the first element matching a selector lies, in CSS pixels (null when it has no box).
function rect(page, selector) {
  return page.evaluate((sel) => {
    const el = document.querySelector(sel);
    if (!el || !el.getClientRects().length) return null;
    const r = el.getBoundingClientRect();
    return { left: r.left, top: r.top, right: r.right, bottom: r.bottom, width: r.width, height: r.height };
  }, selector);
}

const inViewport = (r, vw = 390, vh = 844) => !!r && r.left >= 0 && r.top >= 0 && r.right <= vw && r.bottom <= vh;

// True when a press at the middle of the element lands on it (nothing lies on top of it).
function free(page, selector) {
  return page.evaluate((sel) => {
    const el = document.querySelector(sel);
    const r = el.getBoundingClientRect();
    const hit = document.elementFromPoint(r.left + r.width / 2, r.top + r.height / 2);
    return !!hit && (hit === el || el.contains(hit));
  }, selector);
}

module.exports = { PHONE, noFullscreen, rect, inViewport, free };
