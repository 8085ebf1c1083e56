#pragma once

#include "core/base/CancelToken.h"
#include "core/gateway/GatewayConnection.h"

#include <memory>

#include <qcorotask.h>

class QObject;

namespace pelmar {

class Gateway;

// What the local-exec provider needs of the account's gateway. The gateway
// is confined to its own (the GUI) thread, while the provider runs on a
// thread of its own: `posting` gives a port that posts each call to the
// gateway's thread and lets the provider await the answer on its own.
class LocalExecGateway {
public:
    virtual ~LocalExecGateway();

    // The current connection, without first waking the computer.
    virtual QCoro::Task<GatewayConnection> resolveConnection(CancelToken token) = 0;
    // Waits while the computer rests; true when it had to wait.
    virtual QCoro::Task<bool> waitForWake(bool reprobe, CancelToken token) = 0;
    // The next resolve starts afresh.
    virtual QCoro::Task<> forgetConnection() = 0;

    // Calls on `gateway` through `gatewayThread`, a context object living on
    // the gateway's thread. A gateway that is gone answers every call with a
    // failure.
    static std::shared_ptr<LocalExecGateway> posting(std::weak_ptr<Gateway> gateway, QObject* gatewayThread);
};

} // namespace pelmar
