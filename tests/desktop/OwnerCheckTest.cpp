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

TEST_F(OwnerCheck, TheAuthenticatorAsksThenChecksThroughPAM)
{
    std::optional<QByteArray> typed;
    QStringList reasons;
    auto ask = [&](QString reason) -> QCoro::Task<std::optional<QByteArray>> {
        reasons.append(reason);
        co_return typed;
    };
    auto owner = std::make_shared<DesktopOwnerAuthenticator>(ask, setup("pelmar-test"), "ann");
    EXPECT_FALSE(owner->canEvaluate(OwnerAuthenticator::Policy::Biometrics));
    EXPECT_TRUE(owner->canEvaluate(OwnerAuthenticator::Policy::Owner));

    typed = QByteArray("right horse");
    EXPECT_EQ(run(PurchaseApproval::authenticate(owner, "Approve $5 at acme.com")), PurchaseApproval::Confirmed{});
    EXPECT_EQ(reasons, QStringList{"Approve $5 at acme.com"});
    typed = QByteArray("wrong horse");
    EXPECT_EQ(run(PurchaseApproval::authenticate(owner, "x")), std::nullopt);
    typed.reset(); // the person cancelled
    EXPECT_EQ(run(owner->evaluate(OwnerAuthenticator::Policy::Owner, "x", "")),
              OwnerAuthenticator::Outcome::of(OwnerAuthenticator::Outcome::Kind::Cancelled));

    auto denied = std::make_shared<DesktopOwnerAuthenticator>(ask, setup("pelmar-deny"), "ann");
    typed = QByteArray("right horse");
    EXPECT_EQ(run(PurchaseApproval::authenticate(denied, "x")), std::nullopt);
    // Without a way to ask, nothing can pass.
    auto mute = std::make_shared<DesktopOwnerAuthenticator>(nullptr, setup("pelmar-test"), "ann");
    EXPECT_EQ(run(PurchaseApproval::authenticate(mute, "x")), std::nullopt);
}

} // namespace

} // namespace OwnerCheckTests
