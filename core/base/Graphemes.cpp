#include "core/base/Graphemes.h"

#include <unicode/brkiter.h>
#include <unicode/uchar.h>
#include <unicode/utext.h>

#include <memory>

namespace pelmar::Graphemes {

namespace {

// Text below U+0300 has no combining marks, joiners or emoji sequences: each
// code unit is a cluster, except that CR LF stays together.
bool isSimple(QStringView text)
{
    for (const QChar c : text) {
        if (c.unicode() >= 0x300)
            return false;
    }
    return true;
}

// ICU's character iterator, created once per thread (creating one loads its
// rules, which costs far more than iterating).
icu::BreakIterator* iteratorFor(QStringView text)
{
    thread_local std::unique_ptr<icu::BreakIterator> iterator = [] {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::BreakIterator> it(icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
        return U_SUCCESS(status) ? std::move(it) : nullptr;
    }();
    if (!iterator)
        return nullptr;
    UErrorCode status = U_ZERO_ERROR;
    UText ut = UTEXT_INITIALIZER;
    utext_openUChars(&ut, reinterpret_cast<const UChar*>(text.utf16()), text.size(), &status);
    if (U_FAILURE(status))
        return nullptr;
    iterator->setText(&ut, status);
    // The iterator keeps its own clone of the UText; ours can go.
    utext_close(&ut);
    return U_SUCCESS(status) ? iterator.get() : nullptr;
}

template <typename Visit>
void forEachBoundary(QStringView text, Visit&& visit)
{
    if (isSimple(text)) {
        for (qsizetype i = 0; i < text.size(); ++i) {
            if (!(i > 0 && text[i] == u'\n' && text[i - 1] == u'\r')) {
                if (!visit(i))
                    return;
            }
        }
        visit(text.size());
        return;
    }
    icu::BreakIterator* it = iteratorFor(text);
    if (!it) {
        // Without ICU's rules, fall back to code points.
        for (qsizetype i = 0; i < text.size(); ++i) {
            if (!(i > 0 && text[i].isLowSurrogate() && text[i - 1].isHighSurrogate())) {
                if (!visit(i))
                    return;
            }
        }
        visit(text.size());
        return;
    }
    for (int32_t b = it->first(); b != icu::BreakIterator::DONE; b = it->next()) {
        if (!visit(qsizetype(b)))
            return;
    }
}

} // namespace

qsizetype count(QStringView text)
{
    if (text.isEmpty())
        return 0;
    qsizetype n = -1;
    forEachBoundary(text, [&](qsizetype) {
        ++n;
        return true;
    });
    return n;
}

QList<qsizetype> boundaries(QStringView text)
{
    QList<qsizetype> result;
    if (text.isEmpty()) {
        result.append(0);
        return result;
    }
    forEachBoundary(text, [&](qsizetype b) {
        result.append(b);
        return true;
    });
    return result;
}

qsizetype nextBoundary(QStringView text, qsizetype offset)
{
    if (offset >= text.size())
        return text.size();
    if (isSimple(text))
        return (text[offset] == u'\r' && offset + 1 < text.size() && text[offset + 1] == u'\n') ? offset + 2 : offset + 1;
    if (icu::BreakIterator* it = iteratorFor(text)) {
        const int32_t next = it->following(int32_t(offset));
        return next == icu::BreakIterator::DONE ? text.size() : qsizetype(next);
    }
    return offset + 1;
}

QStringView prefix(QStringView text, qsizetype n)
{
    if (n <= 0)
        return text.first(0);
    qsizetype seen = -1;
    qsizetype end = text.size();
    forEachBoundary(text, [&](qsizetype b) {
        if (++seen == n) {
            end = b;
            return false;
        }
        return true;
    });
    return text.first(end);
}

bool standsAlone(char32_t scalar)
{
    if (scalar < 0x300)
        return scalar != u'\r';
    if (scalar > 0x10FFFF || (scalar >= 0xD800 && scalar <= 0xDFFF))
        return false;
    switch (u_getIntPropertyValue(UChar32(scalar), UCHAR_GRAPHEME_CLUSTER_BREAK)) {
    case U_GCB_OTHER:
    case U_GCB_CONTROL:
    case U_GCB_LF:
        return true;
    default:
        return false;
    }
}

} // namespace pelmar::Graphemes
