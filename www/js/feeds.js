// Live wall: every feed of the catalog as a card in a grid, filtered by category and text,
// started as it nears the screen, plus the user's own feeds kept in browser storage.
(function () {
  'use strict';
  var VT = window.VT = window.VT || {};
  var FEEDS = window.VT_FEEDS || [];
  var CATS = window.VT_FEED_CATS || {};
  var STORE = 'vt.myfeeds';
  var EVERY = 600;              // seconds between picture reloads when a row has no `every`
  var MARGIN = '200px';         // a card starts once it is this close to the viewport
  var FRAME_NOTE = 'If it stays blank, the site blocks embedding: use ' + VT.icon('open', 'Open the source') + '.';
  var ALLOW = 'autoplay; fullscreen; geolocation; encrypted-media';

  // Category table: Everything, the catalog's categories in order, then My feeds.
  var CAT_TABLE = [['all', 'Everything']];
  Object.keys(CATS).forEach(function (k) { CAT_TABLE.push([k, CATS[k]]); });
  CAT_TABLE.push(['mine', 'My feeds']);
  var LABEL = {};
  CAT_TABLE.forEach(function (c) { if (c[0] !== 'all') LABEL[c[0]] = c[1]; });

  var wall = VT.$('#wall');
  var chips = VT.$('#chips');
  var fq = VT.$('#fq');
  var cols = VT.$('#cols');
  var form = VT.$('#add');
  if (!wall) return;

  var cat = 'all';
  var mine = readMine();
  var cards = [];               // cards on the wall, in wall order
  var byEl = new Map();         // card element -> card
  var watcher = 'IntersectionObserver' in window
    ? new IntersectionObserver(onSeen, { rootMargin: MARGIN }) : null;

  /* ---- user feed list ---- */

  function isHttps(u) { return /^https:\/\//i.test(u); }

  // Missing or unreadable storage counts as an empty list; entries that the add form
  // could never have stored (no https address) are left out.
  function readMine() {
    var list;
    try { list = JSON.parse(window.localStorage.getItem(STORE)); } catch (e) { return []; }
    if (!Array.isArray(list)) return [];
    return list.filter(function (f) {
      return f && typeof f.u === 'string' && isHttps(f.u);
    }).map(function (f) { return { u: f.u, t: typeof f.t === 'string' ? f.t : f.u }; });
  }

  // A refused write keeps the change for this page view only.
  function saveMine() {
    try {
      window.localStorage.setItem(STORE, JSON.stringify(mine.map(function (f) { return { u: f.u, t: f.t }; })));
    } catch (e) { /* storage full or disabled */ }
  }

  function wallRows() {
    return FEEDS.concat(mine.map(function (f, i) {
      return { id: 'my' + i, cat: 'mine', type: 'frame', title: f.t, src: f.u, url: f.u,
        desc: 'Added by you on this device.', mine: i };
    }));
  }

  /* ---- picture addresses ---- */

  // The source followed by a minute stamp, so every refresh asks for a fresh picture.
  function stamped(src, now) {
    return src + (src.indexOf('?', 1) !== -1 ? '&' : '?') + 't=' + Math.floor(now / 60000);
  }

  /* ---- cards ---- */

  // An icon-only control, named by its tooltip.
  function control(action, icon, title) {
    return '<button type="button" data-a="' + action + '" title="' + title + '">' + VT.icon(icon, title) + '</button>';
  }

  function controls(row) {
    var h = '';
    if (row.type !== 'link') {
      h += control('fs', 'fs', 'Full screen') + control('pin', 'float', 'Float this window over the page') +
        control('re', 'reload', 'Reload');
    }
    h += '<a href="' + VT.esc(row.url) + '" target="_blank" rel="noopener" title="Open the source">' +
      VT.icon('open', 'Open the source') + '</a>';
    if (row.mine !== undefined) h += control('del', 'close', 'Remove');
    return h;
  }

  function placeholder(row) {
    if (row.type === 'link') {
      return '<div class="ph"><div>This site does not allow other pages to show it.<br><br>' +
        '<a class="btn" href="' + VT.esc(row.url) + '" target="_blank" rel="noopener">Open ' +
        VT.esc(row.title) + ' ' + VT.icon('open') + '</a></div></div>';
    }
    return '<div class="ph">Loading the live view…</div>';
  }

  function cardHtml(row) {
    var note = row.type === 'frame' ? ' <span class="fnote">' + FRAME_NOTE + '</span>' : '';
    return '<div class="feed-h"><div><small>' + VT.esc(LABEL[row.cat] || '') + '</small>' +
      '<b>' + VT.esc(row.title) + '</b></div><div class="feed-a">' + controls(row) + '</div></div>' +
      '<div class="feed-v">' + placeholder(row) + '</div>' +
      '<p>' + VT.esc(row.desc) + note + '</p>';
  }

  function buildCard(row) {
    var el = document.createElement('article');
    el.className = 'feed';
    el.id = 'f-' + row.id;
    el.setAttribute('data-f', row.id);
    el.innerHTML = cardHtml(row);
    return { el: el, row: row, started: false, timer: null };
  }

  function stopTimer(card) {
    if (card.timer) { clearInterval(card.timer); card.timer = null; }
  }

  function start(card) {
    if (card.started || card.row.type === 'link') return;
    card.started = true;
    if (watcher) watcher.unobserve(card.el);
    var row = card.row;
    var view = VT.$('.feed-v', card.el);
    if (row.type === 'img') {
      var img = document.createElement('img');
      img.src = stamped(row.src, Date.now());
      img.alt = row.title;
      view.replaceChildren(img);
      var every = (row.every > 0 ? row.every : EVERY) * 1000;
      card.timer = setInterval(function () { img.src = stamped(row.src, Date.now()); }, every);
    } else {
      var f = document.createElement('iframe');
      f.setAttribute('loading', 'lazy');
      f.setAttribute('allow', ALLOW);
      f.setAttribute('allowfullscreen', '');
      f.setAttribute('referrerpolicy', 'no-referrer-when-downgrade');
      f.title = row.title;
      f.src = row.src;
      view.replaceChildren(f);
    }
  }

  function reload(card) {
    card.started = false;
    stopTimer(card);
    start(card);
  }

  function onSeen(entries) {
    entries.forEach(function (e) {
      var card = byEl.get(e.target);
      if (card && e.isIntersecting) start(card);
    });
  }

  /* ---- drawing ---- */

  function release() {
    cards.forEach(function (c) {
      stopTimer(c);
      if (watcher) watcher.unobserve(c.el);
    });
    cards = [];
    byEl.clear();
    wall.replaceChildren();
  }

  // What an empty wall says, and the buttons that change it (data-e: clear the
  // search, every category, the add form).
  function emptyHtml(typed) {
    var quoted = '\u201c' + VT.esc(typed) + '\u201d', text, acts = [];
    if (!typed && cat === 'mine') {
      text = 'You have not added a feed of your own yet. Add a live page with the form below: ' +
        'its address starts with https://, and it is kept in this browser only.';
      acts.push(['add', 'Add a feed']);
    } else if (!typed) {
      text = 'There is no feed in ' + VT.esc(LABEL[cat] || cat) + ' yet.';
      acts.push(['all', 'Show every category']);
    } else {
      text = (cat === 'all' ? 'No feed matches ' : cat === 'mine' ? 'None of your feeds matches '
        : 'No feed in ' + VT.esc(LABEL[cat] || cat) + ' matches ') + quoted + '.';
      acts.push(['clear', 'Clear the search']);
      if (cat !== 'all') acts.push(['all', 'Search every category']);
    }
    return '<p>' + text + '</p><p>' + acts.map(function (a) {
      return '<button type="button" class="btn" data-e="' + a[0] + '">' + a[1] + '</button>';
    }).join(' ') + '</p>';
  }

  function draw() {
    var typed = fq ? fq.value : '', q = typed.toLowerCase();
    release();
    wallRows().forEach(function (row) {
      if (cat !== 'all' && cat !== row.cat) return;
      if ((row.title + ' ' + row.desc).toLowerCase().indexOf(q) === -1) return;
      var card = buildCard(row);
      cards.push(card);
      byEl.set(card.el, card);
      wall.appendChild(card.el);
      if (row.type === 'link') return;
      if (watcher) watcher.observe(card.el); else start(card);
    });
    if (cards.length) return;
    var empty = document.createElement('div');
    empty.className = 'empty';
    empty.setAttribute('role', 'status');
    empty.innerHTML = emptyHtml(typed.trim() ? typed : '');
    wall.appendChild(empty);
  }

  function onEmptyClick(ev) {
    var b = ev.target.closest('button[data-e]');
    if (!b) return;
    var e = b.getAttribute('data-e');
    if (e === 'clear' && fq) { fq.value = ''; draw(); fq.focus(); }
    else if (e === 'all') choose('all');
    else if (e === 'add' && form) form.elements.t.focus();
  }

  function drawChips() {
    chips.innerHTML = CAT_TABLE.map(function (c) {
      return '<button type="button" data-c="' + VT.esc(c[0]) + '" aria-pressed="' + (c[0] === cat) + '">' +
        VT.esc(c[1]) + '</button>';
    }).join('');
  }

  function choose(key) {
    cat = key;
    Array.prototype.forEach.call(chips.querySelectorAll('button[data-c]'), function (b) {
      b.setAttribute('aria-pressed', String(b.getAttribute('data-c') === key));
    });
    draw();
  }

  /* ---- events ---- */

  function onWallClick(ev) {
    var btn = ev.target.closest('button[data-a]');
    if (!btn || !wall.contains(btn)) return;
    var card = byEl.get(btn.closest('article.feed'));
    if (!card) return;
    var a = btn.getAttribute('data-a');
    if (a === 'fs') VT.fullscreen(VT.$('.feed-v', card.el), btn);
    else if (a === 'pin') VT.float(card.row);
    else if (a === 're') reload(card);
    else if (a === 'del') remove(card.row.mine);
  }

  function remove(i) {
    mine.splice(i, 1);
    saveMine();
    draw();
  }

  function onSubmit(ev) {
    ev.preventDefault();
    var u = form.elements.u.value.trim();
    var t = form.elements.t.value.trim() || u;
    if (!isHttps(u)) { window.alert('Use an address that starts with https://'); return; }
    mine.push({ u: u, t: t });
    saveMine();
    form.reset();
    choose('mine');
  }

  function onCols() {
    wall.classList.remove('cols1', 'cols2', 'cols3');
    if (cols.value) wall.classList.add('cols' + cols.value);
  }

  drawChips();
  chips.addEventListener('click', function (ev) {
    var b = ev.target.closest('button[data-c]');
    if (b) choose(b.getAttribute('data-c'));
  });
  wall.addEventListener('click', onWallClick);
  wall.addEventListener('click', onEmptyClick);
  if (fq) fq.addEventListener('input', draw);
  if (cols) cols.addEventListener('change', onCols);
  if (form) form.addEventListener('submit', onSubmit);

  // The recording lists the feeds that were playing, in wall order.
  VT.recorder(VT.$('#rec'), 'Live wall', function () {
    return cards.filter(function (c) { return c.started; }).map(function (c) { return c.row.title; });
  });

  // Open at the card named by the fragment, read once at load.
  draw();
  var key = '';
  try { key = decodeURIComponent(location.hash.slice(1)); } catch (e) { key = ''; }
  var target = key && document.getElementById('f-' + key);
  var card = target && byEl.get(target);
  if (card) {
    target.scrollIntoView();
    start(card);
  }
})();
