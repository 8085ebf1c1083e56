#include "support/PrivateBus.h"
#include "core/requests/PurchaseApproval.h"
#include "desktop/DesktopOwnerAuthenticator.h"
#include "desktop/FprintReader.h"

#include "support/EventLoop.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QDBusVirtualObject>

#include <gtest/gtest.h>

#include <vector>

namespace FingerprintCheckTests {

using namespace pelmar;
using namespace pelmar::test;

namespace {

// Lies below /net/reactivated/Fprint, so the one object registered there with SubPath also answers
// for the reader.
const QString devicePath = QStringLiteral("/net/reactivated/Fprint/Device/0");

// fprintd as the owner check uses it: a manager with at most one reader,
// the user's enrolled fingers, and for each VerifyStart the statuses the
// reader then reports (none: it waits for a finger that never comes).
class FprintStandIn final : public QDBusVirtualObject {
public:
    bool hasDevice = true;
    QStringList fingers{QStringLiteral("right-index-finger")};
    // Answers each property Get, whichever property is asked for: "press" leads to Hint::Press,
    // "swipe" to Hint::Swipe.
    QString scanType = QStringLiteral("press");
    // One inner list per VerifyStart, taken from the front; each pair is a status and whether it
    // ends that scan. With {{miss}, {match}} the first start reports a miss, the second a match,
    // and a third would report nothing.
    QList<QList<std::pair<QString, bool>>> scans;
    // Member names in order of arrival, refused calls included.
    QStringList calls;

    QString introspect(const QString&) const override { return {}; }
    // Returns whether the message was dealt with; on false, Qt answers the caller with an error
    // itself.
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override
    {
        const QString member = message.member();
        calls.append(member);
        // An error reply is an answer too, hence true.
        const auto fail = [&](const char* name) {
            connection.send(message.createErrorReply(QStringLiteral("net.reactivated.Fprint.Error.") + name, name));
            return true;
        };
        if (member == u"GetDefaultDevice") {
            if (!hasDevice)
                return fail("NoSuchDevice");
            connection.send(message.createReply(QVariant::fromValue(QDBusObjectPath(devicePath))));
        } else if (member == u"ListEnrolledFingers") {
            if (fingers.isEmpty())
                return fail("NoEnrolledPrints");
            connection.send(message.createReply(QVariant(fingers)));
        } else if (member == u"Get") {
            // Properties.Get returns its value wrapped in a variant, so the string goes inside a
            // QDBusVariant.
            connection.send(message.createReply(QVariant::fromValue(QDBusVariant(scanType))));
        } else if (member == u"VerifyStart") {
            connection.send(message.createReply());
            // The reply first, then what the reader reads.
            for (const auto& [result, done] : scans.isEmpty() ? QList<std::pair<QString, bool>>{} : scans.takeFirst()) {
                QDBusMessage status = QDBusMessage::createSignal(devicePath, QStringLiteral("net.reactivated.Fprint.Device"),
                                                                 QStringLiteral("VerifyStatus"));
                status << result << done;
                connection.send(status);
            }
        } else if (member == u"Claim" || member == u"VerifyStop" || member == u"Release") {
            connection.send(message.createReply());
        } else {
            return false;
        }
        return true;
    }
};

// The person at the prompt: keeps the lines shown and, once `after` lines
// have shown, makes `choice`.
class ScriptedPrompt final : public FingerPrompt {
public:
    // Points at the fixture's list, so the hints can still be compared once the prompt is gone. It
    // must be set before the first hint.
    std::vector<Hint>* hints = nullptr;
    std::optional<Choice> choice;
    qsizetype after = 1;

