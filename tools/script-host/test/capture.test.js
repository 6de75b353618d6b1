// The capture program in both browser families: tabs, titles, page metadata read in the page,
// close targets, and the guards that drop one tab or keep metadata empty.
'use strict';

const test = require('node:test');
const assert = require('node:assert/strict');
const { makeDesktop, runHost, runJSON, app, page } = require('../fixtures/harness');
const { captureProgram } = require('../fixtures/programs');

const SAFARI = 'com.apple.Safari';
const CHROME = 'com.google.Chrome';

const articleHTML = page({
  title: '  Slow\n  bread  ',
  head: '<meta property="og:title" content="Slow bread, fast mornings">'
    + '<meta name="twitter:title" content="Slow bread">'
    + '<meta name="description" content="A baker’s notes.">'
    + '<link rel="apple-touch-icon" href="/touch.png"><link rel="icon" href="/img/favicon.svg">'
    + '<script>document.title = "rewritten by the page"; document.head.innerHTML = "";</script>',
  body: '<main><h1>Slow   bread</h1></main>',
});

function desktop() {
  return {
    frontmost: SAFARI,
    applications: [app(SAFARI, 'Safari', 501), app(CHROME, 'Google Chrome', 502)],
    browsers: {
      [SAFARI]: {
        windows: [
          { id: 1021, activeTab: 2, tabs: [
            { url: 'about:blank', title: 'Start Page' },
            { url: 'https://bakery.example.com/slow-bread', title: 'Slow bread – Bakery', html: articleHTML },
            { url: 'https://news.example.org/a', title: 'A story', html: page({ title: 'A story' }) },
            { url: 'https://news.example.org/a', title: 'A story', html: page({ title: 'A story' }) },
          ] },
          { id: 1022, tabs: [{ url: 'https://other.example.net/', title: 'Other' }] },
        ],
      },
      [CHROME]: {
        windows: [
          { id: 7, tabs: [
            { id: 41, url: 'https://bakery.example.com/slow-bread', title: 'Slow bread – Bakery', html: articleHTML },
            { id: 42, url: 'chrome://settings/', title: 'Settings' },
            { id: 43, url: 'https://redirect.example.com/old', finalURL: 'https://redirect.example.com/new', title: 'Moved', html: page({ title: 'New home' }) },
          ] },
        ],
      },
    },
  };
}

function capture(desk, options) {
  return runJSON(desk, captureProgram({ processID: 501, ...options }));
}

test('capture of the current tab', async (t) => {
  await t.test('Safari family reads the current tab, its page metadata and a close target', () => {
    const desk = makeDesktop(desktop());
    const [entry, ...rest] = capture(desk, { bundleID: SAFARI, allTabs: false, prepareClose: true });
    assert.equal(rest.length, 0);
    assert.equal(entry.url, 'https://bakery.example.com/slow-bread');
    assert.equal(entry.title, 'Slow bread – Bakery');
    assert.deepEqual(entry.metadata, {
      url: 'https://bakery.example.com/slow-bread',
      pageTitle: 'Slow bread', // the page's own script never ran, so its title is the served one
      ogTitle: 'Slow bread, fast mornings',
      twitterTitle: 'Slow bread',
      description: 'A baker’s notes.',
      iconURL: 'https://bakery.example.com/img/favicon.svg',
      heading: 'Slow bread',
    });
    assert.deepEqual(entry.closeTarget, {
      windowID: '1021', index: 1, tabID: null, url: 'https://bakery.example.com/slow-bread',
      safari: true, browserID: SAFARI, processID: 501,
    });
    desk.remove();
  });

  await t.test('Chromium family reads the active tab with its id as close target', () => {
    const desk = makeDesktop(desktop());
    const [entry] = capture(desk, { bundleID: CHROME, allTabs: false, prepareClose: true });
    assert.equal(entry.metadata.ogTitle, 'Slow bread, fast mornings');
    assert.deepEqual(entry.closeTarget, {
      windowID: '7', index: -1, tabID: '41', url: 'https://bakery.example.com/slow-bread',
      safari: false, browserID: CHROME, processID: 501,
    });
    desk.remove();
  });

  await t.test('a browser that is not running, or has no window, answers an empty list', () => {
    const base = desktop();
    base.applications = base.applications.filter((a) => a.bundleID !== CHROME);
    base.browsers[SAFARI].windows = [];
    const desk = makeDesktop(base);
    assert.deepEqual(capture(desk, { bundleID: SAFARI, allTabs: false, prepareClose: false }), []);
    assert.deepEqual(capture(desk, { bundleID: CHROME, allTabs: false, prepareClose: false }), []);
    desk.remove();
  });
});

