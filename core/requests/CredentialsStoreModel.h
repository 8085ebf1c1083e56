#pragma once

#include "core/requests/CredentialDraft.h"
#include "core/requests/StoredCredential.h"
#include "core/wire/JSON.h"

#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

#include <qcorotask.h>

namespace pelmar {

class AgentBackend;

// The client side of the account's Credentials Store: the stored logins and
// contact cards in display order, one password read on demand, and the
// creates, changes and deletes of the settings page. It holds only what the
// service's answers said; passwords are never kept, logged or written.
//
// Lives on the main thread, like the page that owns it.
class CredentialsStoreModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(QList<pelmar::StoredCredential> entries READ entries NOTIFY entriesChanged)
    Q_PROPERTY(bool loaded READ loaded NOTIFY loadedChanged)
    Q_PROPERTY(bool loading READ loading NOTIFY loadingChanged)
    Q_PROPERTY(std::optional<QString> problem READ problem NOTIFY problemChanged)

public:
    // How the model reaches the service: a path under the account service's
    // desktop API, an optional method and an optional body; the answer or a
    // failure.
    using Call = std::function<QCoro::Task<JSON>(QString path, std::optional<QString> method,
                                                 std::optional<JSON> body)>;

    explicit CredentialsStoreModel(Call call, QObject* parent = nullptr);
    ~CredentialsStoreModel() override;

    // A model whose calls go through the store's backend as it is at each
    // call (`backend` gives none once the store or its backend is gone; the
    // call then fails with "Sign in to Pelmar first.").
    static std::unique_ptr<CredentialsStoreModel> forStore(std::function<std::shared_ptr<AgentBackend>()> backend,
                                                           QObject* parent = nullptr);

    const QList<StoredCredential>& entries() const { return m_entries; }
    bool loaded() const { return m_loaded; }
    bool loading() const { return m_loading; }
    const std::optional<QString>& problem() const { return m_problem; }
    QList<StoredCredential> logins() const;
    QList<StoredCredential> contacts() const;

    // Lists the entries; a second call while one runs does nothing.
    QCoro::Task<> load();
    // The stored password of one entry ("" when the answer holds none).
    // Fails with the call's failure.
    QCoro::Task<QString> password(QString id);
    // Creates an entry, or changes `existing` (opened as `opened`); the
    // stored entry, or none with `problem` set. Never fails.
    QCoro::Task<std::optional<StoredCredential>> save(CredentialDraft draft,
                                                      std::optional<StoredCredential> existing = std::nullopt,
                                                      std::optional<CredentialDraft> opened = std::nullopt,
                                                      bool passwordWasRead = false);
    // Deletes an entry; whether the service did. Never fails.
    QCoro::Task<bool> remove(QString id);

    // "credentials/" and the id as one percent-encoded path segment; none
    // for an id that is empty, "." or "..", which would name another path.
    static std::optional<QString> entryPath(const QString& id);

Q_SIGNALS:
    void entriesChanged();
    void loadedChanged();
    void loadingChanged();
    void problemChanged();

private:
    // A save or delete that ended while a list read ran, re-applied to the
    // list that read brings.
    struct Change {
        std::optional<StoredCredential> saved;
        QString removedId;
    };

    void setEntries(QList<StoredCredential> entries);
    void setLoaded(bool loaded);
    void setLoading(bool loading);
    void setProblem(std::optional<QString> problem);
    void applySaved(const StoredCredential& entry);
    void applyRemoved(const QString& id);

    Call m_call;
    QList<StoredCredential> m_entries;
    bool m_loaded = false;
    bool m_loading = false;
    std::optional<QString> m_problem;
    QList<Change> m_changesDuringLoad;
};

} // namespace pelmar
