#pragma once

#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QVariant>

#include <functional>
#include <type_traits>

namespace pelmar::test {

// What one of the store's subscriptions announced while it lived: one list
// of arguments per announcement, as QSignalSpy keeps a signal's. The store's
// signals are its own, so tests listen the way the views do:
//
//     Heard rows(*store, &ChatBook::onRowsChanged);
//     EXPECT_EQ(rows.count(), 1);
//     EXPECT_EQ(rows.at(0).at(0).toString(), "a1");
class Heard : public QObject, public QList<QList<QVariant>> {
public:
    template <class Interface, class... Args>
    Heard(const std::type_identity_t<Interface>& from,
          QMetaObject::Connection (Interface::*subscribe)(QObject*, std::function<void(Args...)>) const)
    {
        (from.*subscribe)(this, [this](Args... args) { append(QList<QVariant>{QVariant::fromValue(args)...}); });
    }
};

} // namespace pelmar::test
