// The script host itself: invocation, output and error texts, the scripting dictionaries'
// limits, references, refusals, delays, page scripts, write-back and the call log.
'use strict';

const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('fs');
const path = require('path');
const { execFileSync } = require('child_process');
const { makeDesktop, runHost, runHostWithReadOnlyFolder, startHost, app, page } = require('../fixtures/harness');

const SAFARI = 'com.apple.Safari';
const CHROME = 'com.google.Chrome';

function desktop() {
  return {
    frontmost: SAFARI,
    applications: [app(SAFARI, 'Safari', 501), app(CHROME, 'Google Chrome', 502)],
    windowServer: [{ layer: 0, ownerPID: 501 }],
    browsers: {
      [SAFARI]: {
        windows: [
          { id: 1021, tabs: [
            { url: 'https://one.example.com/', title: 'One',
              html: page({ title: 'Served title', body: '<p id="p">served</p><script>document.title = "changed"; document.getElementById("p").textContent = "ran";</script>' }) },
            { url: 'https://two.example.com/', title: 'Two' },
            { url: 'https://three.example.com/', title: 'Three' },
          ] },
          { id: 1022, tabs: [{ url: 'https://four.example.com/', title: 'Four' }] },
        ],
      },
      [CHROME]: {
        windows: [{ id: 7, tabs: [
          { id: 71, url: 'https://short.example.net/go', finalURL: 'https://long.example.net/landed?x=1', title: 'Landed' },
          { id: 72, url: 'https://b.example.net/', title: 'B' },
        ] }],
      },
    },
  };
}

// Runs a program whose run() body is `body`, with `safari` and `chrome` defined.
function script(body) {
  return `function run() { const safari = Application('${SAFARI}'); const chrome = Application('${CHROME}'); ${body} }`;
}

test('invocation', async (t) => {
  await t.test('anything but -l JavaScript -e <program> prints the usage and exits 1', () => {
    const desk = makeDesktop(desktop());
    for (const args of [[], ['-e', '1'], ['-l', 'AppleScript', '-e', '1'], ['-l', 'JavaScript', '-e'],
      ['-l', 'JavaScript', '-e', '1', 'extra'], ['-l', 'JavaScript', '-x', '1']]) {
      const result = runHost(desk, null, { args });
      assert.equal(result.status, 1, args.join(' '));
      assert.equal(result.stdout, '');
      assert.equal(result.stderr, 'usage: osascript -l JavaScript -e <program>\n');
    }
    desk.remove();
  });

  await t.test('prints String(result) of run(), or of the program when it has no run()', () => {
    const cases = [
      ['function run() { return 42; }', '42\n'],
      ['function run() { return ["a", 1]; }', 'a,1\n'],
      ['function run() { return "two\\nlines"; }', 'two\nlines\n'],
      ['function run() {}', 'undefined\n'],
      ['6 * 7', '42\n'],
    ];
    for (const [program, expected] of cases) {
      const result = runHost(null, program);
      assert.equal(result.status, 0, result.stderr);
      assert.equal(result.stdout, expected, program);
    }
  });

  await t.test('an uncaught error prints its message and number and exits 1', () => {
    const cases = [
      ['function run() { throw new Error("boom"); }', 'execution error: Error: boom (-2700)\n'],
      ['function run() { const e = new Error("gone"); e.errorNumber = -1728; throw e; }', 'execution error: Error: gone (-1728)\n'],
      ['function run() { return undefinedName; }', 'execution error: Error: ReferenceError: undefinedName is not defined (-2700)\n'],
      ['function run() { throw "plain"; }', 'execution error: Error: plain (-2700)\n'],
      ['function run( {', /^execution error: Error: SyntaxError: .* \(-2700\)\n$/],
    ];
    for (const [program, expected] of cases) {
      const result = runHost(null, program);
      assert.equal(result.status, 1, program);
      assert.equal(result.stdout, '');
      if (expected instanceof RegExp) assert.match(result.stderr, expected);
      else assert.equal(result.stderr, expected);
    }
  });

  await t.test('the program runs in a fresh context with the built-ins and Application only', () => {
    const result = runHost(null, 'function run() { return [typeof require, typeof process, typeof JSON.parse, typeof Application, ' +
      '[] instanceof Array, Application("x").running() === false].join(" "); }');
    assert.equal(result.stdout, 'undefined undefined function function true true\n', result.stderr);
  });

  await t.test('an unreadable desktop is reported, not taken for an empty one', () => {
    const bad = desktop();
    bad.browsers[CHROME].windows[0].tabs[0].id = '71';
    for (const content of ['{"browsers": [', JSON.stringify(bad)]) {
      const desk = makeDesktop(content);
      const result = runHost(desk, 'function run() { return 1; }');
      assert.equal(result.status, 1);
      assert.match(result.stderr, /^osascript: cannot read the simulated desktop .*desktop\.json: /);
      assert.equal(fs.readFileSync(desk.file, 'utf8'), content, 'left as it was');
      desk.remove();
    }
  });
});

