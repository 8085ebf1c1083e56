#pragma once

#include <QObject>

#include <memory>

#include <qcorotask.h>

class QSettings;

namespace pelmar {

class AgentBackend;
class AppStore;
class Clock;
class Sleeper;

// The session of `pelmar --demo`: the app state store connected to the
// scripted offline world, signed in as the account the demo's profile
// gives, with no chat cache, and with drafts kept apart from those of a
// real account.
class DemoSession final : public QObject {
    Q_OBJECT

public:
    struct Setup {
        // Where the demo's drafts are kept; without one, a settings file of
        // the demo's own.
        QSettings* drafts = nullptr;
        Clock* clock = nullptr;
        Sleeper* sleeper = nullptr;
    };

    explicit DemoSession(Setup setup, QObject* parent = nullptr);
    explicit DemoSession(QObject* parent = nullptr) : DemoSession(Setup{}, parent) {}
    ~DemoSession() override;

    AppStore& store() const { return *m_store; }
    const std::shared_ptr<AgentBackend>& backend() const { return m_backend; }

    // Reads the demo's profile into the account, then connects the store;
    // returns when its first reads are done.
    QCoro::Task<> start();

private:
    std::unique_ptr<QSettings> m_ownDrafts;
    std::shared_ptr<AgentBackend> m_backend;
    std::unique_ptr<AppStore> m_store;
};

} // namespace pelmar
