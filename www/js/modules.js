// What each page script hangs on VT and what it takes from the others, in one list.
// No page loads this file; the web unit tests hold every script and every page to it:
// each VT name a script uses is listed here, each name it needs comes from a script
// its page loads, and a name needed at load comes from a script loaded before it.
//   provides  the VT names the script sets
//   load      names it reads while it runs (a script that starts its page at load
//             reads them then)
//   call      names its functions read when called, from any script of the page; an
//             object instead names, per VT name the script provides, what that one
//             needs: a page needs them only when it uses that name
//   optional  names it uses only when a script of the page has set them
(function () {
  'use strict';
  var PARTS = ['icon', 'escapable', 'released'];
  var MODULES = {
    'js/core.js': {
      provides: ['$', 'BELLS', 'BELLS_COPY', 'EH', 'EW', 'GROUPS', 'HOSTS', 'LAYERS', 'NAMES', 'STATUS', 'ago',
        'bells', 'byId', 'canvas', 'card', 'cardTime', 'clockText', 'copyNote', 'dateText', 'dayText', 'dotRadius', 'engine', 'esc',
        'explain', 'failKind', 'failText', 'feedMenu', 'float', 'fullscreen', 'get', 'gibs', 'img', 'limitNote',
        'loadState', 'loadingText', 'me', 'mercToEqui', 'mobile', 'nav', 'netState', 'overdueText', 'overpass',
        'panel', 'picture', 'play', 'position', 'px', 'recorder', 'satApply', 'satInstant', 'satMove', 'satPlaces',
        'satrecsOf', 'saveState', 'shownText', 'statusKind', 'statusText',
        'globePoint', 'spacedLabels', 'stopAudio', 'sunPos', 'track', 'whoami', 'zoneText'],
      load: [],
      // The card, floating windows, full screen and the feed menu draw icons and close
      // with Escape; layers load and GIBS pictures are asked at an instant of the clock.
      call: { card: PARTS, float: PARTS, fullscreen: PARTS, feedMenu: PARTS, engine: ['clock'], gibs: ['clock'] },
      optional: ['frames', 'onTrack', 'orbits']
    },
    'js/passes.js': { provides: ['passMath', 'passOverhead', 'passRanked', 'passes'], load: [], call: ['sunPos'] },
    // Not a page script: the orbit worker, started by orbits.js, loads the core and passes.js itself.
    'js/orbit-worker.js': { provides: [], load: [], call: ['passOverhead', 'passRanked', 'passes', 'satPlaces'] },
    'js/orbits.js': { provides: ['orbits'], load: [], call: ['passOverhead', 'passRanked', 'passes', 'satApply', 'satInstant', 'satPlaces', 'satrecsOf'] },
    'js/icons.js': { provides: ['ICONS', 'icon', 'icons'], load: ['esc'], call: [] },
    'js/escape.js': { provides: ['escapable', 'released'], load: [], call: [] },
    'js/tool-row.js': { provides: [], load: [], call: ['escapable', 'released'] },
    'js/notice.js': { provides: ['notice'], load: [], call: ['STATUS', 'icon'] },
    'js/my-location.js': { provides: ['locateText', 'myLocation'], load: [], call: [] },
    'js/map-keys.js': { provides: ['mapKeys'], load: [], call: ['LAYERS', 'byId'] },
    'js/clock.js': { provides: ['clock'], load: [], call: ['clockText'] },
    'js/frame-store.js': { provides: ['frames'], load: [], call: [] },
    'js/time-bar.js': { provides: ['timeBar'], load: [], call: ['byId', 'clock', 'icon'], optional: ['escapable', 'frames', 'released'] },
    'js/cross-fade.js': { provides: ['crossFade'], load: [], call: [] },
    'js/loop-video.js': { provides: ['loopVideo'], load: [], call: ['byId', 'cardTime'] },
    'js/share-link.js': { provides: ['share'], load: [], call: ['byId', 'clock'], optional: ['pointFilters'] },
    'js/find-layers.js': { provides: ['findLayers'], load: [], call: [] },
    'js/place-finder.js': { provides: ['placeFinder'], load: [], call: [] },
    'js/find-box.js': { provides: ['findBox'], load: [], call: ['byId', 'esc', 'findLayers'] },
    'js/point-filters.js': { provides: ['pointFilters'], load: [], call: [], optional: ['ago'] },
    'js/point-list.js': { provides: ['pointList'], load: [], call: ['byId', 'esc', 'pointFilters'] },
    'js/legends.js': { provides: ['legends'], load: [], call: ['LAYERS', 'esc'] },
    'js/map-page.js': {
      provides: ['mapPage', 'onTrack', 'view'],
      load: [],
      call: ['HOSTS', 'byId', 'canvas', 'card', 'engine', 'esc', 'feedMenu', 'fullscreen', 'mobile', 'notice', 'panel', 'recorder',
        'track'],
      optional: ['crossFade', 'findBox', 'legends', 'loopVideo', 'mapKeys', 'placeFinder', 'pointFilters', 'pointList', 'share',
        'timeBar']
    },
    'js/pass-panel.js': { provides: ['passPanel'], load: [], call: ['STATUS', 'byId', 'clockText', 'findLayers', 'icon', 'myLocation', 'orbits', 'passMath'] },
    'js/azimuthal-equidistant.js': { provides: ['azimuthalEquidistant'], load: [], call: [] },
    'js/flat-reduced.js': { provides: ['flatReduced'], load: [], call: [] },
    'js/flat-gesture.js': { provides: ['flatGesture'], load: [], call: [] },
    'js/flat-view.js': {
      provides: ['flat'],
      load: ['azimuthalEquidistant', 'flatGesture', 'mapPage'],
      call: ['EH', 'EW', 'HOSTS', 'LAYERS', 'byId', 'canvas', 'dotRadius', 'flatReduced', 'gibs', 'img', 'mercToEqui', 'myLocation',
        'spacedLabels'],
      optional: ['share']
    },
    'js/globe-markers.js': { provides: ['globeMarkers'], load: [], call: ['dotRadius', 'globePoint', 'spacedLabels'] },
    'js/kept-cache.js': { provides: ['keptCache'], load: [], call: [] },
    'js/globe-pictures.js': { provides: ['disposeSphere', 'pictureSphere', 'pictureTexture'], load: [], call: [] },
    'js/globe-view.js': {
      provides: ['globe'],
      load: ['LAYERS', 'globeMarkers', 'mapPage'],
      call: ['EW', 'HOSTS', 'byId', 'disposeSphere', 'esc', 'keptCache', 'mobile', 'myLocation', 'pictureSphere',
        'pictureTexture', 'share'],
      optional: ['passPanel']
    },
    'js/feeds.js': { provides: [], load: ['$', 'esc', 'float', 'fullscreen', 'icon', 'recorder'], call: [] },
    'js/country-of.js': { provides: ['countryOf'], load: [], call: [] },
    'js/bells.js': {
      provides: ['BELLS', 'atlas'],
      load: ['BELLS_COPY', 'HOSTS', 'bells', 'copyNote', 'dateText', 'esc', 'escapable', 'failKind', 'failText',
        'fullscreen', 'icon', 'netState', 'overpass', 'position', 'released'],
      call: [],
      optional: ['countryOf']
    },
    'js/nav-row.js': { provides: [], load: [], call: [] }
  };

  if (typeof module === 'object' && module.exports) module.exports = MODULES;
})();
