#include "core/localexec/Patterns.h"

#include <QHash>

#include <unordered_map>

namespace pelmar::Patterns {

QRegularExpression compiled(const QString& pattern, QRegularExpression::PatternOptions options)
{
    struct Key {
        QString pattern;
        int options;
        bool operator==(const Key&) const = default;
    };
    struct KeyHash {
        size_t operator()(const Key& key) const { return qHash(key.pattern) ^ size_t(key.options); }
    };
    // Bounded: the relative patterns depend on the folders commands name, so
    // the set is open-ended; starting afresh now and then costs little.
    thread_local std::unordered_map<Key, QRegularExpression, KeyHash> cache;
    constexpr size_t limit = 2048;
    const Key key{pattern, int(options | QRegularExpression::UseUnicodePropertiesOption)};
    if (auto it = cache.find(key); it != cache.end())
        return it->second;
    if (cache.size() >= limit)
        cache.clear();
    QRegularExpression expression(pattern, QRegularExpression::PatternOptions(key.options));
    expression.optimize();
    return cache.emplace(key, std::move(expression)).first->second;
}

QString replaceAll(const QString& text, const QRegularExpression& pattern,
                   const std::function<QString(const QRegularExpressionMatch&)>& replacement)
{
    if (!pattern.isValid())
        return text;
    QString result;
    qsizetype last = 0;
    auto it = pattern.globalMatch(text);
    if (!it.hasNext())
        return text;
    while (it.hasNext()) {
        const QRegularExpressionMatch match = it.next();
        result += QStringView(text).mid(last, match.capturedStart(0) - last);
        result += replacement(match);
        last = match.capturedEnd(0);
    }
    result += QStringView(text).mid(last);
    return result;
}

QString replaceAll(const QString& text, const QRegularExpression& pattern, const QString& replacement)
{
    return replaceAll(text, pattern, [&](const QRegularExpressionMatch&) -> QString { return replacement; });
}

QString replaceKeepingGroup1(const QString& text, const QRegularExpression& pattern, const QString& after)
{
    return replaceAll(text, pattern,
                      [&](const QRegularExpressionMatch& match) -> QString { return match.captured(1) + after; });
}

} // namespace pelmar::Patterns
