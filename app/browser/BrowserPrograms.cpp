/*
 * Builds the JavaScript automation programs for the script host by joining a fixed library text,
 * either the close library or the read library, with a short run() entry point whose {{name}}
 * places fill() replaces with per-call values. The library functions are plain declarations, so
 * each program is library text followed by a run() that calls them. The capture program puts its
 * own run() after the close library so it can reuse uniqueSafariTabIndexes. It also embeds the
 * page-metadata reader, already filled with the service domains, as a JSON string that the browser
 * runs inside each tab.
 */
#include "BrowserPrograms.h"

#include "browser/JsonLiteral.h"
#include "capture/ServiceDomains.h"

#include <QList>
#include <QPair>

namespace BrowserPrograms {

namespace {

using Values = QList<QPair<QLatin1StringView, QString>>;

// Fills the {{name}} places of a template in one pass: inserted text is never searched for
// places again.
QString fill(QLatin1StringView text, const Values& values)
{
    // The reserve only guesses at the room inserted values need; the output still grows past it
    // when the values are longer.
    QString out;
    out.reserve(text.size() + 256);
    qsizetype position = 0;
    // Each turn copies the literal text before the next {{, appends that place's value, and
    // resumes after the closing }}, so a value that contains braces is never expanded. Example:
    // 'a{{x}}b' with x set to '{{y}}' yields 'a{{y}}b'.
    while (position < text.size()) {
        const qsizetype open = text.indexOf(QLatin1StringView("{{"), position);
        if (open < 0)
            break;
        // The closing braces are searched for after the opening pair, so '{{}}' gives an empty
        // name instead of matching the same braces twice.
        const qsizetype close = text.indexOf(QLatin1StringView("}}"), open + 2);
        Q_ASSERT(close > open);
        out += text.sliced(position, open - position);
        const QLatin1StringView name = text.sliced(open + 2, close - open - 2);
        bool found = false;
        // The first pair with a matching key wins, and later duplicates of that key are ignored. A
        // name with no value stops a debug build at the assertion; otherwise the place is dropped
        // and nothing is inserted for it.
        for (const auto& [key, value] : values) {
            if (key == name) {
                out += value;
                found = true;
                break;
            }
        }
        Q_ASSERT_X(found, "BrowserPrograms::fill", "a place without a value");
        position = close + 2;
    }
    // Appends everything after the last place, or the whole text when the template has no places
    // at all.
    out += text.sliced(position);
    return out;
}

// Wraps the value in single quotes without escaping, so a quote or backslash inside it would
// become program text; this file uses it only for a browser's id and name.
QString quotedRaw(const QString& tableValue)
{
    return u'\'' + tableValue + u'\'';
}

// Safari-family tabs are matched by position, and only when their URL occurs once in the window;
// other browsers' tabs are matched by tab id. In both cases a tab closes only while its current
// URL equals the recorded one. closeCapturedTab takes the 0-based index that capture's uniqueIndex
// produced, while closeBrowserTabs takes the 1-based index a snapshot records and subtracts one.
// closeCapturedTab answers a boolean, closeBrowserTabs the number of tabs it closed.
constexpr QLatin1StringView closeLibraryText{R"js(function uniqueSafariTabIndexes(w) {
  // Each URL of the window's tabs with its 0-based position, or -1 for a URL open more than
  // once, from one read of the window's URLs.
  const positions = new Map();
  w.tabs.url().forEach(function (url, position) {
    positions.set(url, positions.has(url) ? -1 : position);
  });
  return positions;
}

function uniqueSafariTabIndex(w, url) {
  const position = uniqueSafariTabIndexes(w).get(url);
  return position === undefined ? -1 : position;
}

// Finds elements by id through a table read once: readIDs() answers every id in one request,
// idAt(position) the id at one position; the first element with an id wins. A hit is checked
// against the element at its position before use: when the element moved or was closed since
// the table was read (positions shift as tabs and windows close), the table is read again.
function idPositions(readIDs, idAt) {
  let positions = null;
  function readTable() {
    positions = new Map();
    readIDs().forEach(function (id, position) {
      const key = String(id);
      if (!positions.has(key)) positions.set(key, position);
    });
  }
  function holds(position, key) {
    try {
      return String(idAt(position)) === key;
    } catch (error) {
      return false;
    }
  }
  return function (id) {
    const key = String(id);
    if (positions === null) readTable();
    let position = positions.get(key);
    if (position !== undefined && !holds(position, key)) {
      readTable();
      position = positions.get(key);
    }
    return position === undefined ? -1 : position;
  };
}

function closeCapturedTab(app, target) {
  if (!app.running()) return false;
  const windowPosition = app.windows.id().map(String).indexOf(String(target.windowID));
  if (windowPosition < 0) return false;
  const w = app.windows[windowPosition];
  let tab = null;
  if (target.safari) {
    if (target.index < 0 || uniqueSafariTabIndex(w, target.url) !== target.index) return false;
    tab = w.tabs[target.index];
  } else {
    const tabPosition = w.tabs.id().map(String).indexOf(String(target.tabID));
    if (tabPosition < 0) return false;
    tab = w.tabs[tabPosition];
  }
  if (!tab || tab.url() !== target.url) return false;
  tab.close();
  return true;
}

function closeBrowserTabs(app, targets) {
  if (!app.running() || !Array.isArray(targets)) return 0;
  // Group the targets by window, keeping the order in which the windows first appear, and close
  // each window's tabs from the highest position down so the positions still to come stay valid.
  const groups = [];
  const groupsByWindow = new Map();
  targets.forEach(function (target) {
    const key = String(target.windowID);
    let group = groupsByWindow.get(key);
    if (!group) { group = { key: key, targets: [] }; groupsByWindow.set(key, group); groups.push(group); }
    group.targets.push(target);
  });
  const windowPosition = idPositions(function () { return app.windows.id(); },
    function (position) { return app.windows[position].id(); });
  let closed = 0;
  groups.forEach(function (group) {
    group.targets.sort(function (a, b) { return Number(b.index) - Number(a.index); });
    // The group's window as last found, and its Chromium-family tabs by id.
    let w = null;
    const tabPosition = idPositions(function () { return w.tabs.id(); },
      function (position) { return w.tabs[position].id(); });
    group.targets.forEach(function (target) {
      try {
        const position = windowPosition(target.windowID);
        if (position < 0) return;
        w = app.windows[position];
        let tab = null;
        if (target.safari) {
          const index = Number(target.index) - 1;
          if (!(index >= 0 && index < w.tabs.length)) return;
          tab = w.tabs[index];
        } else {
          const index = tabPosition(target.tabID);
          if (index < 0) return;
          tab = w.tabs[index];
        }
        if (!tab) return;
        const url = tab.url();
        const expected = target.url;
        if (String(url == null ? '' : url) !== String(expected == null ? '' : expected)) return;
        tab.close();
        closed += 1;
      } catch (error) {
        // A moved, closed or protected tab is left alone.
      }
    });
  });
  return closed;
})js"};

// The script is an immediately invoked expression, so the browser's script call yields its JSON
// text directly. clean() turns whitespace runs into one space, trims, and cuts to 600 characters:
// '  A\n\tB ' becomes 'A B'. Icons with rel icon or shortcut icon win over touch icons, and only
// http(s) icon URLs are kept, cut to 4096 characters. A post is read on X or Twitter status pages,
// on Instagram post, reel or tv pages, and on LinkedIn posts, where it is the description. A
// heading is read only off these services.
constexpr QLatin1StringView pageMetadataText{R"js((function () {
  function clean(value) {
    return String(value == null ? '' : value).replace(/\s+/g, ' ').trim().slice(0, 600);
  }
  function meta(name) {
    const elements = document.getElementsByTagName('meta');
    for (let i = 0; i < elements.length; i += 1) {
      const element = elements[i];
      if (element.getAttribute('property') === name || element.getAttribute('name') === name) {
        return element.getAttribute('content');
      }
    }
    return null;
  }
  const result = {
    url: String(location.href),
    pageTitle: clean(document.title),
    ogTitle: clean(meta('og:title')),
    twitterTitle: clean(meta('twitter:title')),
    description: clean(meta('og:description') || meta('twitter:description') || meta('description'))
  };
  const iconKinds = ['icon', 'shortcut icon', 'apple-touch-icon', 'apple-touch-icon-precomposed'];
  const icons = [];
  const links = document.getElementsByTagName('link');
  for (let i = 0; i < links.length; i += 1) {
    const rel = links[i].getAttribute('rel');
    if (rel !== null && iconKinds.indexOf(rel.trim().toLowerCase()) >= 0) icons.push(links[i]);
  }
  let icon = null;
  for (let i = 0; i < icons.length && !icon; i += 1) {
    const kind = icons[i].getAttribute('rel').trim().toLowerCase();
    if (kind === 'icon' || kind === 'shortcut icon') icon = icons[i];
  }
  if (!icon && icons.length > 0) icon = icons[0];
  if (icon) {
    const href = String(icon.href || '');
    if (/^https?:\/\//i.test(href)) result.iconURL = href.slice(0, 4096);
  }
  const x = {{x}};
  const twitter = {{twitter}};
  const instagram = {{instagram}};
  const linkedIn = {{linkedIn}};
  const host = String(location.hostname).replace(/^www\./, '');
  const path = String(location.pathname);
  const status = path.match(/\/status\/(\d+)/);
  if ((host === x || host.endsWith('.' + x) || host === twitter) && status) {
    let post = null;
    const articles = document.getElementsByTagName('article');
    for (let a = 0; a < articles.length && !post; a += 1) {
      const times = articles[a].querySelectorAll('a time');
      for (let t = 0; t < times.length; t += 1) {
        const link = times[t].closest('a');
        const href = String((link && link.getAttribute('href')) || '').split('?')[0];
        if (href.endsWith('/status/' + status[1])) { post = articles[a]; break; }
      }
    }
    const text = post ? post.querySelector('[data-testid="tweetText"]') : null;
    result.post = clean(text ? text.textContent : '');
  } else if (host === instagram && /^\/(p|reel|tv)\//.test(path)) {
    const inDialog = document.querySelectorAll('[role="dialog"] article');
    const all = document.getElementsByTagName('article');
    const article = inDialog.length === 1 ? inDialog[0] : (all.length === 1 ? all[0] : null);
    const heading = article ? article.querySelector('h1') : null;
    result.post = clean(heading ? heading.textContent : '');
  } else if (host.endsWith(linkedIn) && /^\/(posts|feed\/update)\//.test(path)) {
    result.post = result.description;
  }
  const services = [instagram, x, twitter, linkedIn];
  let onService = false;
  for (let s = 0; s < services.length; s += 1) {
    if (host === services[s] || host.endsWith('.' + services[s])) onService = true;
  }
  if (!onService) {
    const heading = document.querySelector('main h1, article h1');
    result.heading = clean(heading ? heading.textContent : '');
  }
  return JSON.stringify(result);
})())js"};

