#pragma once

#include "core/wire/JSON.h"

#include <QDateTime>
#include <QPointF>
#include <QString>

#include <optional>

namespace pelmar {

// Where the agent's own pointer is on its computer's screen, in remote
// screen pixels, so the view can draw it over the picture.
struct AgentPointer {
    double x = 0;
    double y = 0;
    // "move" unless the agent said otherwise ("click").
    QString type = QStringLiteral("move");
    // When the client received it.
    QDateTime at;

    // The payload of a "computer-action" event: a non-empty object with
    // numbers under "x" and "y".
    static std::optional<AgentPointer> decode(const JSON& payload, const QDateTime& received);

    // The point in a view of the given size.
    QPointF position(double width, double height) const;
    // The drawing scale of the pointer glyph in a view of that width.
    static double scale(double width);
    // Seconds to wait before showing a click, so that it shows once the
    // pointer's move animation has ended.
    static double clickDelay(double secondsSinceMove);

    bool operator==(const AgentPointer&) const = default;
};

} // namespace pelmar
