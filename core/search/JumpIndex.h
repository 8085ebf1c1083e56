#pragma once

// The index of one answer's message hits, built once when the answer is
// taken and read by the ranking on every keystroke. Only
// core/search/Jump*.cpp include this.

#include "core/search/JumpFold.h"

#include <QHash>

#include <vector>

namespace pelmar::Jump {

struct MessageHits::Index {
    struct Text {
        quint32 start; // into the letters
        quint32 size;
        quint32 firstWord; // into words
        quint32 wordCount;
        quint64 mask;
    };
    struct Word {
        quint32 start;
        quint32 size;
    };
    QList<MessageHit> hits;
    // Every snippet folded, one after another: one byte per letter while the
    // answer uses at most 255 letters (code 0 is the space between words),
    // else the letters themselves.
    std::vector<quint8> narrow;
    std::vector<Letter> wide;
    bool isNarrow = true;
    std::vector<Letter> alphabet{Letter(u' ')};
    QHash<Letter, quint8> codes{{Letter(u' '), quint8(0)}};
    std::vector<Text> texts;
    // Each snippet's words as numbers into the answer's distinct words:
    // text repeats its words, and a word scores the same wherever it stands.
    std::vector<quint32> words;
    // Where each distinct word first stands in the letters, and its letters.
    std::vector<Word> distinct;
    std::vector<quint64> distinctMasks;
    // For each hit, the first hit with the same row id, so a hit already
    // ranked is not listed again under another copy of it.
    std::vector<quint32> firstOfId;
};

// A bit per letter (a-z, 0-9, and every other letter sharing the rest by
// number): a text lacking a bit of the needle cannot hold the needle.
inline quint64 letterBit(Letter c)
{
    if (c >= u'a' && c <= u'z')
        return quint64(1) << (c - u'a');
    if (c >= u'0' && c <= u'9')
        return quint64(1) << (26 + (c - u'0'));
    return quint64(1) << (36 + c % 28);
}

} // namespace pelmar::Jump
