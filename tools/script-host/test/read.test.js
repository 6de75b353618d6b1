// The search read, the cleanup read and the activation of a tab in both browser families.
'use strict';

const test = require('node:test');
const assert = require('node:assert/strict');
const { makeDesktop, runHost, runJSON: read, app } = require('../fixtures/harness');
const { searchReadProgram, cleanupReadProgram, activationProgram } = require('../fixtures/programs');

const SAFARI = 'com.apple.Safari';
const EDGE = 'com.microsoft.edgemac';

function desktop() {
  return {
    frontmost: 'com.example.editor',
    applications: [app(SAFARI, 'Safari', 501), app(EDGE, 'Microsoft Edge', 503), app('com.example.editor', 'Editor', 600)],
    windowServer: [{ layer: 0, ownerPID: 600 }],
    browsers: {
      [SAFARI]: {
        windows: [
          { id: 1021, activeTab: 2, tabs: [
            { url: 'https://a.example.com/', title: 'A' },
            { url: 'HTTPS://B.example.com/', title: '' },
            { url: 'ABOUT:BLANK', title: null },
            { url: null, title: null },
            { url: 'https://a.example.com/', title: 'A again' },
          ] },
          { id: 1022, minimized: true, tabs: [{ url: 'favorites://', title: 'Favorites' }] },
        ],
      },
      [EDGE]: {
        windows: [
          { id: 3, activeTab: 1, tabs: [
            { id: 31, url: 'https://c.example.org/', title: 'C' },
            { id: 32, url: 'edge://newtab/', title: 'New Tab' },
          ] },
          { id: 4, tabs: [{ url: 'https://d.example.org/', title: 'D' }] },
        ],
      },
    },
  };
}

test('search read', async (t) => {
  await t.test('lists web tabs only, by window and 1-based position, title falling back to the URL', () => {
    const desk = makeDesktop(desktop());
    assert.deepEqual(read(desk, searchReadProgram(SAFARI, 'Safari')), [
      { browserID: SAFARI, browserName: 'Safari', windowID: '1021', tabID: '', index: 1, title: 'A', url: 'https://a.example.com/' },
      { browserID: SAFARI, browserName: 'Safari', windowID: '1021', tabID: '', index: 2, title: 'HTTPS://B.example.com/', url: 'HTTPS://B.example.com/' },
      { browserID: SAFARI, browserName: 'Safari', windowID: '1021', tabID: '', index: 5, title: 'A again', url: 'https://a.example.com/' },
    ]);
    const edge = read(desk, searchReadProgram(EDGE, 'Edge'));
    // A tab without an id gets a unique one from the host, kept in the desktop for later runs.
    const assigned = desk.read().browsers[EDGE].windows[1].tabs[0].id;
    assert.ok(Number.isInteger(assigned) && ![31, 32].includes(assigned));
    assert.deepEqual(edge.map((t) => [t.windowID, t.tabID, t.index, t.title]), [['3', '31', 1, 'C'], ['4', String(assigned), 1, 'D']]);
    assert.deepEqual(read(desk, searchReadProgram(EDGE, 'Edge')), edge);
    desk.remove();
  });

  await t.test('a vanished tab is skipped; any other error fails the read', () => {
    const base = desktop();
    base.browsers[SAFARI].windows[0].tabs[0].fail = { url: -1728 };
    let desk = makeDesktop(base);
    assert.deepEqual(read(desk, searchReadProgram(SAFARI, 'Safari')).map((t) => t.index), [2, 5]);
    desk.remove();

    base.browsers[SAFARI].windows[0].tabs[0].fail = { name: -1743 };
    desk = makeDesktop(base);
    const result = runHost(desk, searchReadProgram(SAFARI, 'Safari'));
    assert.equal(result.status, 1);
    assert.match(result.stderr, /^execution error: Error: .* \(-1743\)\n$/);
    desk.remove();
  });

  await t.test('a browser that is not running answers an empty list', () => {
    const base = desktop();
    base.applications[0].terminated = true;
    const desk = makeDesktop(base);
    assert.deepEqual(read(desk, searchReadProgram(SAFARI, 'Safari')), []);
    desk.remove();
  });
});

