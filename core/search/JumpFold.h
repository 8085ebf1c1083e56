#pragma once

// Folding as the jump palette's files share it: the folded letters of a
// text with its words, and the fold kept by text. Only core/search/Jump*.cpp
// include this.

#include "core/search/Jump.h"

#include "core/base/Graphemes.h"

#include <memory>
#include <utility>

namespace pelmar::Jump {

using Letter = TextFold::Letter;

struct Span {
    const Letter* data = nullptr;
    qsizetype size = 0;
};

// A folded text with the spans of its words. Folding runs on every
// keystroke over the same snippets and names, so folds are kept by text;
// the kept fold is exactly what folding anew gives.
struct Fold {
    FoldedText folded;
    QList<std::pair<qsizetype, qsizetype>> words;

    Span span() const { return {folded.letters.constData(), folded.letters.size()}; }
    Span word(qsizetype i) const { return {folded.letters.constData() + words[i].first, words[i].second}; }
};

// Folds a text, handing each letter to `emit` with its origin (−1 for the
// space between words).
template <typename Emit>
void foldInto(QStringView text, Emit&& emit)
{
    bool pending = false;
    qsizetype count = 0;
    const auto appendPiece = [&](qsizetype position, const TextFold::Piece& piece) {
        if (!piece.isWord) {
            pending = true;
            return;
        }
        if (pending && count > 0) {
            emit(Letter(u' '), qsizetype(-1));
            ++count;
        }
        pending = false;
        emit(piece.letter, position);
        ++count;
    };
    const auto appendCluster = [&](qsizetype position, QStringView character) {
        for (const TextFold::Piece& piece : TextFold::letters(TextFold::foldCharacter(character)))
            appendPiece(position, piece);
    };
    bool simple = true;
    for (const QChar c : text) {
        if (c.unicode() >= 0x80 || c == u'\r') {
            simple = false;
            break;
        }
    }
    if (simple) {
        // ASCII without CR: each unit is one character and folds alone.
        for (qsizetype p = 0; p < text.size(); ++p) {
            char16_t c = text[p].unicode();
            const bool word = (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z');
            if (!word) {
                pending = true;
                continue;
            }
            if (c <= u'Z' && c >= u'A')
                c += 32;
            appendPiece(p, {Letter(c), true});
        }
        return;
    }
    // Between two scalars that stand alone there is always a cluster
    // boundary: such scalars fold one by one from a table, and only the
    // stretches between those boundaries (marks, joiners, flags, CR LF, Hangul)
    // are segmented and folded in full.
    const auto scalarAt = [&](qsizetype i, qsizetype& width) -> char32_t {
        const QChar c = text[i];
        if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            width = 2;
            return QChar::surrogateToUcs4(c, text[i + 1]);
        }
        width = 1;
        return c.unicode();
    };
    const auto standsAlone = [&](qsizetype i, qsizetype& width, char32_t& scalar) {
        const char16_t unit = text[i].unicode();
        if (unit < 0x80) {
            width = 1;
            scalar = unit;
            return unit != u'\r';
        }
        scalar = scalarAt(i, width);
        return Graphemes::standsAlone(scalar);
    };
    qsizetype character = 0;
    for (qsizetype i = 0; i < text.size();) {
        qsizetype width = 1;
        char32_t first = 0;
        bool previousAlone = standsAlone(i, width, first);
        qsizetype end = i + width;
        while (end < text.size()) {
            char32_t next = 0;
            const bool alone = standsAlone(end, width, next);
            if (previousAlone && alone)
                break;
            previousAlone = alone;
            end += width;
        }
        const QStringView stretch = text.sliced(i, end - i);
        if (previousAlone && stretch.size() == 1 && first < 0x80) {
            // A lone ASCII character: itself, lower-cased, when a letter or digit.
            char16_t c = char16_t(first);
            if (c <= u'Z' && c >= u'A')
                c += 32;
            if ((c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9'))
                appendPiece(character, {Letter(c), true});
            else
                pending = true;
            ++character;
        } else if (previousAlone && stretch.size() == (first > 0xFFFF ? 2 : 1)) {
            const TextFold::ScalarFold folded = TextFold::foldScalar(first);
            if (folded.count == 1)
                appendPiece(character, folded.piece);
            else if (folded.count == 0)
                pending = true;
            else
                appendCluster(character, stretch);
            ++character;
        } else {
            const QList<qsizetype> bounds = Graphemes::boundaries(stretch);
            for (qsizetype k = 0; k + 1 < bounds.size(); ++k)
                appendCluster(character++, stretch.sliced(bounds[k], bounds[k + 1] - bounds[k]));
        }
        i = end;
    }
}

FoldedText foldAnew(QStringView text);
// The fold of a text with its words, kept for the next keystroke.
std::shared_ptr<const Fold> cachedFold(const QString& text);

} // namespace pelmar::Jump
