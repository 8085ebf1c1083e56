// What the sandbox's home is given back of the tools' settings: the rule for
// credentials every rebuilt file shares, and npm's settings.
#include "core/localexec/HomeSettings.h"

#include <QRegularExpression>
#include <QSet>
#include <QStringList>

#include <optional>

namespace pelmar::HomeSettings {

bool holdsCredential(const QString& text)
{
    static const QRegularExpression words(
        QStringLiteral("token|passw|passphrase|secret|credential|cookie|authoriz|bearer|oauth|api[-_]?key|"
                       "private[-_]?key|_auth"),
        QRegularExpression::CaseInsensitiveOption);
    if (words.match(text).hasMatch())
        return true;
    // Every URL, with a scheme or without ("//host/"): its user part, and
    // a query or fragment, where tokens travel.
    for (qsizetype at = text.indexOf(u"//"); at >= 0; at = text.indexOf(u"//", at + 2)) {
        qsizetype end = at + 2;
        bool inAuthority = true;
        while (end < text.size()) {
            const QChar c = text.at(end);
            if (c.isSpace() || c == u'"' || c == u'\'' || c == u'`')
                break;
            if (inAuthority && c == u'@')
                return true;
            if (c == u'/')
                inAuthority = false;
            if (c == u'?' || c == u'#')
                return true;
            ++end;
        }
    }
    return false;
}

QByteArray cargoEnvironment()
{
    return QByteArrayLiteral("#!/bin/sh\n"
                             "# rustup shell setup\n"
                             "# affix colons on either side of $PATH to simplify matching\n"
                             "case \":${PATH}:\" in\n"
                             "    *:\"$HOME/.cargo/bin\":*)\n"
                             "        ;;\n"
                             "    *)\n"
                             "        # Prepending path in case a system-installed rustc needs to be overridden\n"
                             "        export PATH=\"$HOME/.cargo/bin:$PATH\"\n"
                             "        ;;\n"
                             "esac\n");
}

namespace {

// JavaScript's white space and line terminators, which its trim() and \s
// take.
bool isJsSpace(QChar c)
{
    switch (c.unicode()) {
    case 0x09: case 0x0A: case 0x0B: case 0x0C: case 0x0D: case 0x20: case 0xA0: case 0x1680:
    case 0x2028: case 0x2029: case 0x202F: case 0x205F: case 0x3000: case 0xFEFF:
        return true;
    default:
        return c.unicode() >= 0x2000 && c.unicode() <= 0x200A;
    }
}

QString jsTrimmed(const QString& text)
{
    qsizetype from = 0, to = text.size();
    while (from < to && isJsSpace(text.at(from)))
        ++from;
    while (to > from && isJsSpace(text.at(to - 1)))
        --to;
    return text.mid(from, to - from);
}

// The JSON string token that is the whole of `text`, decoded; none when
// `text` is no such token.
std::optional<QString> jsonString(const QString& text)
{
    if (text.size() < 2 || text.front() != u'"' || text.back() != u'"')
        return std::nullopt;
    QString out;
    for (qsizetype i = 1; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == u'"')
            return i == text.size() - 1 ? std::optional<QString>(out) : std::nullopt;
        if (c.unicode() < 0x20)
            return std::nullopt;
        if (c != u'\\') {
            out += c;
            continue;
        }
        if (++i >= text.size())
            return std::nullopt;
        switch (text.at(i).unicode()) {
        case '"': out += u'"'; break;
        case '\\': out += u'\\'; break;
        case '/': out += u'/'; break;
        case 'b': out += QChar(0x08); break;
        case 'f': out += QChar(0x0C); break;
        case 'n': out += u'\n'; break;
        case 'r': out += u'\r'; break;
        case 't': out += u'\t'; break;
        case 'u': {
            const QString digits = text.mid(i + 1, 4);
            static const QRegularExpression hex(QStringLiteral("^[0-9A-Fa-f]{4}$"));
            if (!hex.match(digits).hasMatch())
                return std::nullopt;
            out += QChar(ushort(digits.toUInt(nullptr, 16)));
            i += 4;
            break;
        }
        default:
            return std::nullopt;
        }
    }
    return std::nullopt;
}

// What npm's reader (the ini package) makes of a key or value: trimmed; a
// quoted one read as JSON; else cut at the first ";" or "#" not escaped,
// those escapes (and "\\") undone. None when it is JSON of another kind
// than a string, which no kept setting takes.
std::optional<QString> unsafe(const QString& raw)
{
    QString value = jsTrimmed(raw);
    const bool doubleQuoted = value.startsWith(u'"') && value.endsWith(u'"');
    const bool singleQuoted = value.startsWith(u'\'') && value.endsWith(u'\'');
    if (doubleQuoted || singleQuoted) {
        if (singleQuoted)
            value = value.mid(1, value.size() - 2);
        static const QRegularExpression otherJson(QStringLiteral("^[\\t\\n\\r ]*(?:[\\[{]|true|false|null|-?[0-9])"));
        QString token = value;
        while (!token.isEmpty() && QStringLiteral("\t\n\r ").contains(token.front()))
            token.remove(0, 1);
        while (!token.isEmpty() && QStringLiteral("\t\n\r ").contains(token.back()))
            token.chop(1);
        if (const auto decoded = jsonString(token))
            return decoded;
        if (otherJson.match(value).hasMatch())
            return std::nullopt;
        return value;
    }
    QString out;
    bool escaped = false;
    for (const QChar c : std::as_const(value)) {
        if (escaped) {
            if (c == u'\\' || c == u';' || c == u'#')
                out += c;
            else
                out += u'\\' + QString(c);
            escaped = false;
        } else if (c == u';' || c == u'#') {
            break;
        } else if (c == u'\\') {
            escaped = true;
        } else {
            out += c;
        }
    }
    if (escaped)
        out += u'\\';
    return jsTrimmed(out);
}

// npm's settings that hold no secret: where packages come from (the
// registry, a scope's registry, the proxies, without sign-ins), how they are
// saved and installed, and what a new package is started with. Not among
// them: every per-registry setting ("//host/:..."), _auth, _authToken,
// _password, username, email, otp, certfile, keyfile, cert and key, and
// where other settings or the cache live (the sandbox has its own cache).
bool isPlainNpmSetting(const QString& key)
{
    static const QSet<QString> keys{
        "registry", "proxy", "https-proxy", "noproxy", "strict-ssl", "cafile", "save", "save-exact",
        "save-prefix", "save-dev", "save-optional", "save-peer", "save-prod", "save-bundle", "package-lock",
        "package-lock-only", "fund", "audit", "audit-level", "progress", "loglevel", "color", "unicode",
        "engine-strict", "legacy-peer-deps", "strict-peer-deps", "ignore-scripts", "prefer-offline",
        "prefer-online", "prefer-dedupe", "offline", "fetch-retries", "fetch-retry-factor",
        "fetch-retry-mintimeout", "fetch-retry-maxtimeout", "fetch-timeout", "maxsockets", "init-author-name",
        "init-author-email", "init-author-url", "init-license", "init-version", "init-private", "init-type",
        "update-notifier", "script-shell", "shell", "sign-git-commit", "sign-git-tag", "git-tag-version",
        "commit-hooks", "tag-version-prefix", "message", "omit", "include", "install-strategy", "install-links",
        "lockfile-version", "umask", "scope", "access", "foreground-scripts", "logs-max", "bin-links", "before",
        "git", "editor", "browser", "viewer", "heading", "long", "parseable", "json", "global-style",
        "legacy-bundling", "workspaces-update", "include-workspace-root", "format-package-lock", "searchlimit",
        "searchopts", "searchexclude", "searchstaleness", "node-gyp", "python", "yes", "timing",
    };
    static const QRegularExpression scoped(QStringLiteral("^@[a-z0-9][a-z0-9._~-]*:registry$"));
    return keys.contains(key) || scoped.match(key).hasMatch();
}

bool isPrintable(const QString& text)
{
    return std::none_of(text.cbegin(), text.cend(), [](QChar c) {
        return c.category() == QChar::Other_Control || c.category() == QChar::Other_Format ||
               c.category() == QChar::Other_Surrogate || c == QChar(0x2028) || c == QChar(0x2029);
    });
}

// A value as npm reads it back exactly: plain when nothing in it means more
// to the reader, else a JSON string.
QString npmValue(const QString& value)
{
    const bool plain = !value.isEmpty() && jsTrimmed(value) == value &&
                       std::none_of(value.cbegin(), value.cend(), [](QChar c) {
                           return c == u';' || c == u'#' || c == u'\\' || c == u'"' || c == u'\'';
                       });
    if (plain)
        return value;
    QString quoted = QStringLiteral("\"");
    for (const QChar c : value)
        quoted += c == u'"' ? QStringLiteral("\\\"") : c == u'\\' ? QStringLiteral("\\\\") : QString(c);
    return quoted + u'"';
}

} // namespace