// run() reads only the front window, windows[0], and answers '[]' when the browser is not running
// or has no window. Tabs whose URL is not http(s) keep only url and title, with no close target
// and no reader run. The reader's JSON is used only when it is a plain object whose url equals the
// tab's URL, so an answer from a page that has since navigated is dropped. A tab that throws
// outside the inner try blocks becomes null and is filtered out of the answer.
constexpr QLatin1StringView captureRunText{R"js(
function run() {
  const app = Application({{bundleID}});
  if (!app.running() || app.windows.length === 0) return '[]';
  const w = app.windows[0];
  const reader = {{reader}};
  function text(value) { return value == null ? '' : String(value); }
  // The Safari family finds a tab again by position, and only one whose URL is open once in the
  // window: the window's URLs are read once, at the first close target, for every tab.
  let uniqueIndexes = null;
  function uniqueIndex(url) {
    if (uniqueIndexes === null) uniqueIndexes = uniqueSafariTabIndexes(w);
    const position = uniqueIndexes.get(url);
    return position === undefined ? -1 : position;
  }
  const entries = {{tabList}}.map(function (tab) {
    try {
      const result = { url: text(tab.url()), title: text(tab.{{titleAccessor}}()), metadata: {} };
      if (!/^https?:/i.test(result.url)) return result;
      if ({{prepareClose}}) {
        try {
          const index = {{closeIndex}};
          if (!{{safari}} || index >= 0) {
            result.closeTarget = { windowID: String(w.id()), index: index, tabID: {{tabID}},
              url: result.url, safari: {{safari}}, browserID: {{bundleID}}, processID: {{processID}} };
          }
        } catch (error) {
          // The save still works when stable tab identity is unavailable.
        }
      }
      try {
        const metadata = JSON.parse({{runReader}});
        if (metadata && typeof metadata === 'object' && !Array.isArray(metadata) && metadata.url === result.url) {
          // Only strings are kept: one odd value must not spoil the answer for every tab.
          Object.keys(metadata).forEach(function (key) {
            if (typeof metadata[key] === 'string') result.metadata[key] = metadata[key];
          });
        }
      } catch (error) {
        // JavaScript in pages is an optional browser permission.
      }
      return result;
    } catch (error) {
      return null;
    }
  });
  return JSON.stringify(entries.filter(function (entry) { return entry !== null; }));
})js"};