test('capture of a window', async (t) => {
  await t.test('Safari family: every tab in order, no target for a URL open twice, none for about:blank', () => {
    const desk = makeDesktop(desktop());
    const entries = capture(desk, { bundleID: SAFARI, allTabs: true, prepareClose: true });
    assert.deepEqual(entries.map((e) => e.url), [
      'about:blank', 'https://bakery.example.com/slow-bread', 'https://news.example.org/a', 'https://news.example.org/a']);
    assert.deepEqual(entries[0], { url: 'about:blank', title: 'Start Page', metadata: {} });
    assert.equal(entries[1].closeTarget.index, 1);
    assert.equal(entries[2].closeTarget, undefined);
    assert.equal(entries[3].closeTarget, undefined);
    assert.equal(entries[2].metadata.pageTitle, 'A story');
    desk.remove();
  });

  await t.test('Chromium family: metadata of a redirected page is read at its final address and not attached', () => {
    const desk = makeDesktop(desktop());
    const entries = capture(desk, { bundleID: CHROME, allTabs: true, prepareClose: false });
    assert.deepEqual(entries.map((e) => [e.url, e.title]), [
      ['https://bakery.example.com/slow-bread', 'Slow bread – Bakery'],
      ['chrome://settings/', 'Settings'],
      ['https://redirect.example.com/old', 'Moved'],
    ]);
    assert.equal(entries[0].closeTarget, undefined);
    assert.deepEqual(entries[2].metadata, {}, 'the reader reported https://redirect.example.com/new');
    desk.remove();
  });
});

test('capture guards', async (t) => {
  await t.test('with page scripts turned off the capture still answers, with empty metadata', () => {
    const base = desktop();
    base.browsers[SAFARI].pageScripts = false;
    base.browsers[CHROME].pageScripts = false;
    const desk = makeDesktop(base);
    for (const bundleID of [SAFARI, CHROME]) {
      const entries = capture(desk, { bundleID, allTabs: true, prepareClose: false });
      assert.ok(entries.length >= 3);
      for (const entry of entries) assert.deepEqual(entry.metadata, {});
    }
    desk.remove();
  });

  await t.test('a tab that vanishes while being read is left out', () => {
    const base = desktop();
    base.browsers[SAFARI].windows[0].tabs[2].fail = { url: -1728 };
    const desk = makeDesktop(base);
    const entries = capture(desk, { bundleID: SAFARI, allTabs: true, prepareClose: false });
    assert.equal(entries.length, 3);
    desk.remove();
  });

  await t.test('a page whose reader answers other than text keeps only text values', () => {
    const base = desktop();
    // An injected reader: the page answers an object holding a non-text value.
    const program = captureProgram({ bundleID: CHROME, allTabs: false, prepareClose: false, processID: 502 })
      .replace(/const reader = .*;\n/, 'const reader = "JSON.stringify({url: location.href, pageTitle: \\"T\\", extra: {a: 1}, count: 3})";\n');
    const desk = makeDesktop(base);
    const result = runHost(desk, program);
    assert.equal(result.status, 0, result.stderr);
    assert.deepEqual(JSON.parse(result.stdout)[0].metadata, { url: 'https://bakery.example.com/slow-bread', pageTitle: 'T' });
    desk.remove();
  });

  await t.test('a refused browser fails the capture with -1743', () => {
    const base = desktop();
    base.browsers[CHROME].automation = 'denied';
    const desk = makeDesktop(base);
    const result = runHost(desk, captureProgram({ bundleID: CHROME, allTabs: false, prepareClose: true }));
    assert.equal(result.status, 1);
    assert.equal(result.stdout, '');
    assert.equal(result.stderr, 'execution error: Error: Not authorized to send Apple events to Google Chrome. (-1743)\n');
    desk.remove();
  });
});
