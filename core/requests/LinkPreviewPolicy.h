#pragma once

#include <QHostAddress>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>

namespace pelmar {

class Sleeper;

// What link previews and site icons may fetch: public https sites only, so
// an address from a chat or a web page can't make the client reach into
// the user's own network; and how a fetched page is read into a preview.
namespace LinkPreviewPolicy {

// Longest address vetted at all, in characters as a person counts them.
constexpr qsizetype maxURLLength = 2048;
inline constexpr char userAgent[] = "Pelmar-LinkPreview/1.0";
constexpr qint64 maxPageBytes = 524288;
constexpr qint64 maxImageBytes = 2097152;
// Longest edges of a preview picture and of a favicon, in pixels.
constexpr int imageEdge = 1280;
constexpr int faviconEdge = 128;
// Largest picture re-encoded, in pixels.
constexpr qint64 maxPixels = 24000000;
// Longest wait for a host name's addresses.
constexpr std::chrono::milliseconds lookupLimit{3000};

// The address as a URL when it may be fetched: at most 2048 characters,
// https, no user or password, port 443 or none, and a host (lower-cased,
// without brackets or one trailing dot) that is a public IP address or a
// name with a dot that is not, and does not end in, an internal name such
// as localhost, local, internal, lan or home. The URL is returned as
// parsed. None otherwise.
std::optional<QUrl> allowedURL(const QString& text);

// Whether an address lies outside every special-purpose range (private,
// loopback, link-local, shared, documentation, multicast, reserved…) and,
// for IPv6, inside global unicast space.
bool isPublicAddress(const QHostAddress& address);

// The host as judged: brackets removed, lower-cased, one final dot removed.
QString normalisedHost(const QString& host);
// A dotted IPv4 literal of four decimal parts of 1 to 3 digits (leading
// zeros read as decimal: "010" is 10).
std::optional<std::array<std::uint8_t, 4>> ipv4Bytes(QStringView text);
// An IPv6 literal, with an optional embedded IPv4 tail; a zone ("%")
// refuses it.
std::optional<std::array<std::uint8_t, 16>> ipv6Bytes(QStringView text);
// Whether an IP literal lies in a special-purpose block; true for any text
// that is no IP literal.
bool isSpecialPurpose(QStringView text);
// Whether a host name can only mean something inside a network.
bool isPrivateName(const QString& name);

// The href of the first link element whose rel holds one of `rels`
// (lower-case words), entities decoded and white space trimmed; none when
// there is none.
std::optional<QString> linkHref(const QString& html, const QStringList& rels);

// One attribute's value in a tag's text: double-quoted, single-quoted or
// bare; none when absent. The name is matched without regard to case.
std::optional<QString> attributeValue(QStringView tag, const QString& name);
// The content of the first meta tag whose `attribute` ("property" or
// "name") equals `wanted` (any case), entities decoded and trimmed.
std::optional<QString> metaContent(const QString& html, const QString& attribute, const QString& wanted);
// The six named references (&amp; first, then lt, gt, quot, apos, nbsp),
// then decimal and hexadecimal ones; anything else stays as written.
QString decodeEntities(const QString& text);
// Control characters become spaces, runs of white space one space, and the
// text is cut to `limit` characters.
QString clean(const QString& text, qsizetype limit);

// The checks a fetcher applies before each request: the address itself,
// then every address its host resolves to, looked up by `resolve` (on a
// thread of its own) within `lookupLimit` on `sleeper`. The defaults are
// the rules above, the system resolver and the system's time; tests admit
// their loopback server and stand in for the resolver and the time.
struct Vetting {
    std::function<std::optional<QUrl>(const QString&)> allowedURL = &LinkPreviewPolicy::allowedURL;
    std::function<bool(const QHostAddress&)> allowedAddress = &LinkPreviewPolicy::isPublicAddress;
    // The numeric addresses of a host name; empty when it does not resolve.
    std::function<QStringList(const QString&)> resolve;
    Sleeper* sleeper = nullptr;
};

// The system resolver's numeric addresses for a name, in its order; empty
// when it fails. Blocks.
QStringList lookUpAddresses(const QString& name);

// An address found in a page, resolved against `base` and vetted; its
// absolute text, or none.
std::optional<QString> resolvedURL(const QString& found, const QUrl& base, const Vetting& vetting = Vetting());

// What a page says of itself.
struct Scraped {
    QString title;
    QString description;
    QString siteName;
    QString canonicalUrl;
    std::optional<QString> imageUrl;
    std::optional<QString> faviconUrl;
    bool operator==(const Scraped&) const = default;
};

// Reads a page's text by its tags (no HTML parser, nothing run) into its
// title, description, site name, canonical address, picture and favicon;
// addresses are resolved against `base` and vetted.
Scraped scrape(const QString& html, const QUrl& base, const Vetting& vetting = Vetting());

// Whether an address looks like a sign-in page (a redirect there means the
// link has nothing to preview).
bool looksLikeSignIn(const QUrl& url);

} // namespace LinkPreviewPolicy

} // namespace pelmar
