// The home page's catalog grid, built from the layer groups, the layers and
// the live feed catalog.
'use strict';
const { describe, it } = require('node:test');
const assert = require('node:assert');
const { loadPage } = require('../load');
const { html, ownInlineScript } = require('./frame-read');

// Load the home page's markup with the real data and shared scripts, let
// `change(window)` alter the catalogs, then run the grid builder.
function home(change) {
  const w = loadPage({
    url: 'http://127.0.0.1:27823/vantorel/index.html',
    html: html('index.html').replace(/<script[\s\S]*?<\/script>/g, ''),
    scripts: ['data/feeds.js', 'js/core.js'],
  });
  if (change) change(w);
  w.eval(ownInlineScript('index.html'));
  return [...w.document.querySelectorAll('#cat > .tile')].map((t) => ({
    k: t.querySelector('.k').textContent,
    p: t.querySelector('p').textContent,
    html: t.querySelector('p').innerHTML,
    link: t.tagName === 'A',
  }));
}

describe('catalog grid', () => {
  it('lists the real groups in order, each with its layers in catalog order, then the feed count', () => {
    let groups, layers, feeds;
    const tiles = home((w) => { groups = w.VT.GROUPS; layers = w.VT.LAYERS; feeds = w.VT_FEEDS.length; });
    const want = JSON.parse(JSON.stringify(groups))
      .map(([key, label]) => ({ k: label, p: layers.filter((l) => l.g === key).map((l) => l.name).join(' · ') }))
      .filter((t) => t.p);
    want.push({ k: 'Live wall', p: `${feeds} live maps, streams and images` });
    assert.deepStrictEqual(tiles.map(({ k, p }) => ({ k, p })), want);
    assert.strictEqual(tiles[tiles.length - 2].k, 'Bell towers');
    assert.ok(tiles.every((t) => !t.link), 'plain tiles, not links');
  });

  it('skips a group without layers and keeps the feed tile last', () => {
    const tiles = home((w) => {
      w.VT.GROUPS = [['a', 'Alpha'], ['empty', 'Nothing here'], ['b', 'Beta']];
      w.VT.LAYERS = [{ g: 'b', name: 'B1' }, { g: 'a', name: 'A1' }, { g: 'b', name: 'B2' }, { g: 'a', name: 'A2' }];
      w.VT_FEEDS = [{}, {}, {}];
    });
    assert.deepStrictEqual(tiles.map(({ k, p }) => [k, p]), [
      ['Alpha', 'A1 · A2'], ['Beta', 'B1 · B2'], ['Live wall', '3 live maps, streams and images'],
    ]);
  });

  it('shows names and labels holding markup characters as text', () => {
    const tiles = home((w) => {
      w.VT.GROUPS = [['x', 'Sun & <i>sky</i>']];
      w.VT.LAYERS = [{ g: 'x', name: '<img src=x onerror=alert(1)>' }, { g: 'x', name: 'Rain & snow < 1 mm' }];
      w.VT_FEEDS = [];
    });
    assert.strictEqual(tiles[0].k, 'Sun & <i>sky</i>');
    assert.strictEqual(tiles[0].p, '<img src=x onerror=alert(1)> · Rain & snow < 1 mm');
    assert.doesNotMatch(tiles[0].html, /<img/);
    assert.deepStrictEqual(tiles[1], { k: 'Live wall', p: '0 live maps, streams and images', html: '0 live maps, streams and images', link: false });
  });

  it('shows a visible message when the catalogs are missing', () => {
    const tiles = home((w) => { delete w.VT.GROUPS; });
    assert.deepStrictEqual(tiles.map(({ k, p }) => [k, p]), [['Catalog', 'The list of layers could not be loaded.']]);
  });
});
