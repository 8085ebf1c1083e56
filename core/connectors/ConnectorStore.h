#pragma once

#include "core/account/McpOAuthStore.h"
#include "core/connectors/AppAccounts.h"
#include "core/connectors/CatalogApp.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>

#include <memory>
#include <optional>

namespace pelmar {

class AgentBackend;
class Sleeper;

// A sign-in waiting for its return link: the connector's name and when the
// sign-in began.
struct ReturnedSignIn {
    QString name;
    QDateTime at;

    bool operator==(const ReturnedSignIn&) const = default;
};

// What the connect flow, the app accounts and the chat channels need of the
// app state store. The store hands itself to these operations behind a
// shared pointer that stays safe to call after the store is gone (it then
// has no backend and ignores writes). Main thread only.
//
// The gateway call and the backend check that finishing a sign-in needs
// (`McpOAuthStore`) go through `backend()`; the store implements the rest.
class ConnectorStore : public McpOAuthStore {
public:
    ~ConnectorStore() override;

    // The current backend; none before sign-in and after sign-out.
    virtual std::shared_ptr<AgentBackend> backend() const = 0;

    // The accounts of each app by slug, as last read or changed.
    virtual std::optional<AppAccounts> appAccounts(const QString& slug) const = 0;
    virtual void setAppAccounts(const QString& slug, const AppAccounts& accounts) = 0;
    // The service's app catalogue.
    virtual QList<CatalogApp> catalog() const = 0;
    // Sign-ins waiting for their return link, by OAuth state. Kept in
    // memory only, never saved.
    virtual QHash<QString, ReturnedSignIn>& returnedSignIns() = 0;
    // Where the channel calls' time limit sleeps (virtual time in tests).
    virtual Sleeper& sleeper() const;

    bool hasBackend() const override;
    // Through `backend()`; fails when there is none.
    QCoro::Task<JSON> rpc(QString method, JSON params) override;
};

} // namespace pelmar