test('scripting dictionaries', async (t) => {
  await t.test('calls outside the dictionary fail with -1708 and leave a note even when caught', () => {
    const desk = makeDesktop(desktop());
    const strays = [
      ['safari.windows[0].activeTab()', 'activeTab'],
      ['safari.windows[0].activeTabIndex()', 'activeTabIndex'],
      ['safari.windows[0].tabs[0].title()', 'title'],
      ['safari.windows[0].tabs[0].id()', 'id'],
      ['safari.windows[0].tabs.id()', 'id'],
      ['safari.windows[0].tabs[0].execute({javascript: "1"})', 'execute'],
      ['chrome.windows[0].currentTab()', 'currentTab'],
      ['chrome.windows[0].tabs[0].name()', 'name'],
      ['chrome.windows[0].tabs[0].index()', 'index'],
      ['chrome.doJavaScript("1", {in: chrome.windows[0].tabs[0]})', 'doJavaScript'],
      ['safari.windows[0].miniaturized = false', 'miniaturized'],
      ['safari.windows[0].visible()', 'visible'],
      ['safari.windows[0].index()', 'index'],
      ['safari.windows[0].close()', 'close'],
      ['safari.windows.name()', 'name'],
      ['chrome.windows.activeTabIndex()', 'activeTabIndex'],
      ['chrome.windows[0].tabs.title()', 'title'],
      ['safari.windows.byId(1021)', 'byId'],
      ['safari.quit()', 'quit'],
      ['safari.windows[0].tabs[0].url = "https://x.example/"', 'url'],
    ];
    for (const [call, name] of strays) {
      const caught = runHost(desk, script(`try { ${call}; } catch (e) { return e.errorNumber; }`));
      assert.equal(caught.stdout, '-1708\n', call);
      assert.match(caught.stderr, new RegExp(`^osascript: not in the simulated scripting dictionary: .*“${name}”\\. \\(-1708\\)\\n$`), call);
    }
    const result = runHost(desk, script('return safari.windows[0].tabs[0].title();'));
    assert.equal(result.status, 1);
    assert.match(result.stderr, /\nexecution error: Error: Application\("com\.apple\.Safari"\)\.windows\.at\(0\)\.tabs\.at\(0\) doesn’t understand “title”\. \(-1708\)\n$/);
    desk.remove();
  });

  await t.test('a browser that is not running is never launched: every access but running() fails with -600', () => {
    const base = desktop();
    base.applications = base.applications.filter((a) => a.bundleID !== CHROME);
    const desk = makeDesktop(base);
    assert.equal(runHost(desk, script('return chrome.running();')).stdout, 'false\n');
    for (const call of ['chrome.windows()', 'chrome.windows.length', 'chrome.activate()', 'chrome.windows[0].id()']) {
      const result = runHost(desk, script(`return ${call};`));
      assert.equal(result.stderr, 'execution error: Error: Application isn’t running. (-600)\n', call);
    }
    assert.equal(desk.read().frontmost, SAFARI);
    // With no simulated desktop at all, nothing runs.
    assert.equal(runHost(null, script('return [safari.running(), chrome.running()];')).stdout, 'false,false\n');
    desk.remove();
  });

  await t.test('a refused browser answers running() and fails every other request with -1743', () => {
    const base = desktop();
    base.browsers[SAFARI].automation = 'denied';
    const desk = makeDesktop(base);
    assert.equal(runHost(desk, script('return safari.running();')).stdout, 'true\n');
    const calls = ['safari.windows()', 'safari.windows.length', 'safari.windows.id()', 'safari.activate()',
      'safari.windows[0].tabs[0].url()', 'safari.windows[0].index = 1',
      'safari.doJavaScript("1", {in: safari.windows[0].tabs[0]})'];
    const numbers = runHost(desk, script(`return JSON.stringify([${calls.map((c) => `(() => { try { ${c}; return 0; } catch (e) { return e.errorNumber; } })()`).join(', ')}]);`));
    assert.deepEqual(JSON.parse(numbers.stdout), calls.map(() => -1743), numbers.stderr);
    const result = runHost(desk, script('return safari.windows();'));
    assert.equal(result.status, 1);
    assert.equal(result.stderr, 'execution error: Error: Not authorized to send Apple events to Safari. (-1743)\n');
    desk.remove();

    base.browsers[SAFARI].deniedMessage = 'execution error: Safari is not authorized for this application.';
    const worded = makeDesktop(base);
    const reworded = runHost(worded, script('return safari.windows();'));
    assert.equal(reworded.stderr, 'execution error: Safari is not authorized for this application.\n');
    worded.remove();
  });
});

