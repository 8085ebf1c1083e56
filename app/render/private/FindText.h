#pragma once

#include "core/agents/MarkdownBlock.h"

#include <QString>
#include <QStringList>

namespace pelmar {

// The text of a block that find in chat counts matches in, so that each
// block of a message knows which of the message's matches are its own.
// Diagrams and paragraphs drawn as maths are pictures: they hold no matches.
QString findText(const MarkdownBlock& block);

// The cells of a table in find order: the header, then each row padded or
// cut to the header's width.
QStringList findTableCells(const QStringList& header, const QList<QStringList>& rows);

} // namespace pelmar
