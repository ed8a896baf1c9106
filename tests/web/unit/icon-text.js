// What a control shows, with each icon written as its name in brackets:
// "[play] Listen", "Open source [open]". Icons are the svg.ic elements of js/icons.js.
'use strict';

function shown(el) {
  let out = '';
  for (const n of el.childNodes) {
    if (n.nodeType === 3) out += n.nodeValue;
    else if (n.matches && n.matches('svg.ic')) out += '[' + [...n.classList].find((c) => c.startsWith('ic-')).slice(3) + ']';
    else if (n.nodeType === 1) out += shown(n);
  }
  return out.replace(/\s+/g, ' ').trim();
}

module.exports = { shown };
