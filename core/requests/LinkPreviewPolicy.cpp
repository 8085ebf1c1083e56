/*
 * Decides which addresses a link preview may read and pulls the preview's fields out of a page's
 * HTML. An address passes allowedURL, which checks the scheme, credentials, port and host; the
 * host is judged as a literal against two range tables or as a name against private suffixes.
 * lookUpAddresses and isPublicAddress supply the second stage, the addresses behind a name. scrape
 * scans the HTML by hand for meta, title and link tags, decodes and trims what it finds, and sends
 * each address found through resolvedURL, so it is vetted like the first. State shared between
 * calls is limited to tables and patterns built on first use.
 */
#include "core/requests/LinkPreviewPolicy.h"

#include "core/base/Graphemes.h"

#include <QHash>
#include <QRegularExpression>

#include <cstdlib>

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/types.h>

namespace pelmar {

namespace {

// One row of the table below: the network as text and its prefix length in bits. The text is
// parsed once, by linkPolicySpecialRanges.
struct LinkPolicyRange {
    const char* network;
    int prefix;
};

// The special-purpose address registries' ranges (and multicast and the
// reserved space): nothing a public website lives at.
const LinkPolicyRange kLinkPolicySpecial[] = {
    {"0.0.0.0", 8},        {"10.0.0.0", 8},       {"100.64.0.0", 10},     {"127.0.0.0", 8},
    {"169.254.0.0", 16},   {"172.16.0.0", 12},    {"192.0.0.0", 24},      {"192.0.2.0", 24},
    {"192.31.196.0", 24},  {"192.52.193.0", 24},  {"192.88.99.0", 24},    {"192.168.0.0", 16},
    {"192.175.48.0", 24},  {"198.18.0.0", 15},    {"198.51.100.0", 24},   {"203.0.113.0", 24},
    {"224.0.0.0", 4},      {"240.0.0.0", 4},      {"::", 128},            {"::1", 128},
    {"::ffff:0:0", 96},    {"64:ff9b::", 96},     {"64:ff9b:1::", 48},    {"100::", 64},
    {"2001::", 23},        {"2001:db8::", 32},    {"2002::", 16},         {"3fff::", 20},
    {"5f00::", 16},        {"fc00::", 7},         {"fe80::", 10},         {"fec0::", 10},
    {"ff00::", 8},
};

// The table above as QHostAddress values for isPublicAddress. The list is built on the first call
// and kept for the process, so the returned reference stays valid and later calls parse nothing.
const QList<std::pair<QHostAddress, int>>& linkPolicySpecialRanges()
{
    static const QList<std::pair<QHostAddress, int>> ranges = [] {
        QList<std::pair<QHostAddress, int>> list;
        for (const LinkPolicyRange& range : kLinkPolicySpecial)
            list.append({QHostAddress(QString::fromLatin1(range.network)), range.prefix});
        return list;
    }();
    return ranges;
}

// The registries' blocks as the literal parsers read them, in byte form.
struct LinkPolicyBlock {
    // Room for either family: an IPv4 network fills the first four bytes and leaves the rest zero,
    // with length 4; an IPv6 network fills all 16.
    std::array<std::uint8_t, 16> bytes{};
    int length = 0;
    int prefix = 0;
};

const char* const kLinkPolicyIPv4Blocks[][2] = {
    {"0.0.0.0", "8"},      {"10.0.0.0", "8"},    {"100.64.0.0", "10"},   {"127.0.0.0", "8"},
    {"169.254.0.0", "16"}, {"172.16.0.0", "12"}, {"192.0.0.0", "24"},    {"192.0.2.0", "24"},
    {"192.88.99.0", "24"}, {"192.168.0.0", "16"}, {"198.18.0.0", "15"},  {"198.51.100.0", "24"},
    {"203.0.113.0", "24"}, {"224.0.0.0", "4"},   {"240.0.0.0", "4"},
};

// The prefix 127 on "::" covers two addresses in one row, "::" and "::1", because they differ in
// the last bit alone.
const char* const kLinkPolicyIPv6Blocks[][2] = {
    {"::", "127"},       {"::ffff:0:0", "96"}, {"64:ff9b::", "96"}, {"64:ff9b:1::", "48"},
    {"100::", "64"},     {"2001::", "32"},     {"2001:db8::", "32"}, {"2002::", "16"},
    {"fc00::", "7"},     {"fe80::", "10"},     {"fec0::", "10"},     {"ff00::", "8"},
};

// Gives the block list of one family, parsed with the same ipv4Bytes and ipv6Bytes that read the
// hosts, so both sides of a comparison have the same byte form. Those parsers must not come to
// depend on this list, or its first use would call itself.
const QList<LinkPolicyBlock>& linkPolicyBlocks(bool v6)
{
    static const auto make = [](bool six) {
        QList<LinkPolicyBlock> blocks;
        auto add = [&blocks, six](const char* network, const char* prefix) {
            LinkPolicyBlock block;
            block.prefix = std::atoi(prefix);
            if (six) {
                // A row that does not parse ends the process on first use; carrying on would leave
                // a range out of the list and let its addresses through.
                const auto bytes = LinkPreviewPolicy::ipv6Bytes(QString::fromLatin1(network));
                if (!bytes)
                    std::abort();
                block.bytes = *bytes;
                block.length = 16;
            } else {
                const auto bytes = LinkPreviewPolicy::ipv4Bytes(QString::fromLatin1(network));
                if (!bytes)
                    std::abort();
                std::copy(bytes->begin(), bytes->end(), block.bytes.begin());
                block.length = 4;
            }
            blocks.append(block);
        };
        if (six)
            for (const auto& row : kLinkPolicyIPv6Blocks)
                add(row[0], row[1]);
        else
            for (const auto& row : kLinkPolicyIPv4Blocks)
                add(row[0], row[1]);
        return blocks;
    };
    // Both lists are built on the first call, whichever family is asked for. Initialising a
    // function's static is thread-safe in C++, so no lock is needed.
    static const QList<LinkPolicyBlock> four = make(false);
    static const QList<LinkPolicyBlock> six = make(true);
    return v6 ? six : four;
}

// Whether an address lies in one of the blocks: whole bytes of the prefix are compared first, then
// the bits left over. `bytes` must hold at least `length` bytes; blocks of the other family are
// passed over by their length.
bool linkPolicyInBlocks(const std::uint8_t* bytes, int length, const QList<LinkPolicyBlock>& blocks)
{
    for (const LinkPolicyBlock& block : blocks) {
        if (block.length != length)
            continue;
        int bits = block.prefix;
        int i = 0;
        bool match = true;
        for (; bits >= 8; bits -= 8, ++i)
            if (bytes[i] != block.bytes[i]) {
                match = false;
                break;
            }
        if (match && bits > 0) {
            const std::uint8_t mask = std::uint8_t(0xFF << (8 - bits));
            match = (bytes[i] & mask) == (block.bytes[i] & mask);
        }
        if (match)
            return true;
    }
    return false;
}

// The five ASCII characters that separate attributes in HTML. QChar::isSpace would also take
// characters such as the no-break space, which belong to a name or value there.
bool isTagSpace(QChar c)
{
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\f';
}

// Tells a tag's name from a longer one that starts alike, as "<meta " from "<metadata".
bool linkPolicyIsWordChar(QChar c)
{
    return c.isLetterOrNumber() || c == u'_';
}

// Every tag "<name…>" in document order, found by hand so a page full of
// unclosed tags costs one pass rather than one per tag start.
QList<QStringView> linkPolicyTags(QStringView text, QStringView name)
{
    // The entries are views into `text`, so the text must outlive the list.
    QList<QStringView> tags;
    const QString open = u'<' + name.toString();
    qsizetype at = 0;
    while (at < text.size()) {
        const qsizetype start = text.indexOf(open, at, Qt::CaseInsensitive);
        if (start < 0)
            break;
        const qsizetype afterName = start + open.size();
        // A longer name is stepped over from its end, not from its start, so the search moves
        // forward each time.
        if (afterName < text.size() && linkPolicyIsWordChar(text[afterName])) {
            at = afterName;
            continue;
        }
        const qsizetype close = text.indexOf(u'>', afterName);
        // With no ">" left in the text no later tag can close either, so the scan stops here
        // instead of searching the rest again for each start.
        if (close < 0)
            break;
        tags.append(text.sliced(start, close + 1 - start));
        at = close + 1;
    }
    return tags;
}

// The attributes of the tag whose name ends at `at`, up to its ">"; `at` is
// left after the tag.
QList<std::pair<QString, QString>> attributes(QStringView html, qsizetype& at)
{
    // Names come out in lower case, values with their entities decoded, in document order and with
    // repeats kept; the caller chooses among repeats. An attribute without "=" gets an empty
    // value.
    QList<std::pair<QString, QString>> result;
    const qsizetype n = html.size();
    while (at < n) {
        while (at < n && (isTagSpace(html[at]) || html[at] == u'/'))
            ++at;
        if (at >= n)
            break;
        if (html[at] == u'>') {
            ++at;
            break;
        }
        // When the name is empty the character here is "=", which the value branch below consumes,
        // so each round moves `at` forward and the loop ends even on malformed tags.
        const qsizetype nameStart = at;
        while (at < n && !isTagSpace(html[at]) && html[at] != u'=' && html[at] != u'>' && html[at] != u'/')
            ++at;
        const QString name = html.sliced(nameStart, at - nameStart).toString().toLower();
        while (at < n && isTagSpace(html[at]))
            ++at;
        QString value;
        if (at < n && html[at] == u'=') {
            ++at;
            while (at < n && isTagSpace(html[at]))
                ++at;
            if (at < n && (html[at] == u'"' || html[at] == u'\'')) {
                // Inside quotes a ">" or a space is part of the value. A quote that is never
                // closed takes the rest of the text, which ends the loop.
                const QChar quote = html[at++];
                const qsizetype close = html.indexOf(quote, at);
                const qsizetype end = close < 0 ? n : close;
                value = LinkPreviewPolicy::decodeEntities(html.sliced(at, end - at).toString());
                at = close < 0 ? n : close + 1;
            } else {
                // A bare value ends at a space or ">" but not at "/", so href=/img/a.png keeps its
                // slashes.
                const qsizetype valueStart = at;
                while (at < n && !isTagSpace(html[at]) && html[at] != u'>')
                    ++at;
                value = LinkPreviewPolicy::decodeEntities(html.sliced(valueStart, at - valueStart).toString());
            }
        }
        if (!name.isEmpty())
            result.append({name, value});
    }
    return result;
}

// The first meta tag among `tags` whose `attribute` is `wanted`, with a
// content.
std::optional<QString> linkPolicyMeta(const QList<QStringView>& tags, const QString& attribute, const QString& wanted)
{
    for (QStringView tag : tags) {
        // The value is compared whole, ignoring case. A tag that matches but has no content
        // attribute is passed over for a later one, while an empty content counts as an answer and
        // comes back as an empty string.
        const auto value = LinkPreviewPolicy::attributeValue(tag, attribute);
        if (!value || value->compare(wanted, Qt::CaseInsensitive) != 0)
            continue;
        const auto content = LinkPreviewPolicy::attributeValue(tag, QStringLiteral("content"));
        if (!content)
            continue;
        return LinkPreviewPolicy::decodeEntities(*content).trimmed();
    }
    return std::nullopt;
}

// The inner text of the first "<title>…</title>" without attributes.
std::optional<QString> linkPolicyTitle(QStringView text)
{
    static const QString open = QStringLiteral("<title>");
    static const QString close = QStringLiteral("</title>");
    qsizetype at = 0;
    for (;;) {
        const qsizetype start = text.indexOf(open, at, Qt::CaseInsensitive);
        if (start < 0)
            return std::nullopt;
        const qsizetype inner = start + open.size();
        // The first "<" after the opening must begin the closing tag. "<title>a<b>c</title>" is
        // therefore no match, and the search goes on behind its opening for another title. The
        // text is returned raw; scrape decodes it.
        const qsizetype lt = text.indexOf(u'<', inner);
        if (lt < 0)
            return std::nullopt;
        if (text.sliced(lt).startsWith(close, Qt::CaseInsensitive))
            return text.sliced(inner, lt - inner).toString();
        at = inner;
    }
}

// The host as typed in the address, before the URL parser reads it: the
// parser takes "010.1.1.1" as octal, and the rules read it as decimal.
QString linkPolicyRawHost(const QString& text)
{
    const qsizetype scheme = text.indexOf(QStringLiteral("://"));
    if (scheme < 0)
        return {};
    // The authority runs to the first "/", "?", "#" or backslash. Taking what follows the last "@"
    // drops any user part, and the port is cut at the first colon, except for a bracketed host,
    // whose own colons must stay.
    qsizetype start = scheme + 3;
    qsizetype end = start;
    while (end < text.size() && text[end] != u'/' && text[end] != u'?' && text[end] != u'#' && text[end] != u'\\')
        ++end;
    QStringView authority = QStringView(text).sliced(start, end - start);
    if (const qsizetype at = authority.lastIndexOf(u'@'); at >= 0)
        authority = authority.sliced(at + 1);
    if (authority.startsWith(u'[')) {
        const qsizetype close = authority.indexOf(u']');
        return close < 0 ? authority.toString() : authority.first(close + 1).toString();
    }
    if (const qsizetype colon = authority.indexOf(u':'); colon >= 0)
        authority = authority.first(colon);
    // Percent escapes are undone so the rules see the characters they stand for: "%3127.0.0.1" is
    // judged as 127.0.0.1.
    return QUrl::fromPercentEncoding(authority.toUtf8());
}

// Whether a normalised host may be fetched.
bool linkPolicyHostAllowed(const QString& host)
{
    if (host.isEmpty())
        return false;
    if (const auto four = LinkPreviewPolicy::ipv4Bytes(host)) {
        const quint32 value = (quint32((*four)[0]) << 24) | (quint32((*four)[1]) << 16) | (quint32((*four)[2]) << 8)
                              | quint32((*four)[3]);
        return !LinkPreviewPolicy::isSpecialPurpose(host) && LinkPreviewPolicy::isPublicAddress(QHostAddress(value));
    }
    if (const auto six = LinkPreviewPolicy::ipv6Bytes(host))
        return !LinkPreviewPolicy::isSpecialPurpose(host)
               && LinkPreviewPolicy::isPublicAddress(QHostAddress(six->data()));
    // Neither literal nor name: a zone, a stray bracket or colon.
    if (host.contains(u':') || host.contains(u'%') || host.contains(u'[') || host.contains(u']'))
        return false;
    // What the resolver reads as an IPv4 address once the final dot is
    // gone, in its short, octal and hex spellings (127.1, 0177.0.0.1,
    // 169.254.43518), is judged as that address, not as a name.
    in_addr spelled{};
    if (::inet_aton(host.toLatin1().constData(), &spelled) != 0)
        return LinkPreviewPolicy::isPublicAddress(QHostAddress(quint32(ntohl(spelled.s_addr))));
    return !LinkPreviewPolicy::isPrivateName(host);
}

} // namespace

// Brings a host to the one form the checks expect: no brackets, lower case, no final dot. "[::1]"
// becomes "::1" and "Box.Local." becomes "box.local". isPrivateName compares exact lower-case
// endings, so it relies on this having run.
QString LinkPreviewPolicy::normalisedHost(const QString& host)
{
    QString out = host;
    if (out.startsWith(u'[') && out.endsWith(u']'))
        out = out.mid(1, out.size() - 2);
    out = out.toLower();
    if (out.endsWith(u'.'))
        out.chop(1);
    return out;
}

std::optional<std::array<std::uint8_t, 4>> LinkPreviewPolicy::ipv4Bytes(QStringView text)
{
    std::array<std::uint8_t, 4> bytes{};
    int part = 0;
    qsizetype at = 0;
    for (;;) {
        // Reached with four parts already read when more text follows, as in "1.2.3.4.5" or
        // "1.2.3.4.".
        if (part == 4)
            return std::nullopt;
        qsizetype end = text.indexOf(u'.', at);
        if (end < 0)
            end = text.size();
        const qsizetype length = end - at;
        if (length < 1 || length > 3)
            return std::nullopt;
        int value = 0;
        for (qsizetype i = at; i < end; ++i) {
            const char16_t c = text[i].unicode();
            if (c < u'0' || c > u'9')
                return std::nullopt;
            value = value * 10 + (c - u'0');
        }
        if (value > 255)
            return std::nullopt;
        bytes[part++] = std::uint8_t(value);
        if (end == text.size())
            break;
        at = end + 1;
    }
    if (part != 4)
        return std::nullopt;
    return bytes;
}

// Reads an IPv6 literal without brackets into 16 bytes, highest first, with an optional "::" and
// an optional dotted IPv4 tail. None for text without a colon, for a zone ("%") and for anything
// malformed.
std::optional<std::array<std::uint8_t, 16>> LinkPreviewPolicy::ipv6Bytes(QStringView text)
{
    if (!text.contains(u':') || text.contains(u'%'))
        return std::nullopt;
    std::optional<std::array<std::uint8_t, 4>> tail;
    int expected = 8;
    QStringView groupsText = text;
    const qsizetype lastColon = text.lastIndexOf(u':');
    if (text.sliced(lastColon + 1).contains(u'.')) {
        tail = ipv4Bytes(text.sliced(lastColon + 1));
        if (!tail)
            return std::nullopt;
        groupsText = text.first(lastColon + 1);
        if (groupsText.endsWith(u':') && !groupsText.endsWith(u"::"))
            groupsText.chop(1);
        expected = 6;
    }
    const auto groups = [](QStringView part) -> std::optional<QList<quint16>> {
        QList<quint16> list;
        // Nothing on one side of a "::" is allowed and means no groups; an empty piece between
        // colons is an error.
        if (part.isEmpty())
            return list;
        for (QStringView piece : part.split(u':')) {
            if (piece.isEmpty() || piece.size() > 4)
                return std::nullopt;
            quint16 value = 0;
            for (QChar c : piece) {
                // isDigit also accepts digits of other scripts, so the range check keeps the
                // subtraction within 0 to 9. With at most four hex digits per piece, the value
                // fits 16 bits.
                const int digit = c.isDigit() && c.unicode() < 128 ? c.unicode() - u'0'
                                  : (c.unicode() >= u'a' && c.unicode() <= u'f') ? c.unicode() - u'a' + 10
                                  : (c.unicode() >= u'A' && c.unicode() <= u'F') ? c.unicode() - u'A' + 10
                                                                                  : -1;
                if (digit < 0)
                    return std::nullopt;
                value = quint16(value * 16 + digit);
            }
            list.append(value);
        }
        return list;
    };
    QList<quint16> all;
    const qsizetype gap = groupsText.indexOf(u"::");
    if (gap < 0) {
        const auto list = groups(groupsText);
        if (!list || list->size() != expected)
            return std::nullopt;
        all = *list;
    } else {
        // A second "::" would leave open how many zeros each stands for. Searching from gap + 1
        // also catches ":::".
        if (groupsText.indexOf(u"::", gap + 1) >= 0)
            return std::nullopt;
        const auto before = groups(groupsText.first(gap));
        const auto after = groups(groupsText.sliced(gap + 2));
        // The "::" must stand for at least one group, so eight written groups plus a "::" are
        // refused.
        if (!before || !after || before->size() + after->size() >= expected)
            return std::nullopt;
        all = *before;
        // The groups before the gap are padded with zeros up to where those after it begin. For
        // "2001:db8::1" that is 2 groups grown to 7, then 1 appended, making 8.
        all.resize(expected - after->size(), 0);
        all.append(*after);
    }
    std::array<std::uint8_t, 16> bytes{};
    int i = 0;
    for (quint16 group : std::as_const(all)) {
        bytes[i++] = std::uint8_t(group >> 8);
        bytes[i++] = std::uint8_t(group & 0xFF);
    }
    if (tail)
        for (std::uint8_t b : *tail)
            bytes[i++] = b;
    return bytes;
}

// Judges literals, not names: text that is neither an IPv4 nor an IPv6 literal counts as special,
// so whatever can't be read is refused.
bool LinkPreviewPolicy::isSpecialPurpose(QStringView text)
{
    if (const auto four = ipv4Bytes(text))
        return linkPolicyInBlocks(four->data(), 4, linkPolicyBlocks(false));
    const auto six = ipv6Bytes(text);
    if (!six)
        return true;
    return linkPolicyInBlocks(six->data(), 16, linkPolicyBlocks(true));
}

// Expects a host from normalisedHost. A name without a dot is private, as it can only be found on
// the local network or through a search domain.
bool LinkPreviewPolicy::isPrivateName(const QString& name)
{
    static const char* const suffixes[] = {".localhost", ".local", ".internal", ".lan",  ".home",
                                           ".corp",      ".cluster", ".svc",    ".arpa", ".onion"};
    if (name.isEmpty() || !name.contains(u'.') || name == u"localhost")
        return true;
    for (const char* suffix : suffixes) {
        const QLatin1String s(suffix);
        if (name == s.sliced(1) || name.endsWith(s))
            return true;
    }
    return false;
}

// Checks the text alone, without a lookup, and returns the parsed URL. A name that passes may
// still resolve to an inside address, which isPublicAddress has to judge afterwards.
std::optional<QUrl> LinkPreviewPolicy::allowedURL(const QString& text)
{
    // The cheap length in UTF-16 units is tested first; the graphemes are counted just for text
    // that is over the limit by that measure.
    if (text.size() > maxURLLength && Graphemes::count(text) > maxURLLength)
        return std::nullopt;
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid() || url.scheme().toLower() != u"https")
        return std::nullopt;
    if (!url.userName().isEmpty() || !url.password().isEmpty())
        return std::nullopt;
    // The port is -1 when the address names none, which for https means 443.
    if (url.port() != -1 && url.port() != 443)
        return std::nullopt;
    if (url.host().isEmpty())
        return std::nullopt;
    // Both the host as typed and the host the URL parser made of it (the
    // one connected to) must pass.
    if (!linkPolicyHostAllowed(normalisedHost(url.host())))
        return std::nullopt;
    const QString raw = linkPolicyRawHost(text);
    if (!raw.isEmpty() && !linkPolicyHostAllowed(normalisedHost(raw)))
        return std::nullopt;
    return url;
}

