#pragma once

#include <QColor>
#include <QString>

#include <optional>

namespace pelmar {

// The symbols the palette's rows lead with.
namespace SearchMarks {

// The symbol of a command's icon name; "circle" for a name it lacks.
QString commandSymbol(const QString& icon);

// The symbol of a file hit's kind and the tint of its tile; a kind without
// a tint leaves the tile grey.
struct FileKindMark {
    QString symbol;
    std::optional<QColor> tint;
    bool operator==(const FileKindMark&) const = default;
};
FileKindMark fileKindMark(const QString& kind);

} // namespace SearchMarks

} // namespace pelmar
