/*
 * Finds badge letters by a chain of attempts, each answering none to hand on to the next. Words
 * are tried before single characters, and at both stages the text without its bracketed notes
 * comes before the raw name, so a note supplies letters only when nothing outside it can.
 */
#include "core/account/AccountInitials.h"

#include "core/base/Graphemes.h"

#include <QRegularExpression>

#include <optional>

namespace pelmar::AccountInitials {

namespace {

const QRegularExpression& bracketedParts()
{
    // The closing bracket is optional, so an unclosed note runs to the end of the text. Openers
    // and closers needn't match in kind, and nesting isn't followed: "(a(b)c)" leaves "c)".
    static const QRegularExpression pattern(
        QStringLiteral(u"[(\\[{（［｛【〔][^)\\]}）］｝】〕]*[)\\]}）］｝】〕]?"));
    return pattern;
}

const QRegularExpression& wordRuns()
{
    // Apostrophes and hyphens continue a word but can't start one, so "Jean-Luc" is one word and
    // gives one letter.
    static const QRegularExpression pattern(QStringLiteral(u"[\\p{L}\\p{N}][\\p{L}\\p{N}\\p{M}'’-]*"));
    return pattern;
}

const QRegularExpression& punctuationOnly()
{
    // "\z" is the very end of the text, where "$" would also match before a final newline.
    static const QRegularExpression pattern(QStringLiteral(u"^[\\p{P}\\p{Z}\\p{C}\\p{M}]+\\z"));
    return pattern;
}

QString firstCharacter(QStringView text)
{
    return Graphemes::prefix(text, 1).toString();
}

std::optional<QString> fromWords(const QString& text)
{
    QStringList words;
    for (const QRegularExpressionMatch& match : wordRuns().globalMatch(text))
        words.append(match.captured());
    if (words.isEmpty())
        return std::nullopt;
    QString result = firstCharacter(words.first());
    // A single word gives one letter; "Anna Maria Berg" gives "AB".
    if (words.size() >= 2)
        result += firstCharacter(words.last());
    if (result.isEmpty())
        return std::nullopt;
    return result.toUpper();
}

std::optional<QString> firstUsable(const QString& text)
{
    const QList<qsizetype> bounds = Graphemes::boundaries(text);
    // Neighbouring bounds enclose one character, so the loop stops one short of the last; an empty
    // list runs no pass.
    for (qsizetype i = 0; i + 1 < bounds.size(); ++i) {
        const QString character = text.mid(bounds[i], bounds[i + 1] - bounds[i]);
        if (!punctuationOnly().match(character).hasMatch())
            return character.toUpper();
    }
    return std::nullopt;
}

} // namespace

QString initials(const QString& name)
{
    QString cleaned = name;
    // A blank takes the note's place so that its neighbours stay apart: "Ann(x)Lee" becomes two
    // words, not "AnnLee".
    cleaned.replace(bracketedParts(), QStringLiteral(" "));
    if (std::optional<QString> result = fromWords(cleaned))
        return *result;
    if (std::optional<QString> result = fromWords(name))
        return *result;
    if (std::optional<QString> result = firstUsable(cleaned))
        return *result;
    if (std::optional<QString> result = firstUsable(name))
        return *result;
    return QStringLiteral("?");
}

} // namespace pelmar::AccountInitials
