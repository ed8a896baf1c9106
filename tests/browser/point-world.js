// Small hand-made point layers for the browser tests of lists, filters, arrows and
// trails: USGS answers a few quakes of known magnitudes and times, the ADS-B aggregator
// a few aircraft that move a step along their heading at every refresh. Both are routed
// in the page's context, so the page's direct requests get them.
'use strict';

const CORS = { 'Access-Control-Allow-Origin': '*' };

// Quakes: [magnitude, hours before now, place, lat, lng].
const QUAKES = [
  [6.3, 30, 'Off the coast of Nowhere', 38, -30],
  [4.6, 2, 'Middle Ridge', 40, -35],
  [4.1, 5, 'Far Trench', 34, -45],
  [2.2, 0.5, 'Near Hill', 42, -40],
  [3.0, 12, 'Quiet Bay', 36, -38],
];

function quakeFeed(now) {
  return {
    type: 'FeatureCollection',
    features: QUAKES.map(([mag, hours, place, lat, lng], i) => ({
      type: 'Feature',
      properties: { mag, place, time: now - hours * 3600000, tsunami: 0, url: `https://earthquake.usgs.gov/ev/${i}` },
      geometry: { type: 'Point', coordinates: [lng, lat, 10] },
    })),
  };
}

// Aircraft: [hex, callsign, feet, knots, track, lat, lng, military]; each refresh moves
// every one 0.5° along its track.
const AIRCRAFT = [
  ['a1b2c3', 'DLH4', 38000, 452, 90, 45, -40, 0],
  ['ae0101', 'RCH101', 24000, 380, 0, 40, -38, 1],
  ['c0ffee', 'N123', 'ground', null, 200, 43, -42, 0],
  ['abc172', 'C172', 3500, 95, 315, 38, -36, 0],
];

function aircraftAnswer(step) {
  return {
    ac: AIRCRAFT.map(([hex, flight, alt, gs, track, lat, lng, mil]) => {
      const moved = alt === 'ground' ? 0 : 0.5 * step, rad = track * Math.PI / 180;
      return { hex, flight: flight + ' ', alt_baro: alt, gs, track, dbFlags: mil,
        lat: lat + moved * Math.cos(rad), lon: lng + moved * Math.sin(rad) / Math.cos(lat * Math.PI / 180) };
    }),
  };
}

// Route both sources for the page's context. now(): the page's time for the quake ages.
// Gives {aircraftAsked()}: how many aircraft answers were given so far.
async function routePoints(page, now = () => Date.now()) {
  let asked = 0;
  const ctx = page.context();
  await ctx.route(/^https:\/\/earthquake\.usgs\.gov\/earthquakes\/feed\//, (route) => route.fulfill({
    status: 200, contentType: 'application/json', headers: CORS, body: JSON.stringify(quakeFeed(now())) }));
  await ctx.route(/^https:\/\/api\.adsb\.lol\/v2\//, (route) => route.fulfill({
    status: 200, contentType: 'application/json', headers: CORS, body: JSON.stringify(aircraftAnswer(asked++)) }));
  return { aircraftAsked: () => asked };
}

module.exports = { QUAKES, AIRCRAFT, routePoints };
