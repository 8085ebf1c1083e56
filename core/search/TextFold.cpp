/*
 * Reduces text to comparable numbers, so that matchers can compare characters without regard to
 * case, accents or width. foldCharacter normalises one character, letters cuts the folded text
 * into numbered pieces, and foldScalar caches that pair of steps for single scalars. Characters of
 * several scalars go through a process-wide table, which spell reads to turn a number back into
 * text.
 */
#include "core/search/TextFold.h"

#include "core/base/Graphemes.h"

#include <QChar>
#include <QHash>
#include <QMutex>

#include <atomic>

namespace pelmar {

QString stripMarks(QStringView text)
{
    QString result;
    result.reserve(text.size());
    for (qsizetype i = 0; i < text.size();) {
        char32_t scalar = text[i].unicode();
        qsizetype width = 1;
        // A surrogate pair is judged as one scalar and kept or dropped whole. A lone surrogate is
        // judged by itself and, not being a mark, is kept.
        if (QChar::isHighSurrogate(scalar) && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            scalar = QChar::surrogateToUcs4(text[i], text[i + 1]);
            width = 2;
        }
        switch (QChar::category(scalar)) {
        case QChar::Mark_NonSpacing:
        case QChar::Mark_SpacingCombining:
        case QChar::Mark_Enclosing:
            break;
        default:
            result.append(text.mid(i, width));
        }
        i += width;
    }
    return result;
}

namespace TextFold {

namespace {

// Clusters of several scalars get numbers past the last scalar, shared by
// every thread so a letter folded on one matches the same letter on another.
struct Clusters {
    // Guards both containers below, which change together: the text at index n of `spelled` has
    // the number 0x110000 + n in `numbers`.
    QMutex mutex;
    QHash<QString, Letter> numbers;
    QStringList spelled;
};

Clusters& clusters()
{
    static Clusters table;
    return table;
}

// Lookup and insertion happen under one lock, so two threads meeting a new cluster agree on its
// number. The third distinct cluster gets 0x110002. Entries are not removed, which keeps numbers
// already handed out valid.
Letter clusterNumber(const QString& cluster)
{
    Clusters& table = clusters();
    QMutexLocker lock(&table.mutex);
    const auto found = table.numbers.constFind(cluster);
    if (found != table.numbers.cend())
        return *found;
    const Letter number = 0x110000 + Letter(table.spelled.size());
    table.numbers.insert(cluster, number);
    table.spelled.append(cluster);
    return number;
}

} // namespace

QString spell(Letter letter)
{
    if (letter <= 0x10FFFF)
        return QString::fromUcs4(&letter, 1);
    Clusters& table = clusters();
    QMutexLocker lock(&table.mutex);
    // A number that was not handed out gives an empty string, which isWordLetter tests for.
    return table.spelled.value(qsizetype(letter - 0x110000));
}

bool isLetterOrNumber(char32_t scalar)
{
    switch (QChar::category(scalar)) {
    case QChar::Letter_Uppercase:
    case QChar::Letter_Lowercase:
    case QChar::Letter_Titlecase:
    case QChar::Letter_Modifier:
    case QChar::Letter_Other:
    case QChar::Number_DecimalDigit:
    case QChar::Number_Letter:
    case QChar::Number_Other:
        return true;
    default:
        return false;
    }
}

bool isWordLetter(Letter letter)
{
    if (letter <= 0x10FFFF)
        return isLetterOrNumber(letter);
    const QString cluster = spell(letter);
    if (cluster.isEmpty())
        return false;
    const char32_t first = cluster.size() >= 2 && cluster[0].isHighSurrogate()
        ? QChar::surrogateToUcs4(cluster[0], cluster[1])
        : char32_t(cluster[0].unicode());
    return isLetterOrNumber(first);
}

QString foldCharacter(QStringView character)
{
    // ASCII needs no normalisation: 'A' is 65, and 65 + 32 is 97, 'a'.
    if (character.size() == 1 && character[0].unicode() < 0x80) {
        const char16_t c = character[0].unicode();
        return QString(QChar(c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c));
    }
    // Decomposition must come first: it splits "É" into "E" and U+0301, so that the mark can be
    // stripped and "E" lowered to "e".
    QString folded = stripMarks(character.toString().normalized(QString::NormalizationForm_KD)).toLower();
    // Lower-casing may bring a mark back ("İ" becomes "i" with a dot above);
    // strip it too, so folding a folded text changes nothing.
    for (const QChar c : folded) {
        if (c.unicode() >= 0x300)
            return stripMarks(folded.normalized(QString::NormalizationForm_KD));
    }
    return folded;
}

QList<Piece> letters(QStringView folded)
{
    QList<Piece> result;
    result.reserve(folded.size());
    bool simple = true;
    for (const QChar c : folded) {
        if (c.unicode() >= 0x300) {
            simple = false;
            break;
        }
    }
    // Below U+0300 there are no combining marks or surrogates, so each code unit becomes a piece
    // without a search for boundaries.
    if (simple) {
        for (const QChar c : folded)
            result.append({c.unicode(), isLetterOrNumber(c.unicode())});
        return result;
    }
    const QList<qsizetype> bounds = Graphemes::boundaries(folded);
    for (qsizetype b = 0; b + 1 < bounds.size(); ++b) {
        const QStringView cluster = folded.sliced(bounds[b], bounds[b + 1] - bounds[b]);
        const char32_t first = cluster.size() >= 2 && cluster[0].isHighSurrogate()
            ? QChar::surrogateToUcs4(cluster[0], cluster[1])
            : char32_t(cluster[0].unicode());
        const qsizetype firstWidth = first > 0xFFFF ? 2 : 1;
        // A lone scalar outside the BMP has size 2 and firstWidth 2, so it stands for itself. A
        // syllable of three jamo has size 3 against firstWidth 1, so it gets a cluster number.
        const Letter letter = cluster.size() == firstWidth ? Letter(first) : clusterNumber(cluster.toString());
        result.append({letter, isLetterOrNumber(first)});
    }
    return result;
}

namespace {

// A scalar's fold packed in 64 bits: bit 63 says it is known, bits 32-33 the
// count, bit 34 whether the piece is a word, the low 32 bits its letter.
quint64 packFold(char32_t scalar)
{
    char16_t units[2] = {char16_t(scalar), 0};
    qsizetype width = 1;
    if (scalar > 0xFFFF) {
        units[0] = QChar::highSurrogate(scalar);
        units[1] = QChar::lowSurrogate(scalar);
        width = 2;
    }
    const QList<Piece> pieces = letters(foldCharacter(QStringView(units, width)));
    // The known bit is set even for an empty fold, so a stored 0 can only mean "not computed yet".
    // 'A' packs to 0x8000000500000061: known, count 1, word, letter 'a'.
    quint64 packed = quint64(1) << 63;
    if (pieces.size() == 1)
        packed |= (quint64(1) << 32) | (pieces[0].isWord ? quint64(1) << 34 : 0) | pieces[0].letter;
    else if (pieces.size() > 1)
        packed |= quint64(2) << 32;
    return packed;
}

} // namespace

ScalarFold foldScalar(char32_t scalar)
{
    quint64 packed = 0;
    if (scalar <= 0xFFFF) {
        // Filled on first use; two threads folding the same scalar at once
        // store the same value.
        static std::atomic<quint64> table[0x10000];
        // Relaxed order is enough because the whole fold sits in this one word; no other memory
        // has to become visible with it.
        packed = table[scalar].load(std::memory_order_relaxed);
        if (!packed) {
            packed = packFold(scalar);
            table[scalar].store(packed, std::memory_order_relaxed);
        }
    } else {
        // Each thread keeps its own map, so no lock is needed here; cluster numbers inside the
        // values still agree, as their table is shared.
        thread_local QHash<char32_t, quint64> supplementary;
        const auto found = supplementary.constFind(scalar);
        if (found != supplementary.cend()) {
            packed = *found;
        } else {
            packed = packFold(scalar);
            supplementary.insert(scalar, packed);
        }
    }
    ScalarFold result;
    result.count = quint8((packed >> 32) & 3);
    result.piece = {Letter(packed & 0xFFFFFFFFu), ((packed >> 34) & 1) != 0};
    return result;
}

} // namespace TextFold

} // namespace pelmar
