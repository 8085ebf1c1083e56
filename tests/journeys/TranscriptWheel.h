#pragma once

#include "XInput.h"

#include "app/chat/TranscriptView.h"

#include "support/EventLoop.h"

#include <QRectF>

#include <algorithm>
#include <cmath>

#include <functional>
#include <optional>

namespace pelmar::journey {

// Turns the wheel over a transcript, a notch at a time, until `where` (a
// height in `frame`'s coordinates; none while it can't be told) lies within
// [low, high]. Below that band the chat goes down, above it up. False when
// it never gets there.
inline bool wheelUntil(XInput& input, TranscriptView& rows, const QWidget& frame,
                       const std::function<std::optional<int>()>& where, int low, int high)
{
    input.moveTo(*rows.viewport());
    // How far one notch went, learnt from the last turn: far from the band
    // the wheel turns several notches at once, near it one.
    double perNotch = 0;
    for (int step = 0; step < 200; ++step) {
        const std::optional<int> y = where();
        if (!y)
            return false;
        if (*y >= low && *y <= high) {
            // Landed: once it holds still there (a glide may still be
            // carrying it), it is where a click will find it.
            test::waitUntil([] { return false; }, 80);
            if (where() == y)
                return true;
            continue;
        }
        const int away = *y > high ? *y - high : low - *y;
        const int notches = perNotch > 0 ? std::clamp(int(away / perNotch), 1, 8) : 1;
        input.wheel(*y > high ? notches : -notches);
        // The wheel's scroll may glide: let it land.
        test::waitUntil([] { return false; }, 30);
        if (const std::optional<int> after = where(); after && *after != *y)
            perNotch = std::abs(*after - *y) / double(notches);
    }
    return false;
}

// The top of a transcript row in `frame`'s coordinates, none when the
// chat has no such row.
inline std::optional<int> rowTopIn(TranscriptView& rows, const QWidget& frame, const QString& rowId)
{
    const std::optional<QRectF> row = rows.rowRect(rowId);
    if (!row)
        return std::nullopt;
    return frame.mapFromGlobal(rows.viewport()->mapToGlobal(row->topLeft().toPoint())).y();
}

} // namespace pelmar::journey
