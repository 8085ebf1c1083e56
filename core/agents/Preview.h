#pragma once

#include "core/wire/JSON.h"

#include <QString>

#include <optional>

namespace pelmar {

enum class EntryKind : quint8;

// One-line forms of chats, wherever a line stands for a whole chat: the line
// under an agent in the sidebar, the network chart's labels, an entry's
// one-line form. Pure rules, except that `plainText` keeps a process-wide
// cache.
namespace Preview {

// The one-line form of a transcript entry, or none.
std::optional<QString> line(const QString& kind, const JSON& raw);
std::optional<QString> line(EntryKind kind, const JSON& raw);
// The line for an agent's compact last-entry summary, or none.
std::optional<QString> lastEntryLine(const JSON& value);
// "Sent 3 files · 2 images, 1 PDF".
QString attachmentSummary(qint64 count, const JSON::Object& kinds);
// A counted noun: "1 PDF", "3 images"; unknown kinds count as files.
QString countLabel(const QString& kind, qint64 count);
// Markdown turned into plain one-line text (cached; long texts are cut to
// their first 2000 characters first).
QString plainText(const QString& text);
// The same rules on the whole text, uncut and uncached: the marks of
// pictures, links, maths, headings, quotes, lists and emphasis removed
// (at the start of any line, whatever its line break) and white space
// collapsed to single spaces.
QString markdownWords(const QString& text);
// Emphasis and code marks removed, lines joined by single spaces.
QString flatten(const QString& text);

} // namespace Preview

// A readable title for a file name: "my_report-final.pdf" → "My report-final".
QString fileDisplayName(const QString& name);
// The last path piece of a path or address, percent-decoded.
QString fileNameFromPath(const QString& path);

} // namespace pelmar
