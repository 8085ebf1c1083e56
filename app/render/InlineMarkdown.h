#pragma once

#include <QList>
#include <QString>

#include <optional>

namespace pelmar {

// The one reader of inline Markdown in the application: emphasis, strong
// emphasis, strike-through, code spans and links (written "[text](url)" or
// "<http://…>"). White space and line breaks stay as written; HTML is plain
// text; whatever it cannot read (an unclosed bracket or backtick, a lone
// star) stays raw. Prose, find texts and copy texts all read through it, so
// the characters they count always agree.
namespace InlineMarkdown {

struct Run {
    QString text;
    bool strong = false;
    bool emphasised = false;
    bool struck = false;
    bool code = false;
    std::optional<QString> link;

    bool operator==(const Run&) const = default;
};

// The runs of `text`, in order; neighbouring runs differ in style.
QList<Run> runs(const QString& text);

// The plain characters of `text` (the runs' texts joined).
QString plain(const QString& text);

} // namespace InlineMarkdown

} // namespace pelmar
