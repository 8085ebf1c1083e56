#pragma once

#include <QString>

namespace pelmar {

// Merges a live speech recogniser's results into the message being written:
// the text from before dictation, the words already settled, and the words
// being heard now, which every new result replaces.
struct DictatedText {
    QString before;
    QString settled;
    QString hearing;

    DictatedText() = default;
    explicit DictatedText(QString textBefore) : before(std::move(textBefore)) {}

    // Takes one recognition result; a final one settles what was heard.
    void hear(const QString& result, bool isFinal);
    // Moves what is being heard to the end of the settled words.
    void settle();
    // The full text to show.
    QString text() const;

    // Lower-cased letters and numbers only.
    static QString wordKey(const QString& text);
    static QString firstWordKey(const QString& text);

    bool operator==(const DictatedText&) const = default;
};

} // namespace pelmar
