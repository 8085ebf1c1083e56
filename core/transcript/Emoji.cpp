#include "core/transcript/Emoji.h"

#include "core/base/Graphemes.h"


#include <unicode/uchar.h>

namespace pelmar::Chat {

namespace {

// Walks the Unicode scalars of UTF-16 text; a lone surrogate reads as itself.
struct Scalars {
    QStringView text;
    qsizetype at = 0;
    bool hasNext() const { return at < text.size(); }
    char32_t next()
    {
        const QChar c = text[at++];
        if (c.isHighSurrogate() && at < text.size() && text[at].isLowSurrogate())
            return QChar::surrogateToUcs4(c, text[at++]);
        return c.unicode();
    }
};

} // namespace

bool hasEmojiMark(QStringView text)
{
    Scalars it{text};
    while (it.hasNext()) {
        const char32_t c = it.next();
        if (c == 0x20E3 || c == 0xFE0F || (c >= 0x1F1E6 && c <= 0x1F1FF))
            return true;
    }
    return false;
}

bool isEmojiCharacter(QStringView character)
{
    Scalars it{character};
    int scalars = 0;
    char32_t first = 0;
    bool presentation = false;
    while (it.hasNext()) {
        const char32_t c = it.next();
        if (scalars++ == 0)
            first = c;
        presentation = presentation || u_hasBinaryProperty(UChar32(c), UCHAR_EMOJI_PRESENTATION);
    }
    if (presentation)
        return true;
    return scalars >= 2 && u_hasBinaryProperty(UChar32(first), UCHAR_EMOJI) && hasEmojiMark(character);
}

bool mayBeSingleEmoji(QStringView text)
{
    // Two ASCII characters that are not white space are a pair the full
    // test refuses: found before trimming, which reads the text's far end
    // as well.
    qsizetype first = 0;
    while (first < text.size() && text[first].isSpace())
        ++first;
    if (first + 1 < text.size()) {
        const QChar a = text[first], b = text[first + 1];
        if (a.unicode() < 0x80 && b.unicode() < 0x80 && !b.isSpace())
            return false;
    }
    return true;
}

bool isSingleEmoji(QStringView text)
{
    if (!mayBeSingleEmoji(text))
        return false;
    text = text.trimmed();
    // The longest emoji sequences take a few dozen UTF-16 units; anything
    // longer is more than one character without asking ICU.
    if (text.isEmpty() || text.size() > 64)
        return false;
    // Two neighbouring ASCII units other than CR LF always have a cluster
    // boundary between them: most texts are settled here without ICU.
    for (qsizetype i = 0; i + 1 < text.size(); ++i) {
        const char16_t a = text[i].unicode();
        const char16_t b = text[i + 1].unicode();
        if (a < 0x80 && b < 0x80 && !(a == u'\r' && b == u'\n'))
            return false;
    }
    if (Graphemes::count(text) != 1)
        return false;
    return isEmojiCharacter(text);
}

} // namespace pelmar::Chat
