// The header's navigation row where it does not fit (narrow screens): it scrolls sideways.
// A chevron at each end that has more links shows that it scrolls, and a tap on it scrolls
// by most of the row; a link that does not wholly fit between the chevrons fades out, so
// no word ever shows cut, and the row comes to rest with a link right after the left
// chevron (the style sheet snaps it). A link that takes the focus, and the current page's
// link at the start, are brought wholly into view. Needs nothing else on the page.
(function (root) {
  'use strict';
  var doc = root.document;
  var nav = doc.querySelector('.top .nav');
  if (!nav) return;
  var links = Array.prototype.slice.call(nav.querySelectorAll('a'));
  var frame = 0;

  // Room a chevron takes at an end that has more (the style sheet draws it this wide).
  function edge() { return parseFloat(root.getComputedStyle(nav).getPropertyValue('--nav-edge')) || 0; }

  // The part of the row between the chevrons, in page pixels.
  function clear() {
    var box = nav.getBoundingClientRect(), e = edge();
    var max = nav.scrollWidth - nav.clientWidth;
    var l = nav.scrollLeft > 1, r = nav.scrollLeft < max - 1;
    return { left: box.left + (l ? e : 0), right: box.right - (r ? e : 0), l: l, r: r, box: box };
  }

  function update() {
    frame = 0;
    var c = clear();
    nav.classList.toggle('more-l', c.l);
    nav.classList.toggle('more-r', c.r);
    links.forEach(function (a) {
      var r = a.getBoundingClientRect();
      a.classList.toggle('cut', r.left < c.left - 0.5 || r.right > c.right + 0.5);
    });
  }

  function later() { if (!frame) frame = root.requestAnimationFrame(update); }

  // A link not wholly in view is scrolled to the start of the row, right after the left
  // chevron (where the row comes to rest anyway: it snaps to the starts of links).
  function bring(a) {
    update();
    if (!a.classList.contains('cut')) return;
    nav.scrollLeft += a.getBoundingClientRect().left - (nav.getBoundingClientRect().left + edge());
    update();
  }

  nav.addEventListener('scroll', later, { passive: true });
  root.addEventListener('resize', later);
  nav.addEventListener('focusin', function (e) { if (links.indexOf(e.target) >= 0) bring(e.target); });
  // A faded link takes no taps (the style sheet): a tap at an end that has more scrolls on.
  nav.addEventListener('click', function (e) {
    if (e.target !== nav) return;
    var c = clear(), by = Math.max(40, nav.clientWidth * 0.8);
    if (c.r && e.clientX >= c.right) nav.scrollBy({ left: by, behavior: 'smooth' });
    else if (c.l && e.clientX <= c.left) nav.scrollBy({ left: -by, behavior: 'smooth' });
  });

  update();
  var current = nav.querySelector('[aria-current="page"]');
  if (current) root.requestAnimationFrame(function () { bring(current); });
})(window);
