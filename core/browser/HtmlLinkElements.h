#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringView>

// Reading the `link` elements of a page's HTML without a full parser, in time linear in the
// size of the page (the HTML comes from outside servers, so no input may make it slow).
//
// The results are those of the patterns "<link\b[^>]*>" (case-insensitive) and
// `([\w-]+)\s*=\s*(?:"([^"]*)"|'([^']*)'|([^\s>]+))`, with one difference: scanning stops at
// the first "<link" that has no closing ">" after it (matching from there on could find no
// further element anyway, but a regex engine would retry at every later "<link").
namespace HtmlLinkElements {

// The text of every `link` element, from "<link" to its ">", in document order.
QList<QStringView> elements(QStringView html);

// The attributes of one element text: the name lower-cased, the value as written (quotes
// removed, no entity decoded); a later attribute of the same name replaces an earlier one.
QHash<QString, QString> attributes(QStringView element);

} // namespace HtmlLinkElements
