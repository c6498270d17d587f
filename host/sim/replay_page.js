// The replay page: the run's data (the element "replay-data") drawn on a
// Leaflet map without map tiles, replayed in time. Times inside are elapsed
// seconds of the run; the clock shown and put in the address (#t=07:30:00)
// comes from the runs of the clock the data lists, so a clock jump is
// followed. Positions between two kept samples are interpolated linearly,
// which is how the data was thinned. What is drawn is written as JSON into
// the element "replay-state" for whoever reads the page.
(function () {
  'use strict';

  var data = JSON.parse(document.getElementById('replay-data').textContent);
  var stateElement = document.getElementById('replay-state');
  var EPSILON = 1e-6;
  var KNOTS_PER_FOOT_PER_SECOND = 3600 / 6077;
  var OUT_OF_SIGHT = phaseIndex('out-of-sight');
  var STATIONARY = [phaseIndex('parked'), OUT_OF_SIGHT, phaseIndex('stopped'), phaseIndex('standing')];

  function phaseIndex(name) {
    for (var i = 0; i < data.phases.length; ++i) if (data.phases[i].name === name) return i;
    return -1;
  }

  // ---- time -----------------------------------------------------------
  function runEnd(i) { return i + 1 < data.clock.length ? data.clock[i + 1][0] : data.end; }

  function clockAt(t) {
    var run = data.clock[0];
    for (var i = 0; i < data.clock.length; ++i) if (data.clock[i][0] <= t + EPSILON) run = data.clock[i];
    if (!run) return 0;
    return ((run[1] + (t - run[0])) % 86400 + 86400) % 86400;
  }

  // The first elapsed time at which the clock shows `clock`, or null.
  function elapsedAtClock(clock) {
    for (var i = 0; i < data.clock.length; ++i) {
      var run = data.clock[i];
      var into = ((clock - run[1]) % 86400 + 86400) % 86400;
      if (into > 86400 - EPSILON) into = 0;
      if (run[0] + into <= runEnd(i) + EPSILON) return run[0] + into;
    }
    return null;
  }

  function two(n) { return (n < 10 ? '0' : '') + n; }
  function formatClock(seconds) {
    var s = Math.floor(seconds + EPSILON);
    s = ((s % 86400) + 86400) % 86400;
    return two(Math.floor(s / 3600)) + ':' + two(Math.floor(s / 60) % 60) + ':' + two(s % 60);
  }
  function formatPeriodTime(seconds, period) {
    if (period > 86400) {
      var days = ['Mon', 'Tue', 'Wed', 'Thu', 'Fri', 'Sat', 'Sun'];
      return days[Math.floor(seconds / 86400) % 7] + ' ' + formatClock(seconds % 86400);
    }
    return formatClock(seconds);
  }
  function parseClock(text) {
    var m = /^(\d{1,2}):(\d{2})(?::(\d{2}(?:\.\d*)?))?$/.exec(text);
    if (!m) return null;
    return Number(m[1]) * 3600 + Number(m[2]) * 60 + (m[3] ? Number(m[3]) : 0);
  }

  // ---- tracks ---------------------------------------------------------
  function lastAtOrBefore(times, t) {
    var lo = 0;
    var hi = times.length - 1;
    if (t < times[0] - EPSILON) return -1;
    while (lo < hi) {
      var mid = (lo + hi + 1) >> 1;
      if (times[mid] <= t + EPSILON) lo = mid; else hi = mid - 1;
    }
    return lo;
  }

  function segmentAt(flight, t) {
    var segments = flight.segments;
    for (var i = 0; i < segments.length; ++i) {
      var times = segments[i].t;
      if (times[0] - EPSILON <= t && t <= times[times.length - 1] + EPSILON) return segments[i];
    }
    return null;
  }

  function angleBetween(from, to) { return ((to - from) % 360 + 540) % 360 - 180; }

  function sampleAt(segment, t) {
    var i = lastAtOrBefore(segment.t, t);
    var n = segment.t.length;
    if (i < 0) i = 0;
    var j = Math.min(i + 1, n - 1);
    var span = segment.t[j] - segment.t[i];
    var f = span > 0 ? Math.min(1, Math.max(0, (t - segment.t[i]) / span)) : 0;
    if (Math.abs(t - segment.t[i]) <= EPSILON) f = 0;
    var dLon = angleBetween(segment.lon[i], segment.lon[j]);
    var lon = segment.lon[i] + f * dLon;
    if (lon > 180) lon -= 360;
    if (lon < -180) lon += 360;
    return {
      latitude: segment.lat[i] + f * (segment.lat[j] - segment.lat[i]),
      longitude: lon,
      altitudeFeet: segment.alt[i] + f * (segment.alt[j] - segment.alt[i]),
      headingDegrees: ((segment.hdg[i] + f * angleBetween(segment.hdg[i], segment.hdg[j])) % 360 + 360) % 360,
      speed: segment.spd[i],
      phase: segment.ph[i],
      object: segment.object
    };
  }

  function userAt(t) {
    var u = data.user;
    if (!u || !u.t.length) return null;
    var i = lastAtOrBefore(u.t, t);
    if (i < 0) i = 0;
    var j = Math.min(i + 1, u.t.length - 1);
    var span = u.t[j] - u.t[i];
    var f = span > 0 ? Math.min(1, Math.max(0, (t - u.t[i]) / span)) : 0;
    // The short way round, across 180 degrees too.
    var lon = u.lon[i] + f * angleBetween(u.lon[i], u.lon[j]);
    if (lon > 180) lon -= 360;
    if (lon < -180) lon += 360;
    return { latitude: u.lat[i] + f * (u.lat[j] - u.lat[i]), longitude: lon,
      altitudeFeet: u.alt[i] + f * (u.alt[j] - u.alt[i]) };
  }

  // Longitudes are drawn within half a turn of the user's first position (or
  // the region's), so that what lies across 180 degrees is drawn beside it,
  // not at the far side of the map; the data keeps its own longitudes.
  var TILE_COLUMNS = Math.round(360 / data.tile[0]);
  var centreLongitude = 0;
  if (data.user && data.user.t.length) {
    centreLongitude = data.user.lon[0];
  } else if (data.region.length) {
    centreLongitude = -180 + (data.region[0][0] + 0.5) * data.tile[0];
  }
  function near(lon) { return lon + 360 * Math.round((centreLongitude - lon) / 360); }
  function nearColumn(column) {
    var middle = -180 + (column + 0.5) * data.tile[0];
    return column + TILE_COLUMNS * Math.round((centreLongitude - middle) / 360);
  }
  function ownColumn(column) { return ((column % TILE_COLUMNS) + TILE_COLUMNS) % TILE_COLUMNS; }

  function tileOf(lat, lon) {
    return [Math.floor((lon + 180) / data.tile[0]), Math.floor((90 - lat) / data.tile[1])];
  }
  function tileBounds(column, row) {
    var west = -180 + column * data.tile[0];
    var north = 90 - row * data.tile[1];
    return [[north - data.tile[1], west], [north, west + data.tile[0]]];
  }

  // ---- the map --------------------------------------------------------
  document.getElementById('title').textContent = 'velmor-sim replay: ' + data.name;
  var map = L.map('map', { zoomSnap: 0.25, attributionControl: true });
  map.attributionControl.setPrefix('Leaflet');

  // The region's tiles where they are drawn, each once: a run across 180
  // degrees lists tiles of both ends of the grid.
  var regionTiles = [];
  var regionKeys = {};
  data.region.forEach(function (tile) {
    var column = nearColumn(tile[0]);
    if (regionKeys[column + ',' + tile[1]]) return;
    regionKeys[column + ',' + tile[1]] = true;
    regionTiles.push([column, tile[1]]);
  });
  var regionBounds = L.latLngBounds([]);
  regionTiles.forEach(function (tile) { regionBounds.extend(tileBounds(tile[0], tile[1])); });
  // Without the user's route (an empty run), the world's airports.
  if (!regionBounds.isValid()) data.airports.forEach(function (a) { regionBounds.extend([a[1], near(a[2])]); });
  if (!regionBounds.isValid()) regionBounds = L.latLngBounds([[-1, -1], [1, 1]]);
  map.fitBounds(regionBounds.pad(0.03));

  // The grid of tiles over the region and a margin, labelled by column and row.
  (function drawTiles() {
    var area = regionBounds.pad(0.5);
    var first = tileOf(area.getNorth(), area.getWest());
    var last = tileOf(area.getSouth(), area.getEast());
    var lines = [];
    for (var c = first[0]; c <= last[0] + 1; ++c) {
      var lon = -180 + c * data.tile[0];
      lines.push([[area.getSouth(), lon], [area.getNorth(), lon]]);
    }
    for (var r = first[1]; r <= last[1] + 1; ++r) {
      var lat = 90 - r * data.tile[1];
      lines.push([[lat, area.getWest()], [lat, area.getEast()]]);
    }
    L.polyline(lines, { color: '#b8b8c8', weight: 1, interactive: false }).addTo(map);
    regionTiles.forEach(function (tile) {
      var b = tileBounds(tile[0], tile[1]);
      L.tooltip({ permanent: true, direction: 'right', className: 'tile-label', offset: [0, 8] })
        .setLatLng([b[1][0], b[0][1]]).setContent('tile ' + ownColumn(tile[0]) + ',' + tile[1]).addTo(map);
    });
  })();
  var userRegion = L.rectangle([[0, 0], [0, 0]], { color: '#c9a800', weight: 1, fillColor: '#fff3a8',
    fillOpacity: 0.45, interactive: false }).addTo(map);
  var userTile = null;

  // Only what lies around the region: a world may hold thousands of airports.
  var drawnArea = regionBounds.pad(0.5);
  data.taxiPaths.forEach(function (path) {
    var points = path.points.map(function (p) { return [p[0], near(p[1])]; });
    if (points.length < 2 || !drawnArea.contains(points[0])) return;
    L.polyline(points, { color: '#8c8c8c', weight: 3, opacity: 0.6 })
      .bindTooltip(escapeText(path.icao + ' ' + path.name), { sticky: true }).addTo(map);
  });
  var drawnAirports = [];  // their labels are room no aircraft label takes
  data.airports.forEach(function (airport) {
    var a = [airport[0], airport[1], near(airport[2])];
    if (!drawnArea.contains([a[1], a[2]])) return;
    drawnAirports.push(a);
    L.circleMarker([a[1], a[2]], { radius: 4, color: '#18186e', fillColor: '#18186e', fillOpacity: 1, weight: 1 })
      .bindTooltip(escapeText(a[0]), { permanent: true, direction: 'right', className: 'airport-label', offset: [4, 0] })
      .addTo(map);
  });

  var userMarker = null;
  if (data.user && data.user.t.length) {
    var userLine = data.user.lat.map(function (lat, i) { return [lat, near(data.user.lon[i])]; });
    L.polyline(userLine, { color: '#000', weight: 2, dashArray: '8 5', interactive: false }).addTo(map);
    userMarker = L.marker(userLine[0], {
      icon: L.divIcon({ className: 'user-icon', iconSize: [18, 18], iconAnchor: [9, 9],
        html: '<svg width="18" height="18" viewBox="-9 -9 18 18"><path d="M0,-8 L7,6 L-7,6 Z" fill="#000"/></svg>' }),
      title: 'the user', zIndexOffset: 1000, interactive: false
    }).addTo(map);
  }

  function updateFarClass() {
    map.getContainer().classList.toggle('far', map.getZoom() < 11);
  }
  map.on('zoomend', updateFarClass);
  updateFarClass();

  // ---- aircraft -------------------------------------------------------
  var AIRCRAFT_PATH = 'M0,-11 L1.8,-5 L1.8,-2 L10,2 L10,4 L1.8,2 L1.2,7 L4,9 L4,10.5 L0,9.6 L-4,10.5 L-4,9 ' +
    'L-1.2,7 L-1.8,2 L-10,4 L-10,2 L-1.8,-2 L-1.8,-5 Z';
  var markers = {};  // flight index -> {marker, svg, path, phase}
  var selected = null;
  var highlight = L.layerGroup().addTo(map);

  function escapeText(text) {
    return String(text).replace(/[&<>"]/g, function (c) {
      return { '&': '&amp;', '<': '&lt;', '>': '&gt;', '"': '&quot;' }[c];
    });
  }

  function markerFor(index) {
    if (markers[index]) return markers[index];
    var flight = data.flights[index];
    var icon = L.divIcon({
      className: 'aircraft', iconSize: [26, 26], iconAnchor: [13, 13],
      html: '<svg width="26" height="26" viewBox="-13 -13 26 26"><path d="' + AIRCRAFT_PATH +
        '" stroke="#222" stroke-width="0.8"/></svg><span class="reg">' + escapeText(flight.registration) + '</span>'
    });
    var marker = L.marker([0, 0], { icon: icon, title: flight.registration, riseOnHover: true });
    marker.on('click', function () { select(index); });
    marker.addTo(map);
    var element = marker.getElement();
    markers[index] = { marker: marker, element: element, svg: element.querySelector('svg'),
      path: element.querySelector('path'), reg: element.querySelector('.reg'), phase: -1 };
    return markers[index];
  }

  function drawAircraft(index, sample) {
    var m = markerFor(index);
    m.marker.setLatLng([sample.latitude, near(sample.longitude)]);
    m.svg.style.transform = 'rotate(' + sample.headingDegrees.toFixed(1) + 'deg)';
    if (m.phase !== sample.phase) {
      m.phase = sample.phase;
      m.path.setAttribute('fill', data.phases[sample.phase].colour);
      m.element.style.opacity = sample.phase === OUT_OF_SIGHT ? '0.55' : '1';
      // Standing aircraft crowd an airport: their labels wait for a closer zoom.
      m.element.classList.toggle('still', STATIONARY.indexOf(sample.phase) >= 0);
    }
    m.element.classList.toggle('selected', index === selected);
  }

  function removeAircraft(index) {
    if (!markers[index]) return;
    markers[index].marker.remove();
    delete markers[index];
  }

  // ---- legible at a busy airport --------------------------------------
  // An aircraft standing where another's icon already is is drawn as a dot
  // under it, and that icon's label counts it ("D-ABC +3"); a label that
  // would overlap one already placed is left out. The selected flight comes
  // first, then the moving ones, then those standing, each in the order of
  // the flights, so that the choice holds from frame to frame. Zooming in
  // makes room, and more of them come back.
  var ICON_ROOM = 16;  // px between the centres of two full icons
  var LABEL_LEFT = 4, LABEL_TOP = -14, LABEL_HEIGHT = 15;  // the label's box from the icon's centre, px
  var measure = document.createElement('canvas').getContext('2d');
  measure.font = '11px sans-serif';
  var layout = {};  // flight index -> {x, y, dot, text, label: [left, top, right, bottom] or null}
  function overlaps(a, b) { return a[0] < b[2] && b[0] < a[2] && a[1] < b[3] && b[1] < a[3]; }
  function declutter(shown) {
    var far = map.getZoom() < 11;
    var rank = function (s) {
      if (s.index === selected) return 0;
      return STATIONARY.indexOf(s.sample.phase) >= 0 ? 2 : 1;
    };
    var order = shown.slice().sort(function (a, b) { return rank(a) - rank(b) || a.index - b.index; });
    var icons = [];
    layout = {};
    order.forEach(function (s) {
      var p = map.latLngToContainerPoint([s.sample.latitude, near(s.sample.longitude)]);
      var under = null;
      if (rank(s) === 2) {
        for (var k = 0; k < icons.length && !under; ++k) {
          if (Math.abs(icons[k].x - p.x) < ICON_ROOM && Math.abs(icons[k].y - p.y) < ICON_ROOM) under = icons[k];
        }
      }
      var drawn = { index: s.index, x: p.x, y: p.y, dot: under !== null, extra: 0, still: rank(s) === 2,
        text: data.flights[s.index].registration, label: null };
      if (under) ++layout[under.index].extra; else icons.push(drawn);
      layout[s.index] = drawn;
    });
    var labels = [];
    measure.font = 'bold 13px sans-serif';
    var size = map.getSize();
    drawnAirports.forEach(function (a) {
      var p = map.latLngToContainerPoint([a[1], a[2]]);
      if (p.x < -100 || p.y < -20 || p.x > size.x + 20 || p.y > size.y + 20) return;
      labels.push([p.x + 6, p.y - 10, p.x + 14 + measure.measureText(a[0]).width, p.y + 10]);
    });
    measure.font = '11px sans-serif';
    order.forEach(function (s) {
      var drawn = layout[s.index];
      if (drawn.extra > 0) drawn.text += ' +' + drawn.extra;
      var width = Math.ceil(measure.measureText(drawn.text).width) + 2;
      var box = [drawn.x + LABEL_LEFT, drawn.y + LABEL_TOP, drawn.x + LABEL_LEFT + width, drawn.y + LABEL_TOP + LABEL_HEIGHT];
      var labelled = s.index === selected ||
        !drawn.dot && !(far && drawn.still) && !labels.some(function (b) { return overlaps(b, box); });
      if (labelled) {
        labels.push(box);
        drawn.label = box;
      }
      var m = markers[s.index];
      if (m.reg.textContent !== drawn.text) m.reg.textContent = drawn.text;
      m.element.classList.toggle('dot', drawn.dot);
      m.element.classList.toggle('unlabelled', !labelled);
    });
  }

  // The whole track of a flight, coloured by phase, over a white casing.
  var trackDrawn = null;  // the west and east ends of the highlighted track, as drawn
  function highlightTrack(index) {
    highlight.clearLayers();
    trackDrawn = null;
    if (index === null) return;
    data.flights[index].segments.forEach(function (segment) {
      var points = segment.lat.map(function (lat, i) { return [lat, near(segment.lon[i])]; });
      points.forEach(function (p) {
        trackDrawn = trackDrawn ? [Math.min(trackDrawn[0], p[1]), Math.max(trackDrawn[1], p[1])] : [p[1], p[1]];
      });
      L.polyline(points, { color: '#fff', weight: 7, opacity: 0.8, interactive: false }).addTo(highlight);
      var start = 0;
      for (var i = 1; i <= points.length; ++i) {
        if (i < points.length && segment.ph[i] === segment.ph[start]) continue;
        var colour = data.phases[segment.ph[start]].colour;
        if (STATIONARY.indexOf(segment.ph[start]) >= 0) {
          L.circleMarker(points[start], { radius: 4, color: colour, fillOpacity: 1, interactive: false })
            .addTo(highlight);
        }
        if (i > start) {
          L.polyline(points.slice(start, Math.min(i + 1, points.length)),
            { color: colour, weight: 4, interactive: false }).addTo(highlight);
        }
        start = i;
      }
    });
  }

  // ---- the side panel -------------------------------------------------
  var listBody = document.querySelector('#list tbody');
  var shownPhases = data.phases.map(function () { return true; });
  var filters = document.getElementById('filters');
  data.phases.forEach(function (phase, i) {
    var label = document.createElement('label');
    label.innerHTML = '<input type="checkbox" checked data-phase="' + i + '"><span class="swatch" style="background:' +
      phase.colour + '"></span>' + escapeText(phase.name);
    label.firstChild.addEventListener('change', function (e) {
      shownPhases[i] = e.target.checked;
      listStale = true;
      render();
    });
    filters.appendChild(label);
  });
  listBody.addEventListener('click', function (e) {
    var row = e.target.closest('tr');
    if (row) select(Number(row.dataset.flight));
  });
  document.getElementById('deselect').addEventListener('click', function () { select(null); });

  function knots(speed) { return (speed * KNOTS_PER_FOOT_PER_SECOND).toFixed(0); }

  function fillList(shown) {
    var rows = [];
    var count = 0;
    shown.forEach(function (s) {
      if (!shownPhases[s.sample.phase]) return;
      ++count;
      var phase = data.phases[s.sample.phase];
      rows.push('<tr data-flight="' + s.index + '"' + (s.index === selected ? ' class="selected"' : '') + '><td>' +
        escapeText(data.flights[s.index].registration) + '</td><td><span class="swatch" style="background:' +
        phase.colour + '"></span>' + escapeText(phase.name) + '</td><td>' + s.sample.altitudeFeet.toFixed(0) + '</td><td>' +
        knots(s.sample.speed) + '</td></tr>');
    });
    listBody.innerHTML = rows.join('');
    document.getElementById('count').textContent = '(' + count + (count !== shown.length ? ' of ' + shown.length : '') + ')';
  }

  // The selected flight's altitude over the whole run, coloured by phase,
  // with the time shown marked; out of sight (parked high above the world)
  // is left out of the scale and the line.
  var profileCanvas = document.getElementById('profile');
  var profileDrawn = { flight: null, maxFeet: 0, points: 0 };
  function niceCeiling(feet) {
    var step = feet > 20000 ? 10000 : feet > 5000 ? 2000 : 1000;
    return Math.max(step, Math.ceil(feet / step) * step);
  }
  function drawProfile(index) {
    var g = profileCanvas.getContext('2d');
    var w = profileCanvas.width, h = profileCanvas.height;
    var left = 44, right = 6, top = 6, bottom = 16;
    g.clearRect(0, 0, w, h);
    profileDrawn = { flight: null, maxFeet: 0, points: 0 };
    if (index === null) return;
    var flight = data.flights[index];
    var highest = 0;
    flight.segments.forEach(function (segment) {
      segment.alt.forEach(function (a, i) { if (segment.ph[i] !== OUT_OF_SIGHT) highest = Math.max(highest, a); });
    });
    var ceiling = niceCeiling(highest);
    var span = Math.max(data.end - data.start, EPSILON);
    var x = function (t) { return left + (t - data.start) / span * (w - left - right); };
    var y = function (feet) { return top + (1 - Math.max(0, feet) / ceiling) * (h - top - bottom); };
    g.strokeStyle = '#ccc';
    g.lineWidth = 1;
    g.strokeRect(left + 0.5, top + 0.5, w - left - right - 1, h - top - bottom - 1);
    g.fillStyle = '#444';
    g.font = '10px sans-serif';
    g.textBaseline = 'middle';
    g.fillText(ceiling + ' ft', 2, y(ceiling));
    g.fillText('0', 2, y(0));
    g.textBaseline = 'alphabetic';
    g.fillText(formatClock(clockAt(data.start)).slice(0, 5), left, h - 3);
    var endLabel = formatClock(clockAt(data.end)).slice(0, 5);
    g.fillText(endLabel, w - right - g.measureText(endLabel).width, h - 3);
    g.lineWidth = 2;
    var points = 0;
    flight.segments.forEach(function (segment) {
      for (var i = 0; i + 1 < segment.t.length; ++i) {
        if (segment.ph[i] === OUT_OF_SIGHT || segment.ph[i + 1] === OUT_OF_SIGHT) continue;
        g.strokeStyle = data.phases[segment.ph[i]].colour;
        g.beginPath();
        g.moveTo(x(segment.t[i]), y(segment.alt[i]));
        g.lineTo(x(segment.t[i + 1]), y(segment.alt[i + 1]));
        g.stroke();
        ++points;
      }
    });
    g.strokeStyle = '#0050d0';
    g.lineWidth = 1.5;
    g.beginPath();
    g.moveTo(Math.round(x(time)) + 0.5, top);
    g.lineTo(Math.round(x(time)) + 0.5, h - bottom);
    g.stroke();
    profileDrawn = { flight: flight.registration, maxFeet: ceiling, points: points };
  }

  function legIsCurrent(leg, period, now) {
    var from = leg[0];
    var to = leg[1] < leg[0] ? leg[1] + period : leg[1];
    return (from <= now && now < to) || (from <= now + period && now + period < to);
  }

  function fillDetails(shownSample) {
    var box = document.getElementById('details');
    drawProfile(selected);
    if (selected === null) { box.hidden = true; return; }
    var flight = data.flights[selected];
    box.hidden = false;
    document.getElementById('details-title').textContent = flight.registration;
    var rows = [['model', flight.model]];
    if (shownSample) {
      rows.push(['phase', data.phases[shownSample.phase].name],
        ['altitude', shownSample.altitudeFeet.toFixed(0) + ' ft'],
        ['speed', knots(shownSample.speed) + ' kt (' + shownSample.speed.toFixed(1) + ' ft/s)'],
        ['heading', shownSample.headingDegrees.toFixed(1) + '\u00b0'],
        ['position', shownSample.latitude.toFixed(5) + ', ' + shownSample.longitude.toFixed(5)],
        ['object', String(shownSample.object)]);
    } else {
      rows.push(['shown', 'not at this time']);
    }
    document.getElementById('details-table').innerHTML = rows.map(function (r) {
      return '<tr><td>' + r[0] + '</td><td>' + escapeText(r[1]) + '</td></tr>';
    }).join('');
    var legs = document.querySelector('#legs tbody');
    var plan = flight.plan === null ? null : data.plans[flight.plan];
    if (!plan) { legs.innerHTML = '<tr><td colspan="6">no plan of this registration in the world</td></tr>'; return; }
    var now = plan.period >= 86400 ? clockAt(time) : clockAt(time) % plan.period;
    legs.innerHTML = plan.legs.map(function (leg, i) {
      return '<tr' + (legIsCurrent(leg, plan.period, now) ? ' class="current"' : '') + '><td>' + i +
        '</td><td>' + escapeText(leg[2]) + '</td><td>' + formatPeriodTime(leg[0], plan.period) + '</td><td>' +
        escapeText(leg[3]) + '</td><td>' + formatPeriodTime(leg[1], plan.period) + '</td><td>' + escapeText(leg[4]) + '</td></tr>';
    }).join('');
  }

  // The timeline shows the selected flight's bar.
  function scrollToRow(index) {
    if (index === null) return;
    var y = TOP + index * ROW;
    if (y < scroll.scrollTop || y > scroll.scrollTop + scroll.clientHeight - ROW) {
      scroll.scrollTop = y - scroll.clientHeight / 2;
    }
  }

  function select(index) {
    selected = index;
    highlightTrack(index);
    scrollToRow(index);
    listStale = true;
    render();
  }

  // ---- the timeline ---------------------------------------------------
  var ROW = 9;
  var LEFT = 96;
  var TOP = 0;
  var TICKS = 16;  // height of the clock ticks above the scrolled bars
  var timeline = document.getElementById('timeline');
  var cursor = document.getElementById('cursor');
  var scroll = document.getElementById('timeline-scroll');
  var ticks = document.getElementById('ticks');
  var timelineWidth = 0;
  // A canvas is at most 32,767 pixels high: past that the first flights seen
  // get a row, and the timeline's head says how many are left out.
  var LONGEST_CANVAS_SIDE = 32767;
  var timelineRows = Math.min(data.flights.length, Math.max(1, Math.floor((LONGEST_CANVAS_SIDE - TOP - 4) / ROW)));
  if (timelineRows < data.flights.length) {
    var leftOut = document.createElement('span');
    leftOut.id = 'timeline-left-out';
    leftOut.textContent = 'the first ' + timelineRows.toLocaleString('en') + ' of ' +
      data.flights.length.toLocaleString('en') + ' flights: a picture is at most ' +
      LONGEST_CANVAS_SIDE.toLocaleString('en') + ' pixels high';
    document.getElementById('timeline-head').appendChild(leftOut);
  }
  function timelineX(t) {
    var span = Math.max(data.end - data.start, EPSILON);
    return LEFT + (t - data.start) / span * (timelineWidth - LEFT - 8);
  }
  function drawTimeline() {
    timelineWidth = Math.max(scroll.clientWidth, 300);
    var height = Math.max(TOP + timelineRows * ROW + 4, 20);
    [timeline, cursor].forEach(function (c) { c.width = timelineWidth; c.height = height; });
    var g = timeline.getContext('2d');
    g.font = '8px sans-serif';
    g.textBaseline = 'middle';
    ticks.width = timelineWidth;
    ticks.height = TICKS;
    drawClockTicks(ticks.getContext('2d'), g, height);
    g.font = '8px sans-serif';
    data.flights.forEach(function (flight, row) {
      if (row >= timelineRows) return;
      var y = TOP + row * ROW + 2;
      if (row % 2) { g.fillStyle = '#f3f3f6'; g.fillRect(0, y, timelineWidth, ROW); }
      g.fillStyle = '#222';
      g.fillText(flight.registration, 4, y + ROW / 2);
      flight.segments.forEach(function (segment) {
        var n = segment.t.length;
        for (var i = 0; i < n; ++i) {
          var from = segment.t[i];
          var to = i + 1 < n ? segment.t[i + 1] : from + data.frameSeconds;
          g.fillStyle = data.phases[segment.ph[i]].colour;
          g.fillRect(timelineX(from), y + 1, Math.max(timelineX(to) - timelineX(from), 1), ROW - 2);
        }
      });
    });
    g.strokeStyle = 'rgba(60,60,60,0.25)';
    g.lineWidth = 1;
    g.beginPath();
    data.rebuilds.forEach(function (t) {
      var x = Math.floor(timelineX(t)) + 0.5;
      g.moveTo(x, 0); g.lineTo(x, height);
    });
    g.stroke();
    g.strokeStyle = '#000';
    g.lineWidth = 1.5;
    g.beginPath();
    data.outOfSight.forEach(function (o) {
      if (o[0] >= timelineRows) return;
      var x = timelineX(o[1]);
      var y = TOP + o[0] * ROW + 2 + ROW / 2;
      g.moveTo(x - 3, y - 3); g.lineTo(x + 3, y + 3);
      g.moveTo(x + 3, y - 3); g.lineTo(x - 3, y + 3);
    });
    g.stroke();
    g.strokeStyle = '#d91a1a';
    g.lineWidth = 2;
    g.setLineDash([5, 3]);
    g.beginPath();
    data.jumps.forEach(function (j) {
      var x = timelineX(j[0]);
      g.moveTo(x, 0); g.lineTo(x, height);
    });
    g.stroke();
    g.setLineDash([]);
  }
  // Ticks at round steps of the run's time, labelled with the clock there
  // (after a clock jump the labels jump too).
  function drawClockTicks(labels, g, height) {
    var span = data.end - data.start;
    var steps = [60, 120, 300, 600, 900, 1800, 3600, 7200, 14400, 21600, 43200];
    var step = steps[steps.length - 1];
    for (var k = steps.length - 1; k >= 0; --k) if (span / steps[k] >= 6) { step = steps[k]; break; }
    labels.font = '10px sans-serif';
    labels.textBaseline = 'middle';
    labels.fillStyle = '#333';
    g.strokeStyle = 'rgba(0,0,0,0.12)';
    g.lineWidth = 1;
    for (var t = Math.ceil(data.start / step) * step; t <= data.end + EPSILON; t += step) {
      var x = Math.floor(timelineX(t)) + 0.5;
      g.beginPath(); g.moveTo(x, 0); g.lineTo(x, height); g.stroke();
      var label = formatClock(clockAt(t)).slice(0, 5);
      labels.fillRect(x - 0.5, TICKS - 4, 1, 4);
      labels.fillText(label, x - labels.measureText(label).width / 2, TICKS / 2 - 1);
    }
  }

  function drawCursor() {
    var g = cursor.getContext('2d');
    g.clearRect(0, 0, cursor.width, cursor.height);
    if (selected !== null) {
      g.strokeStyle = '#000';
      g.lineWidth = 1.5;
      g.strokeRect(LEFT - 2, TOP + selected * ROW + 2, timelineWidth - LEFT - 4, ROW);
    }
    var x = Math.round(timelineX(time)) + 0.5;
    g.strokeStyle = '#0050d0';
    g.lineWidth = 2;
    g.beginPath(); g.moveTo(x, 0); g.lineTo(x, cursor.height); g.stroke();
  }
  var scrubbing = false;
  function timelinePointer(e) {
    var box = timeline.getBoundingClientRect();
    var x = e.clientX - box.left;
    var row = Math.floor((e.clientY - box.top - TOP - 2) / ROW);
    if (x >= LEFT) {
      var span = timelineWidth - LEFT - 8;
      setTime(data.start + (x - LEFT) / span * (data.end - data.start));
    }
    if (e.type === 'pointerdown' && row >= 0 && row < timelineRows) select(row);
  }
  timeline.addEventListener('pointerdown', function (e) { scrubbing = true; timelinePointer(e); });
  window.addEventListener('pointermove', function (e) { if (scrubbing) timelinePointer(e); });
  window.addEventListener('pointerup', function () { scrubbing = false; });
  window.addEventListener('resize', function () { drawTimeline(); drawCursor(); map.invalidateSize(); });

  var legend = document.getElementById('legend');
  legend.innerHTML = data.phases.map(function (p) {
    return '<span class="swatch" style="background:' + p.colour + '"></span>' + escapeText(p.name);
  }).join(' ');

  // ---- playing --------------------------------------------------------
  var time = data.start;
  var playing = false;
  var mapMoved = false;  // the view is put in the address once the user moved it
  var listStale = true;
  var lastListUpdate = 0;
  var lastHashUpdate = 0;
  var lastStateUpdate = 0;
  var lastDeclutter = 0;
  var slider = document.getElementById('slider');
  var playButton = document.getElementById('play');
  var speedSelect = document.getElementById('speed');
  slider.min = data.start;
  slider.max = data.end;
  slider.step = data.frameSeconds > 0 ? data.frameSeconds : 'any';

  function setTime(t) {
    time = Math.min(Math.max(t, data.start), data.end);
    listStale = true;
    render();
  }

  function writeHash() {
    var hash = '#t=' + formatClock(clockAt(time));
    if (selected !== null) hash += '&flight=' + encodeURIComponent(data.flights[selected].registration);
    if (mapMoved) {
      var centre = map.getCenter();
      hash += '&map=' + centre.lat.toFixed(5) + ',' + centre.lng.toFixed(5) + ',' + map.getZoom();
    }
    if (window.location.hash !== hash) history.replaceState(null, '', hash);
  }

  // #t=HH:MM:SS, optionally &flight=REGISTRATION and &map=LAT,LON,ZOOM. An
  // address is typed or sent by anyone: a field that does not decode, or a
  // view off the map, is passed over.
  function readHash() {
    var fields = {};
    window.location.hash.replace(/^#/, '').split('&').forEach(function (field) {
      var at = field.indexOf('=');
      if (at <= 0) return;
      try {
        fields[field.slice(0, at)] = decodeURIComponent(field.slice(at + 1));
      } catch (e) {
        // a malformed escape ("%E0%A4%A"): not a field
      }
    });
    var view = fields.map === undefined ? [] : fields.map.split(',').map(Number);
    if (view.length === 3 && view.every(isFinite) && Math.abs(view[0]) <= 90 && Math.abs(view[1]) <= 360) {
      mapMoved = true;
      // Without tile layers the map sets no highest zoom of its own.
      var most = isFinite(map.getMaxZoom()) ? map.getMaxZoom() : 22;
      var zoom = Math.min(Math.max(view[2], map.getMinZoom()), most);
      map.setView([view[0], view[1]], zoom, { animate: false });
    }
    if (fields.flight !== undefined) {
      for (var i = 0; i < data.flights.length; ++i) {
        if (data.flights[i].registration === fields.flight && selected !== i) {
          selected = i;
          highlightTrack(i);
          scrollToRow(i);
        }
      }
    }
    var clock = fields.t === undefined ? null : parseClock(fields.t);
    var t = clock === null ? null : elapsedAtClock(clock);
    if (t === null) return false;
    setTime(t);
    return true;
  }

  function render() {
    var now = performance.now();
    var shown = [];
    var selectedSample = null;
    data.flights.forEach(function (flight, index) {
      var segment = segmentAt(flight, time);
      if (!segment) { removeAircraft(index); return; }
      var sample = sampleAt(segment, time);
      drawAircraft(index, sample);
      shown.push({ index: index, sample: sample });
      if (index === selected) selectedSample = sample;
    });
    if (!playing || now - lastDeclutter > 200) {
      declutter(shown);
      lastDeclutter = now;
    }
    var user = userAt(time);
    if (user) {
      userMarker.setLatLng([user.latitude, near(user.longitude)]);
      var drawnTile = tileOf(user.latitude, near(user.longitude));
      var tile = [ownColumn(drawnTile[0]), drawnTile[1]];
      if (!userTile || tile[0] !== userTile[0] || tile[1] !== userTile[1]) {
        userTile = tile;
        tile = drawnTile;
        var a = tileBounds(tile[0] - 1, tile[1] + 1);
        var b = tileBounds(tile[0] + 1, tile[1] - 1);
        userRegion.setBounds([a[0], b[1]]);
      }
    }
    var clock = clockAt(time);
    document.getElementById('clock').textContent = formatClock(clock);
    slider.value = time;
    if (!playing || listStale && now - lastListUpdate > 250) {
      fillList(shown);
      fillDetails(selectedSample);
      listStale = false;
      lastListUpdate = now;
    } else {
      listStale = true;
    }
    drawCursor();
    if (!playing || now - lastHashUpdate > 1000) {
      writeHash();
      lastHashUpdate = now;
    }
    if (!playing || now - lastStateUpdate > 500) {
      writeState(clock, shown, user);
      lastStateUpdate = now;
    }
    var errors = document.getElementById('errors');
    if (window.replayErrors.length) {
      errors.hidden = false;
      errors.textContent = 'script errors: ' + window.replayErrors.join('; ');
    }
  }

  function writeState(clock, shown, user) {
    stateElement.textContent = JSON.stringify({
      ready: true,
      clock: formatClock(clock),
      elapsed: time,
      playing: playing,
      selected: selected === null ? null : data.flights[selected].registration,
      userTile: userTile,
      view: [map.getBounds().getSouth(), map.getBounds().getWest(), map.getBounds().getNorth(),
        map.getBounds().getEast()],
      mapSize: [map.getSize().x, map.getSize().y],
      userScreen: user ? (function (p) { return [p.x, p.y]; })(
        map.latLngToContainerPoint([user.latitude, near(user.longitude)])) : null,
      track: trackDrawn,
      timelineRows: timelineRows,
      user: user,
      zoom: map.getZoom(),
      profile: profileDrawn,
      aircraft: shown.map(function (s) {
        var drawn = layout[s.index] || { x: null, y: null, dot: false, extra: 0, text: '', label: null };
        return { registration: data.flights[s.index].registration, phase: data.phases[s.sample.phase].name,
          latitude: s.sample.latitude, longitude: s.sample.longitude, altitudeFeet: s.sample.altitudeFeet,
          headingDegrees: s.sample.headingDegrees, speedFeetPerSecond: s.sample.speed, object: s.sample.object,
          screen: [drawn.x, drawn.y], icon: drawn.dot ? 'dot' : 'full', standingUnder: drawn.extra,
          label: drawn.label, labelText: drawn.label ? drawn.text : null };
      }),
      errors: window.replayErrors
    });
  }

  var lastFrame = null;
  function step(now) {
    if (!playing) return;
    if (lastFrame !== null) {
      var advanced = (now - lastFrame) / 1000 * Number(speedSelect.value);
      time = Math.min(time + advanced, data.end);
      if (time >= data.end) playing = false;
      render();
    }
    lastFrame = now;
    if (playing) {
      requestAnimationFrame(step);
    } else {
      playButton.innerHTML = '&#9654;';
      render();
    }
  }
  function setPlaying(on) {
    if (on && time >= data.end) time = data.start;  // play again from the start
    playing = on && time < data.end;
    playButton.innerHTML = playing ? '&#10074;&#10074;' : '&#9654;';
    lastFrame = null;
    if (playing) requestAnimationFrame(step); else render();
  }
  playButton.addEventListener('click', function () { setPlaying(!playing); });
  slider.addEventListener('input', function () { setTime(Number(slider.value)); });
  window.addEventListener('hashchange', readHash);
  document.addEventListener('keydown', function (e) {
    if (e.target.tagName === 'INPUT' && e.target.type !== 'range' || e.target.tagName === 'SELECT') return;
    if (e.key === ' ') { e.preventDefault(); setPlaying(!playing); }
    if (e.key === 'ArrowRight' && e.target.type !== 'range') setTime(time + data.frameSeconds);
    if (e.key === 'ArrowLeft' && e.target.type !== 'range') setTime(time - data.frameSeconds);
  });

  drawTimeline();
  if (!readHash()) setTime(data.start);
  map.on('moveend', function () {
    mapMoved = true;
    if (!playing) writeHash();
  });
  // Another zoom or view: the labels and dots are chosen again.
  map.on('zoomend moveend', function () { if (!playing) render(); });
})();
