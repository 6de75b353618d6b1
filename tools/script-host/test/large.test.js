// Browsers with a great many tabs: every program reads, finds and closes tabs in time that
// grows with the number of tabs, not with its square. The host runs with a preload that counts
// how often it reads a window's or a tab's id; finding a tab or window by scanning for its id
// would read ids about n²/2 times and stops the host at the bound.
'use strict';

const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('fs');
const path = require('path');
const { spawnSync } = require('child_process');
const { HOST, makeDesktop, app } = require('../fixtures/harness');
const programs = require('../fixtures/programs');

const CHROME = 'com.google.Chrome';
const PRELOAD = path.join(__dirname, '..', 'fixtures', 'count-reads.js');
// A linear host reads each id a few times (id assignment, the lookups it builds, the program's
// own reads); a scan reads about 5·10⁹.
const READS_PER_RECORD = 20;

function chromeDesktop(windowCount, perWindow) {
  const windows = [];
  let tabID = 1;
  for (let w = 0; w < windowCount; w += 1) {
    const tabs = [];
    for (let i = 0; i < perWindow; i += 1, tabID += 1) {
      tabs.push({ id: tabID, url: `https://site${tabID % 97}.example.com/page/${tabID}`, title: `Page ${tabID}` });
    }
    windows.push({ id: 1000000 + w, activeTab: 1, tabs });
  }
  return {
    frontmost: CHROME,
    applications: [app(CHROME, 'Google Chrome', 502)],
    // No page scripts: 100,000 page loads in jsdom would measure jsdom, not the host.
    browsers: { [CHROME]: { pageScripts: false, windows } },
  };
}

// Runs the program under the counting preload; answers its result and the number of id reads.
function runCounted(desk, program, records) {
  const countFile = path.join(desk.dir, 'id-reads');
  const limit = READS_PER_RECORD * records;
  const env = { ...process.env, TUCKERY_DESKTOP: desk.file, TUCKERY_READS_FILE: countFile,
    TUCKERY_READS_LIMIT: String(limit), TUCKERY_READS_PROPERTIES: 'id' };
  delete env.TUCKERY_DESKTOP_LOG;
  // The time limit only keeps a stuck host from holding up the suite; the counts decide.
  const result = spawnSync(process.execPath, ['--require', PRELOAD, HOST, '-l', 'JavaScript', '-e', program],
    { env, encoding: 'utf8', maxBuffer: 1 << 30, timeout: 600000 });
  if (result.error) throw result.error;
  assert.equal(result.status, 0, result.stderr);
  const reads = Number(fs.readFileSync(countFile, 'utf8'));
  assert.ok(reads <= limit, `${reads} id reads for ${records} windows and tabs`);
  return result.stdout;
}

test('one Chromium-family window of 100,000 tabs', async (t) => {
  const count = 100000;
  const base = chromeDesktop(1, count);
  const [win] = base.browsers[CHROME].windows;
  const lastTab = win.tabs[count - 1];
  const desk = makeDesktop(base);
  t.after(() => desk.remove());
  const records = count + 1;

  await t.test('the search read lists every tab', () => {
    const tabs = JSON.parse(runCounted(desk, programs.searchReadProgram(CHROME, 'Google Chrome'), records));
    assert.equal(tabs.length, count);
    assert.deepEqual(tabs[count - 1], {
      browserID: CHROME, browserName: 'Google Chrome', windowID: String(win.id), tabID: String(lastTab.id),
      index: count, title: lastTab.title, url: lastTab.url,
    });
  });

  await t.test('the cleanup read lists every tab', () => {
    const tabs = JSON.parse(runCounted(desk, programs.cleanupReadProgram(CHROME, 'Google Chrome'), records));
    assert.equal(tabs.length, count);
    assert.deepEqual(tabs.filter((tab) => tab.isActive).map((tab) => tab.index), [1]);
    assert.equal(tabs[count - 1].tabID, String(lastTab.id));
  });

  await t.test('capturing every tab answers each with its close target', () => {
    const entries = JSON.parse(runCounted(desk,
      programs.captureProgram({ bundleID: CHROME, allTabs: true, prepareClose: true, processID: 502 }), records));
    assert.equal(entries.length, count);
    assert.deepEqual(entries[count - 1].closeTarget, {
      windowID: String(win.id), index: -1, tabID: String(lastTab.id), url: lastTab.url, safari: false,
      browserID: CHROME, processID: 502,
    });
  });
});

test('200 Chromium-family windows of 100 tabs', async (t) => {
  const windowCount = 200;
  const perWindow = 100;
  const base = chromeDesktop(windowCount, perWindow);
  const last = base.browsers[CHROME].windows[windowCount - 1];
  const lastTab = last.tabs[perWindow - 1];
  const desk = makeDesktop(base);
  t.after(() => desk.remove());
  const records = windowCount * (perWindow + 1);

  await t.test('the search read lists every tab of every window', () => {
    const tabs = JSON.parse(runCounted(desk, programs.searchReadProgram(CHROME, 'Google Chrome'), records));
    assert.equal(tabs.length, windowCount * perWindow);
    assert.deepEqual([tabs.at(-1).windowID, tabs.at(-1).tabID, tabs.at(-1).index], [String(last.id), String(lastTab.id), perWindow]);
  });

  await t.test('the last tab of the last window is activated and then closed', () => {
    const target = { windowID: String(last.id), tabID: String(lastTab.id), index: perWindow, url: lastTab.url };
    assert.equal(runCounted(desk, programs.activationProgram(CHROME, target), records), 'true\n');
    let windows = desk.read().browsers[CHROME].windows;
    assert.deepEqual([windows[0].id, windows[0].activeTab], [last.id, perWindow]);
    assert.equal(runCounted(desk, programs.closeTabsProgram(CHROME, [{ ...target, safari: false }]), records), '1\n');
    windows = desk.read().browsers[CHROME].windows;
    assert.deepEqual(windows[0].tabs.map((tab) => tab.id), last.tabs.slice(0, -1).map((tab) => tab.id));
    assert.equal(windows.length, windowCount);
  });
});
