#include "core/requests/PurchaseApproval.h"
#include "desktop/DesktopOwnerAuthenticator.h"
#include "desktop/PamPasswordCheck.h"

#include "support/EventLoop.h"
#include "support/Needs.h"
#include "support/TempDir.h"

#include <QFile>

#include <gtest/gtest.h>

namespace OwnerCheckTests {

using namespace pelmar;
using namespace pelmar::test;

// libpam leaks a small block of its own when it finds neither the service's
// stack nor an "other" one (pam_start fails and hands back no handle to
// free); that block is not ours to release.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libpam.so\n";
}

namespace {

using Result = PamPasswordCheck::Result;

const char* const matrix = "/usr/lib/x86_64-linux-gnu/pam_wrapper/pam_matrix.so";

// Real PAM over stacks written into a temporary folder: "pelmar-test"
// checks a test password file through pam_matrix, "pelmar-deny" refuses
// everyone, and "pelmar-none" has no stack at all.
class OwnerCheck : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!QFile::exists(matrix))
            PELMAR_NEEDS("pam_matrix (libpam-wrapper)");
        write("passdb", "ann:right horse:pelmar-test\n");
        const QString module = QString::fromLatin1(matrix) + " passdb=" + dir.filePath("passdb");
        write("pelmar-test", "auth required " + module + "\naccount required " + module + "\n");
        write("pelmar-deny", "auth required pam_deny.so\naccount required pam_deny.so\n");
    }

    void write(const QString& name, const QString& text)
    {
        QFile file(dir.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text.toUtf8());
    }

    PamPasswordCheck::Setup setup(const QString& service) const { return {service, dir.path()}; }

    TempDir dir;
};

TEST_F(OwnerCheck, OnlyTheRightPasswordPasses)
{
    QByteArray right("right horse");
    EXPECT_EQ(PamPasswordCheck::verify(setup("pelmar-test"), "ann", right), Result::Passed);
    EXPECT_TRUE(right.isEmpty());

    const struct {
        const char* service;
        const char* user;
        QByteArray password;
    } refused[] = {
        {"pelmar-test", "ann", "wrong horse"},
        {"pelmar-test", "ann", ""},
        {"pelmar-test", "bob", "right horse"},
        {"pelmar-test", "ann", QByteArray("right horse\0x", 13)},
        {"pelmar-deny", "ann", "right horse"},
        {"pelmar-none", "ann", "right horse"}, // PAM can't start: no stack, no "other"
    };
    for (const auto& c : refused) {
        QByteArray password = c.password;
        EXPECT_NE(PamPasswordCheck::verify(setup(c.service), c.user, password), Result::Passed)
            << c.service << " " << c.user;
        EXPECT_TRUE(password.isEmpty());
    }
    QByteArray none("right horse");
    EXPECT_EQ(PamPasswordCheck::verify(setup("pelmar-none"), "ann", none), Result::Unavailable);
    EXPECT_EQ(run(PamPasswordCheck::verifyOnWorker(setup("pelmar-test"), "ann", "right horse")), Result::Passed);
}

// The prompt of a test: it types the passwords given, one after another,
// while the check answers that another may be tried.
struct TypedPasswords {
    QList<QByteArray> passwords;
    QStringList reasons;
    QList<DesktopOwnerAuthenticator::Check> answers;

    DesktopOwnerAuthenticator::AskPassword ask()
    {
        return [this](QString reason, DesktopOwnerAuthenticator::CheckPassword check) {
            return prompt(this, std::move(reason), std::move(check));
        };
    }
    static QCoro::Task<std::optional<DesktopOwnerAuthenticator::Check>>
    prompt(TypedPasswords* self, QString reason, DesktopOwnerAuthenticator::CheckPassword check)
    {
        self->reasons.append(reason);
        for (const QByteArray& password : self->passwords) {
            auto checking = check(password);
            const DesktopOwnerAuthenticator::Check answer = co_await std::move(checking);
            self->answers.append(answer);
            if (answer != DesktopOwnerAuthenticator::Check::Wrong)
                co_return answer;
        }
        co_return std::nullopt; // the person gave up and cancelled
    }
};

TEST_F(OwnerCheck, TheAuthenticatorChecksEachTypedPasswordThroughPAMAndStopsAfterThreeWrong)
{
    using Check = DesktopOwnerAuthenticator::Check;
    using Kind = OwnerAuthenticator::Outcome::Kind;
    const struct {
        const char* what;
        const char* service;
        QList<QByteArray> passwords;
        QList<Check> answers;
        std::optional<Kind> outcome; // none: passed
    } cases[] = {
        {"right at once", "pelmar-test", {"right horse"}, {Check::Passed}, std::nullopt},
        {"right on the third try", "pelmar-test", {"a", "b", "right horse"}, {Check::Wrong, Check::Wrong, Check::Passed},
         std::nullopt},
        {"three wrong end it", "pelmar-test", {"a", "b", "c", "right horse"},
         {Check::Wrong, Check::Wrong, Check::Failed}, Kind::Failed},
        {"one wrong, then cancelled", "pelmar-test", {"a"}, {Check::Wrong}, Kind::Cancelled},
        {"a stack that refuses all", "pelmar-deny", {"right horse", "x", "y"},
         {Check::Wrong, Check::Wrong, Check::Failed}, Kind::Failed},
        {"PAM can't run", "pelmar-none", {"right horse", "again"}, {Check::Failed}, Kind::Failed},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TypedPasswords typed{c.passwords, {}, {}};
        auto owner = std::make_shared<DesktopOwnerAuthenticator>(typed.ask(), setup(c.service), "ann");
        EXPECT_TRUE(owner->canEvaluate(OwnerAuthenticator::Policy::Owner));
        EXPECT_FALSE(owner->canEvaluate(OwnerAuthenticator::Policy::Biometrics));
        const OwnerAuthenticator::Outcome outcome =
            run(owner->evaluate(OwnerAuthenticator::Policy::Owner, "Approve $5 at acme.com", ""));
        EXPECT_EQ(typed.reasons, QStringList{"Approve $5 at acme.com"});
        EXPECT_EQ(typed.answers, c.answers);
        if (c.outcome)
            EXPECT_EQ(outcome, OwnerAuthenticator::Outcome::of(*c.outcome));
        else
            EXPECT_EQ(outcome, OwnerAuthenticator::Outcome::passed(OwnerAuthenticator::PassedWith::Password));
    }

    // The purchase's confirmation passes only on the right password; without
    // a way to ask, nothing can pass.
    TypedPasswords right{{"right horse"}, {}, {}};
    EXPECT_EQ(run(PurchaseApproval::authenticate(
                  std::make_shared<DesktopOwnerAuthenticator>(right.ask(), setup("pelmar-test"), "ann"), "x")),
              PurchaseApproval::Confirmed{});
    auto mute = std::make_shared<DesktopOwnerAuthenticator>(nullptr, setup("pelmar-test"), "ann");
    EXPECT_EQ(run(PurchaseApproval::authenticate(mute, "x")), std::nullopt);
}

} // namespace

} // namespace OwnerCheckTests