// The entry point that follows the close library; the boolean from closeCapturedTab is answered as
// the text 'true' or 'false'.
constexpr QLatin1StringView closeCapturedRunText{
    "\nfunction run() { return String(closeCapturedTab(Application({{bundleID}}), {{target}})); }"};

// Answers the count from closeBrowserTabs as decimal text; the targets array is inserted exactly
// as given.
constexpr QLatin1StringView closeTabsRunText{
    "\nfunction run() { return String(closeBrowserTabs(Application({{bundleID}}), {{targets}})); "
    "}"};

// readBrowserTabs keeps only http(s) tabs and falls back to the URL when a title is empty.
// readBrowserTabsForCleanup keeps every tab and marks the active one and known empty pages. Both
// record 1-based positions and an empty tabID for the Safari family. A tab error with errorNumber
// -1728 skips that tab; any other error aborts the read. isKnownEmptyBrowserTab lower-cases the
// URL and drops one trailing slash first, so 'About:Blank/' counts as empty. activateBrowserTab
// tries a Safari tab at its recorded position and then the first tab with that URL; other browsers
// need id and URL to match.
constexpr QLatin1StringView readLibraryText{R"js(function readBrowserTabs(app, browser) {
  if (!app.running()) return [];
  const tabs = [];
  app.windows().forEach(function (w) {
    const windowID = String(w.id());
    w.tabs().forEach(function (tab, i) {
      try {
        const address = tab.url();
        const url = address == null ? '' : String(address);
        if (!/^https?:/i.test(url)) return;
        const title = browser.safari ? tab.name() : tab.title();
        tabs.push({
          browserID: browser.id, browserName: browser.name, windowID: windowID,
          tabID: browser.safari ? '' : String(tab.id()), index: i + 1,
          title: title ? String(title) : url, url: url
        });
      } catch (error) {
        // A closed tab may disappear during the enumeration; permission failures must surface.
        if (error.errorNumber !== -1728) throw error;
      }
    });
  });
  return tabs;
}

