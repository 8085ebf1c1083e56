#pragma once

#include "app/state/IncomingFile.h"

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QSet>
#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

class QWidget;

namespace pelmar {

// What staging needs beside the chat's control: which files show as
// pictures, their thumbnails, the JPEG re-encoding of picked photos and the
// attach menu.
namespace Attachments {

// Lower-case extensions of files shown as pictures: avif, bmp, gif, ico,
// jpeg, jpg, png, svg, webp.
const QSet<QString>& pictureExtensions();
// The name's last extension, lower-cased, is a picture's.
bool isPicture(const QString& name);
// The name split for the chip's name line: the part before the last
// extension and "." with the extension; a name without one stays whole.
std::pair<QString, QString> splitName(const QString& name);

// The picture's first image written as JPEG at quality 0.9; none when the
// bytes don't decode.
std::optional<QByteArray> jpegData(const QByteArray& bytes);
// A thumbnail whose long side is at most 104 pixels, decoded at that size;
// a null image when the bytes aren't a picture. Safe on any thread.
QImage pictureThumbnail(const QByteArray& bytes);
inline constexpr int thumbnailPixels = 104;

// Picked photos and videos, in the picker's order, made into files to stage
// (on the calling thread, which is never the GUI thread): each checked by
// its size before it is read, named "Photo n" and its extension; a picture
// in a format outside the picture set is re-encoded to JPEG when it decodes,
// anything else keeps its bytes and extension. An oversized item stays a
// file reference, so staging refuses it without reading it; an unreadable
// one is left out.
QList<IncomingFile> readPhotos(const QList<QUrl>& urls);
inline constexpr int photoPickLimit = 6;

// Pops up the attach menu above `anchor` ("Photo or Video", "Choose File");
// without an anchor in a window, `files` runs at once. `escaped` runs once
// the menu has closed by Escape, to give the keyboard back somewhere a
// person can act.
void showMenu(QWidget* anchor, std::function<void()> photos, std::function<void()> files,
              std::function<void()> escaped = {});

} // namespace Attachments

} // namespace pelmar
