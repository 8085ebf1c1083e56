#pragma once

#include "XInput.h"

#include "app/chat/TranscriptView.h"

#include "support/EventLoop.h"

#include <QRectF>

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
    for (int step = 0; step < 200; ++step) {
        const std::optional<int> y = where();
        if (!y)
            return false;
        if (*y >= low && *y <= high)
            return true;
        input.wheel(*y > high ? 1 : -1);
        // The wheel's scroll may glide: let it land.
        test::waitUntil([] { return false; }, 30);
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
