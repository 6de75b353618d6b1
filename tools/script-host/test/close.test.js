// Closing a captured tab and closing a list of tabs: a tab is closed only where it was found
// again with its URL, and every close is written back to the desktop.
'use strict';

const test = require('node:test');
const assert = require('node:assert/strict');
const { makeDesktop, runHost, app } = require('../fixtures/harness');
const { closeCapturedProgram, closeTabsProgram } = require('../fixtures/programs');

const SAFARI = 'com.apple.Safari';
const BRAVE = 'com.brave.Browser';

const safariTarget = (index, url) => ({
  windowID: '1021', index, url, safari: true, browserID: SAFARI, processID: 501,
});
const braveTarget = (tabID, url) => ({
  windowID: '9', index: -1, tabID, url, safari: false, browserID: BRAVE, processID: 502,
});

function desktop() {
  return {
    frontmost: SAFARI,
    applications: [app(SAFARI, 'Safari', 501), app(BRAVE, 'Brave Browser', 502)],
    browsers: {
      [SAFARI]: {
        windows: [{ id: 1021, activeTab: 3, tabs: [
          { url: 'https://a.example.com/', title: 'A' },
          { url: 'https://b.example.com/', title: 'B' },
          { url: 'https://c.example.com/', title: 'C' },
          { url: 'https://d.example.com/', title: 'D' },
          { url: 'https://e.example.com/', title: 'E' },
        ] }],
      },
      [BRAVE]: {
        windows: [
          { id: 9, activeTab: 1, tabs: [{ id: 5, url: 'https://x.example.org/' }, { id: 6, url: 'https://y.example.org/' }] },
          { id: 10, tabs: [{ id: 8, url: 'https://only.example.org/' }] },
        ],
      },
    },
  };
}

function closeCaptured(desk, bundleID, target) {
  const result = runHost(desk, closeCapturedProgram(bundleID, target));
  return result.status === 0 ? result.stdout : `failed: ${result.stderr}`;
}

const urls = (win) => win.tabs.map((t) => t.url);

test('closing a captured tab', async (t) => {
  await t.test('a Safari tab that stayed is closed; the next one becomes active', () => {
    const desk = makeDesktop(desktop());
    assert.equal(closeCaptured(desk, SAFARI, safariTarget(2, 'https://c.example.com/')), 'true\n');
    const win = desk.read().browsers[SAFARI].windows[0];
    assert.deepEqual(urls(win), ['https://a.example.com/', 'https://b.example.com/', 'https://d.example.com/', 'https://e.example.com/']);
    assert.equal(win.activeTab, 3);
    desk.remove();
  });

  await t.test('a Safari tab that moved or navigated, or whose URL is open twice, stays', () => {
    const cases = [
      ['moved one position left', (tabs) => tabs.splice(0, 1)],
      ['navigated', (tabs) => { tabs[2].url = 'https://c.example.com/next'; }],
      ['now open twice', (tabs) => { tabs[4].url = 'https://c.example.com/'; }],
    ];
    for (const [name, change] of cases) {
      const base = desktop();
      change(base.browsers[SAFARI].windows[0].tabs);
      const desk = makeDesktop(base);
      const before = desk.read();
      assert.equal(closeCaptured(desk, SAFARI, safariTarget(2, 'https://c.example.com/')), 'false\n', name);
      assert.deepEqual(desk.read(), before, name);
      desk.remove();
    }
  });

  await t.test('a Chromium tab is found by its id wherever it moved, closed once, then not found', () => {
    const base = desktop();
    base.browsers[BRAVE].windows[0].tabs.reverse();
    const desk = makeDesktop(base);
    assert.equal(closeCaptured(desk, BRAVE, braveTarget('5', 'https://x.example.org/')), 'true\n');
    assert.deepEqual(desk.read().browsers[BRAVE].windows[0].tabs, [{ id: 6, url: 'https://y.example.org/' }]);
    assert.equal(closeCaptured(desk, BRAVE, braveTarget('5', 'https://x.example.org/')), 'false\n');
    desk.remove();
  });

  await t.test('a Chromium tab that navigated stays; a window that closed answers false', () => {
    const desk = makeDesktop(desktop());
    assert.equal(closeCaptured(desk, BRAVE, braveTarget('6', 'https://y.example.org/old')), 'false\n');
    assert.equal(closeCaptured(desk, BRAVE, { ...braveTarget('6', 'https://y.example.org/'), windowID: '99' }), 'false\n');
    assert.equal(desk.read().browsers[BRAVE].windows[0].tabs.length, 2);
    desk.remove();
  });

  await t.test('closing the last tab of a window removes the window', () => {
    const desk = makeDesktop(desktop());
    const target = { ...braveTarget('8', 'https://only.example.org/'), windowID: '10' };
    assert.equal(closeCaptured(desk, BRAVE, target), 'true\n');
    assert.deepEqual(desk.read().browsers[BRAVE].windows.map((w) => w.id), [9]);
    desk.remove();
  });

  await t.test('a refused browser fails the program and closes nothing', () => {
    const base = desktop();
    base.browsers[SAFARI].automation = 'denied';
    const desk = makeDesktop(base);
    const before = desk.read();
    const out = closeCaptured(desk, SAFARI, safariTarget(2, 'https://c.example.com/'));
    assert.match(out, /^failed: execution error: Error: Not authorized to send Apple events to Safari\. \(-1743\)\n$/);
    assert.deepEqual(desk.read(), before);
    desk.remove();
  });
});

