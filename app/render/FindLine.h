#pragma once

#include <QList>
#include <QString>
#include <QStringView>

#include <optional>

namespace pelmar {

// Find in chat, as it reaches one message: the needle (already lower-cased
// by the find bar) and which of the message's matches is the current one;
// none when the current match lies in another message.
struct FindMarks {
    QString needle;
    std::optional<int> current;

    bool operator==(const FindMarks&) const = default;
};

// A range of UTF-16 units.
struct TextRange {
    qsizetype location = 0;
    qsizetype length = 0;

    qsizetype end() const { return location + length; }
    bool operator==(const TextRange&) const = default;
};

// The matches of the needle in one line of rendered text, and which of them
// is current. Runs of the line (a link, a bold word) are cut into marked
// pieces by `pieces`, so a match that crosses runs is marked in each alike.
struct FindLine {
    enum class Mark { none, match, current };

    struct Piece {
        QString text;
        Mark mark = Mark::none;
        bool operator==(const Piece&) const = default;
    };

    QList<TextRange> ranges;
    std::optional<int> current;

    // Every occurrence of `needle` in `text`, in order, never overlapping
    // ("aaa" holds one "aa"). Case-insensitive; the ranges always index
    // `text` as given, even where lower-casing would change its length.
    static QList<TextRange> find(QStringView text, QStringView needle);

    // `segment`, which starts at UTF-16 `offset` of the line, cut into
    // plain and marked pieces that join back to it.
    QList<Piece> pieces(QStringView segment, qsizetype offset) const;

    // The number of matches of `needle` in `text`.
    static int count(QStringView text, QStringView needle) { return int(find(text, needle).size()); }
};

} // namespace pelmar
