#pragma once

#include <QHash>
#include <QString>

// Choosing and tidying the title of a saved link: a page's own title is often only a social
// site's name, a login wall or an unread counter.
namespace LinkTitle {

// White-space runs collapsed to one blank, trimmed, cut to 180 user-perceived characters and
// trimmed again. Cleaning a clean title changes nothing.
QString clean(const QString& title);

// True when the title says nothing about the page: empty, a social site's bare name or home
// feed, a login or sign-up wall (a leading unread counter such as "(3) " is ignored).
bool isGeneric(const QString& title);
// The same answer for a title that is clean already (clean(title) == title), without cleaning it.
bool isGenericClean(const QString& cleanTitle);
// The same answer for a clean title with its ASCII capitals lowered and holding neither
// "\u0130" nor the Kelvin sign (the only letters outside ASCII that lower into it): the form
// the checks compare, given without a copy.
bool isGenericLoweredClean(QStringView lowered);

// The title of a new link: the first usable page-metadata title ("post", "ogTitle",
// "twitterTitle", "pageTitle"), else the browser's tab title, else a long enough description
// or heading, else a title made from the address (with special forms for posts and profiles
// on Instagram, X and LinkedIn). Never fails; may be empty.
QString best(const QString& url, const QString& browserTitle, const QHash<QString, QString>& metadata);

} // namespace LinkTitle
