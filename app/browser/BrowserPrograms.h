#pragma once

#include "browser/Browser.h"
#include "browser/BrowserTabs.h"

#include <QString>

// The automation programs the application sends to the script host, built fresh for every run.
//
// Bundle identifiers and display names come only from Browser::supported() and are written raw
// between single quotes; flags are the bare words true and false; every value that came from a
// browser or a saved record (URLs, window and tab ids, close targets) is written as a JSON
// literal (JsonLiteral), so it reaches the program as a value and never as program text.
namespace BrowserPrograms {

// The close library: uniqueSafariTabIndexes, uniqueSafariTabIndex, idPositions,
// closeCapturedTab and closeBrowserTabs.
QString closeLibrary();

// The page-metadata reader: a JavaScript expression run inside a page that yields a JSON
// object of strings (url, pageTitle, ogTitle, twitterTitle, description, and when found
// iconURL, post, heading).
QString pageMetadataScript();

// Reads the current tab (or every tab) of the browser's front window with the page metadata,
// and close targets when `prepareClose` is set. Answers a JSON array of entries.
QString capture(const Browser& browser, bool allTabs, bool prepareClose, qint64 processID);

// Closes the captured tab when it is still where it was and still shows the captured URL.
// Answers "true" or "false". The target's browser must be `browser`.
QString closeCaptured(const Browser& browser, const CapturedTabTarget& target);

// Closes the listed tabs of one browser; `payloads` is a JSON array written with JsonLiteral
// (objects with windowID, tabID, index (1-based), url, safari). Answers the number closed.
QString closeTabs(const Browser& browser, const QString& payloads);

// The read library: readBrowserTabs, isKnownEmptyBrowserTab, readBrowserTabsForCleanup and
// activateBrowserTab.
QString readLibrary();

// Answers the browser's web tabs as a JSON array of open-tab records.
QString searchRead(const Browser& browser);
// Answers every tab of the browser as a JSON array of snapshot records.
QString cleanupRead(const Browser& browser);
// Switches the browser to the tab; answers "true" or "false".
QString activation(const Browser& browser, const OpenBrowserTab& tab);

} // namespace BrowserPrograms