test('references', async (t) => {
  await t.test('references that no longer resolve fail with -1728', () => {
    const desk = makeDesktop(desktop());
    for (const body of [
      'return safari.windows[5].id();',
      'return safari.windows[0].tabs[3].url();',
      'const t = chrome.windows()[0].tabs()[0]; t.close(); return t.url();',
      'const w = safari.windows()[1]; w.tabs[0].close(); return w.id();', // its last tab closed the window
    ]) {
      const result = runHost(desk, script(body));
      assert.equal(result.stderr, 'execution error: Error: Can’t get object. (-1728)\n', body);
    }
    desk.remove();
  });

  await t.test('a Safari tab is found again by position, a Chromium tab by id, a window by id', () => {
    const desk = makeDesktop(desktop());
    const result = runHost(desk, script(`
      const s = safari.windows()[0].tabs()[1];           // second tab of window 1021
      safari.windows[0].tabs[0].close();
      const safariNow = s.url();                          // now the tab at the second position
      const c = chrome.windows()[0].tabs()[1];           // tab id 72
      chrome.windows[0].tabs[0].close();
      const chromeNow = c.url();
      const w = safari.windows()[1];                      // window 1022
      w.index = 1;
      const front = safari.windows[0].id();
      return JSON.stringify([safariNow, chromeNow, w.id(), front]);`));
    assert.deepEqual(JSON.parse(result.stdout), ['https://three.example.com/', 'https://b.example.net/', 1022, 1022], result.stderr);
    desk.remove();
  });

  await t.test('the current tab read lazily follows the window; the one answered stays put', () => {
    const desk = makeDesktop(desktop());
    const result = runHost(desk, script(`
      const w = safari.windows[0];
      const answered = w.currentTab();
      w.currentTab = w.tabs[2];
      return [answered.index(), w.currentTab.index(), String(answered)].join(" ");`));
    assert.equal(result.stdout, '1 3 Application("com.apple.Safari").windows.byId(1021).tabs.at(0)\n', result.stderr);
    assert.equal(desk.read().browsers[SAFARI].windows[0].activeTab, 3);
    desk.remove();
  });

  await t.test('settings out of range or of the wrong kind fail with -10006 and change nothing', () => {
    const desk = makeDesktop(desktop());
    const before = fs.readFileSync(desk.file, 'utf8');
    for (const set of ['safari.windows[0].index = 3', 'safari.windows[0].index = "1"', 'chrome.windows[0].activeTabIndex = 0',
      'chrome.windows[0].activeTabIndex = 3', 'safari.windows[0].minimized = 0', 'safari.windows[0].currentTab = safari.windows[1].tabs[0]',
      'safari.windows[0].currentTab = 1']) {
      const result = runHost(desk, script(`${set}; return 1;`));
      assert.match(result.stderr, /\(-10006\)\n$/, set);
    }
    assert.equal(fs.readFileSync(desk.file, 'utf8'), before);
    desk.remove();
  });
});