// Judges an address as a lookup returns it. A null address, such as one made from unreadable text,
// and one with a zone are not public.
bool LinkPreviewPolicy::isPublicAddress(const QHostAddress& address)
{
    if (address.isNull() || !address.scopeId().isEmpty())
        return false;
    for (const auto& [network, prefix] : linkPolicySpecialRanges())
        if (address.protocol() == network.protocol() && address.isInSubnet(network, prefix))
            return false;
    // IPv4 broadcast sits inside 240/4; IPv6 outside 2000::/3 is not
    // unicast space.
    if (address.protocol() == QAbstractSocket::IPv6Protocol) {
        // The mask keeps the top three bits, which are 001 in 2000::/3: a first byte of 0x26 gives
        // 0x20 and passes, 0x40 gives 0x40 and is refused.
        const Q_IPV6ADDR bytes = address.toIPv6Address();
        if ((bytes[0] & 0xE0) != 0x20)
            return false;
    }
    return true;
}

// The href, trimmed and decoded, of the first link tag whose rel holds one of `rels` as a word.
// The words are compared in lower case, so `rels` must be lower case. A matching tag without an
// href is passed over.
std::optional<QString> LinkPreviewPolicy::linkHref(const QString& html, const QStringList& rels)
{
    const QStringView text(html);
    qsizetype at = 0;
    while (at < text.size()) {
        const qsizetype open = text.indexOf(u'<', at);
        if (open < 0)
            return std::nullopt;
        at = open + 1;
        // Comments hide what they hold.
        if (text.sliced(at).startsWith(u"!--")) {
            // A comment that never closes hides the rest of the page, so nothing after it can
            // count.
            const qsizetype close = text.indexOf(u"-->", at + 3);
            if (close < 0)
                return std::nullopt;
            at = close + 3;
            continue;
        }
        if (!text.sliced(at).startsWith(u"link", Qt::CaseInsensitive))
            continue;
        const qsizetype afterName = at + 4;
        if (afterName < text.size() && !isTagSpace(text[afterName]) && text[afterName] != u'/' && text[afterName] != u'>')
            continue;
        at = afterName;
        // Moves `at` behind the tag, so the search continues after its quoted values and a "<link"
        // inside one is not taken for a tag.
        const auto attrs = attributes(text, at);
        // As in HTML, the first of a repeated attribute counts.
        std::optional<QString> href;
        std::optional<QString> rel;
        for (const auto& [name, value] : attrs) {
            if (name == u"href" && !href)
                href = value.trimmed();
            if (name == u"rel" && !rel)
                rel = value.toLower();
        }
        static const QRegularExpression space(QStringLiteral("\\s+"));
        bool matches = false;
        // rel is a list of words: "shortcut icon" matches when either word is wanted.
        if (rel)
            for (const QString& word : rel->split(space, Qt::SkipEmptyParts))
                matches = matches || rels.contains(word);
        if (matches && href)
            return href;
    }
    return std::nullopt;
}

