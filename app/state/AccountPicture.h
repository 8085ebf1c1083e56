#pragma once

#include <QImage>
#include <QObject>
#include <QUrl>

#include <functional>

namespace pelmar {

// The account's picture, fetched once per address per run (https only) and
// decoded off the GUI thread; kept for the whole run. An address that fails
// or gives no image leaves nothing (the initials stay).
namespace AccountPicture {
// The decoded picture when it has loaded.
QImage cached(const QUrl& url);
// Starts loading it unless it is kept or on its way; `done` runs on the GUI
// thread when a picture has arrived (not on failure).
void load(const QUrl& url, QObject* context, std::function<void()> done);
} // namespace AccountPicture

} // namespace pelmar
