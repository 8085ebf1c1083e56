#pragma once

#include <QDBusMessage>
#include <QList>
#include <QObject>

namespace pelmar::test {

// Keeps every D-Bus signal it is connected to.
class DBusSignalCatcher final : public QObject {
    Q_OBJECT

public:
    QList<QDBusMessage> messages;

public Q_SLOTS:
    void take(const QDBusMessage& message);
};

} // namespace pelmar::test
