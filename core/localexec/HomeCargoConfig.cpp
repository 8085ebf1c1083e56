// Cargo's settings for the sandbox's home: the TOML file read into its
// settings, kept only where the setting is on the list of those that hold
// no credential, and written anew.
#include "core/localexec/HomeSettings.h"

#include <QList>
#include <QRegularExpression>
#include <QStringList>

#include <algorithm>
#include <optional>

namespace pelmar::HomeSettings {

namespace {
namespace cargoFile {

// One value as written out again: a string, or the text of a number, a
// boolean or a date; an array holds such values alone.
struct Value {
    // A String's text is held with its escapes undone and is escaped again on output. A Literal's
    // text goes out exactly as it was read. An Array uses only `items`.
    enum class Kind { String, Literal, Array } kind = Kind::Literal;
    QString text;
    QList<Value> items;
};

// The last name in `path` is the key and the names before it are its table, however the file
// spelled it: a header, a dotted key or an inline table.
struct Setting {
    QStringList path;
    Value value;
};

// Bounds the recursion of value() and scalarOrArray(). A top-level value is at depth 0, so sixteen
// inline tables around a number are read and seventeen are refused.
constexpr int deepest = 16;

// A TOML document's settings, each at its whole dotted path, in the order
// written; none when the text is no TOML this reader takes (an array of
// tables, an array of tables or arrays, nesting past `deepest`).
class Reader {
public:
    explicit Reader(const QString& text) : m_text(text) {}

    // Works for one call on a fresh Reader, since the cursor and the found settings are not reset.
    // Any refusal drops the whole document, so no half-read list gets out.
    std::optional<QList<Setting>> settings()
    {
        QStringList table;
        // The comma operator skips blank lines before the end is tested, so closing blank lines or
        // comments are not taken for the start of a key.
        while (skipBlankLines(), m_at < m_text.size()) {
            if (peek() == u'[') {
                ++m_at;
                if (peek() == u'[')
                    return std::nullopt;
                skipSpaces();
                const auto key = dottedKey();
                skipSpaces();
                if (!key || peek() != u']')
                    return std::nullopt;
                ++m_at;
                // A header replaces the current table rather than nesting in it: after [a] and
                // then [b.c], a line d = 1 is found at b.c.d.
                table = *key;
            } else if (!keyValue(table, 0)) {
                return std::nullopt;
            }
            // Only spaces and a comment may follow a header or a value on its line, so two
            // settings on one line are refused.
            skipSpaces();
            skipComment();
            if (m_at < m_text.size() && !newline())
                return std::nullopt;
        }
        return m_found;
    }

private:
    // Past the end this gives a null character, which equals none of the characters the callers
    // look for, so they can look ahead without checking bounds.
    QChar peek(qsizetype ahead = 0) const
    {
        return m_at + ahead < m_text.size() ? m_text.at(m_at + ahead) : QChar();
    }
    void skipSpaces()
    {
        while (peek() == u' ' || peek() == u'\t')
            ++m_at;
    }
    void skipComment()
    {
        // Stops in front of the line feed, which is left for newline() to take. The carriage
        // return of a CRLF pair is passed over as part of the comment.
        if (peek() == u'#')
            while (m_at < m_text.size() && peek() != u'\n')
                ++m_at;
    }
    bool newline()
    {
        if (peek() == u'\n') {
            ++m_at;
            return true;
        }
        // A carriage return counts as a line end only with a line feed after it. On false the
        // cursor has not moved.
        if (peek() == u'\r' && peek(1) == u'\n') {
            m_at += 2;
            return true;
        }
        return false;
    }
    // Also passes the leading spaces of the first line that has content, so settings() finds the
    // cursor on a bracket or a key.
    void skipBlankLines()
    {
        for (;;) {
            skipSpaces();
            skipComment();
            if (!newline())
                return;
        }
    }
    // White space, comments and line ends, as between an array's values.
    void skipInArray()
    {
        for (;;) {
            skipSpaces();
            skipComment();
            if (!newline())
                return;
        }
    }

