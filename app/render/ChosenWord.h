#pragma once

#include <QString>
#include <QStringList>

namespace pelmar {

// One word of a message text as the selection across messages sees it: its
// UTF-16 offset in the text the message shows (unique within that text) and
// its characters with the white space after it.
struct ChosenWord {
    qsizetype id = 0;
    QString text;

    bool operator==(const ChosenWord&) const = default;

    // The text cut into words: each a run of non-space characters with the
    // white space that follows it; white space at the very start is a word
    // of its own. The words join back to the text.
    static QStringList split(const QString& text);
};

} // namespace pelmar