    void hint(Hint shown) override
    {
        hints->push_back(shown);
        // The new hint is already counted, so `after` = 1 chooses on the first hint and 2 on the
        // second. The equality makes the choice at most once, and 0 never matches.
        if (choice && qsizetype(hints->size()) == after && chosen)
            chosen(*choice);
    }
    void onChoice(std::function<void(Choice)> given) override { chosen = std::move(given); }

private:
    std::function<void(Choice)> chosen;
};

class FingerprintCheck : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(bus.address.isEmpty()) << "dbus-daemon did not start";
        server = bus.connect(QStringLiteral("fprint-standin"));
        client = bus.connect(QStringLiteral("fprint-client"));
        ASSERT_TRUE(server.isConnected() && client.isConnected());
    }

    void serve(bool on = true)
    {
        if (on == serving)
            return;
        serving = on;
        if (on) {
            // The object comes before the name: whoever sees the name appear finds something there
            // to answer. Taking it down goes the other way round.
            ASSERT_TRUE(server.registerVirtualObject(QStringLiteral("/net/reactivated/Fprint"), &standIn,
                                                     QDBusConnection::SubPath));
            ASSERT_TRUE(server.registerService(QStringLiteral("net.reactivated.Fprint")));
        } else {
            server.unregisterService(QStringLiteral("net.reactivated.Fprint"));
            server.unregisterObject(QStringLiteral("/net/reactivated/Fprint"), QDBusConnection::UnregisterTree);
        }
    }

    // An owner check whose password prompt passes at once, counting asks.
    std::shared_ptr<DesktopOwnerAuthenticator> owner(std::optional<FingerPrompt::Choice> choice, qsizetype after = 1)
    {
        auto made = std::make_shared<DesktopOwnerAuthenticator>(
            [this](QString, DesktopOwnerAuthenticator::CheckPassword) {
                ++passwordAsks;
                return passwordPasses();
            },
            PamPasswordCheck::Setup{QStringLiteral("pelmar-test"), {}}, QStringLiteral("ann"));
        made->setFingerprint(
            [this, choice, after](QString reason, QString fallback) -> std::unique_ptr<FingerPrompt> {
                // Joins both texts so that one comparison covers the reason and the label of the
                // fallback.
                reasons.append(reason + u'|' + fallback);
                auto prompt = std::make_unique<ScriptedPrompt>();
                prompt->hints = &hints;
                prompt->choice = choice;
                prompt->after = after;
                return prompt;
            },
            [this] { return client; });
        return made;
    }
    // A static coroutine that takes nothing, so its task holds no reference to the fixture or to
    // the lambda that started it.
    static QCoro::Task<std::optional<DesktopOwnerAuthenticator::Check>> passwordPasses()
    {
        co_return DesktopOwnerAuthenticator::Check::Passed;
    }

    PrivateBus bus;
    FprintStandIn standIn;
    bool serving = false;
    // Placeholders until SetUp, as QDBusConnection has no default constructor.
    QDBusConnection server{QString()};
    QDBusConnection client{QString()};
    int passwordAsks = 0;
    QStringList reasons;
    std::vector<FingerPrompt::Hint> hints;
};

using Hint = FingerPrompt::Hint;
using Choice = FingerPrompt::Choice;
const std::pair<QString, bool> match{QStringLiteral("verify-match"), true};
// A miss ends its scan as well (true), so another try takes another VerifyStart.
const std::pair<QString, bool> miss{QStringLiteral("verify-no-match"), true};

// The approval expected from a finger; one by password compares equal to a default Confirmed
// instead.
std::optional<PurchaseApproval::Confirmed> byFinger()
{
    return PurchaseApproval::Confirmed{QStringLiteral("biometric_fingerprint"), std::nullopt};
}

TEST_F(FingerprintCheck, AMatchingFingerConfirmsAsAFingerprintAndReleasesTheReader)
{
    // The retry status carries false, so the scan goes on and a single VerifyStart yields both
    // statuses.
    standIn.scans = {{{QStringLiteral("verify-retry-scan"), false}, match}};
    serve();
    EXPECT_EQ(run(PurchaseApproval::authenticate(owner(std::nullopt), QStringLiteral("Approve $5 at acme.com"))),
              byFinger());
    EXPECT_EQ(passwordAsks, 0);
    EXPECT_EQ(reasons, QStringList{"Approve $5 at acme.com|Use Passcode"});
    EXPECT_EQ(hints, (std::vector<Hint>{Hint::Press, Hint::Retry}));
    // The Release may arrive after the approval is returned, so wait for it before comparing the
    // whole list.
    EXPECT_TRUE(waitUntil([&] { return standIn.calls.contains("Release"); }));
    EXPECT_EQ(standIn.calls, (QStringList{"GetDefaultDevice", "ListEnrolledFingers", "Claim", "Get", "VerifyStart",
                                          "VerifyStop", "Release"}));
}

