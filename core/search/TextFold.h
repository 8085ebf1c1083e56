#pragma once

#include <QList>
#include <QString>
#include <QStringView>

namespace pelmar {

// The text without its combining marks (general categories Mn, Mc and Me);
// every other character stays, in order. After a compatibility
// decomposition this drops accents: "e" + U+0301 becomes "e".
QString stripMarks(QStringView text);

// Folding shared by the matchers: one user-perceived character at a time,
// reduced to what a search should not tell apart (case, accents, width).
namespace TextFold {

// A folded character as one comparable number: the scalar itself when the
// character is one scalar; a number above U+10FFFF standing for the whole
// cluster otherwise (the same cluster always gets the same number).
using Letter = char32_t;

// One character's fold: compatibility decomposition, marks stripped, lower
// case. May be empty ("´") or longer than the character ("ﬁ" gives "fi").
QString foldCharacter(QStringView character);

// The letters of a folded text, one per user-perceived character.
struct Piece {
    Letter letter;
    // True when the character is a letter or a number.
    bool isWord;
};
QList<Piece> letters(QStringView folded);

// The fold of one scalar that is a character of its own, as
// letters(foldCharacter(scalar)) gives it: no letter, one letter, or (for
// ligatures and the like) several, which the caller folds in full. Kept per
// scalar, since folding one takes a normalisation.
struct ScalarFold {
    quint8 count = 0; // 0, 1, or 2 for "several"
    Piece piece{0, false};
};
ScalarFold foldScalar(char32_t scalar);

// The text of a letter.
QString spell(Letter letter);

// Whether a single scalar is a letter or a number.
bool isLetterOrNumber(char32_t scalar);
// Whether a letter belongs to a word: a cluster by its first scalar, so a
// syllable of several scalars does and an emoji sequence does not.
bool isWordLetter(Letter letter);

} // namespace TextFold

} // namespace pelmar
