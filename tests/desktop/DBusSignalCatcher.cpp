#include "DBusSignalCatcher.h"

namespace pelmar::test {

void DBusSignalCatcher::take(const QDBusMessage& message)
{
    messages.append(message);
}

} // namespace pelmar::test
