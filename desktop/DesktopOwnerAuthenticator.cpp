#include "desktop/DesktopOwnerAuthenticator.h"

#include <pwd.h>
#include <unistd.h>

#include <memory>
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

namespace {

// One password through PAM, counted against the prompt's tries.
QCoro::Task<DesktopOwnerAuthenticator::Check> ownerCheckOne(PamPasswordCheck::Setup setup, QString user,
                                                            std::shared_ptr<int> wrong, QByteArray password)
{
    using Check = DesktopOwnerAuthenticator::Check;
    auto verifying = PamPasswordCheck::verifyOnWorker(std::move(setup), std::move(user), std::move(password));
    const PamPasswordCheck::Result result = co_await std::move(verifying);
    switch (result) {
    case PamPasswordCheck::Result::Passed:
        co_return Check::Passed;
    case PamPasswordCheck::Result::Refused:
        co_return ++*wrong < DesktopOwnerAuthenticator::attempts ? Check::Wrong : Check::Failed;
    case PamPasswordCheck::Result::Unavailable:
        break;
    }
    co_return Check::Failed;
}

} // namespace

QCoro::Task<OwnerAuthenticator::Outcome> DesktopOwnerAuthenticator::evaluate(Policy policy, QString reason,
                                                                             QString)
{
    if (!canEvaluate(policy))
        co_return Outcome::of(Outcome::Kind::Failed);
    CheckPassword check = [setup = m_setup, user = m_user, wrong = std::make_shared<int>(0)](QByteArray password) {
        return ownerCheckOne(setup, user, wrong, std::move(password));
    };
    std::optional<Check> ended;
    try {
        auto asking = m_ask(std::move(reason), std::move(check));
        ended = co_await std::move(asking);
    } catch (...) {
        co_return Outcome::of(Outcome::Kind::Failed);
    }
    if (!ended)
        co_return Outcome::of(Outcome::Kind::Cancelled);
    co_return *ended == Check::Passed ? Outcome::passed(PassedWith::Password) : Outcome::of(Outcome::Kind::Failed);
}

} // namespace pelmar
