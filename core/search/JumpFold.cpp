// Folding: texts to lower-case letters and digits with the characters they
// came from, kept by text; the query's tokens; and the matched stretches of
// a title.

#include "core/search/Jump.h"

#include "core/search/JumpFold.h"

#include <QHash>

#include <algorithm>

namespace pelmar::Jump {

namespace {

std::shared_ptr<const Fold> foldWithWords(const QString& text)
{
    auto fold = std::make_shared<Fold>();
    fold->folded = foldAnew(text);
    const QList<Letter>& letters = fold->folded.letters;
    for (qsizetype i = 0; i < letters.size();) {
        qsizetype j = i;
        while (j < letters.size() && letters[j] != u' ')
            ++j;
        fold->words.append({i, j - i});
        i = j + 1;
    }
    return fold;
}

} // namespace

FoldedText foldAnew(QStringView text)
{
    FoldedText result;
    result.letters.reserve(text.size());
    result.origins.reserve(text.size());
    foldInto(text, [&](Letter letter, qsizetype origin) {
        result.letters.append(letter);
        result.origins.append(origin);
    });
    return result;
}

std::shared_ptr<const Fold> cachedFold(const QString& text)
{
    struct Kept {
        QString text; // holds the buffer, so its address names this text
        std::shared_ptr<const Fold> fold;
    };
    thread_local QHash<const QChar*, Kept> byBuffer;
    thread_local QHash<QString, std::shared_ptr<const Fold>> byText;
    // The same hits come back on every keystroke, sharing their buffers:
    // the buffer's address finds them without hashing the text. Only owned
    // buffers qualify; raw data may change under the same address.
    const bool owned = text.data_ptr().isMutable();
    if (owned) {
        if (const auto found = byBuffer.constFind(text.constData());
            found != byBuffer.cend() && found->text.size() == text.size())
            return found->fold;
    }
    // Texts made anew for each call (short forms, titles) only pass through
    // the address table; clearing it costs a re-hash, never a re-fold.
    if (byBuffer.size() >= 300'000)
        byBuffer.clear();
    if (byText.size() >= 500'000)
        byText.clear();
    std::shared_ptr<const Fold> fold;
    if (const auto found = byText.constFind(text); found != byText.cend()) {
        fold = *found;
    } else {
        fold = foldWithWords(text);
        byText.insert(text, fold);
    }
    if (owned)
        byBuffer.insert(text.constData(), Kept{text, fold});
    return fold;
}

QString FoldedText::text() const
{
    QString result;
    result.reserve(letters.size());
    for (const Letter letter : letters)
        result.append(TextFold::spell(letter));
    return result;
}

FoldedText fold(QStringView text)
{
    return cachedFold(text.toString())->folded;
}

QStringList tokens(QStringView query)
{
    QStringList result;
    QString word;
    for (const Letter letter : foldAnew(query).letters) {
        if (letter == u' ') {
            if (!word.isEmpty())
                result.append(std::exchange(word, {}));
            continue;
        }
        word.append(TextFold::spell(letter));
    }
    if (!word.isEmpty())
        result.append(word);
    return result;
}

QList<Run> highlight(const QString& text, const QString& query)
{
    const QStringList words = tokens(query);
    if (words.isEmpty() || text.isEmpty())
        return {Run{text, false}};
    const FoldedText folded = foldAnew(text);
    const QList<qsizetype> bounds = Graphemes::boundaries(text);
    const qsizetype count = bounds.size() - 1;
    QList<bool> marks(count, false);
    for (const QString& token : words) {
        const QList<Letter> needle = cachedFold(token)->folded.letters;
        const qsizetype m = needle.size();
        if (m == 0)
            continue;
        for (qsizetype u = 0; u + m <= folded.letters.size();) {
            if (std::equal(needle.cbegin(), needle.cend(), folded.letters.cbegin() + u)) {
                for (qsizetype k = u; k < u + m; ++k) {
                    if (folded.origins[k] >= 0)
                        marks[folded.origins[k]] = true;
                }
                u += m;
            } else {
                ++u;
            }
        }
    }
    QList<Run> runs;
    for (qsizetype k = 0; k < count; ++k) {
        const QStringView character = QStringView(text).sliced(bounds[k], bounds[k + 1] - bounds[k]);
        if (runs.isEmpty() || runs.last().matched != marks[k])
            runs.append(Run{QString(), marks[k]});
        runs.last().text.append(character);
    }
    return runs;
}

} // namespace pelmar::Jump
