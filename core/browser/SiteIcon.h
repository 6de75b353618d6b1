#pragma once

#include "capture/WebAddress.h"

#include <QList>
#include <QString>

#include <optional>

// Where a site's icon may be fetched from. No network work: only addresses and page text.
namespace SiteIcon {

// The root address of a page's site: its scheme, host and port with the path "/"; nothing
// when the page address is not an acceptable web address.
std::optional<WebAddress> origin(const QString& pageAddress);

// An icon reference found in a page (absolute or relative, surrounding blanks ignored)
// resolved against the page's address; nothing when there is no reference, it is longer than
// 4096 characters, or it does not lead to an acceptable web address.
std::optional<WebAddress> resolve(const std::optional<QString>& reference, const WebAddress& base);

// The icons the page's `link` elements declare, best first: every "icon" in document order,
// then every "apple-touch-icon" (or "-precomposed"); repeats removed; at most four. Linear in
// the size of the page, whatever the page holds.
QList<WebAddress> declared(const QString& html, const WebAddress& base);

} // namespace SiteIcon