// The first value given to `name` in a tag, with its entities still encoded; linkPolicyMeta
// decodes them. Letter case in the name is ignored.
std::optional<QString> LinkPreviewPolicy::attributeValue(QStringView tag, const QString& name)
{
    // Compiling a pattern costs far more than running it, so patterns are kept by name. Each
    // thread has its own, which spares a lock, and the map is emptied once it holds more than 64
    // so that it can't grow without end.
    thread_local QHash<QString, QRegularExpression> patterns;
    auto found = patterns.find(name);
    if (found == patterns.end()) {
        if (patterns.size() > 64)
            patterns.clear();
        found = patterns.insert(
            name, QRegularExpression(QRegularExpression::escape(name)
                                         + QStringLiteral(R"re(\s*=\s*("([^"]*)"|'([^']*)'|([^\s>]+)))re"),
                                     QRegularExpression::CaseInsensitiveOption));
    }
    const QRegularExpressionMatch match = found->match(tag);
    if (!match.hasMatch())
        return std::nullopt;
    // Groups 2, 3 and 4 are the double-quoted, single-quoted and bare forms. A group that took no
    // part starts at -1, which tells it apart from an empty value: content="" gives an empty
    // string, not none.
    for (int group : {2, 3, 4})
        if (match.capturedStart(group) >= 0)
            return match.captured(group);
    return std::nullopt;
}

std::optional<QString> LinkPreviewPolicy::metaContent(const QString& html, const QString& attribute,
                                                      const QString& wanted)
{
    return linkPolicyMeta(linkPolicyTags(html, u"meta"), attribute, wanted);
}

QString LinkPreviewPolicy::decodeEntities(const QString& text)
{
    if (!text.contains(u'&'))
        return text;
    static const std::pair<QRegularExpression, QString> named[] = {
        {QRegularExpression(QStringLiteral("&(amp|#38);"), QRegularExpression::CaseInsensitiveOption),
         QStringLiteral("&")},
        {QRegularExpression(QStringLiteral("&(lt|#60);"), QRegularExpression::CaseInsensitiveOption),
         QStringLiteral("<")},
        {QRegularExpression(QStringLiteral("&(gt|#62);"), QRegularExpression::CaseInsensitiveOption),
         QStringLiteral(">")},
        {QRegularExpression(QStringLiteral("&(quot|#34);"), QRegularExpression::CaseInsensitiveOption),
         QStringLiteral("\"")},
        {QRegularExpression(QStringLiteral("&(apos|#39);"), QRegularExpression::CaseInsensitiveOption),
         QStringLiteral("'")},
        {QRegularExpression(QStringLiteral("&nbsp;"), QRegularExpression::CaseInsensitiveOption),
         QStringLiteral(" ")},
    };
    QString out = text;
    for (const auto& [pattern, replacement] : named)
        out.replace(pattern, replacement);
    static const std::pair<QRegularExpression, int> numeric[] = {
        {QRegularExpression(QStringLiteral("&#(\\d+);")), 10},
        {QRegularExpression(QStringLiteral("&#x([0-9a-fA-F]+);")), 16},
    };
    for (const auto& [pattern, base] : numeric) {
        // Tested before each base, so text without numeric references skips both scans.
        if (!out.contains(QStringLiteral("&#")))
            break;
        QString rebuilt;
        qsizetype copied = 0;
        auto matches = pattern.globalMatch(out);
        while (matches.hasNext()) {
            const QRegularExpressionMatch match = matches.next();
            // Copies the text between the last reference and this one. `out` must stay unchanged
            // while the matches are read, since their positions refer to it; it is replaced after
            // the loop.
            rebuilt += QStringView(out).sliced(copied, match.capturedStart() - copied);
            bool ok = false;
            const uint value = match.capturedView(1).toUInt(&ok, base);
            // A number too large for uint, past the last code point or in the surrogate range is
            // no character, so the reference stays as written: "&#233;" becomes "é", "&#xD800;"
            // stays.
            if (ok && value <= 0x10FFFF && !(value >= 0xD800 && value <= 0xDFFF)) {
                const char32_t scalar = value;
                rebuilt += QString::fromUcs4(&scalar, 1);
            } else {
                rebuilt += match.capturedView();
            }
            copied = match.capturedEnd();
        }
        rebuilt += QStringView(out).sliced(copied);
        out = std::move(rebuilt);
    }
    return out;
}

// Makes page text fit for one line: control characters become spaces, runs of white space become
// one space, and the ends are trimmed. The limit applies afterwards, so white space that is
// dropped does not use it up.
QString LinkPreviewPolicy::clean(const QString& text, qsizetype limit)
{
    QString spaced = text;
    for (QChar& c : spaced) {
        const char16_t u = c.unicode();
        // Replaced by a space rather than removed, so words that a control character parted do not
        // run together.
        if (u < 32 || (u >= 127 && u <= 159))
            c = u' ';
    }
    QString joined;
    joined.reserve(spaced.size());
    qsizetype at = 0;
    const qsizetype n = spaced.size();
    while (at < n) {
        while (at < n && spaced[at].isSpace())
            ++at;
        const qsizetype start = at;
        while (at < n && !spaced[at].isSpace())
            ++at;
        if (at > start) {
            if (!joined.isEmpty())
                joined += u' ';
            joined += QStringView(spaced).sliced(start, at - start);
        }
    }
    // This length is in UTF-16 units, a quick test that spares short text the cut by graphemes,
    // which keeps a character made of several units whole.
    if (joined.size() <= limit)
        return joined;
    return Graphemes::prefix(joined, limit).toString();
}

// Asks the system's resolver and blocks until it answers, so it must not run on a thread that has
// to stay responsive. A failed lookup gives an empty list, which callers must not take for a
// public host.
QStringList LinkPreviewPolicy::lookUpAddresses(const QString& name)
{
    QStringList result;
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    // Without a socket type getaddrinfo may list each address once per type; one type avoids the
    // repeats.
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* list = nullptr;
    if (getaddrinfo(name.toUtf8().constData(), nullptr, &hints, &list) != 0 || !list)
        return result;
    for (addrinfo* entry = list; entry; entry = entry->ai_next) {
        char host[NI_MAXHOST];
        // NI_NUMERICHOST writes the address as digits, with no reverse lookup. An entry that can't
        // be written is left out.
        if (getnameinfo(entry->ai_addr, entry->ai_addrlen, host, sizeof host, nullptr, 0, NI_NUMERICHOST) == 0)
            result.append(QString::fromLatin1(host));
    }
    freeaddrinfo(list);
    return result;
}

// Turns an address found in a page into an absolute one and vets it: "../c.png" on a page at /a/b
// becomes /c.png on the same host. None when it is malformed, empty or refused, so a page can't
// point the reader at an address the rules forbid.
std::optional<QString> LinkPreviewPolicy::resolvedURL(const QString& found, const QUrl& base, const Vetting& vetting)
{
    const QUrl relative(found);
    if (!relative.isValid())
        return std::nullopt;
    const QUrl absolute = base.resolved(relative);
    if (!absolute.isValid())
        return std::nullopt;
    // The fully encoded absolute form is vetted, not the page's spelling, because that is the form
    // handed on.
    const auto vetted = vetting.allowedURL(absolute.toString(QUrl::FullyEncoded));
    if (!vetted)
        return std::nullopt;
    return vetted->toString(QUrl::FullyEncoded);
}

// `html` must be the decoded page and `base` the address it came from, against which relative
// addresses are read. Missing texts come out empty and missing pictures as none.
LinkPreviewPolicy::Scraped LinkPreviewPolicy::scrape(const QString& html, const QUrl& base, const Vetting& vetting)
{
    // The meta tags are collected once and searched for each field, so the page isn't scanned
    // again for every name.
    const QList<QStringView> metas = linkPolicyTags(html, u"meta");
    const auto first = [&metas](std::initializer_list<std::pair<const char*, const char*>> sources)
        -> std::optional<QString> {
        // The order of the sources outranks the order in the page: og:title wins even when a tag
        // for a later source stands before it.
        for (const auto& [attribute, wanted] : sources)
            if (auto value = linkPolicyMeta(metas, QLatin1String(attribute), QLatin1String(wanted)))
                return value;
        return std::nullopt;
    };
    Scraped scraped;
    // The title element is read when no meta tag gives a title. Its text comes raw, so it is
    // decoded here, as linkPolicyMeta does for the others.
    std::optional<QString> title = first({{"property", "og:title"}, {"name", "twitter:title"}});
    if (!title)
        if (auto element = linkPolicyTitle(html))
            title = decodeEntities(*element).trimmed();
    std::optional<QString> description =
        first({{"property", "og:description"}, {"name", "description"}, {"name", "twitter:description"}});
    std::optional<QString> siteName = first({{"property", "og:site_name"}, {"name", "application-name"}});
    std::optional<QString> canonical = linkHref(html, {QStringLiteral("canonical")});
    if (!canonical)
        canonical = first({{"property", "og:url"}});
    const std::optional<QString> image = first({{"property", "og:image"},
                                                {"property", "og:image:url"},
                                                {"name", "twitter:image"},
                                                {"name", "twitter:image:src"}});
    static const QStringList faviconRels{QStringLiteral("icon"), QStringLiteral("shortcut"),
                                         QStringLiteral("apple-touch-icon"),
                                         QStringLiteral("apple-touch-icon-precomposed"), QStringLiteral("mask-icon")};
    const std::optional<QString> favicon = linkHref(html, faviconRels);

    scraped.title = clean(title.value_or(QString()), 512);
    scraped.description = clean(description.value_or(QString()), 2048);
    scraped.siteName = clean(siteName.value_or(QString()), 256);
    const QString baseText = base.toString(QUrl::FullyEncoded);
    // A canonical address that is missing, malformed or refused falls back to the page's own, so
    // this field always has a value. Pictures have no such fallback.
    scraped.canonicalUrl = (canonical ? resolvedURL(*canonical, base, vetting) : std::nullopt).value_or(baseText);
    if (image)
        scraped.imageUrl = resolvedURL(*image, base, vetting);
    if (favicon)
        scraped.faviconUrl = resolvedURL(*favicon, base, vetting);
    return scraped;
}

// Tells from the address alone whether a page is a sign-in form, by whole host labels and path
// segments, so "login.site.org" counts and "blogin.site.org" does not.
bool LinkPreviewPolicy::looksLikeSignIn(const QUrl& url)
{
    static const QStringList hostWords{"auth",     "authenticate", "authentication", "authenticator", "idp",
                                       "identity", "login",        "oauth",          "signin",        "sso"};
    static const QStringList pathWords{"auth", "authenticate", "authorize", "login", "saml",
                                       "sign-in", "sign_in",   "signin",    "sso"};
    static const QStringList pathPairs{"sign-in/identifier", "sign_in/identifier", "signin/identifier"};
    const QString host = url.host().toLower();
    // None of this host's labels is in the word list, so it is matched by its full name.
    if (host == u"accounts.google.com")
        return true;
    for (const QString& label : host.split(u'.', Qt::SkipEmptyParts))
        if (hostWords.contains(label))
            return true;
    QStringList segments;
    // The path is split while still encoded and each piece decoded after, so an escaped slash
    // (%2F) stays inside its segment.
    for (const QString& raw : url.path(QUrl::FullyEncoded).split(u'/', Qt::SkipEmptyParts))
        segments.append(QUrl::fromPercentEncoding(raw.toUtf8()).toLower());
    // Just the last segment is compared: "/account/login" is a sign-in page, "/login/help" is not.
    if (!segments.isEmpty() && pathWords.contains(segments.last()))
        return true;
    for (qsizetype i = 0; i < segments.size(); ++i) {
        // Pairs count anywhere in the path. The last segment has no partner and yields a text
        // ending in "/", which equals none of the pairs.
        const QString pair = segments[i] + u'/' + (i + 1 < segments.size() ? segments[i + 1] : QString());
        if (pathPairs.contains(pair))
            return true;
    }
    return false;
}

} // namespace pelmar