    std::optional<QString> simpleKey()
    {
        if (peek() == u'"' || peek() == u'\'') {
            // string() would read three quotes as a multi-line string, which TOML does not allow
            // as a key. Two quotes alone are still taken, as an empty key.
            if (peek(1) == peek() && peek(2) == peek())
                return std::nullopt;
            return string();
        }
        const qsizetype from = m_at;
        while (m_at < m_text.size()) {
            const QChar c = peek();
            // isLetterOrNumber() accepts letters of other scripts, so the second test narrows bare
            // keys to ASCII.
            if (!(c.isLetterOrNumber() && c.unicode() < 0x80) && c != u'_' && c != u'-')
                break;
            ++m_at;
        }
        // An empty name is refused here, which is what stops "a..b" and a line starting with "=".
        if (m_at == from)
            return std::nullopt;
        return m_text.mid(from, m_at - from);
    }
    // Names stay separate in a list because a quoted name may hold a dot itself: a."b.c" is two
    // parts, not three. Spaces around the dots, and after the last name, are skipped.
    std::optional<QStringList> dottedKey()
    {
        QStringList parts;
        for (;;) {
            const auto part = simpleKey();
            if (!part)
                return std::nullopt;
            parts << *part;
            skipSpaces();
            if (peek() != u'.')
                return parts;
            ++m_at;
            skipSpaces();
        }
    }

    // Serves both a line of the document and an entry of an inline table. `table` is whatever path
    // encloses the key.
    bool keyValue(const QStringList& table, int depth)
    {
        const auto key = dottedKey();
        skipSpaces();
        if (!key || peek() != u'=')
            return false;
        ++m_at;
        skipSpaces();
        return value(table + *key, depth);
    }

    // A value at `path`: an inline table's settings each at their own path.
    bool value(const QStringList& path, int depth)
    {
        if (depth > deepest)
            return false;
        if (peek() == u'{') {
            ++m_at;
            skipSpaces();
            // An empty inline table is valid but records no setting, so nothing of it is written
            // out.
            if (peek() == u'}') {
                ++m_at;
                return true;
            }
            for (;;) {
                if (!keyValue(path, depth + 1))
                    return false;
                skipSpaces();
                if (peek() == u'}') {
                    ++m_at;
                    return true;
                }
                if (peek() != u',')
                    return false;
                // Another key has to follow the comma, so { a = 1, } is refused. Only spaces and
                // tabs are skipped here, so an inline table can't run over several lines.
                ++m_at;
                skipSpaces();
            }
        }
        const auto read = scalarOrArray(depth);
        if (!read)
            return false;
        m_found.append({path, *read});
        return true;
    }

    std::optional<Value> scalarOrArray(int depth)
    {
        // An inner array is refused only after it has been read, so a long run of opening brackets
        // would recurse without limit if the depth were not checked here too.
        if (depth > deepest)
            return std::nullopt;
        if (peek() == u'"' || peek() == u'\'') {
            const auto text = string();
            if (!text)
                return std::nullopt;
            return Value{Value::Kind::String, *text, {}};
        }
        if (peek() == u'[') {
            ++m_at;
            Value array{Value::Kind::Array, {}, {}};
            for (;;) {
                // Looking for the bracket at the start of each round allows both an empty array
                // and a comma after the last value. In "[,]" the comma reaches literal(), which
                // refuses it.
                skipInArray();
                if (peek() == u']') {
                    ++m_at;
                    return array;
                }
                const auto item = scalarOrArray(depth + 1);
                // Arrays of arrays or of tables: no setting kept takes one.
                if (!item || item->kind == Value::Kind::Array)
                    return std::nullopt;
                array.items.append(*item);
                skipInArray();
                if (peek() == u',') {
                    ++m_at;
                } else if (peek() != u']') {
                    // Two values without a comma between them end here, and so does a text that
                    // stops inside the array.
                    return std::nullopt;
                }
            }
        }
        return literal();
    }

