#include "core/computer/ComputerScreen.h"

namespace pelmar::ComputerScreen {

const QHash<QString, int>& hostKeys()
{
    static const QHash<QString, int> keys{
        {QStringLiteral("KeyA"), 97},  {QStringLiteral("KeyC"), 99},  {QStringLiteral("KeyV"), 118},
        {QStringLiteral("KeyX"), 120}, {QStringLiteral("KeyZ"), 122},
    };
    return keys;
}

} // namespace pelmar::ComputerScreen
