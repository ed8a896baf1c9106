// The details card: content, actions in their order, the address rule, and its buttons.
'use strict';
const { describe, it } = require('node:test');
const assert = require('node:assert');
const { loadPage } = require('../load');
const { shown } = require('./icon-text');

function cardPage() {
  const w = loadPage({ scripts: ['js/core.js', 'js/icons.js', 'js/escape.js'], html: '<!doctype html><body><div id="card" hidden></div></body>' });
  return { w, VT: w.VT, card: w.document.getElementById('card') };
}

// The card's actions as [tag, text, href] triples.
function actions(card) {
  return [...card.querySelectorAll('.acts > *')].map((a) => [a.tagName, shown(a), a.getAttribute('href')]);
}

describe('details card', () => {
  it('shows the info HTML after the close button, then every action in order', () => {
    const { VT, card } = cardPage();
    VT.card({ name: 'x', info: '<b>Station</b>', url: 'https://a.example/p', embed: 'https://b.example/live',
      audio: 'https://c.example/s.mp3', stream: 'https://c.example/s.mp3', sat: 1 });
    assert.strictEqual(card.hidden, false);
    const x = card.firstElementChild;
    assert.deepStrictEqual([x.tagName, x.className, x.getAttribute('aria-label'), shown(x)], ['BUTTON', 'x', 'Close', '[close]']);
    assert.strictEqual(card.querySelector('b').textContent, 'Station');
    assert.deepStrictEqual(actions(card), [
      ['A', 'Open source [open]', 'https://a.example/p'],
      ['BUTTON', 'Watch live here', null],
      ['BUTTON', '[play] Listen', null],
      ['BUTTON', 'Show its orbit', null],
    ]);
    const link = card.querySelector('.acts a');
    assert.strictEqual(link.target, '_blank');
    assert.strictEqual(link.rel, 'noopener');
  });

  it('shows the escaped name when there is no info, and only the actions the point has', () => {
    const { VT, card } = cardPage();
    VT.card({ name: '<M4 "Bay">', stream: 'http://radio.example/live' });
    assert.match(card.innerHTML, /&lt;M4 "Bay"&gt;/);
    assert.deepStrictEqual(actions(card), [['A', '[play] Open stream', 'http://radio.example/live']]);
    assert.strictEqual(card.querySelector('.acts a').rel, 'noopener');
  });

  const addressCases = [
    ['mailto:', 'mailto:someone@example.org', false],
    ['javascript:', 'javascript:alert(1)', false],
    ['javascript: with a tab inside', 'java\tscript:alert(1)', false],
    ['data:', 'data:text/html,<b>x</b>', false],
    ['relative own page', 'bells.html#51.50000,-0.12000', true],
    ['https', 'https://example.org/x?a=1&b=2', true],
    ['http upper case', 'HTTP://example.org/', true],
  ];
  for (const [what, url, offered] of addressCases) {
    it(`${offered ? 'offers' : 'offers no'} source link for a ${what} address`, () => {
      const { VT, card } = cardPage();
      VT.card({ name: 'p', url, embed: url });
      const names = actions(card).map((a) => a[1]);
      assert.deepStrictEqual(names, offered ? ['Open source [open]', 'Watch live here'] : []);
      if (offered) assert.strictEqual(card.querySelector('.acts a').getAttribute('href'), url);
    });
  }

  it('hides the card when called with nothing, and on its close button, stopping the audio', () => {
    const { VT, card } = cardPage();
    let stopped = 0;
    VT.stopAudio = () => { stopped++; };
    VT.card({ name: 'a' });
    VT.card();
    assert.strictEqual(card.hidden, true);
    VT.card({ name: 'b' });
    card.querySelector('.x').click();
    assert.strictEqual(card.hidden, true);
    assert.strictEqual(stopped, 1);
  });

  it('does nothing on a page without a card', () => {
    const w = loadPage({ scripts: ['js/core.js', 'js/icons.js', 'js/escape.js'] });
    assert.doesNotThrow(() => w.VT.card({ name: 'a' }));
    assert.doesNotThrow(() => w.VT.card());
  });

  it('routes its buttons to a floating window, the player and the orbit hook', () => {
    const { VT, card } = cardPage();
    const seen = [];
    VT.float = (req) => seen.push(['float', req.title, req.src, req.url]);
    VT.play = (addr, btn) => seen.push(['play', addr, shown(btn)]);
    const sat = { name: 'ISS (ZARYA)', sat: 1 };
    VT.card(sat);
    card.querySelector('[data-a="orbit"]').click();   // no hook yet: nothing happens
    VT.onTrack = (p) => seen.push(['track', p]);
    card.querySelector('[data-a="orbit"]').click();
    VT.card({ name: 'KTLX Oklahoma City', embed: 'https://radar.example/station/ktlx/standard', audio: 'https://s.example/a' });
    card.querySelector('[data-a="embed"]').click();
    card.querySelector('[data-a="listen"]').click();
    assert.deepStrictEqual(seen, [
      ['track', sat],
      ['float', 'KTLX Oklahoma City', 'https://radar.example/station/ktlx/standard', 'https://radar.example/station/ktlx/standard'],
      ['play', 'https://s.example/a', '[play] Listen'],
    ]);
  });
});

describe('audio player', () => {
  // Players that start or fail only when the test says so. As in the browser, a
  // refused player stays unpaused, and a pause before playing started rejects
  // the pending play (AbortError).
  function audioPage() {
    const w = loadPage({ scripts: ['js/core.js', 'js/icons.js', 'js/escape.js'] });
    const made = [];
    w.Audio = class {
      constructor(src) {
        this.src = src;
        this.paused = true;
        made.push(this);
      }
      play() {
        this.paused = false;
        return new Promise((resolve, reject) => { this.started = resolve; this.refuse = reject; });
      }
      pause() {
        this.paused = true;
        this.refuse(new w.DOMException('The play() request was interrupted by a call to pause()', 'AbortError'));
      }
    };
    const button = w.document.createElement('button');
    button.innerHTML = w.VT.icon('play') + ' Listen';
    return { VT: w.VT, made, button };
  }
  const flush = () => new Promise((r) => setImmediate(r));
  const live = 'https://radio.example/live';

  it('plays, pauses on the second press, and starts afresh on the third', async () => {
    const { VT, made, button } = audioPage();
    VT.play(live, button);
    made[0].started();
    await flush();
    assert.strictEqual(shown(button), '[pause] Pause');
    VT.play(live, button);
    await flush();
    assert.deepStrictEqual([made.length, made[0].paused, shown(button)], [1, true, '[play] Listen']);
    VT.play(live, button);
    assert.strictEqual(made.length, 2);
  });

  it('starts a new player when pressed again before the first one played', async () => {
    const { VT, made, button } = audioPage();
    VT.play(live, button);
    VT.play(live, button);
    await flush();
    assert.deepStrictEqual([made.length, made[0].paused, shown(button)], [2, true, '[play] Listen']);
    made[1].started();
    await flush();
    assert.strictEqual(shown(button), '[pause] Pause');
  });

  it('says "Could not play" on a refusal and tries again on the next press', async () => {
    const { VT, made, button } = audioPage();
    VT.play(live, button);
    made[0].refuse(new Error('NotSupportedError'));
    await flush();
    assert.strictEqual(button.textContent, 'Could not play');
    VT.play(live, button);
    assert.strictEqual(made.length, 2);
    made[1].started();
    await flush();
    assert.strictEqual(shown(button), '[pause] Pause');
  });
});