    // A number, boolean or date, as written (a space between a date and
    // its time included).
    std::optional<Value> literal()
    {
        // \G ties the match to the cursor. Without it the search would run ahead and take a token
        // from further on. This pattern only finds where the token ends; its form is checked
        // below.
        static const QRegularExpression token(QStringLiteral("\\G[A-Za-z0-9_+.:-]+"));
        auto match = token.match(m_text, m_at);
        if (!match.hasMatch())
            return std::nullopt;
        QString text = match.captured();
        m_at += text.size();
        static const QRegularExpression date(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}$"));
        // The space belongs to the value only if a digit follows: "1979-05-27 07:32:00" is one
        // value, while a date followed by a space and a comment stays a date.
        if (date.match(text).hasMatch() && peek() == u' ' && peek(1).isDigit()) {
            ++m_at;
            match = token.match(m_text, m_at);
            if (!match.hasMatch())
                return std::nullopt;
            text += u' ' + match.captured();
            m_at += match.capturedLength();
        }
        // The text is later written out unchanged, so its form has to be settled here: 1_000
        // passes, while 1__0, 010 and a bare word such as yes are refused.
        static const QRegularExpression valid(QStringLiteral(
            "^(?:true|false|[+-]?(?:inf|nan)|[+-]?(?:0|[1-9](?:_?[0-9])*)(?:\\.[0-9](?:_?[0-9])*)?(?:[eE][+-]?[0-9](?:_?[0-9])*)?|"
            "0x[0-9A-Fa-f](?:_?[0-9A-Fa-f])*|0o[0-7](?:_?[0-7])*|0b[01](?:_?[01])*|"
            "\\d{4}-\\d{2}-\\d{2}(?:[Tt ]\\d{2}:\\d{2}:\\d{2}(?:\\.\\d+)?(?:[Zz]|[+-]\\d{2}:\\d{2})?)?|"
            "\\d{2}:\\d{2}:\\d{2}(?:\\.\\d+)?)$"));
        if (!valid.match(text).hasMatch())
            return std::nullopt;
        return Value{Value::Kind::Literal, text, {}};
    }

    // Basic, literal and multi-line strings, their escapes undone.
    std::optional<QString> string()
    {
        // Called with the cursor on the opening quote, for keys as well as values. On success the
        // cursor is just past the closing quote.
        const QChar quote = peek();
        const bool basic = quote == u'"';
        const bool multiLine = peek(1) == quote && peek(2) == quote;
        m_at += multiLine ? 3 : 1;
        // A line end directly after the opening quotes is not part of the string.
        if (multiLine)
            newline();
        QString out;
        while (m_at < m_text.size()) {
            const QChar c = peek();
            if (c == quote) {
                if (!multiLine) {
                    ++m_at;
                    return out;
                }
                // One or two quotes inside a multi-line string are content, and up to two may also
                // stand right before the closing three. A run of five therefore adds two quotes
                // and ends the string; six or more are refused.
                qsizetype run = 0;
                while (peek(run) == quote)
                    ++run;
                if (run >= 3) {
                    if (run > 5)
                        return std::nullopt;
                    out += QString(run - 3, quote);
                    m_at += run;
                    return out;
                }
                out += QString(run, quote);
                m_at += run;
                continue;
            }
            // Has to come before the control character test, which would refuse the line feed. A
            // CRLF pair becomes a single line feed in the value.
            if (c == u'\n' || (c == u'\r' && peek(1) == u'\n')) {
                if (!multiLine)
                    return std::nullopt;
                newline();
                out += u'\n';
                continue;
            }
            // Tab is the one control character a string may hold unescaped; a lone carriage return
            // is refused.
            if ((c.unicode() < 0x20 && c != u'\t') || c.unicode() == 0x7f)
                return std::nullopt;
            ++m_at;
            // In a single-quoted string a backslash is an ordinary character, so 'C:\new' keeps
            // it.
            if (!basic || c != u'\\') {
                out += c;
                continue;
            }
            const QChar e = peek();
            ++m_at;
            switch (e.unicode()) {
            case 'b': out += QChar(0x08); break;
            case 't': out += u'\t'; break;
            case 'n': out += u'\n'; break;
            case 'f': out += QChar(0x0C); break;
            case 'r': out += u'\r'; break;
            case 'e': out += QChar(0x1B); break;
            case '"': out += u'"'; break;
            case '\\': out += u'\\'; break;
            case 'u':
            case 'U': {
                const qsizetype length = e == u'u' ? 4 : 8;
                static const QRegularExpression hex(QStringLiteral("^[0-9A-Fa-f]+$"));
                const QString digits = m_text.mid(m_at, length);
                const uint code = digits.toUInt(nullptr, 16);
                // Near the end of the text mid() returns fewer digits than asked for, hence the
                // length test. toUInt() would also accept a 0x prefix, hence the pattern.
                // Surrogates and numbers past U+10FFFF are not characters.
                if (digits.size() != length || !hex.match(digits).hasMatch() || code > 0x10FFFF ||
                    (code >= 0xD800 && code <= 0xDFFF))
                    return std::nullopt;
                // A character past the first plane becomes two UTF-16 units here.
                out += QString::fromUcs4(reinterpret_cast<const char32_t*>(&code), 1);
                m_at += length;
                break;
            }
            default:
                // A backslash at a line's end in a multi-line string joins
                // the next line, white space trimmed.
                if (multiLine && (e == u' ' || e == u'\t' || e == u'\n' || e == u'\r')) {
                    --m_at;
                    while (peek() == u' ' || peek() == u'\t' || peek() == u'\n' || peek() == u'\r')
                        ++m_at;
                    break;
                }
                return std::nullopt;
            }
        }
        // The text ended before the closing quote.
        return std::nullopt;
    }

