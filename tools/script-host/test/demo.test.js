// The demo desktop gives every browser tool something to show: pages with titles, metadata
// and icons, duplicate tabs in one window, empty tabs, and two tabs of one website.
'use strict';

const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('fs');
const path = require('path');
const { makeDesktop, runJSON: read } = require('../fixtures/harness');
const programs = require('../fixtures/programs');

const demo = JSON.parse(fs.readFileSync(path.join(__dirname, '..', 'desktops', 'demo.json'), 'utf8'));
const BROWSERS = [['com.apple.Safari', 'Safari'], ['com.google.Chrome', 'Chrome']];

test('demo desktop', async (t) => {
  await t.test('Safari and one Chromium browser run, Safari in front, every window with an id and tabs', () => {
    const running = demo.applications.map((a) => a.bundleID);
    assert.deepEqual(BROWSERS.map(([id]) => running.includes(id)), [true, true]);
    assert.equal(demo.frontmost, 'com.apple.Safari');
    for (const [id] of BROWSERS) {
      assert.ok(demo.browsers[id].windows.length >= 2, id);
      for (const win of demo.browsers[id].windows) {
        assert.equal(typeof win.id, 'number');
        assert.ok(win.tabs.length > 0);
      }
    }
  });

  await t.test('the cleanup read finds duplicates within a window and empty tabs in both browsers', () => {
    const desk = makeDesktop(demo);
    for (const [id, name] of BROWSERS) {
      const tabs = read(desk, programs.cleanupReadProgram(id, name));
      assert.ok(tabs.some((tab) => tab.isEmpty), `${name} has an empty tab`);
      const seen = new Set();
      const duplicate = tabs.some((tab) => {
        const key = `${tab.windowID} ${tab.url}`;
        if (seen.has(key)) return true;
        seen.add(key);
        return false;
      });
      assert.ok(duplicate, `${name} has a duplicate tab`);
    }
    desk.remove();
  });

  await t.test('captures read titles, metadata and icons from the pages', () => {
    const desk = makeDesktop(demo);
    for (const [id] of BROWSERS) {
      const entries = read(desk, programs.captureProgram({ bundleID: id, allTabs: true, prepareClose: true }));
      const web = entries.filter((e) => /^https?:/.test(e.url));
      assert.ok(web.length >= 3);
      for (const entry of web) {
        assert.equal(entry.metadata.url, entry.url, entry.url);
        assert.ok(entry.metadata.pageTitle, entry.url);
      }
      assert.ok(web.some((e) => e.metadata.iconURL), `${id} shows an icon`);
      assert.ok(web.some((e) => e.metadata.ogTitle), `${id} shows an og:title`);
    }
    assert.deepEqual(desk.read(), demo, 'reading changes nothing');
    desk.remove();
  });
});