test('closing a list of tabs', async (t) => {
  await t.test('Safari positions 2 and 5 close from the highest down and answer 2', () => {
    const desk = makeDesktop(desktop());
    const result = runHost(desk, closeTabsProgram(SAFARI, [
      { windowID: '1021', tabID: '', index: 2, url: 'https://b.example.com/', safari: true },
      { windowID: '1021', tabID: '', index: 5, url: 'https://e.example.com/', safari: true },
    ]));
    assert.equal(result.stdout, '2\n', result.stderr);
    const win = desk.read().browsers[SAFARI].windows[0];
    assert.deepEqual(urls(win), ['https://a.example.com/', 'https://c.example.com/', 'https://d.example.com/']);
    assert.equal(win.activeTab, 2, 'the active tab C moved one position left');
    desk.remove();
  });

  await t.test('targets that moved, navigated or vanished are skipped, the rest closed', () => {
    const base = desktop();
    base.browsers[BRAVE].windows[0].tabs[1].url = 'https://y.example.org/elsewhere';
    const desk = makeDesktop(base);
    const result = runHost(desk, closeTabsProgram(BRAVE, [
      { windowID: '9', tabID: '5', index: 1, url: 'https://x.example.org/', safari: false },
      { windowID: '9', tabID: '6', index: 2, url: 'https://y.example.org/', safari: false },
      { windowID: '9', tabID: '77', index: 3, url: 'https://gone.example.org/', safari: false },
      { windowID: '10', tabID: '8', index: 1, url: 'https://only.example.org/', safari: false },
      { windowID: '11', tabID: '1', index: 1, url: 'https://nowhere.example.org/', safari: false },
    ]));
    assert.equal(result.stdout, '2\n', result.stderr);
    const browser = desk.read().browsers[BRAVE];
    assert.deepEqual(browser.windows.map((w) => [w.id, urls(w)]), [[9, ['https://y.example.org/elsewhere']]]);
    desk.remove();
  });

  await t.test('a tab whose close the browser refuses is skipped, not fatal', () => {
    const base = desktop();
    base.browsers[SAFARI].windows[0].tabs[3].fail = { close: -10004 };
    const desk = makeDesktop(base);
    const result = runHost(desk, closeTabsProgram(SAFARI, [
      { windowID: '1021', tabID: '', index: 4, url: 'https://d.example.com/', safari: true },
      { windowID: '1021', tabID: '', index: 1, url: 'https://a.example.com/', safari: true },
    ]));
    assert.equal(result.stdout, '1\n', result.stderr);
    assert.equal(desk.read().browsers[SAFARI].windows[0].tabs.length, 4);
    desk.remove();
  });
});