    // Held by reference, so the string passed in has to outlive the Reader.
    const QString& m_text;
    // The one cursor all the reading methods share. A failed method does not put it back, so a
    // failure has to end the whole read and can't be followed by a second try.
    qsizetype m_at = 0;
    QList<Setting> m_found;
};

// Cargo's settings that hold no credential, as dotted paths: "*" stands
// for any one name, "**" for any number of them. Builds and their targets,
// profiles, aliases, the terminal's look, where sources come from and
// which registry is the default (by its index, never its token or
// credential provider), the network's and HTTP's options, and the
// environment of builds (each variable checked as every value is).
bool isOnTheList(const QStringList& path)
{
    // Split into names once, on the first call.
    static const QList<QStringList> patterns = [] {
        QList<QStringList> list;
        for (const char* pattern :
             {"build.jobs", "build.target", "build.target-dir", "build.rustflags", "build.rustdocflags",
              "build.incremental", "build.pipelining", "build.dep-info-basedir", "build.rustc", "build.rustc-wrapper",
              "build.rustc-workspace-wrapper", "build.rustdoc", "target.*.linker", "target.*.runner",
              "target.*.rustflags", "target.*.rustdocflags", "target.*.ar", "profile.**", "registries.*.index",
              "registries.*.protocol", "registry.default", "source.*.replace-with", "source.*.registry",
              "source.*.local-registry", "source.*.directory", "source.*.git", "source.*.branch", "source.*.tag",
              "source.*.rev", "net.retry", "net.git-fetch-with-cli", "net.offline", "net.ssh.known-hosts",
              "http.proxy", "http.timeout", "http.cainfo", "http.check-revoke", "http.multiplexing",
              "http.ssl-version", "http.ssl-version.min", "http.ssl-version.max", "http.low-speed-limit",
              "http.debug", "http.user-agent", "alias.*", "term.**", "cargo-new.vcs", "install.root", "doc.browser",
              "future-incompat-report.frequency", "unstable.**", "resolver.**", "cache.auto-clean-frequency",
              "env.*", "env.*.value", "env.*.force", "env.*.relative", "patch.*.*.git", "patch.*.*.branch",
              "patch.*.*.tag", "patch.*.*.rev", "patch.*.*.path", "patch.*.*.package", "patch.*.*.version"})
            list << QString::fromLatin1(pattern).split(u'.');
        return list;
    }();
    return std::any_of(patterns.cbegin(), patterns.cend(), [&](const QStringList& pattern) {
        for (qsizetype i = 0; i < pattern.size(); ++i) {
            // Matches as soon as one more name is there and looks no further, so "**" only works
            // as a pattern's last part. "profile.**" takes profile.release.lto but not profile
            // alone.
            if (pattern.at(i) == u"**")
                return path.size() > i;
            if (i >= path.size() || (pattern.at(i) != u"*" && pattern.at(i) != path.at(i)))
                return false;
        }
        // Without "**" the lengths have to agree, so "alias.*" does not take alias.a.b. This is
        // why http.ssl-version and its min and max are listed separately.
        return path.size() == pattern.size();
    });
}

bool holdsCredential(const Value& value)
{
    // One such item is enough to drop the whole array, since a setting is kept or left out as a
    // unit.
    if (value.kind == Value::Kind::Array)
        return std::any_of(value.items.cbegin(), value.items.cend(), [](const Value& item) { return holdsCredential(item); });
    // The qualified name is needed: inside this namespace the plain one finds the function for a
    // Value, not the one for text.
    return value.kind == Value::Kind::String && HomeSettings::holdsCredential(value.text);
}

// Whatever kind of string was read, it comes out as a one-line basic string, so a multi-line value
// gets \n where its lines broke.
QString tomlString(const QString& text)
{
    QString out = QStringLiteral("\"");
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '"': out += QStringLiteral("\\\""); break;
        case '\\': out += QStringLiteral("\\\\"); break;
        case '\n': out += QStringLiteral("\\n"); break;
        case '\t': out += QStringLiteral("\\t"); break;
        case '\r': out += QStringLiteral("\\r"); break;
        default:
            if (c.unicode() < 0x20 || c.unicode() == 0x7f)
                out += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QChar(u'0'));
            else
                out += c;
        }
    }
    return out + u'"';
}