function isKnownEmptyBrowserTab(url) {
  let text = String(url == null ? '' : url).toLowerCase();
  if (text.endsWith('/')) text = text.slice(0, -1);
  return ['', 'about:blank', 'about:newtab', 'chrome://newtab', 'chrome://new-tab-page',
    'edge://newtab', 'brave://newtab', 'vivaldi://newtab', 'opera://startpage', 'favorites:/',
    'safari://favorites', 'arc://new-tab'].indexOf(text) >= 0;
}

function readBrowserTabsForCleanup(app, browser) {
  if (!app.running()) return [];
  const tabs = [];
  app.windows().forEach(function (w, windowOffset) {
    const windowID = String(w.id());
    let active = -1;
    try {
      active = Number(browser.safari ? w.currentTab.index() : w.activeTabIndex());
    } catch (error) {
      active = -1;
    }
    w.tabs().forEach(function (tab, i) {
      try {
        const address = tab.url();
        const url = address == null ? '' : String(address);
        let title = url === '' ? 'Empty tab' : url;
        try {
          const browserTitle = browser.safari ? tab.name() : tab.title();
          if (browserTitle) title = String(browserTitle);
        } catch (error) {
          // The title stays as it is.
        }
        tabs.push({
          browserID: browser.id, browserName: browser.name, windowID: windowID,
          windowIndex: windowOffset + 1, tabID: browser.safari ? '' : String(tab.id()),
          index: i + 1, title: title, url: url, isActive: active === i + 1,
          isEmpty: isKnownEmptyBrowserTab(url)
        });
      } catch (error) {
        // A closed tab may disappear during the enumeration; permission failures must surface.
        if (error.errorNumber !== -1728) throw error;
      }
    });
  });
  return tabs;
}

