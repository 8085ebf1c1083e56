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
