#pragma once

#include "core/requests/OwnerAuthenticator.h"
#include "desktop/PamPasswordCheck.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>

namespace pelmar {

// The owner check on Linux: the person types their own login password,
// which PAM checks on a worker thread. There are no biometrics here, so
// every check is the password one; where no password can be asked or PAM
// can't run, nothing passes. As the system's own prompts do, a wrong
// password leaves the prompt up to try again, and the third one ends it.
class DesktopOwnerAuthenticator : public OwnerAuthenticator {
public:
    // What a typed password came to: passed; wrong, another may be tried;
    // or the check is over (the last wrong one allowed, or PAM can't run).
    enum class Check { Passed, Wrong, Failed };
    static constexpr int attempts = 3;
    using CheckPassword = std::function<QCoro::Task<Check>(QByteArray password)>;
    // Shows the reason and asks for the password, handing each one typed
    // to `check` and staying up while it answers `Wrong`; answers the
    // check's last word (`Passed` or `Failed`), none when the person
    // cancelled or no prompt could be shown.
    using AskPassword = std::function<QCoro::Task<std::optional<Check>>(QString reason, CheckPassword check)>;

    explicit DesktopOwnerAuthenticator(AskPassword ask,
                                       PamPasswordCheck::Setup setup = {PamPasswordCheck::defaultService(), {}},
                                       QString user = currentUser());

    bool canEvaluate(Policy policy) override;
    QCoro::Task<Outcome> evaluate(Policy policy, QString reason, QString fallbackTitle) override;

    // The login name of the user running the application; "" when unknown.
    static QString currentUser();

private:
    AskPassword m_ask;
    PamPasswordCheck::Setup m_setup;
    QString m_user;
};

} // namespace pelmar