QByteArray npmrc(const QByteArray& bytes)
{
    static const QRegularExpression lineEnds(QStringLiteral("[\\r\\n]+"));
    QByteArray out;
    bool inSection = false;
    for (const QString& line : QString::fromUtf8(bytes).split(lineEnds)) {
        if (line.isEmpty() || jsTrimmed(line).isEmpty())
            continue;
        const QString lead = line.mid(std::distance(line.cbegin(), std::find_if(line.cbegin(), line.cend(),
                                                                                   [](QChar c) { return !isJsSpace(c); })));
        if (lead.startsWith(u';') || lead.startsWith(u'#'))
            continue;
        // "[section]": what follows belongs to it, not to npm's own
        // settings.
        if (line.startsWith(u'[')) {
            const qsizetype close = line.indexOf(u']');
            if (close > 0 && jsTrimmed(line.mid(close + 1)).isEmpty()) {
                inSection = true;
                continue;
            }
        }
        const qsizetype equals = line.indexOf(u'=');
        if (equals == 0)
            continue;
        const QString valueText = equals < 0 ? QString() : line.mid(equals + 1);
        // The reader's "(.*)" stops at a line separator: no match then.
        if (valueText.contains(QChar(0x2028)) || valueText.contains(QChar(0x2029)))
            continue;
        if (inSection)
            continue;
        const std::optional<QString> key = unsafe(equals < 0 ? line : line.left(equals));
        const std::optional<QString> value = equals < 0 ? std::optional<QString>(QStringLiteral("true")) : unsafe(valueText);
        if (!key || !value || !isPlainNpmSetting(*key))
            continue;
        // ${VAR} stands for what the environment holds: not known here.
        if (value->contains(u"${") || !isPrintable(*value) || holdsCredential(*value))
            continue;
        out += (*key + u'=' + npmValue(*value) + u'\n').toUtf8();
    }
    return out;
}

} // namespace pelmar::HomeSettings
