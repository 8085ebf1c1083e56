#include "desktop/DesktopOwnerAuthenticator.h"

#include <pwd.h>
#include <unistd.h>

#include <vector>

namespace pelmar {

DesktopOwnerAuthenticator::DesktopOwnerAuthenticator(AskPassword ask, PamPasswordCheck::Setup setup, QString user)
    : m_ask(std::move(ask)), m_setup(std::move(setup)), m_user(std::move(user))
{
}

QString DesktopOwnerAuthenticator::currentUser()
{
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size > 0 ? size_t(size) : 16384);
    passwd entry{};
    passwd* found = nullptr;
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found || !found->pw_name)
        return {};
    return QString::fromLocal8Bit(found->pw_name);
}

bool DesktopOwnerAuthenticator::canEvaluate(Policy policy)
{
    return policy == Policy::Owner && m_ask && !m_user.isEmpty() && !m_setup.service.isEmpty();
}

QCoro::Task<OwnerAuthenticator::Outcome> DesktopOwnerAuthenticator::evaluate(Policy policy, QString reason,
                                                                             QString)
{
    if (!canEvaluate(policy))
        co_return Outcome::of(Outcome::Kind::Failed);
    std::optional<QByteArray> password;
    try {
        auto asking = m_ask(std::move(reason));
        password = co_await std::move(asking);
    } catch (...) {
        co_return Outcome::of(Outcome::Kind::Failed);
    }
    if (!password)
        co_return Outcome::of(Outcome::Kind::Cancelled);
    auto check = PamPasswordCheck::verifyOnWorker(m_setup, m_user, std::move(*password));
    password.reset();
    const PamPasswordCheck::Result result = co_await std::move(check);
    co_return result == PamPasswordCheck::Result::Passed ? Outcome::passed(PassedWith::Password)
                                                         : Outcome::of(Outcome::Kind::Failed);
}

} // namespace pelmar
