#include "core/diagnostics/RecentActivity.h"

#include "core/base/LockedBox.h"

#include <QDir>
#include <QList>
#include <QRegularExpression>

namespace pelmar::RecentActivity {

namespace {

struct Pattern {
    QRegularExpression expression;
    QString replacement;
};

// Applied in order: an address's query, a value after a secret-looking key
// (also one joined to other words by "_", "-" or ".", such as
// "network_token", whose last word is secret-looking), a bearer credential,
// a JSON Web Token, any long opaque run that is not a UUID.
const QList<Pattern>& activityPatterns()
{
    static const QList<Pattern> list = [] {
        const std::pair<const char*, const char*> rows[] = {
            {R"(((?:https?|wss?)://[^\s?#"'<>]+)\?[^\s"'<>]*)", R"(\1?***)"},
            {R"((?i)\b((?:[a-z0-9]+[_.-])*(?:access_token|refresh_token|id_token|token|api_?key|secret|password))(["']?\s*[:=]\s*["']?)[^\s"'&,;]+)",
             R"(\1\2***)"},
            {R"((?i)\bBearer\s+\S+)", "Bearer ***"},
            {R"(\beyJ[A-Za-z0-9_-]+\.[A-Za-z0-9_-]+\.[A-Za-z0-9_-]*)", "***"},
            {R"(\b(?![0-9a-fA-F]{8}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{12}\b)[A-Za-z0-9_\-]{32,})",
             "***"},
        };
        QList<Pattern> built;
        for (const auto& [pattern, replacement] : rows) {
            QRegularExpression expression(QString::fromUtf8(pattern),
                                          QRegularExpression::UseUnicodePropertiesOption);
            if (!expression.isValid())
                continue;
            expression.optimize();
            built.append({expression, QString::fromUtf8(replacement)});
        }
        return built;
    }();
    return list;
}

LockedBox<QStringList>& store()
{
    static LockedBox<QStringList> box;
    return box;
}

// Line breaks: LF, VT, FF, CR, NEL, LS, PS; a CR LF pair gives an empty piece
// that is dropped with the other empty ones.
QString flatten(const QString& text)
{
    static const QRegularExpression breaks(QStringLiteral("[\\x{0A}-\\x{0D}\\x{85}\\x{2028}\\x{2029}]"));
    return text.split(breaks, Qt::SkipEmptyParts).join(u' ');
}

} // namespace

QString hideHome(const QString& text, QString home)
{
    while (home.size() > 1 && home.endsWith(u'/'))
        home.chop(1);
    if (home.size() <= 1)
        return text;
    const QRegularExpression pattern(QRegularExpression::escape(home) + QStringLiteral(R"((?![\w-]|\.[\w-]))"),
                                     QRegularExpression::UseUnicodePropertiesOption);
    if (!pattern.isValid())
        return text;
    QString result = text;
    result.replace(pattern, QStringLiteral("~"));
    return result;
}

QString redact(const QString& text)
{
    QString result = hideHome(text, QDir::homePath());
    for (const Pattern& pattern : activityPatterns())
        result.replace(pattern.expression, pattern.replacement);
    return result;
}

void record(const QString& text, const QDateTime& time)
{
    const QString line = redact(flatten(text));
    store().withLock([&](QStringList& lines) {
        lines.append(time.toUTC().toString(Qt::ISODateWithMs) + u' ' + line);
        while (lines.size() > limit)
            lines.removeFirst();
    });
}

QStringList lines()
{
    return store().get();
}

} // namespace pelmar::RecentActivity