test('cleanup read', async (t) => {
  await t.test('Safari family: every tab, active flag, empty flag, window index', () => {
    const desk = makeDesktop(desktop());
    const rows = read(desk, cleanupReadProgram(SAFARI, 'Safari'));
    assert.deepEqual(rows.map((r) => [r.windowIndex, r.windowID, r.index, r.title, r.url, r.isActive, r.isEmpty]), [
      [1, '1021', 1, 'A', 'https://a.example.com/', false, false],
      [1, '1021', 2, 'HTTPS://B.example.com/', 'HTTPS://B.example.com/', true, false],
      [1, '1021', 3, 'ABOUT:BLANK', 'ABOUT:BLANK', false, true],
      [1, '1021', 4, 'Empty tab', '', false, true],
      [1, '1021', 5, 'A again', 'https://a.example.com/', false, false],
      [2, '1022', 1, 'Favorites', 'favorites://', true, true],
    ]);
    assert.ok(rows.every((r) => r.tabID === '' && r.browserName === 'Safari'));
    desk.remove();
  });

  await t.test('Chromium family: tab ids and the active tab index', () => {
    const desk = makeDesktop(desktop());
    const rows = read(desk, cleanupReadProgram(EDGE, 'Edge'));
    assert.deepEqual(rows.slice(0, 2).map((r) => [r.windowIndex, r.tabID, r.index, r.isActive, r.isEmpty]), [
      [1, '31', 1, true, false],
      [1, '32', 2, false, true],
    ]);
    assert.equal(rows[2].isActive, true, 'activeTab defaults to the first tab');
    desk.remove();
  });
});

test('activation', async (t) => {
  await t.test('Safari family: current tab, window to the front, un-minimised, browser frontmost', () => {
    const desk = makeDesktop(desktop());
    const result = runHost(desk, activationProgram(SAFARI, { windowID: '1022', tabID: '', index: 1, url: 'favorites://' }));
    assert.equal(result.stdout, 'true\n', result.stderr);
    const after = desk.read();
    assert.equal(after.frontmost, SAFARI);
    assert.deepEqual(after.browsers[SAFARI].windows.map((w) => [w.id, w.minimized === true]), [[1022, false], [1021, false]]);
    desk.remove();
  });

  await t.test('Safari family: the recorded position wins; after a reorder the first tab with the URL', () => {
    let desk = makeDesktop(desktop());
    assert.equal(runHost(desk, activationProgram(SAFARI, { windowID: '1021', index: 5, url: 'https://a.example.com/' })).stdout, 'true\n');
    assert.equal(desk.read().browsers[SAFARI].windows[0].activeTab, 5);
    desk.remove();

    desk = makeDesktop(desktop());
    assert.equal(runHost(desk, activationProgram(SAFARI, { windowID: '1021', index: 4, url: 'https://a.example.com/' })).stdout, 'true\n');
    assert.equal(desk.read().browsers[SAFARI].windows[0].activeTab, 1);
    desk.remove();
  });

  await t.test('Chromium family: by tab id and URL; a navigated tab or closed window answers false', () => {
    const desk = makeDesktop(desktop());
    assert.equal(runHost(desk, activationProgram(EDGE, { windowID: '3', tabID: '32', index: 2, url: 'https://c.example.org/' })).stdout, 'false\n');
    assert.equal(runHost(desk, activationProgram(EDGE, { windowID: '8', tabID: '31', index: 1, url: 'https://c.example.org/' })).stdout, 'false\n');
    assert.equal(desk.read().frontmost, 'com.example.editor');
    assert.equal(runHost(desk, activationProgram(EDGE, { windowID: '3', tabID: '32', index: 2, url: 'edge://newtab/' })).stdout, 'true\n');
    const after = desk.read();
    assert.equal(after.frontmost, EDGE);
    assert.equal(after.browsers[EDGE].windows[0].activeTab, 2);
    desk.remove();
  });

  await t.test('a refused browser fails the activation', () => {
    const base = desktop();
    base.browsers[EDGE].automation = 'denied';
    const desk = makeDesktop(base);
    const result = runHost(desk, activationProgram(EDGE, { windowID: '3', tabID: '31', index: 1, url: 'https://c.example.org/' }));
    assert.equal(result.status, 1);
    assert.equal(result.stderr, 'execution error: Error: Not authorized to send Apple events to Microsoft Edge. (-1743)\n');
    assert.equal(desk.read().frontmost, 'com.example.editor');
    desk.remove();
  });
});
