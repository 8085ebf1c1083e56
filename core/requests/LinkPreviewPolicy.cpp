#include "core/requests/LinkPreviewPolicy.h"

#include <QRegularExpression>

namespace pelmar {

namespace {

struct Range {
    const char* network;
    int prefix;
};

// The special-purpose address registries' ranges (and multicast and the
// reserved space): nothing a public website lives at.
const Range kSpecial[] = {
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

const QList<std::pair<QHostAddress, int>>& specialRanges()
{
    static const QList<std::pair<QHostAddress, int>> ranges = [] {
        QList<std::pair<QHostAddress, int>> list;
        for (const Range& range : kSpecial)
            list.append({QHostAddress(QString::fromLatin1(range.network)), range.prefix});
        return list;
    }();
    return ranges;
}

// Names that only mean something inside a network.
bool isInternalName(const QString& host)
{
    static const char* const words[] = {"localhost", "local", "internal", "lan",   "home",
                                        "corp",      "cluster", "svc",    "arpa",  "onion"};
    for (const char* word : words) {
        const QLatin1String w(word);
        if (host == w || (host.endsWith(w) && host.at(host.size() - w.size() - 1) == u'.'))
            return true;
    }
    return false;
}

// One attribute value of a tag, entities decoded.
QString decodeEntities(QStringView text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c != u'&') {
            out.append(c);
            continue;
        }
        const qsizetype end = text.indexOf(u';', i + 1);
        if (end < 0 || end - i > 12) {
            out.append(c);
            continue;
        }
        const QStringView name = text.sliced(i + 1, end - i - 1);
        std::optional<char32_t> decoded;
        if (name.startsWith(u'#')) {
            bool ok = false;
            const uint value = name.size() > 1 && (name[1] == u'x' || name[1] == u'X') ? name.sliced(2).toUInt(&ok, 16)
                                                                                       : name.sliced(1).toUInt(&ok, 10);
            if (ok && value > 0 && value <= 0x10FFFF && !(value >= 0xD800 && value <= 0xDFFF))
                decoded = char32_t(value);
        } else if (name == u"amp") {
            decoded = U'&';
        } else if (name == u"lt") {
            decoded = U'<';
        } else if (name == u"gt") {
            decoded = U'>';
        } else if (name == u"quot") {
            decoded = U'"';
        } else if (name == u"apos") {
            decoded = U'\'';
        } else if (name == u"nbsp") {
            decoded = U'\u00a0';
        }
        if (!decoded) {
            out.append(c);
            continue;
        }
        out.append(QString::fromUcs4(&*decoded, 1));
        i = end;
    }
    return out;
}

bool isTagSpace(QChar c)
{
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\f';
}

// The attributes of the tag whose name ends at `at`, up to its ">"; `at` is
// left after the tag.
QList<std::pair<QString, QString>> attributes(QStringView html, qsizetype& at)
{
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
                const QChar quote = html[at++];
                const qsizetype close = html.indexOf(quote, at);
                const qsizetype end = close < 0 ? n : close;
                value = decodeEntities(html.sliced(at, end - at));
                at = close < 0 ? n : close + 1;
            } else {
                const qsizetype valueStart = at;
                while (at < n && !isTagSpace(html[at]) && html[at] != u'>')
                    ++at;
                value = decodeEntities(html.sliced(valueStart, at - valueStart));
            }
        }
        if (!name.isEmpty())
            result.append({name, value});
    }
    return result;
}

} // namespace

std::optional<QUrl> LinkPreviewPolicy::allowedURL(const QString& text)
{
    if (text.size() > 2048)
        return std::nullopt;
    QUrl url(text, QUrl::StrictMode);
    if (!url.isValid() || url.scheme() != u"https" || !url.userInfo().isEmpty())
        return std::nullopt;
    if (url.port() != -1 && url.port() != 443)
        return std::nullopt;
    QString host = url.host().toLower();
    if (host.startsWith(u'[') && host.endsWith(u']'))
        host = host.mid(1, host.size() - 2);
    while (host.endsWith(u'.'))
        host.chop(1);
    if (host.isEmpty())
        return std::nullopt;
    QHostAddress literal;
    if (literal.setAddress(host)) {
        if (!isPublicAddress(literal))
            return std::nullopt;
    } else if (!host.contains(u'.') || isInternalName(host)) {
        return std::nullopt;
    }
    url.setHost(host);
    return url;
}

bool LinkPreviewPolicy::isPublicAddress(const QHostAddress& address)
{
    if (address.isNull())
        return false;
    for (const auto& [network, prefix] : specialRanges())
        if (address.protocol() == network.protocol() && address.isInSubnet(network, prefix))
            return false;
    // IPv4 broadcast sits inside 240/4; IPv6 outside 2000::/3 is not
    // unicast space.
    if (address.protocol() == QAbstractSocket::IPv6Protocol) {
        const Q_IPV6ADDR bytes = address.toIPv6Address();
        if ((bytes[0] & 0xE0) != 0x20)
            return false;
    }
    return true;
}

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
        if (rel)
            for (const QString& word : rel->split(space, Qt::SkipEmptyParts))
                matches = matches || rels.contains(word);
        if (matches && href)
            return href;
    }
    return std::nullopt;
}

} // namespace pelmar