test('page scripts', async (t) => {
  await t.test('run over the served page at its final address; the page’s own scripts never run', () => {
    const desk = makeDesktop(desktop());
    const result = runHost(desk, script(`
      const s = safari.doJavaScript('document.title + " " + document.getElementById("p").textContent + " " + location.href', {in: safari.windows[0].tabs[0]});
      const c = chrome.windows[0].tabs[0].execute({javascript: 'location.href + " " + document.body.childNodes.length'});
      return JSON.stringify([s, c]);`));
    assert.deepEqual(JSON.parse(result.stdout), ['Served title served https://one.example.com/', 'https://long.example.net/landed?x=1 0'], result.stderr);
    desk.remove();
  });

  await t.test('answers reach the program as data; a throwing page script fails with -2700', () => {
    const desk = makeDesktop(desktop());
    const result = runHost(desk, script(`
      const tab = chrome.windows[0].tabs[1];
      const value = tab.execute({javascript: '({a: [1, "b"], n: null})'});
      const nothing = tab.execute({javascript: 'undefined'});
      return JSON.stringify([value, value instanceof Object, nothing]);`));
    assert.deepEqual(JSON.parse(result.stdout), [{ a: [1, 'b'], n: null }, true, null], result.stderr);
    const thrown = runHost(desk, script('return chrome.windows[0].tabs[1].execute({javascript: "throw new Error(\'bad\')"});'));
    assert.equal(thrown.stderr, 'execution error: Error: JavaScript error in the page: bad (-2700)\n');
    desk.remove();
  });

  await t.test('fail when page scripts are turned off, or for the tab that fails them', () => {
    const base = desktop();
    base.browsers[SAFARI].pageScripts = false;
    base.browsers[CHROME].windows[0].tabs[1].fail = { execute: -1728 };
    const desk = makeDesktop(base);
    const off = runHost(desk, script('return safari.doJavaScript("1", {in: safari.windows[0].tabs[0]});'));
    assert.equal(off.stderr, 'execution error: Error: Safari doesn’t allow JavaScript from Apple Events. (-10004)\n');
    const failing = runHost(desk, script('return chrome.windows[0].tabs[1].execute({javascript: "1"});'));
    assert.equal(failing.stderr, 'execution error: Error: Can’t get object. (-1728)\n');
    desk.remove();
  });

  await t.test('jsdom is loaded only when a page script runs', () => {
    const desk = makeDesktop(desktop());
    // A jsdom stand-in found first on the module path, which notes each time it is loaded.
    const modules = path.join(desk.dir, 'modules');
    const marker = path.join(desk.dir, 'jsdom-loaded');
    fs.mkdirSync(path.join(modules, 'jsdom'), { recursive: true });
    fs.writeFileSync(path.join(modules, 'jsdom', 'index.js'),
      `require('fs').appendFileSync(${JSON.stringify(marker)}, 'loaded\\n'); module.exports = require('/usr/share/nodejs/jsdom');`);
    const env = { NODE_PATH: [modules, '/usr/share/nodejs'].join(path.delimiter) };
    const loads = () => (fs.existsSync(marker) ? fs.readFileSync(marker, 'utf8').split('\n').filter(Boolean).length : 0);

    runHost(desk, script('return JSON.stringify(safari.windows().map(w => w.tabs.url()));'), { env });
    runHost(desk, script('chrome.windows[0].tabs[1].close(); return 1;'), { env });
    assert.equal(loads(), 0, 'reads and closes');
    const result = runHost(desk, script(`const t = safari.windows[0].tabs; return [safari.doJavaScript("1", {in: t[0]}), safari.doJavaScript("2", {in: t[1]})].join();`), { env });
    assert.equal(result.stdout, '1,2\n', result.stderr);
    assert.equal(loads(), 1, 'page scripts');
    desk.remove();
  });
});

