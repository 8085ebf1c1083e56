#pragma once

// What the desktop files' fuzz target and its corpus replay share: what
// must hold of the mimeapps.list rewriter and the desktop entry's writer,
// whatever the bytes. An input that starts with "exec:" is a program's path
// (the bytes after it, as UTF-8) for the entry; any other is a
// mimeapps.list.

#include "desktop/DesktopEntry.h"

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QString>

namespace pelmar::fuzz {

// A file's lines, without the empty piece after a final newline.
inline QList<QByteArray> desktopFileLines(const QByteArray& bytes)
{
    QList<QByteArray> lines = bytes.split('\n');
    if (bytes.isEmpty() || bytes.endsWith('\n'))
        lines.removeLast();
    return lines;
}

// Whether `after` is `before` with one line changed or added in one
// place, or with a group of its own added at the end (a blank line, its
// header, the line): every other line byte for byte as it was.
inline bool desktopFileKeepsLines(const QList<QByteArray>& before, const QList<QByteArray>& after)
{
    if (after == before)
        return true;
    qsizetype head = 0;
    while (head < before.size() && head < after.size() && before[head] == after[head])
        ++head;
    qsizetype tail = 0;
    while (tail < before.size() - head && tail < after.size() - head
           && before[before.size() - 1 - tail] == after[after.size() - 1 - tail])
        ++tail;
    const qsizetype removed = before.size() - head - tail;
    const qsizetype added = after.size() - head - tail;
    if (removed <= 1 && added == 1)
        return true;
    // A group added at the end.
    return removed == 0 && tail == 0 && head == before.size() && (added == 2 || added == 3);
}

// "" when the rewritten defaults file (or the entry) holds; else what went
// wrong. `scratch` is a file the check may write, to read it back as the
// desktop does.
inline const char* desktopFileFault(const QByteArray& input, const QString& scratch)
{
    if (input.startsWith("exec:")) {
        const QString binary = QString::fromUtf8(input.mid(5));
        const std::optional<QString> entry = DesktopEntry::text(binary);
        if (!DesktopEntry::carries(binary))
            return entry ? "an entry was written for a path it can't carry" : "";
        if (!entry)
            return "no entry for a path it carries";
        const QByteArray bytes = entry->toUtf8();
        if (bytes.count('\n') != 10 || bytes.contains('\r'))
            return "the entry's path broke its lines";
        if (DesktopEntry::execProgram(*entry) != binary)
            return "the entry's Exec line reads back as another program";
        return "";
    }
    const QByteArray type = DesktopEntry::linkType.toUtf8();
    const QByteArray name = DesktopEntry::fileName.toUtf8();
    const QByteArray after = DesktopEntry::withDefault(input, type, name);
    if (!desktopFileKeepsLines(desktopFileLines(input), desktopFileLines(after)))
        return "a line Pelmar doesn't change was changed, moved or dropped";
    if (DesktopEntry::withDefault(after, type, name) != after)
        return "rewriting the rewritten file changed it again";
    {
        QFile file(scratch);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(after) != after.size())
            return "";
    }
    if (DesktopEntry::defaultHandler({scratch}, DesktopEntry::linkType) != DesktopEntry::fileName)
        return "the rewritten file names another handler";
    return "";
}

} // namespace pelmar::fuzz
