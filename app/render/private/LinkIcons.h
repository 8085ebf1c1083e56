#pragma once

#include "core/requests/LinkIcons.h"

#include <QByteArray>
#include <QHash>
#include <QImage>
#include <QObject>
#include <QSet>
#include <QString>
#include <QUrl>

#include <optional>

namespace pelmar {

// The decoded icon of a site, drawn into a square of `size` pixels with
// corners of radius 0.22 × size. Decoded icons are kept by site key; past
// 200 the cache is emptied before the next one goes in.
std::optional<QImage> siteIconImage(const QString& key, const QByteArray& data, int size);
// How many decoded site icons are kept now.
qsizetype siteIconCacheSize();

// A brand's mark scaled to fit a square of `size` pixels; none when the
// brand has no mark. Kept per brand and size.
std::optional<QImage> brandImage(const QString& key, int size);

} // namespace pelmar
