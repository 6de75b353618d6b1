#pragma once

#include "browser/BrowserTabs.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

// Which open tabs a cleanup closes. Pure: works on tabs already read, touches no browser.
//
// Both candidate lists come ordered by browser identifier (as plain text), then window
// position, then tab position from the highest down, so that closing them in list order never
// shifts a tab still to be closed.
namespace TabCleanupPlanner {

// The comparable form of a website typed by the user or of a tab's host: lower-case host
// without dots at its ends and without one leading "www."; scheme, port, path, query and
// fragment ignored. Nothing for blank text, inner white space, a user name or password, or
// no host.
std::optional<QString> normalizedDomain(const QString& value);

// The comparable form of a website the user adds to the cleanup list, when the text names one:
// a host name of two or more labels of letters, digits and hyphens (none starting or ending
// with a hyphen, the last not all digits), or an IPv4 address. Nothing for what
// normalizedDomain refuses, and nothing for wildcards, lists, other punctuation or a bare
// top-level name such as "com", none of which names one website.
std::optional<QString> websiteName(const QString& typed);

// Every known-empty tab, and every tab but one of each group of tabs showing the same page in
// one window of one browser. The keeper of a group is its active tab, else the one at the
// lowest position.
QList<BrowserTabSnapshot> duplicateAndEmptyCandidates(const QList<BrowserTabSnapshot>& tabs);

// The web tabs on one of the websites or on a subdomain of one.
QList<BrowserTabSnapshot> domainCandidates(const QList<BrowserTabSnapshot>& tabs,
                                           const QStringList& domains);

} // namespace TabCleanupPlanner
