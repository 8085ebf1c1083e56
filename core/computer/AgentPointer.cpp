/*
 * Reads the agent's pointer from an event payload and fits it to a view: its place, the size of
 * its glyph and the wait before a click shows.
 */
#include "core/computer/AgentPointer.h"

#include "core/computer/ComputerScreen.h"
#include "core/wire/JSONRead.h"

#include <algorithm>

namespace pelmar {

std::optional<AgentPointer> AgentPointer::decode(const JSON& payload, const QDateTime& received)
{
    const JSON::Object* object = payload.objectPtr();
    if (!object || object->isEmpty())
        return std::nullopt;
    auto x = JSONRead::number(payload, u"x");
    auto y = JSONRead::number(payload, u"y");
    // One coordinate alone drops the pointer, rather than drawing it at 0 on the other axis.
    if (!x || !y)
        return std::nullopt;
    AgentPointer pointer;
    pointer.x = *x;
    pointer.y = *y;
    pointer.type = JSONRead::stringOr(payload, u"type", QStringLiteral("move"));
    pointer.at = received;
    return pointer;
}

QPointF AgentPointer::position(double viewWidth, double viewHeight) const
{
    // Each axis scales on its own, so the point follows a picture stretched to fill the view.
    return {x * viewWidth / ComputerScreen::width, y * viewHeight / ComputerScreen::height};
}

double AgentPointer::scale(double viewWidth)
{
    // Half the remote width gives 1.425; the full width would give 2.85 and is held at 1.8.
    return std::clamp(viewWidth / ComputerScreen::width * 2.85, 0.75, 1.8);
}

double AgentPointer::clickDelay(double secondsSinceMove)
{
    return std::max(ComputerScreen::pointerMoveSeconds - secondsSinceMove, 0.0);
}

} // namespace pelmar
