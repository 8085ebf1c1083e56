#pragma once

#include "core/base/Channel.h"
#include "core/localexec/LocalPermissionStore.h"
#include "support/FakeBackend.h"

#include <QList>

#include <deque>
#include <utility>

namespace pelmar::test {

// The store's side of the local tool permission, scripted: team-admin reads
// answer from a queue (none: the read failed) or wait until the test
// releases them; host-setting writes are recorded and succeed.
class ScriptedPermissionStore : public LocalPermissionStore {
public:
    std::shared_ptr<FakeBackend> fakeBackend = std::make_shared<FakeBackend>();
    bool signedIn = true;
    QList<std::pair<QString, JSON>> hostSettings;
    int teamReads = 0;

    void answerTeam(std::optional<JSON> answer) { m_team.push_back(std::move(answer)); }
    // The next read waits for `release`.
    void holdTeam() { m_held = true; }
    void release(std::optional<JSON> answer) { m_release.send(std::move(answer)); }

    std::shared_ptr<AgentBackend> backend() const override
    {
        return signedIn ? std::shared_ptr<AgentBackend>(fakeBackend) : nullptr;
    }

    QCoro::Task<bool> setHostSetting(QString key, JSON value) override
    {
        hostSettings.append({key, value});
        co_return true;
    }

    QCoro::Task<std::optional<JSON>> getTeamAdminSettings() override
    {
        ++teamReads;
        if (m_held) {
            m_held = false;
            auto next = m_release.receive();
            const std::optional<std::optional<JSON>> answer = co_await std::move(next);
            co_return answer ? *answer : std::nullopt;
        }
        if (m_team.empty())
            co_return std::nullopt;
        std::optional<JSON> answer = m_team.front();
        m_team.pop_front();
        co_return answer;
    }

private:
    std::deque<std::optional<JSON>> m_team;
    bool m_held = false;
    Channel<std::optional<JSON>> m_release;
};

} // namespace pelmar::test
