// git's settings for the sandbox's home: read as git reads its config files,
// kept only where the setting is on the list of those that hold no
// credential, and written anew.
#include "core/localexec/HomeSettings.h"

#include <QDir>
#include <QFileInfo>
#include <QList>
#include <QSet>

#include <optional>

namespace pelmar::HomeSettings {

namespace {
namespace gitFile {

struct Entry {
    // git's own name of the setting: "section.subsection.key", its section
    // and key lower-cased.
    QByteArray name;
    // None for a key without "=", which git reads as true.
    std::optional<QByteArray> value;
};

bool isGitSpace(int c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

bool isKeyCharacter(int c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-';
}

int lower(int c)
{
    return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c;
}

// git's reader of a config file, step for step: a CR ends a line only
// before a LF, a UTF-8 byte order mark at the start is skipped, and a line
// git would refuse makes the whole file count as unreadable (git stops
// there with a fatal error).
class Reader {
public:
    explicit Reader(const QByteArray& bytes) : m_bytes(bytes) {}

    std::optional<QList<Entry>> entries()
    {
        QList<Entry> found;
        QByteArray section;
        bool comment = false;
        if (m_bytes.startsWith("\xef\xbb\xbf"))
            m_at = 3;
        for (;;) {
            int c = next();
            if (c == '\n') {
                if (m_end)
                    return found;
                comment = false;
                continue;
            }
            if (comment || isGitSpace(c))
                continue;
            if (c == '#' || c == ';') {
                comment = true;
                continue;
            }
            if (c == '[') {
                const std::optional<QByteArray> name = sectionName();
                if (!name || name->isEmpty())
                    return std::nullopt;
                section = *name + '.';
                continue;
            }
            if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')))
                return std::nullopt;
            QByteArray name = section + char(lower(c));
            for (;;) {
                c = next();
                if (m_end || !isKeyCharacter(c))
                    break;
                name += char(lower(c));
            }
            while (c == ' ' || c == '\t')
                c = next();
            Entry entry{name, std::nullopt};
            if (c != '\n') {
                if (c != '=')
                    return std::nullopt;
                entry.value = value();
                if (!entry.value)
                    return std::nullopt;
            }
            found.append(entry);
            if (m_end)
                return found;
        }
    }

private:
    int next()
    {
        if (m_at >= m_bytes.size()) {
            m_end = true;
            return '\n';
        }
        const int c = static_cast<unsigned char>(m_bytes.at(m_at++));
        if (c == '\r' && m_at < m_bytes.size() && m_bytes.at(m_at) == '\n') {
            ++m_at;
            return '\n';
        }
        return c;
    }

    // "[section]", "[section.sub]" (all lower-cased) or
    // "[section "subsection"]" (the subsection as written, with its
    // escapes undone).
    std::optional<QByteArray> sectionName()
    {
        QByteArray name;
        for (;;) {
            int c = next();
            if (m_end)
                return std::nullopt;
            if (c == ']')
                return name;
            if (isGitSpace(c)) {
                do {
                    if (c == '\n')
                        return std::nullopt;
                    c = next();
                } while (isGitSpace(c));
                if (c != '"')
                    return std::nullopt;
                name += '.';
                for (;;) {
                    c = next();
                    if (c == '\n')
                        return std::nullopt;
                    if (c == '"')
                        break;
                    if (c == '\\') {
                        c = next();
                        if (c == '\n')
                            return std::nullopt;
                    }
                    name += char(c);
                }
                if (next() != ']')
                    return std::nullopt;
                return name;
            }
            if (!isKeyCharacter(c) && c != '.')
                return std::nullopt;
            name += char(lower(c));
        }
    }

    std::optional<QByteArray> value()
    {
        QByteArray text;
        bool quote = false, comment = false;
        qsizetype trimTo = 0;
        for (;;) {
            int c = next();
            if (c == '\n') {
                if (quote)
                    return std::nullopt;
                if (trimTo)
                    text.truncate(trimTo);
                return text;
            }
            if (comment)
                continue;
            if (isGitSpace(c) && !quote) {
                if (!trimTo)
                    trimTo = text.size();
                if (!text.isEmpty())
                    text += char(c);
                continue;
            }
            if (!quote && (c == ';' || c == '#')) {
                comment = true;
                continue;
            }
            trimTo = 0;
            if (c == '\\') {
                c = next();
                switch (c) {
                case '\n':
                    continue;
                case 't': c = '\t'; break;
                case 'b': c = '\b'; break;
                case 'n': c = '\n'; break;
                case '\\': case '"': break;
                default: return std::nullopt;
                }
                text += char(c);
                continue;
            }
            if (c == '"') {
                quote = !quote;
                continue;
            }
            text += char(c);
        }
    }

    const QByteArray& m_bytes;
    qsizetype m_at = 0;
    bool m_end = false;
};

struct Name {
    QByteArray section;
    std::optional<QByteArray> subsection;
    QByteArray key;
};

Name split(const QByteArray& name)
{
    const qsizetype first = name.indexOf('.');
    const qsizetype last = name.lastIndexOf('.');
    if (first < 0)
        return {{}, std::nullopt, name};
    return {name.left(first), first == last ? std::nullopt : std::optional<QByteArray>(name.mid(first + 1, last - first - 1)),
            name.mid(last + 1)};
}

// Sections whose every setting says how git works or looks: colours,
// diffs, merges and their drivers, logs, pulls and pushes, maintenance,
// large files. None takes a password or token.
const QSet<QByteArray>& wholeSections()
{
    static const QSet<QByteArray> sections{
        "advice", "am", "apply", "blame", "branch", "checkout", "clone", "color", "column", "commit", "delta",
        "diff", "difftool", "fetch", "filter", "format", "fsck", "gc", "grep", "help", "i18n", "index", "init",
        "interactive", "lfs", "log", "maintenance", "merge", "mergetool", "pack", "pager", "pretty", "protocol",
        "pull", "push", "rebase", "rerere", "safe", "sequence", "status", "submodule", "tag", "trailer",
        "transfer", "worktree", "feature",
    };
    return sections;
}

// git's settings that hold no credential, by section: who commits, how
// the work tree and its files are read, HTTP's options but its extra
// headers, cookies, client certificates and keys, what a URL is written as
// (never with a user part), aliases of git's own commands (not of the
// shell's), and how commits are signed.
bool isOnTheList(const Name& name)
{
    static const QSet<QByteArray> user{"name", "email", "useconfigonly", "signingkey"};
    static const QSet<QByteArray> person{"name", "email"};
    static const QSet<QByteArray> core{
        "editor", "pager", "autocrlf", "eol", "safecrlf", "filemode", "ignorecase", "precomposeunicode",
        "protecthfs", "protectntfs", "quotepath", "whitespace", "excludesfile", "attributesfile", "hookspath",
        "abbrev", "compression", "loosecompression", "bigfilethreshold", "fsmonitor", "fsmonitorhookversion",
        "untrackedcache", "longpaths", "symlinks", "preloadindex", "fscache", "commentchar", "commentstring",
        "checkstat", "trustctime", "sharedrepository", "sparsecheckout", "sparsecheckoutcone", "splitindex",
        "multipackindex", "packedgitlimit", "packedgitwindowsize", "deltabasecachelimit", "logallrefupdates",
        "notesref", "warnambiguousrefs", "usereplacerefs", "fsync", "fsyncmethod", "checkroundtripencoding"};
    static const QSet<QByteArray> http{
        "postbuffer", "version", "sslverify", "sslcainfo", "sslcapath", "sslbackend", "sslversion",
        "sslcipherlist", "schannelcheckrevoke", "lowspeedlimit", "lowspeedtime", "maxrequests", "minsessions",
        "followredirects", "proxy", "noepsv", "curloptresolve", "delegation", "pinnedpubkey"};
    static const QSet<QByteArray> gpg{"format", "program", "mintrustlevel"};
    static const QSet<QByteArray> gpgFormat{"program", "allowedsignersfile", "revocationfile"};
    const QByteArray& section = name.section;
    const QByteArray& key = name.key;
    if (wholeSections().contains(section))
        return true;
    if (section == "user")
        return !name.subsection && user.contains(key);
    if (section == "author" || section == "committer")
        return !name.subsection && person.contains(key);
    if (section == "core")
        return !name.subsection && core.contains(key);
    if (section == "http")
        return http.contains(key);
    if (section == "url")
        return name.subsection && (key == "insteadof" || key == "pushinsteadof");
    if (section == "alias")
        return !name.subsection;
    if (section == "gpg")
        return name.subsection ? gpgFormat.contains(key) : gpg.contains(key);
    return false;
}

bool printable(const QByteArray& text)
{
    return std::none_of(text.cbegin(), text.cend(), [](char c) { return (uchar(c) < 0x20 && c != '\t') || c == 0x7f; });
}

// Where an include leads: "~/" is the home, a relative path is taken from
// the including file's folder; none for "~user/" and the like.
std::optional<QString> includedPath(const QByteArray& value, const QString& file, const QString& home)
{
    const QString path = QString::fromUtf8(value);
    if (path.isEmpty())
        return std::nullopt;
    if (path.startsWith(u"~/"))
        return QDir::cleanPath(home + path.mid(1));
    if (path.startsWith(u'~'))
        return std::nullopt;
    if (path.startsWith(u'/'))
        return QDir::cleanPath(path);
    return QDir::cleanPath(QFileInfo(file).path() + u'/' + path);
}

bool isKnownCondition(const QByteArray& condition)
{
    for (const char* kind : {"gitdir:", "gitdir/i:", "onbranch:", "hasconfig:remote.*.url:"})
        if (condition.startsWith(kind))
            return true;
    return false;
}

// A subsection's name as git reads it back: only a quote and a backslash
// are escaped there (git drops the backslash before any other character).
QByteArray quotedName(const QByteArray& text)
{
    QByteArray out = "\"";
    for (const char c : text) {
        if (c == '"' || c == '\\')
            out += '\\';
        out += c;
    }
    return out + '"';
}

QByteArray quoted(const QByteArray& text)
{
    QByteArray out = "\"";
    for (const char c : text) {
        if (c == '"' || c == '\\')
            out += '\\';
        if (c == '\t') {
            out += "\\t";
            continue;
        }
        out += c;
    }
    return out + '"';
}

} // namespace gitFile
} // namespace

QByteArray gitConfig(const QByteArray& bytes, const QString& file, const QString& home, const IncludeFilter& keepInclude)
{
    using namespace gitFile;
    const std::optional<QList<Entry>> entries = Reader(bytes).entries();
    if (!entries)
        return {};
    QByteArray out;
    std::optional<std::pair<QByteArray, std::optional<QByteArray>>> header;
    for (Entry entry : *entries) {
        const Name name = split(entry.name);
        if (name.section.isEmpty())
            continue;
        const bool include = (name.section == "include" && !name.subsection) ||
                             (name.section == "includeif" && name.subsection && isKnownCondition(*name.subsection));
        if (include) {
            if (name.key != "path" || !entry.value)
                continue;
            const std::optional<QString> path = includedPath(*entry.value, file, home);
            if (!path || !keepInclude || !keepInclude(*path))
                continue;
            entry.value = path->toUtf8();
        } else if (!isOnTheList(name)) {
            continue;
        }
        // Every name and value checked again for what signs in; a URL as a
        // section's name or a rewrite's value with no "@" at all (a user
        // part, or "user@host:" as ssh writes it).
        const QString subsection = name.subsection ? QString::fromUtf8(*name.subsection) : QString();
        if (holdsCredential(QString::fromUtf8(entry.name)) || holdsCredential(subsection) ||
            (entry.value && (holdsCredential(QString::fromUtf8(*entry.value)) || !printable(*entry.value))))
            continue;
        if (!printable(name.subsection.value_or(QByteArray())))
            continue;
        if (name.section == "url" && (subsection.contains(u'@') || entry.value.value_or(QByteArray()).contains('@')))
            continue;
        if (name.section == "http" && subsection.contains(u'@'))
            continue;
        // Aliases of the shell run what they say, secrets and all.
        if (name.section == "alias" && entry.value && entry.value->trimmed().startsWith('!'))
            continue;
        const std::pair<QByteArray, std::optional<QByteArray>> wanted{name.section, name.subsection};
        if (header != wanted) {
            out += '[' + name.section + (name.subsection ? ' ' + quotedName(*name.subsection) : QByteArray()) + "]\n";
            header = wanted;
        }
        out += '\t' + name.key + (entry.value ? " = " + quoted(*entry.value) : QByteArray()) + '\n';
    }
    return out;
}

} // namespace pelmar::HomeSettings