function activateBrowserTab(app, target) {
  if (!app.running()) return false;
  const windows = app.windows();
  for (let n = 0; n < windows.length; n += 1) {
    const w = windows[n];
    if (String(w.id()) !== target.windowID) continue;
    const tabs = w.tabs();
    let position = -1;
    if (target.safari) {
      const atIndex = target.index >= 1 ? tabs[target.index - 1] : undefined;
      if (atIndex && atIndex.url() === target.url) {
        position = target.index - 1;
      } else {
        for (let i = 0; i < tabs.length; i += 1) {
          if (tabs[i].url() === target.url) { position = i; break; }
        }
      }
    } else {
      for (let i = 0; i < tabs.length; i += 1) {
        if (String(tabs[i].id()) === target.tabID && tabs[i].url() === target.url) { position = i; break; }
      }
    }
    if (position < 0) return false;
    if (target.safari) w.currentTab = tabs[position];
    else w.activeTabIndex = position + 1;
    try {
      w.minimized = false;
    } catch (error) {
      // A window that cannot be un-minimised is still brought forward.
    }
    w.index = 1;
    app.activate();
    return true;
  }
  return false;
})js"};

// JSON.stringify of the reader's array means the answer is always a JSON array, '[]' when the
// browser is not running.
constexpr QLatin1StringView searchReadRunText{
    "\nfunction run() { return JSON.stringify(readBrowserTabs(Application({{bundleID}}), "
    "{{browser}})); }"};

// Same shape as the search read, but the cleanup reader also returns non-web and empty tabs along
// with window positions and the active flag.
constexpr QLatin1StringView cleanupReadRunText{
    "\nfunction run() { return JSON.stringify(readBrowserTabsForCleanup(Application({{bundleID}}), "
    "{{browser}})); }"};

// The target object is built inline. windowID, tabID and url arrive as JSON strings, which keeps
// the string comparisons in activateBrowserTab exact, and index arrives as a JSON number.
constexpr QLatin1StringView activationRunText{
    "\nfunction run() { return String(activateBrowserTab(Application({{bundleID}}), {windowID: "
    "{{windowID}}, tabID: {{tabID}}, index: {{index}}, url: {{url}}, safari: {{safari}}})); }"};

// Produces the browser argument of the read functions, for example {id: 'a.b', name: 'N', safari:
// true}. The id and name are raw-quoted and the flag is a bare boolean.
QString browserObject(const Browser& browser)
{
    return QStringLiteral("{id: ") + quotedRaw(browser.id) + QStringLiteral(", name: ") +
           quotedRaw(browser.name) + QStringLiteral(", safari: ") +
           JsonLiteral::boolean(browser.isSafariFamily()) + u'}';
}

} // namespace

// The library text has no places, so it is returned as it is, without going through fill.
QString closeLibrary()
{
    return QString(closeLibraryText);
}

// The domain constants go in as JSON string literals, so the script compares hostnames against
// plain string values.
QString pageMetadataScript()
{
    return fill(
        pageMetadataText,
        {
            {QLatin1StringView("x"), JsonLiteral::string(ServiceDomains::x)},
            {QLatin1StringView("twitter"), JsonLiteral::string(ServiceDomains::twitter)},
            {QLatin1StringView("instagram"), JsonLiteral::string(ServiceDomains::instagram)},
            {QLatin1StringView("linkedIn"), JsonLiteral::string(ServiceDomains::linkedIn)},
        });
}

