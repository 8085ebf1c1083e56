/*
 * Keeps a running count of closely spaced crashes, each measured against the one just before it
 * and not against the first.
 */
#include "core/computer/ScreenCrashes.h"

#include "core/computer/ComputerScreen.h"

namespace pelmar {

bool ScreenCrashes::record(const QDateTime& at)
{
    if (last && last->msecsTo(at) < qint64(ComputerScreen::crashWindowSeconds * 1000))
        count += 1;
    else
        count = 1;
    last = at;
    if (count > 3)
        gaveUp = true;
    return !gaveUp;
}

} // namespace pelmar
