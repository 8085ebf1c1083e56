#pragma once

#include <QPixmap>
#include <QString>
#include <QStringView>

#include <optional>

class QPainter;
class QRectF;

namespace pelmar {

struct Look;

// The name of a file's icon picture ("FileIcons/word", "FileIcons/excel",
// "FileIcons/powerpoint", "FileIcons/pdf", "FileIcons/markdown") by the
// lower-cased extension of its name, or none for every other kind.
std::optional<QString> fileIconAsset(QStringView fileName);

// A file's icon as the composer's staged files and the transcript's file
// cards draw it: its picture, or else the "doc.fill" symbol on a square of
// the unread blue at 12 %, clipped to a rounded square of radius 6 in 36.
namespace FileIcons {

// The resource path of an asset name given by `fileIconAsset`, or empty.
QString file(QStringView asset);

// Draws the icon of `fileName` in the square `rect` (its side in pixels).
void paint(QPainter& painter, const QRectF& rect, QStringView fileName, const Look& look);

// The icon `points` on a side (already zoomed) at a device pixel ratio,
// cached by asset, size, ratio and scheme.
QPixmap pixmap(QStringView fileName, qreal points, const Look& look, qreal devicePixelRatio = 1.0);

} // namespace FileIcons

} // namespace pelmar
