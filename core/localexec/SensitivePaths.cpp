#include "core/localexec/SensitivePaths.h"

#include "core/localexec/LocalExec.h"
#include "core/localexec/Patterns.h"

#include <QSet>
#include <QStringBuilder>

#include <algorithm>

namespace pelmar::SensitivePaths {

namespace {

using Patterns::compiled;
using Patterns::replaceAll;
using Patterns::replaceKeepingGroup1;

// Where a mention begins and ends.
const QString mentionStart = QStringLiteral(R"re((?:^|[\s"'=(,;|&<>\{`@]))re");
const QString mentionEnd = QStringLiteral(R"re((?:[/\s"'),;|&<>*?\}(`{]|$))re");
const QString mentionEndAhead = QStringLiteral(R"re((?=[/\s"'),;|&<>*?\}(`{]|$))re");

const QSet<QString>& prefixWords()
{
    static const QSet<QString> words{"if",   "then",    "else",    "elif", "do",    "while",  "until", "!",   "time",
                                     "nohup", "sudo",   "exec",    "command", "builtin", "env", "noglob", "nice"};
    return words;
}

bool isAbsolute(const QString& entry)
{
    return entry.startsWith(u'/');
}

QString collapseSlashes(QString text)
{
    if (!text.contains(u"//"))
        return text;
    static const QRegularExpression slashes(QStringLiteral("/+"));
    return text.replace(slashes, QStringLiteral("/"));
}

bool hasQuote(const QString& text)
{
    return text.contains(u'"') || text.contains(u'\'');
}

// Backslash escapes replaced by the character they escape. (Each fast path
// below skips a pattern that cannot match: the texts it looks for are ones
// every match of that pattern holds.)
QString unescaped(const QString& text)
{
    if (!text.contains(u'\\'))
        return text;
    return replaceKeepingGroup1(text, compiled(QStringLiteral(R"re(\\(.))re")), {});
}

QString withoutQuotes(const QString& text)
{
    if (!hasQuote(text))
        return text;
    return replaceAll(text, compiled(QStringLiteral(R"re(["'])re")), QString());
}

QString unquoteWord(const QString& word)
{
    return withoutQuotes(unescaped(word));
}

bool isAscii(QStringView text)
{
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x80; });
}

bool isStackReference(const QString& word)
{
    if (word.front() != u'-' && word.front() != u'+')
        return false;
    return compiled(QStringLiteral(R"re(^[-+][0-9]*$)re")).match(word).hasMatch();
}

bool isAssignment(QStringView word)
{
    return compiled(QStringLiteral(R"re(^[A-Za-z_][A-Za-z0-9_]*=)re")).match(word).hasMatch();
}

} // namespace

const QStringList& entries()
{
    static const QStringList list{
        ".ssh",
        ".gnupg",
        ".aws",
        ".azure",
        ".config/gcloud",
        ".kube",
        ".docker/config.json",
        ".netrc",
        ".npmrc",
        ".pypirc",
        ".git-credentials",
        ".config/git/credentials",
        ".config/gh/hosts.yml",
        ".config/op",
        ".pelmar",
        ".oxmere",
        ".cursor",
        "Library/Keychains",
        "Library/Cookies",
        "Library/Application Support/Pelmar",
        "Library/Application Support/Google/Chrome",
        "Library/Application Support/BraveSoftware",
        "Library/Application Support/Arc",
        "Library/Application Support/Firefox",
        "Library/Application Support/Microsoft Edge",
        "/etc/shadow",
        "/etc/master.passwd",
        "/private/etc/master.passwd",
        // This computer's own keyrings, password stores, browser profiles
        // and the application's data.
        ".local/share/keyrings",
        ".local/share/kwalletd",
        ".password-store",
        ".config/google-chrome",
        ".config/chromium",
        ".config/BraveSoftware",
        ".mozilla",
        ".config/microsoft-edge",
        ".config/Pelmar",
        ".local/share/Pelmar",
        "/etc/gshadow",
    };
    return list;
}

std::optional<QString> refusalText(const QString& entry)
{
    const QString shown = isAbsolute(entry) ? entry : u"~/" % entry;
    return u"Pelmar does not read, write or run anything under " % shown %
           u" on this computer: it holds keys or sign-ins. Ask the person to do that part themselves.";
}

std::optional<QString> refusal(const QString& action, const QString& target, const QString& home,
                               const QStringList& candidates)
{
    std::optional<QString> entry;
    if (action == u"run-command")
        entry = commandEntry(target, home, candidates);
    else if (action == u"read-file" || action == u"write-file" || action == u"list-directory")
        entry = pathEntry(target, home);
    if (!entry)
        return std::nullopt;
    return refusalText(*entry);
}

QString normalizedHome(const QString& home)
{
    QString h = collapseSlashes(QString(home).replace(u'\\', u'/'));
    if (h.size() > 1 && h.endsWith(u'/'))
        h.chop(1);
    return h;
}

QStringList components(const QString& path)
{
    return LocalExec::components(path);
}

QString expandHome(const QString& path, const QString& home)
{
    QString t = path.trimmed();
    if (t.startsWith(u'"') || t.startsWith(u'\''))
        t.remove(0, 1);
    if (t.endsWith(u'"') || t.endsWith(u'\''))
        t.chop(1);
    t = collapseSlashes(t.replace(u'\\', u'/'));
    const QString h = normalizedHome(home);
    if (t == u"~" || t == u"$HOME" || t == u"${HOME}")
        return h;
    if (t.startsWith(u"~/"))
        return h % u'/' % QStringView(t).mid(2);
    if (t.startsWith(u"$HOME/"))
        return h % u'/' % QStringView(t).mid(6);
    if (t.startsWith(u"${HOME}/"))
        return h % u'/' % QStringView(t).mid(8);
    if (t.startsWith(u'/'))
        return t;
    return h % u'/' % t;
}

QString resolve(const QString& path, const QString& current, const QString& home)
{
    const bool fromHome = path == u"~" || path == u"$HOME" || path == u"${HOME}" || path.startsWith(u"~/") ||
                          path.startsWith(u"$HOME/") || path.startsWith(u"${HOME}/");
    const QString p = path.startsWith(u'/') || fromHome ? expandHome(path, home) : current % u'/' % path;
    return u'/' % components(p).join(u'/');
}

std::optional<QString> pathEntry(const QString& path, const QString& home)
{
    QString p = u'/' % components(expandHome(path, home)).join(u'/');
    if (p.size() > 1 && p.endsWith(u'/'))
        p.chop(1);
    p = p.toLower();
    const QString h = normalizedHome(home);
    for (const QString& entry : entries()) {
        const QString e = (isAbsolute(entry) ? entry : h % u'/' % entry).toLower();
        if (p == e || p.startsWith(e % u'/'))
            return entry;
    }
    return std::nullopt;
}

QStringList visitedDirectories(const QString& command, const QString& current, const QString& home)
{
    const QRegularExpression changeDirectory = compiled(QStringLiteral(
        R"re((?:^|[;&|\n{(`"'])\s*(?:(?:if|then|else|elif|do|while|until|!|builtin|command)\s+)*(?:cd|chdir|pushd)\s+(?:(?:-[A-Za-z]+|--)\s+)*((?:"[^"]*"|'[^']*'|\$\{[^}]*\}|\\.|[^\s;|&)}"'\\])+))re"));
    const QRegularExpression toolFolder = compiled(QStringLiteral(
        R"re((?:^|[\s;&|(`"'])-C\s*((?:"[^"]*"|'[^']*'|\$\{[^}]*\}|\\.|[^\s;|&)}"'\\])+))re"));
    if (!changeDirectory.isValid() || !toolFolder.isValid())
        return {};
    QString cur = current;
    QStringList changes;
    const bool mayChangeFolder = command.contains(u"cd") || command.contains(u"chdir") || command.contains(u"pushd");
    for (auto it = mayChangeFolder ? changeDirectory.globalMatch(command) : QRegularExpressionMatchIterator();
         it.hasNext();) {
        const QString word = unquoteWord(it.next().captured(1));
        if (word.isEmpty() || isStackReference(word))
            continue;
        const QString target = resolve(word, cur, home);
        const qsizetype tilde = word.indexOf(u'~', 1);
        if (tilde > 0) {
            const QString alt = resolve(word.left(tilde), cur, home);
            changes << target << alt;
            cur = alt;
        } else {
            changes << target;
            cur = target;
        }
    }
    const QStringList dirs = QStringList{current} + changes;
    QStringList folders;
    for (auto it = command.contains(u"-C") ? toolFolder.globalMatch(command) : QRegularExpressionMatchIterator();
         it.hasNext();) {
        const QString word = unquoteWord(it.next().captured(1));
        if (word.isEmpty() || isStackReference(word))
            continue;
        for (const QString& d : dirs)
            folders << resolve(word, d, home);
    }
    return changes + folders;
}

QString foldDotDot(const QString& text)
{
    QString result = text.contains(u"/./") ? replaceAll(text, compiled(QStringLiteral(R"re(/\.(?=/))re")), QString())
                                           : text;
    // Both patterns below match only around a "/..".
    if (!result.contains(u"/.."))
        return result;
    const QRegularExpression namedThenUp = compiled(
        QStringLiteral(R"re(/(?!\.\.(?:/|$))[^/\s"'(),;|&<>]+/\.\.(?=[/\s"'(),;|&<>]|$))re"));
    const QRegularExpression bareThenUp =
        compiled(QStringLiteral(R"re((^|[\s"'=(,;|&<>{`@])(?!\.{1,2}(?:/|$))[^/\s"'(),;|&<>`]+/\.\./)re"));
    for (int pass = 0; pass < 64; ++pass) {
        if (namedThenUp.isValid()) {
            if (const auto match = namedThenUp.match(result); match.hasMatch()) {
                result.remove(match.capturedStart(0), match.capturedLength(0));
                continue;
            }
        }
        if (bareThenUp.isValid()) {
            if (const auto match = bareThenUp.match(result); match.hasMatch()) {
                result.replace(match.capturedStart(0), match.capturedLength(0), match.captured(1));
                continue;
            }
        }
        break;
    }
    return result;
}

QStringList commandVariants(const QString& command, const QString& home, const std::optional<QString>& previous)
{
    const QString a = unescaped(command);
    const QString b = withoutQuotes(a);
    const QString h = normalizedHome(home);
    QStringList variants;
    for (QString v : {a, b}) {
        if (previous) {
            if (v.contains(u"~-"))
                v = replaceKeepingGroup1(
                    v, compiled(QStringLiteral(R"re((^|[\s"'=(,;|&<>{@])~-(?=$|[/\s"'),;|&<>}]))re")), *previous);
            if (v.contains(u"OLDPWD"))
                v = replaceAll(v, compiled(QStringLiteral(R"re(\$\{OLDPWD\}|\$OLDPWD(?![A-Za-z0-9_]))re")),
                               *previous);
        }
        if (v.contains(u'~'))
            v = replaceKeepingGroup1(
                v, compiled(QStringLiteral(R"re((^|[\s"'=(,;|&<>{@])~(?=$|[/\s"'),;|&<>}]))re")), h);
        if (v.contains(u"HOME"))
            v = replaceAll(v, compiled(QStringLiteral(R"re(\$\{HOME\}|\$HOME(?![A-Za-z0-9_]))re")), h);
        variants << foldDotDot(collapseSlashes(v));
    }
    return variants;
}

bool isPathPosition(const QString& before, std::optional<QChar> next)
{
    if (next == u'/')
        return true;
    if (before.isEmpty())
        return false;
    const QChar last = before.back();
    auto isSeparator = [](QChar c) { return c == u';' || c == u'&' || c == u'|' || c == u'\n' || c == u'`'; };
    if (last == u'(') {
        if (before.size() >= 2 && before.at(before.size() - 2) == u'=')
            return true;
    } else if (!last.isSpace() && !isSeparator(last)) {
        return true;
    }
    qsizetype cut = -1;
    for (qsizetype i = before.size() - 1; i >= 0; --i) {
        const QChar c = before.at(i);
        if (isSeparator(c) || c == u'(' || c == u'{') {
            cut = i;
            break;
        }
    }
    const QStringView segment = QStringView(before).mid(cut + 1);
    QList<QStringView> words;
    qsizetype start = -1;
    for (qsizetype i = 0; i <= segment.size(); ++i) {
        const bool space = i == segment.size() || segment.at(i).isSpace();
        if (space && start >= 0) {
            words.append(segment.mid(start, i - start));
            start = -1;
        } else if (!space && start < 0) {
            start = i;
        }
    }
    qsizetype first = 0;
    while (first < words.size() && (prefixWords().contains(words.at(first).toString()) || isAssignment(words.at(first))))
        ++first;
    return first < words.size();
}

std::optional<QString> commandEntry(const QString& command, const QString& home, const QStringList& candidates)
{
    const QString h = normalizedHome(home);
    QStringList starts;
    for (const QString& candidate : candidates)
        if (!candidate.trimmed().isEmpty())
            starts << u'/' % components(expandHome(candidate, home)).join(u'/');
    const QString cur = starts.isEmpty() ? h : starts.first();
    const QStringList dirs = starts + visitedDirectories(command, cur, home);
    const QStringList variants =
        commandVariants(command, home, starts.isEmpty() ? std::nullopt : std::optional(starts.first()));

    QList<QStringList> dirParts;
    for (const QString& d : dirs)
        dirParts << components(d.toLower());

    // Every pattern of an entry below holds, as one run of text, either the
    // entry itself or its path relative to an ancestor of a folder, and each
    // of those ends in the entry's last name: an entry none of whose forms
    // appears in either variant cannot match, and its patterns are neither
    // built nor run. Where a variant or a form is not plain ASCII, lower
    // case may not agree with the patterns' case rules, and the patterns
    // run.
    const bool plain = std::all_of(variants.cbegin(), variants.cend(), [](const QString& v) { return isAscii(v); });
    QStringList lowered;
    if (plain)
        for (const QString& variant : variants)
            lowered << variant.toLower();
    const auto appears = [&](const QString& form) {
        return !isAscii(form) ||
               std::any_of(lowered.cbegin(), lowered.cend(), [&](const QString& v) { return v.contains(form); });
    };
    const auto mayMatch = [&](const QString& entry, const QString& full) {
        if (!plain)
            return true;
        const QString name = entry.mid(entry.lastIndexOf(u'/') + 1).toLower();
        if (!appears(name))
            return false;
        if (appears(entry.toLower()))
            return true;
        for (const QStringList& parts : dirParts) {
            QString ancestor = QStringLiteral("/");
            for (qsizetype k = 0; k <= parts.size(); ++k) {
                if (k > 0)
                    ancestor += parts.at(k - 1) % u'/';
                if (full.startsWith(ancestor) && full.size() > ancestor.size() && appears(full.mid(ancestor.size())))
                    return true;
            }
        }
        return false;
    };

    const QString upOne = QStringLiteral(R"re(\.\./+(?:\./+)*)re");
    for (const QString& entry : entries()) {
        const QString full = (isAbsolute(entry) ? entry : h % u'/' % entry).toLower();
        if (!mayMatch(entry, full))
            continue;
        const QString e = QRegularExpression::escape(entry);
        QStringList patterns;
        if (isAbsolute(entry)) {
            patterns << mentionStart % u"(?i:" % e % u')' % mentionEnd;
        } else {
            patterns << mentionStart % uR"re((?:~|\$HOME|\$\{HOME\}|(?i:)re" % QRegularExpression::escape(h) %
                            u"))?/?(?i:" % e % u')' % mentionEnd;
        }
        QStringList contextNames;
        for (const QStringList& parts : dirParts) {
            const qsizetype n = parts.size();
            for (qsizetype i = 0; i <= n; ++i) {
                QString ancestor = QStringLiteral("/");
                for (qsizetype k = 0; k < n - i; ++k)
                    ancestor += parts.at(k) % u'/';
                if (!full.startsWith(ancestor) || full.size() <= ancestor.size())
                    continue;
                const QString rel = full.mid(ancestor.size());
                const QString r = u"(?i:" % QRegularExpression::escape(rel) % u')';
                if (i == 0 && !rel.contains(u'/')) {
                    patterns << mentionStart % uR"re((?:\./+)+)re" % r % mentionEnd;
                    contextNames << r;
                    continue;
                }
                QString up;
                if (i == n)
                    up = u"(?:" % upOne % u"){" % QString::number(n) % u",}" % r;
                else
                    up = upOne.repeated(i) % r;
                patterns << mentionStart % uR"re((?:\./+)*)re" % up % mentionEnd;
            }
        }
        QString combined;
        for (const QString& pattern : patterns) {
            if (!combined.isEmpty())
                combined += u'|';
            combined += u"(?:" % pattern % u')';
        }
        const QRegularExpression any = compiled(combined);
        if (any.isValid())
            for (const QString& variant : variants)
                if (any.match(variant).hasMatch())
                    return entry;
        if (contextNames.isEmpty())
            continue;
        const QRegularExpression context =
            compiled(mentionStart % u'(' % contextNames.join(u'|') % u')' % mentionEndAhead);
        if (!context.isValid())
            continue;
        for (const QString& variant : variants) {
            for (auto it = context.globalMatch(variant); it.hasNext();) {
                const QRegularExpressionMatch match = it.next();
                const qsizetype end = match.capturedEnd(1);
                const std::optional<QChar> next = end < variant.size() ? std::optional(variant.at(end)) : std::nullopt;
                if (isPathPosition(variant.left(match.capturedStart(1)), next))
                    return entry;
            }
        }
    }
    return std::nullopt;
}

} // namespace pelmar::SensitivePaths
