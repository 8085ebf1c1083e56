#pragma once

#include "core/computer/ComposerChip.h"

#include <QList>
#include <QString>

#include <optional>

namespace pelmar {

// The composer's plain text with its chips, and the rich text the service
// receives for it: a "doc" holding one "paragraph" of "text", "hardBreak",
// "mention", "workflowReference" and "prReference" nodes. Offsets count
// user-perceived characters. Pure functions, safe on any thread.
namespace ComposerDocument {

struct Content {
    QString text;
    QList<ComposerChip> chips;
    bool operator==(const Content&) const = default;
};

// Builds a text with chips piece by piece, as a document or the message
// field reads them. A chip's token is a run of characters of its own: its
// start counts the characters up to the end of the chip before it, then
// those after it on their own, so a neighbour that would join the token
// into one character (a prepended mark before it, a combining mark, joiner
// or selector after it) stays beside it as a character of its own.
class ContentWriter {
public:
    void appendText(QStringView text) { m_content.text += text; }
    void appendChip(ComposerChip::Node node);
    const Content& content() const { return m_content; }
    Content take() { return std::move(m_content); }

private:
    Content m_content;
    qsizetype m_counted = 0; // characters up to the end of the last chip
    qsizetype m_runFrom = 0; // where the text after it begins (UTF-16)
};

// A chip as it lies in a text: its place in the chip list and the UTF-16
// range of its characters.
struct ChipSpan {
    qsizetype chip = 0;
    qsizetype from = 0;
    qsizetype to = 0;
    bool operator==(const ChipSpan&) const = default;
};

// Where the chips lie in `text`, in order of start (chips with one start
// keep their order), with characters counted as `ContentWriter` counts
// them. A chip that starts inside an earlier one or runs past the end is
// left out, and with `tokensOnly` one whose token isn't at its place;
// otherwise the characters at its place are the chip's whatever they are.
QList<ChipSpan> chipSpans(const QString& text, const QList<ComposerChip>& chips, bool tokensOnly);

// The document's JSON text (sorted keys, compact); none for an empty text.
// What lies under a chip is written as the chip whatever it is; a chip that
// runs past the end or starts inside an earlier chip stays plain text.
std::optional<QString> richText(const QString& text, const QList<ComposerChip>& chips);

// The text and chips of a document; none unless the JSON is an object of
// type "doc". Nodes that can't be read are skipped, the rest kept.
std::optional<Content> parse(const std::optional<QString>& json);

// The chips that survive an edit from `oldText` to `newText`, moved with
// the text after the edit; chips the edit touched are dropped.
QList<ComposerChip> reconcile(const QList<ComposerChip>& chips, const QString& oldText, const QString& newText);

// The text up to `offset` (where a trigger stands), the node's token and a
// space; the chips before it and the new chip last.
Content insertChip(const ComposerChip::Node& node, qsizetype offset, const QString& text,
                   const QList<ComposerChip>& chips);

// The largest end of a chip that lies within the text; 0 when none does.
qsizetype chipsEnd(const QList<ComposerChip>& chips, const QString& text);

// Without leading and trailing white space and line breaks.
QString trimmed(const QString& text);

} // namespace ComposerDocument

} // namespace pelmar