// The Safari family differs in four ways: the current tab (currentTab or activeTab), the title
// accessor (name or title), how page script runs (app.doJavaScript or tab.execute), and close
// identity (a position from uniqueIndex with a null tabID, or a tab id with index -1).
QString capture(const Browser& browser, bool allTabs, bool prepareClose, qint64 processID)
{
    const bool safari = browser.isSafariFamily();
    // With allTabs the program reads w.tabs(); otherwise a one-element array keeps the same map()
    // path for the single current tab.
    QString tabList;
    if (allTabs)
        tabList = QStringLiteral("w.tabs()");
    else
        tabList = safari ? QStringLiteral("[w.currentTab()]") : QStringLiteral("[w.activeTab()]");
    // The metadata script is encoded as a JSON string, so it reaches the program as the value of
    // reader and is handed to the browser as text, never spliced into run() itself.
    const QString run =
        fill(captureRunText,
             {
                 {QLatin1StringView("bundleID"), quotedRaw(browser.id)},
                 {QLatin1StringView("reader"), JsonLiteral::string(pageMetadataScript())},
                 {QLatin1StringView("tabList"), tabList},
                 {QLatin1StringView("titleAccessor"),
                  safari ? QStringLiteral("name") : QStringLiteral("title")},
                 {QLatin1StringView("prepareClose"), JsonLiteral::boolean(prepareClose)},
                 {QLatin1StringView("closeIndex"),
                  safari ? QStringLiteral("uniqueIndex(result.url)") : QStringLiteral("-1")},
                 {QLatin1StringView("safari"), JsonLiteral::boolean(safari)},
                 {QLatin1StringView("tabID"),
                  safari ? QStringLiteral("null") : QStringLiteral("String(tab.id())")},
                 {QLatin1StringView("processID"), JsonLiteral::number(processID)},
                 {QLatin1StringView("runReader"),
                  safari ? QStringLiteral("app.doJavaScript(reader, {in: tab})")
                         : QStringLiteral("tab.execute({javascript: reader})")},
             });
    // The close library must come first, because run() calls uniqueSafariTabIndexes from it.
    return closeLibrary() + run;
}

// The target text is inserted unchanged, so it must already be an object literal with windowID,
// index, tabID, url and safari, which is what closeCapturedTab reads.
QString closeCaptured(const Browser& browser, const CapturedTabTarget& target)
{
    return closeLibrary() +
           fill(closeCapturedRunText, {
                                          {QLatin1StringView("bundleID"), quotedRaw(browser.id)},
                                          {QLatin1StringView("target"), target.toJsonLiteral()},
                                      });
}

// The cleanup service's closePrograms builds payloads in batches. It also measures this program
// with an empty array to learn how many bytes the fixed frame costs.
QString closeTabs(const Browser& browser, const QString& payloads)
{
    return closeLibrary() +
           fill(closeTabsRunText, {
                                      {QLatin1StringView("bundleID"), quotedRaw(browser.id)},
                                      {QLatin1StringView("targets"), payloads},
                                  });
}

QString readLibrary()
{
    return QString(readLibraryText);
}

// The browser object tells readBrowserTabs whether to read name or title and whether to record tab
// ids.
QString searchRead(const Browser& browser)
{
    return readLibrary() +
           fill(searchReadRunText, {
                                       {QLatin1StringView("bundleID"), quotedRaw(browser.id)},
                                       {QLatin1StringView("browser"), browserObject(browser)},
                                   });
}

// Uses the same read library and browser object as searchRead; only the reader function called by
// run() differs.
QString cleanupRead(const Browser& browser)
{
    return readLibrary() +
           fill(cleanupReadRunText, {
                                        {QLatin1StringView("bundleID"), quotedRaw(browser.id)},
                                        {QLatin1StringView("browser"), browserObject(browser)},
                                    });
}

QString activation(const Browser& browser, const OpenBrowserTab& tab)
{
    // For the Safari family the tab id is sent as an empty string, because activateBrowserTab
    // finds those tabs by position and URL only.
    const bool safari = browser.isSafariFamily();
    return readLibrary() +
           fill(activationRunText,
                {
                    {QLatin1StringView("bundleID"), quotedRaw(browser.id)},
                    {QLatin1StringView("windowID"), JsonLiteral::string(tab.windowID)},
                    {QLatin1StringView("tabID"),
                     JsonLiteral::string(safari ? QString() : tab.tabID)},
                    {QLatin1StringView("index"), JsonLiteral::number(tab.index)},
                    {QLatin1StringView("url"), JsonLiteral::string(tab.url)},
                    {QLatin1StringView("safari"), JsonLiteral::boolean(safari)},
                });
}

} // namespace BrowserPrograms
