// Values from browsers and saved records enter the programs only as JSON literals: addresses,
// titles and pages full of quotes, backslashes, "</script>", U+2028 and "'); …" reach the
// browser as the same text, and nothing but the intended program runs.
'use strict';

const test = require('node:test');
const assert = require('node:assert/strict');
const { makeDesktop, runHost, app, page } = require('../fixtures/harness');
const programs = require('../fixtures/programs');

const SAFARI = 'com.apple.Safari';
const PREVIEW = 'com.apple.SafariTechnologyPreview';
const OPERA = 'com.operasoftware.Opera';

// Run in a program, this would close Opera's only tab.
const payload = `"'); Application('${OPERA}').windows[0].tabs[0].close(); ('\\ \u2028 </script> \u2029 \\u0041 \${1}`;
const hostileURL = `https://odd.example.com/p?q=${payload}`;
const hostileTitle = `Title ${payload}`;

function desktop() {
  return {
    frontmost: OPERA,
    applications: [app(SAFARI, 'Safari', 501), app(PREVIEW, 'Safari Technology Preview', 504), app(OPERA, 'Opera', 505)],
    browsers: {
      [SAFARI]: {
        windows: [{ id: 1021, tabs: [
          { url: 'https://plain.example.com/', title: 'Plain' },
          { url: hostileURL, title: hostileTitle },
          // A page's location is the canonical form of its address, so this one has a plain one.
          { url: 'https://plain.example.com/odd', title: hostileTitle,
            html: page({ title: hostileTitle.replace(/</g, '&lt;'), head: `<meta name="description" content="${payload.replace(/"/g, '&quot;').replace(/</g, '&lt;')}">` }) },
        ] }],
      },
      [PREVIEW]: { windows: [{ id: 1, tabs: [{ url: hostileURL, title: hostileTitle }] }] },
      [OPERA]: { windows: [{ id: 2, tabs: [{ id: 20, url: hostileURL, title: hostileTitle }] }] },
    },
  };
}

function operaIntact(desk) {
  assert.deepEqual(desk.read().browsers[OPERA].windows[0].tabs, [{ id: 20, url: hostileURL, title: hostileTitle }]);
}

test('hostile values stay values', async (t) => {
  await t.test('the reads and the capture answer them as the same text', () => {
    const desk = makeDesktop(desktop());
    const safari = JSON.parse(runHost(desk, programs.searchReadProgram(SAFARI, 'Safari')).stdout);
    assert.deepEqual(safari.map((tab) => [tab.title, tab.url]), [
      ['Plain', 'https://plain.example.com/'], [hostileTitle, hostileURL], [hostileTitle, 'https://plain.example.com/odd']]);
    const preview = JSON.parse(runHost(desk, programs.cleanupReadProgram(PREVIEW, 'Safari Preview')).stdout);
    assert.deepEqual(preview.map((tab) => [tab.tabID, tab.title, tab.url]), [['', hostileTitle, hostileURL]]);
    const captured = runHost(desk, programs.captureProgram({ bundleID: SAFARI, allTabs: true, prepareClose: true, processID: 501 }));
    const [, hostile, entry] = JSON.parse(captured.stdout);
    assert.equal(hostile.url, hostileURL);
    assert.equal(hostile.closeTarget.url, hostileURL);
    assert.equal(entry.title, hostileTitle);
    assert.equal(entry.metadata.pageTitle, hostileTitle.replace(/\s+/g, ' ').trim());
    assert.equal(entry.metadata.description, payload.replace(/\s+/g, ' ').trim());
    operaIntact(desk);
    desk.remove();
  });

  await t.test('activation, close-captured and close-tabs act on exactly the named tab', () => {
    const desk = makeDesktop(desktop());
    const activated = runHost(desk, programs.activationProgram(SAFARI, { windowID: '1021', index: 2, url: hostileURL }));
    assert.equal(activated.stdout, 'true\n', activated.stderr);
    assert.equal(desk.read().frontmost, SAFARI);

    const target = { windowID: '1021', index: 1, url: hostileURL, safari: true, browserID: SAFARI, processID: 501 };
    assert.equal(runHost(desk, programs.closeCapturedProgram(SAFARI, target)).stdout, 'true\n');
    assert.deepEqual(desk.read().browsers[SAFARI].windows[0].tabs.map((tab) => tab.url), ['https://plain.example.com/', 'https://plain.example.com/odd']);

    const closeTabs = programs.closeTabsProgram(PREVIEW, [{ windowID: '1', tabID: '', index: 1, url: hostileURL, safari: true }]);
    assert.equal(runHost(desk, closeTabs).stdout, '1\n');
    assert.deepEqual(desk.read().browsers[PREVIEW].windows, []);
    operaIntact(desk);
    desk.remove();
  });
});
