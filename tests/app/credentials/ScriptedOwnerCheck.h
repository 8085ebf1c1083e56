#pragma once

#include "core/requests/OwnerAuthenticator.h"

#include <QList>
#include <QString>

#include <deque>

namespace pelmar::test {

// An owner check answering from a script, one outcome per check (a failed
// check once the script runs out); it records the reasons it was shown.
class ScriptedOwnerCheck : public OwnerAuthenticator {
public:
    std::deque<Outcome> outcomes;
    QStringList reasons;

    void pass() { outcomes.push_back(Outcome::passed(PassedWith::Password)); }
    void cancel() { outcomes.push_back(Outcome::of(Outcome::Kind::Cancelled)); }

    bool canEvaluate(Policy policy) override { return policy == Policy::Owner; }
    QCoro::Task<Outcome> evaluate(Policy, QString reason, QString) override
    {
        reasons.append(reason);
        Outcome outcome = outcomes.empty() ? Outcome::of(Outcome::Kind::Failed) : outcomes.front();
        if (!outcomes.empty())
            outcomes.pop_front();
        co_return outcome;
    }
};

} // namespace pelmar::test