// Each way of not passing by finger: the ones that leave no finger to ask
// go on to the password; a finger that doesn't match, or the person
// calling it off, approves nothing.
TEST_F(FingerprintCheck, NoMatchNoReaderAndCancelledEachEndTheirWay)
{
    const struct {
        const char* what;
        std::function<void(FprintStandIn&)> set;
        bool serving;
        std::optional<Choice> choice;
        // The number of hints after which `choice` is made; 0 where there is none.
        qsizetype after;
        // No value means nothing was approved, while Confirmed{} means the password approved it.
        std::optional<PurchaseApproval::Confirmed> confirmed;
        int passwordAsks;
        // Three misses show NoMatch only twice: the third ends the check without another hint.
        std::vector<Hint> hints;
    } cases[] = {
        {"three fingers that match none", [](FprintStandIn& s) { s.scans = {{miss}, {miss}, {miss}}; }, true,
         std::nullopt, 0, std::nullopt, 0, {Hint::Press, Hint::NoMatch, Hint::NoMatch}},
        {"a miss, then a match", [](FprintStandIn& s) { s.scans = {{miss}, {match}}; }, true, std::nullopt, 0,
         byFinger(), 0, {Hint::Press, Hint::NoMatch}},
        {"no reader", [](FprintStandIn& s) { s.hasDevice = false; }, true, std::nullopt, 0,
         PurchaseApproval::Confirmed{}, 1, {}},
        {"no finger enrolled", [](FprintStandIn& s) { s.fingers.clear(); }, true, std::nullopt, 0,
         PurchaseApproval::Confirmed{}, 1, {}},
        {"no fprintd on the bus", [](FprintStandIn&) {}, false, std::nullopt, 0, PurchaseApproval::Confirmed{}, 1, {}},
        {"cancelled while it waits", [](FprintStandIn&) {}, true, Choice::Cancel, 1, std::nullopt, 0, {Hint::Press}},
        {"cancelled after a miss", [](FprintStandIn& s) { s.scans = {{miss}}; }, true, Choice::Cancel, 2,
         std::nullopt, 0, {Hint::Press, Hint::NoMatch}},
        {"the password instead", [](FprintStandIn& s) { s.scanType = QStringLiteral("swipe"); }, true,
         Choice::Fallback, 1, PurchaseApproval::Confirmed{}, 1, {Hint::Swipe}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        FprintStandIn fresh;
        c.set(fresh);
        standIn.hasDevice = fresh.hasDevice;
        standIn.fingers = fresh.fingers;
        standIn.scanType = fresh.scanType;
        standIn.scans = fresh.scans;
        standIn.calls.clear();
        passwordAsks = 0;
        hints.clear();
        serve(c.serving);
        EXPECT_EQ(run(PurchaseApproval::authenticate(owner(c.choice, c.after), QStringLiteral("Show the password"))),
                  c.confirmed);
        EXPECT_EQ(passwordAsks, c.passwordAsks);
        EXPECT_EQ(hints, c.hints);
        // A reader that was claimed is released, scanning or not.
        if (standIn.calls.contains("Claim")) {
            EXPECT_TRUE(waitUntil([&] { return standIn.calls.contains("Release"); }));
            // Each scan started must also have been stopped, so three misses need three stops.
            EXPECT_EQ(standIn.calls.count("VerifyStart"), standIn.calls.count("VerifyStop"));
        }
    }
}

} // namespace

} // namespace FingerprintCheckTests
