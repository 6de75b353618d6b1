#pragma once

#include <QLatin1StringView>

// The public web domains of the social services whose pages get special treatment: titles
// built from their addresses, generic titles that only name them, and the page-metadata reader
// that takes a post's text from their pages. Every rule that names one of these services reads
// its domain from here, so the title rules and the metadata reader always agree.
namespace ServiceDomains {

// Instagram; its pages also live on subdomains (a host ending in "." + this counts).
inline constexpr QLatin1StringView instagram{"instagram.com"};

// X, under its current domain …
inline constexpr QLatin1StringView x{"x.com"};
// … its former domain (Twitter) …
inline constexpr QLatin1StringView twitter{"twitter.com"};
// … and the mobile subdomain of the former domain.
inline constexpr QLatin1StringView twitterMobile{"mobile.twitter.com"};

// LinkedIn; its pages also live on subdomains.
inline constexpr QLatin1StringView linkedIn{"linkedin.com"};

} // namespace ServiceDomains