test('delays', async (t) => {
  await t.test('a delayed browser answers after its delay, once per run', async () => {
    const base = desktop();
    base.browsers[CHROME].delayMs = 400;
    const desk = makeDesktop(base);
    const started = Date.now();
    const result = runHost(desk, script('return chrome.windows.id().concat(chrome.windows[0].tabs.id()).join();'));
    assert.equal(result.stdout, '7,71,72\n');
    assert.ok(Date.now() - started >= 400, 'answered before its delay');
    desk.remove();
  });

  await t.test('a terminate request ends it at once, mid-delay, with no change written', { timeout: 20000 }, async () => {
    const base = desktop();
    base.browsers[CHROME].delayMs = 60000;
    const desk = makeDesktop(base);
    const before = fs.readFileSync(desk.file, 'utf8');
    const { child, done } = startHost(desk, script('chrome.activate(); chrome.windows[0].tabs[0].close(); return 1;'));
    setTimeout(() => child.kill('SIGTERM'), 300);
    const result = await done;
    assert.equal(result.signal, 'SIGTERM');
    assert.equal(result.stdout, '');
    assert.equal(fs.readFileSync(desk.file, 'utf8'), before);
    desk.remove();
  });
});

test('write-back and the call log', async (t) => {
  await t.test('changes are written back atomically, keeping every other member, even when the program then fails', () => {
    const base = desktop();
    base.comment = 'kept';
    base.browsers[SAFARI].windows[0].tabs[2].note = 'kept too';
    const desk = makeDesktop(base);
    const result = runHost(desk, script('safari.windows[0].tabs[0].close(); chrome.activate(); throw new Error("after the change");'));
    assert.equal(result.status, 1);
    const after = desk.read();
    assert.equal(after.comment, 'kept');
    assert.equal(after.frontmost, CHROME);
    assert.deepEqual(after.browsers[SAFARI].windows[0].tabs.map((t) => t.title), ['Two', 'Three']);
    assert.equal(after.browsers[SAFARI].windows[0].tabs[1].note, 'kept too');
    assert.deepEqual(fs.readdirSync(desk.dir).sort(), ['calls.jsonl', 'desktop.json']);
    desk.remove();
  });

  await t.test('a run that changes nothing leaves the file as it was', () => {
    const desk = makeDesktop(desktop());
    const before = fs.readFileSync(desk.file, 'utf8');
    runHost(desk, script('safari.windows[0].index = 1; chrome.windows[0].activeTabIndex = 1; safari.activate(); return safari.windows.length;'));
    assert.equal(fs.readFileSync(desk.file, 'utf8'), before);
    desk.remove();
  });

  await t.test('each run appends one line with the program’s first 200 characters and its exit status', () => {
    const desk = makeDesktop(desktop());
    const long = `function run() { return 1; } // ${'x'.repeat(300)}`;
    runHost(desk, long);
    runHost(desk, 'function run() { throw new Error("no"); }');
    runHost(desk, null, { args: ['-e', 'x'] });
    assert.deepEqual(desk.logLines(), [
      { program: long.slice(0, 200), exit: 0 },
      { program: 'function run() { throw new Error("no"); }', exit: 1 },
      { program: '', exit: 1 },
    ]);
    runHost(desk, '1', { env: { TUCKERY_DESKTOP_LOG: undefined } });
    assert.equal(desk.logLines().length, 3);
    desk.remove();
  });
});

