#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <utility>

namespace pelmar {

// A preview's bytes, or the size of a file too large to preview, or
// nothing at all.
struct PreviewRead {
    enum class Kind { ready, tooLarge, missing };
    Kind kind = Kind::missing;
    QByteArray data;
    qint64 size = 0;

    static PreviewRead ready(QByteArray data) { return {Kind::ready, std::move(data), 0}; }
    static PreviewRead tooLarge(qint64 size) { return {Kind::tooLarge, {}, size}; }
    static PreviewRead missing() { return {}; }
    bool operator==(const PreviewRead&) const = default;
};

} // namespace pelmar
