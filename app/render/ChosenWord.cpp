#include "app/render/ChosenWord.h"

namespace pelmar {

QStringList ChosenWord::split(const QString& text)
{
    QStringList words;
    const qsizetype n = text.size();
    qsizetype i = 0;
    while (i < n) {
        const qsizetype start = i;
        // The leading spaces of the whole text form a word by themselves;
        // otherwise a word is its non-space run and the spaces after it.
        if (start == 0 && text[0].isSpace()) {
            while (i < n && text[i].isSpace())
                ++i;
        } else {
            while (i < n && !text[i].isSpace())
                ++i;
            while (i < n && text[i].isSpace())
                ++i;
        }
        words.append(text.mid(start, i - start));
    }
    return words;
}

} // namespace pelmar