// A name with a dot or other punctuation, such as cfg(unix), has to be quoted, or it would read
// back as several names or not at all. So does an empty name.
QString tomlKey(const QString& key)
{
    static const QRegularExpression bare(QStringLiteral("^[A-Za-z0-9_-]+$"));
    return bare.match(key).hasMatch() ? key : tomlString(key);
}

QString tomlValue(const Value& value)
{
    if (value.kind == Value::Kind::String)
        return tomlString(value.text);
    if (value.kind == Value::Kind::Literal)
        return value.text;
    QStringList items;
    for (const Value& item : value.items)
        items << tomlValue(item);
    return u'[' + items.join(QStringLiteral(", ")) + u']';
}

} // namespace cargoFile
} // namespace

// Reads the file, refuses it or filters its settings, then writes them grouped by table. An empty
// result means either a refused file or one with nothing to keep; comments and layout are not
// carried over.
QByteArray cargoConfig(const QByteArray& bytes)
{
    using namespace cargoFile;
    const QString text = QString::fromUtf8(bytes);
    // fromUtf8() puts replacement characters in place of invalid bytes, so text that does not
    // convert back to the same bytes was not valid UTF-8.
    if (text.toUtf8() != bytes)
        return {};
    const std::optional<QList<Setting>> read = Reader(text).settings();
    if (!read)
        return {};
    // The same setting twice, or a setting that is also a table: Cargo
    // refuses such a file, and so does this reader.
    QList<QStringList> paths;
    // Covers the settings that will be dropped too, so a repeat among those also refuses the file.
    for (const Setting& setting : *read)
        paths << setting.path;
    // Sorting a copy of the paths leaves the settings in file order. Names are compared one by
    // one, so a path is directly followed by a repeat of it or by a path that extends it, and
    // comparing neighbours is enough: build.target is caught next to build.target.x.
    std::sort(paths.begin(), paths.end());
    for (qsizetype i = 1; i < paths.size(); ++i)
        if (paths.at(i).mid(0, paths.at(i - 1).size()) == paths.at(i - 1))
            return {};
    QList<Setting> kept;
    // The path is checked for credentials as well as the value, because "*" and "**" let through
    // names the file's author chose, such as an alias or a variable. A key outside any table is
    // dropped, as each setting is written under a header.
    for (const Setting& setting : *read)
        if (setting.path.size() > 1 && isOnTheList(setting.path) && !HomeSettings::holdsCredential(setting.path.join(u'.')) &&
            !holdsCredential(setting.value))
            kept.append(setting);
    // Each table once, its settings in the order written.
    std::stable_sort(kept.begin(), kept.end(),
                     [](const Setting& a, const Setting& b) { return a.path.mid(0, a.path.size() - 1) < b.path.mid(0, b.path.size() - 1); });
    QString out;
    std::optional<QStringList> table;
    for (const Setting& setting : std::as_const(kept)) {
        const QStringList parent = setting.path.mid(0, setting.path.size() - 1);
        // The optional starts out empty and so differs from the first parent, which gets its
        // header too. The sort has put equal parents side by side, so a header is not repeated.
        if (table != parent) {
            QStringList keys;
            for (const QString& key : parent)
                keys << tomlKey(key);
            // A blank line goes before each table but the first. A dotted key such as
            // profile.release.lto = true comes out as lto under [profile.release].
            out += (out.isEmpty() ? QString() : QStringLiteral("\n")) + u'[' + keys.join(u'.') + QStringLiteral("]\n");
            table = parent;
        }
        out += tomlKey(setting.path.last()) + QStringLiteral(" = ") + tomlValue(setting.value) + u'\n';
    }
    return out.toUtf8();
}

} // namespace pelmar::HomeSettings
