/*
 * Builds one text from a stream of speech results that may revise, repeat or follow one another.
 * hear() decides what each result does to the phrase in progress, settle() moves that phrase
 * behind the settled ones, and text() joins both to the text that was there before.
 */
#include "core/agents/DictatedText.h"

#include "core/base/Graphemes.h"

#include <QRegularExpression>
#include <QStringList>

namespace pelmar {

QString DictatedText::wordKey(const QString& text)
{
    QString key;
    const QString lower = text.toLower();
    key.reserve(lower.size());
    // Walking whole code points keeps letters outside the basic plane. "Hello, World!" becomes
    // "helloworld", so case, spaces and punctuation do not matter in comparisons.
    for (char32_t c : lower.toUcs4())
        if (QChar::isLetterOrNumber(c))
            key.append(QStringView(QChar::fromUcs4(c)));
    return key;
}

QString DictatedText::firstWordKey(const QString& text)
{
    static const QRegularExpression whitespace(QStringLiteral("\\s+"),
        QRegularExpression::UseUnicodePropertiesOption);
    const QStringList words = text.split(whitespace, Qt::SkipEmptyParts);
    return words.isEmpty() ? QString() : wordKey(words.first());
}

void DictatedText::settle()
{
    if (hearing.isEmpty())
        return;
    settled = settled.isEmpty() ? hearing : settled + u' ' + hearing;
    hearing.clear();
}

void DictatedText::hear(const QString& result, bool isFinal)
{
    const QString heard = result.trimmed();
    if (!heard.isEmpty()) {
        // After "call me tomorrow", a shorter "call me" is a correction and replaces it, while
        // "and" starts a new phrase, so the old one is settled first.
        if (!settled.isEmpty() && wordKey(heard).startsWith(wordKey(settled))) {
            // The recogniser restarted and repeats the settled words.
            settled.clear();
        } else if (!hearing.isEmpty() && Graphemes::count(heard) < Graphemes::count(hearing)
            && firstWordKey(heard) != firstWordKey(hearing)) {
            // A shorter result with another first word: a new phrase began.
            settle();
        }
        hearing = heard;
    }
    // An empty final result still settles the phrase heard so far.
    if (isFinal)
        settle();
}

QString DictatedText::text() const
{
    QString spoken = settled;
    if (!hearing.isEmpty())
        spoken = spoken.isEmpty() ? hearing : spoken + u' ' + hearing;
    if (spoken.isEmpty())
        return before;
    if (before.isEmpty())
        return spoken;
    if (before.back().isSpace())
        return before + spoken;
    return before + u' ' + spoken;
}

} // namespace pelmar