test('large and broken desktops fail cleanly or not at all', async (t) => {
  const chromeOnly = (browser) => ({ applications: [app(CHROME, 'Google Chrome', 502)], browsers: { [CHROME]: browser } });

  await t.test('150,000 windows and 150,000 tabs without ids get unique ones, and the program runs', () => {
    const count = 150000;
    const tabs = Array.from({ length: count }, (_, i) => ({ url: `https://t.example/${i}`, title: 'T' }));
    const windows = Array.from({ length: count }, () => ({ tabs: [] }));
    const desk = makeDesktop(chromeOnly({ windows: [{ tabs }, ...windows] }));
    const result = runHost(desk, `function run() { const c = Application('${CHROME}'); return [c.windows.length, c.windows[0].tabs.length].join(); }`);
    assert.equal(result.status, 0, result.stderr);
    assert.equal(result.stdout, `${count + 1},${count}\n`);
    const after = desk.read().browsers[CHROME].windows;
    assert.equal(new Set(after.map((w) => w.id)).size, count + 1);
    assert.equal(new Set(after[0].tabs.map((tab) => tab.id)).size, count);
    desk.remove();
  });

  await t.test('ids that would pass 2^53 - 1 are refused, and the desktop stays as it was', () => {
    const cases = [
      ['window', { windows: [{ id: Number.MAX_SAFE_INTEGER, tabs: [] }, { tabs: [] }, { tabs: [] }] }],
      ['tab', { windows: [{ id: 1, tabs: [{ id: Number.MAX_SAFE_INTEGER - 1, url: 'https://a.example/' },
        { url: 'https://b.example/' }, { url: 'https://c.example/' }] }] }],
      ['window', { windows: [{ id: 1e300, tabs: [] }, { tabs: [] }] }],
    ];
    for (const [what, browser] of cases) {
      const desk = makeDesktop(chromeOnly(browser));
      const before = fs.readFileSync(desk.file, 'utf8');
      const result = runHost(desk, 'function run() { return 1; }');
      assert.equal(result.status, 1, result.stdout);
      assert.equal(result.stdout, '');
      assert.equal(result.stderr, `osascript: cannot read the simulated desktop ${desk.file}: no unique id is left for a ${what} of ${CHROME}\n`);
      assert.equal(fs.readFileSync(desk.file, 'utf8'), before);
      assert.deepEqual(desk.logLines(), [{ program: 'function run() { return 1; }', exit: 1 }]);
      desk.remove();
    }
  });

  await t.test('a desktop that is no regular file (a FIFO, a folder) is refused unread', () => {
    for (const make of [(file) => execFileSync('mkfifo', [file]), (file) => fs.mkdirSync(file)]) {
      const desk = makeDesktop();
      make(desk.file);
      const result = runHost(desk, 'function run() { return 1; }');
      assert.equal(result.status, 1);
      assert.equal(result.stdout, '');
      assert.equal(result.stderr, `osascript: cannot read the simulated desktop ${desk.file}: it is not a regular file\n`);
      desk.remove();
    }
  });

  await t.test('a change that cannot be written back fails the run, so nothing is reported as done', () => {
    const desk = makeDesktop(desktop());
    const before = fs.readFileSync(desk.file, 'utf8');
    const closed = runHostWithReadOnlyFolder(desk, script('safari.windows[0].tabs[1].close(); return true;'));
    assert.equal(closed.status, 1);
    assert.equal(closed.stdout, '');
    assert.match(closed.stderr, /^execution error: Error: Can’t write the simulated desktop .*desktop\.json: .+ \(-2700\)\n$/);
    assert.equal(fs.readFileSync(desk.file, 'utf8'), before);

    // A program that fails on its own keeps its own error; the lost write is noted beside it.
    const failed = runHostWithReadOnlyFolder(desk, script('safari.windows[0].tabs[1].close(); throw new Error("later");'));
    assert.equal(failed.status, 1);
    assert.match(failed.stderr, /^osascript: Can’t write the simulated desktop .+\nexecution error: Error: later \(-2700\)\n$/);

    // A run that changes nothing writes nothing, and succeeds.
    const read = runHostWithReadOnlyFolder(desk, script('return safari.windows[0].tabs.length;'));
    assert.equal(read.status, 0, read.stderr);
    assert.equal(read.stdout, '3\n');
    desk.remove();
  });
});
