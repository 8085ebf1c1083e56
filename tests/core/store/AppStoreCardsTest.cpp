/*
 * Drives the store's card actions (answers, dismissals, drafts, reactions, forms, credentials,
 * approvals, secrets) against a scripted backend and checks what was sent, what the store keeps,
 * and which banner text problem() holds. The tests start from a connected store that knows one
 * agent, a1, named Ann. A reply is scripted first with answer(), fail() or hold(); then the action
 * is run to its end, or started and moved on with settle() where the moment before the reply
 * matters. A scripted failure is used up by one call, so a later call of the same name succeeds
 * unless it is scripted to fail again.
 */
#include "StoreFixture.h"

#include "core/backend/ScreenState.h"
#include "core/cache/SavedChats.h"
#include "core/diagnostics/RecentActivity.h"
#include "core/diagnostics/Trace.h"
#include "core/gateway/GatewayError.h"
#include "support/Heard.h"

#include <QDirIterator>
#include <QFile>
#include <QSignalSpy>

using namespace pelmar;
using namespace pelmar::test;

namespace {

class AppStoreCards : public StoreFixture {
protected:
    void SetUp() override
    {
        StoreFixture::SetUp();
        // Scripted before connect(), so that the store knows a1 as Ann by the time a test body
        // runs; the name is needed for the banner that says whom an answer didn't reach.
        backend->answer("listAgents", JSON::object({{"agents", JSON::array({JSON::object({{"id", "a1"}, {"name", "Ann"}})})}}));
        connect();
    }

    // Puts lines straight into a1's chat, with no page fetch and so no backend call that would
    // disturb the counts.
    void show(const QList<Entry>& entries) { store->setTranscript("a1", entries, false); }

    // A line without reactions gives a default JSON, not an empty optional, so a missing list
    // fails the comparison instead of dereferencing nothing.
    static JSON reactions(const Entry& entry) { return entry.raw.value(u"reactions").value_or(JSON()); }

    // Returns a copy, so it must be called again after an action to see the new state. An unknown
    // id gives a default Entry, which then fails the expectation rather than ending the run.
    Entry line(const QString& id) const
    {
        for (const Entry& entry : store->transcript("a1"))
            if (entry.id == id)
                return entry;
        return {};
    }
};

TEST_F(AppStoreCards, AnAnswerShowsAtOnceAndAFailureTakesItBackNamingTheAgent)
{
    // Listens from before the action, so the list holds just this card's signals. Each record is
    // the argument list of one emission: cards[0][0] is the first argument of the first one.
    test::Heard cards(*store, &CardAnswers::onCardStateChanged);
    // The held call stays open, which makes the state between press and reply visible. That is
    // also why the answer is started and settled here: run() would wait for a reply that comes
    // only further down.
    auto held = backend->hold("respondToWidget");
    auto answering = store->respondToWidget("a1", "q1", "Yes");
    settle();
    EXPECT_EQ(store->pendingAnswer("q1"), QStringLiteral("Yes"));
    // ASSERT, because the next line indexes the list and an empty one must stop the test first.
    ASSERT_EQ(cards.size(), 1);
    EXPECT_EQ(cards[0][0].toString(), "q1") << "one card repaints";
    held->fail(GatewayError("gateway respondToWidget failed: gone", true));
    settle();
    EXPECT_FALSE(store->pendingAnswer("q1"));
    EXPECT_EQ(store->problem(), QStringLiteral("Your answer didn't reach Ann: gateway respondToWidget failed: gone"));
    // The fake records arguments when a call is made, so they can be read even though this call
    // failed.
    EXPECT_EQ(backend->lastArgs("respondToWidget"),
              JSON::object({{"agentId", "a1"}, {"entryId", "q1"}, {"value", "Yes"}}));

    // The id "gone" is not on the roster, so there is no name to put in the banner and it falls
    // back to "the agent".
    backend->fail("respondToWidget", GatewayError("down", true));
    run(store->respondToWidget("gone", "q2", "No"));
    EXPECT_EQ(store->problem(), QStringLiteral("Your answer didn't reach the agent: down"));

    // No failure is left over from q2, so this call succeeds. Success does not clear the mark: the
    // transcript has not brought the answer yet, and clearing it now would show the question as
    // unanswered again.
    run(store->respondToWidget("a1", "q3", "Fine"));
    EXPECT_EQ(store->pendingAnswer("q3"), QStringLiteral("Fine")) << "kept until the lines carry it";
}

TEST_F(AppStoreCards, WithoutABackendNothingIsSentAndTheCardsSayWhy)
{
    // Takes the backend away from the store, while the fixture still holds the fake and can count
    // its calls. The count is read after the reset, so calls made while connecting don't matter.
    store->resetAll();
    const int before = backend->calls.size();
    run(store->respondToWidget("a1", "q1", "Yes"));
    EXPECT_FALSE(store->pendingAnswer("q1"));
    // Attached after the first answer, so the two signals counted below both come from the
    // dismissal: it is marked at once and unmarked when there is nobody to send it to.
    test::Heard cards(*store, &CardAnswers::onCardStateChanged);
    run(store->dismissQuestion("a1", "q1"));
    EXPECT_FALSE(store->pendingAnswer("q1"));
    EXPECT_EQ(cards.size(), 2) << "marked, then unmarked";
    // These three return the text for the card itself; an empty optional would mean success. The
    // approval below returns nothing, so its failure shows only as a missing resolution.
    EXPECT_EQ(run(store->submitUserForm("a1", "f1", JSON::object({}))), QStringLiteral("The form wasn't sent"));
    EXPECT_EQ(run(store->answerCredentialRequest("a1", "c1", true)), QStringLiteral("1Password didn't get your answer"));
    EXPECT_EQ(run(store->connectOnePassword("t", "v", "V", {}, {}, {})), QStringLiteral("1Password wasn't connected"));
    run(store->resolveAutoReviewApproval("a1", "r1", "req", "approved", {}));
    EXPECT_FALSE(store->answeredApproval("r1"));
    EXPECT_FALSE(store->problem());
    EXPECT_EQ(backend->calls.size(), before);
    try {
        // ensureScreen reports by throwing, unlike the actions above. ADD_FAILURE catches the case
        // where it returns normally, which would otherwise pass without a check.
        run(store->ensureScreen("a1"));
        ADD_FAILURE() << "no screen without a backend";
    } catch (const GatewayError& error) {
        EXPECT_EQ(error.message(), QStringLiteral("Not signed in."));
        EXPECT_TRUE(error.refused());
        EXPECT_FALSE(error.status());
    }
}

TEST_F(AppStoreCards, QuestionsDraftsAndDismissalsSendTheirCalls)
{
    // pendingAnswer has three readings: no value for an untouched card, an empty string for a
    // dismissed one, and text for an answered one. Testing it only for emptiness would mix up the
    // first two.
    run(store->dismissQuestion("a1", "q1"));
    EXPECT_EQ(store->pendingAnswer("q1"), QString()) << "the empty answer marks a dismissal";
    EXPECT_EQ(backend->lastArgs("rpc:dismissWidget"), JSON::object({{"agentId", "a1"}, {"entryId", "q1"}}));

    backend->fail("rpc:dismissWidget", GatewayError("no", true));
    run(store->dismissQuestion("a1", "q2"));
    EXPECT_FALSE(store->pendingAnswer("q2"));
    EXPECT_EQ(store->problem(), QStringLiteral("Couldn't dismiss the question: no"));

    const JSON draft = JSON::object({{"to", "x@y.z"}, {"body", "Hi"}});
    run(store->sendDraft("a1", "d1", draft));
    EXPECT_EQ(backend->lastArgs("rpc:sendDraft"), JSON::object({{"agentId", "a1"}, {"entryId", "d1"}, {"draft", draft}}));
    // problem() is not cleared between these failures. Each expectation still proves its own
    // action, because every one has a different opening and the newest failure replaces the text
    // before it.
    backend->fail("rpc:discardDraft", GatewayError("late", true));
    run(store->discardDraft("a1", "d1"));
    EXPECT_EQ(store->problem(), QStringLiteral("Couldn't discard the draft: late"));
    backend->fail("rpc:dismissUserForm", GatewayError("x", true));
    run(store->dismissUserForm("a1", "f1"));
    EXPECT_EQ(store->problem(), QStringLiteral("Couldn't dismiss the form: x"));
    backend->fail("rpc:dismissOnePasswordConnect", GatewayError("y", true));
    run(store->dismissOnePasswordConnect("a1", "o1"));
    EXPECT_EQ(store->problem(), QStringLiteral("Couldn't dismiss the card: y"));

    backend->answer("ensureZezidudBox", JSON::object({{"state", "ready"}}));
    EXPECT_EQ(run(store->ensureScreen("a1")).state, QStringLiteral("ready"));
}

TEST_F(AppStoreCards, ReactingTogglesOnlyTheUsersOwnReactionAndAFailureTogglesBack)
{
    // The line starts with the same emoji from another agent, so a toggle that matched on the
    // emoji alone would remove the wrong reaction or add none.
    show({message("m1", 1000, "hi",
                   {{"reactions", JSON::array({JSON::object({{"emoji", "👍"}, {"by", "agent-b"}})})}})});
    run(store->reactToMessage("a1", "m1", "👍"));
    EXPECT_EQ(reactions(line("m1")), JSON::array({JSON::object({{"emoji", "👍"}, {"by", "agent-b"}}),
                                                 JSON::object({{"emoji", "👍"}, {"by", "me"}})}));
    // The call carries no add or remove flag; the second press below sends the same three
    // arguments.
    EXPECT_EQ(backend->lastArgs("rpc:reactToMessage"),
              JSON::object({{"agentId", "a1"}, {"entryId", "m1"}, {"emoji", "👍"}}));
    run(store->reactToMessage("a1", "m1", "👍"));
    EXPECT_EQ(reactions(line("m1")), JSON::array({JSON::object({{"emoji", "👍"}, {"by", "agent-b"}})}))
        << "the second press removes only the user's own";

    // The 🎉 is added at once and taken out again when the call fails, so the list ends as it was
    // before the press, with agent-b's 👍 alone.
    backend->fail("rpc:reactToMessage", GatewayError("no", true));
    run(store->reactToMessage("a1", "m1", "🎉"));
    EXPECT_EQ(reactions(line("m1")), JSON::array({JSON::object({{"emoji", "👍"}, {"by", "agent-b"}})}));
    EXPECT_EQ(store->problem(), QStringLiteral("Couldn't react: no"));

    // A message the chat doesn't hold: only the call.
    backend->fail("rpc:reactToMessage", GatewayError("no", true));
    // The fourth call of this test: two presses that worked, one that failed, and this one. The
    // chat still holds one line, so neither the press nor its failure makes up an entry for an
    // unknown id.
    run(store->reactToMessage("a1", "elsewhere", "👍"));
    EXPECT_EQ(backend->count("rpc:reactToMessage"), 4);
    EXPECT_EQ(store->transcript("a1").size(), 1);
}

TEST_F(AppStoreCards, FormAndCredentialAnswersAreReadLeniently)
{
    // An empty result means the form went through; otherwise it is the text to show on the form.
    struct Case {
        JSON answer;
        std::optional<QString> result;
    };
    // Only an "ok" that is exactly false counts as a refusal. A missing "ok" or the string "yes"
    // passes as sent, and a message beside a true "ok" is dropped. On a refusal the message is
    // used if it has text, else the standard sentence: "" gives "The form wasn't sent".
    const QList<Case> cases = {
        {JSON::object({{"ok", false}}), QStringLiteral("The form wasn't sent")},
        {JSON::object({{"ok", false}, {"message", ""}}), QStringLiteral("The form wasn't sent")},
        {JSON::object({{"ok", false}, {"message", "Fill in your name"}}), QStringLiteral("Fill in your name")},
        {JSON::object({}), std::nullopt},
        {JSON::object({{"ok", "yes"}}), std::nullopt},
        {JSON::object({{"ok", true}, {"message", "ignored"}}), std::nullopt},
    };
    for (const Case& c : cases) {
        backend->answer("rpc:submitUserForm", c.answer);
        EXPECT_EQ(run(store->submitUserForm("a1", "f1", JSON::object({{"name", "Ann"}}))), c.result)
            << c.answer.encodedData().toStdString();
    }
    EXPECT_FALSE(store->problem()) << "an \"ok\": false answer shows no banner";
    EXPECT_EQ(backend->lastArgs("rpc:submitUserForm"),
              JSON::object({{"agentId", "a1"}, {"entryId", "f1"}, {"values", JSON::object({{"name", "Ann"}})}}));

    backend->answer("rpc:answerCredentialRequest", JSON::object({{"ok", false}}));
    EXPECT_EQ(run(store->answerCredentialRequest("a1", "c1", false)), QStringLiteral("1Password didn't get your answer"));
    EXPECT_EQ(backend->lastArgs("rpc:answerCredentialRequest"),
              JSON::object({{"agentId", "a1"}, {"entryId", "c1"}, {"allow", false}}));

    // A thrown error is told twice: the card gets the plain sentence and the banner the same
    // sentence with the reason. An "ok": false answer, as in the cases above, stays on the card.
    backend->fail("rpc:connectOnePassword", GatewayError("refused", true));
    EXPECT_EQ(run(store->connectOnePassword("tok", "v1", "Vault", QStringLiteral("a@b.c"), QStringLiteral("o1"), {})),
              QStringLiteral("1Password wasn't connected"));
    EXPECT_EQ(store->problem(), QStringLiteral("1Password wasn't connected: refused"));
    EXPECT_EQ(backend->lastArgs("rpc:connectOnePassword"),
              JSON::object({{"token", "tok"}, {"vaultId", "v1"}, {"vaultName", "Vault"}, {"accountEmail", "a@b.c"}}))
        << "an entry id without an agent id sends neither";
    // Now both ids are there and both are sent. The email is absent, and its key is left out
    // instead of being sent empty.
    run(store->connectOnePassword("tok", "v1", "Vault", {}, QStringLiteral("o1"), QStringLiteral("a1")));
    EXPECT_EQ(backend->lastArgs("rpc:connectOnePassword"),
              JSON::object({{"token", "tok"}, {"vaultId", "v1"}, {"vaultName", "Vault"}, {"entryId", "o1"}, {"agentId", "a1"}}));
}

TEST_F(AppStoreCards, AlwaysAllowSavesTheCleanedRuleOrFallsBackToApproved)
{
    // No rule: sent and kept as "approved", the settings untouched.
    run(store->resolveAutoReviewApproval("a1", "r1", "req1", "always", QStringLiteral("  \n ")));
    EXPECT_EQ(backend->lastArgs("rpc:resolveAutoReviewApproval"),
              JSON::object({{"agentId", "a1"}, {"entryId", "r1"}, {"requestId", "req1"}, {"resolution", "approved"}}));
    EXPECT_EQ(store->answeredApproval("r1"), QStringLiteral("approved"));
    EXPECT_EQ(backend->count("rpc:getHostSettings"), 0);

    // A rule: cleaned of secrets and addresses' extras, added to the list.
    const JSON existing = JSON::object({{"isEnabled", false},
                                        {"allowInstructions", JSON::array({"Run tests", 7})},
                                        {"blockInstructions", JSON::array({" Delete files ", "Delete files"})}});
    // The stored lists are tidied as they are written back: the 7 is no string and goes, " Delete
    // files " is trimmed and then equals its neighbour, so one stays. isEnabled keeps its false;
    // adding a rule does not switch the feature on.
    backend->answer("rpc:getHostSettings", JSON::object({{"autoReviewInstructions", existing}}));
    // Runs of spaces and the line break become single spaces. The address loses user:pw@, ?key=1
    // and #x and gets a lower-case host, but keeps port 8443 and the path /v1. The values after
    // --token and Bearer and the sk- word each become "…".
    run(store->resolveAutoReviewApproval(
        "a1", "r2", "req2", "always",
        QStringLiteral("  curl   https://user:pw@API.Example.com:8443/v1?key=1#x  --token abc123\n"
                       "with Bearer eyJhbGci and sk-live_ABCdef")));
    const JSON written = *backend->lastArgs("rpc:setHostSettings").value(u"autoReviewInstructions");
    EXPECT_EQ(written, JSON::object({{"isEnabled", false},
                                     {"allowInstructions",
                                      JSON::array({"Run tests",
                                                   "curl https://api.example.com:8443/v1 --token … with Bearer … and …"})},
                                     {"blockInstructions", JSON::array({"Delete files"})}}));
    EXPECT_EQ(backend->lastArgs("rpc:resolveAutoReviewApproval").value(u"resolution"), JSON("always"));
    EXPECT_EQ(store->answeredApproval("r2"), QStringLiteral("always"));

    // Already listed: not added twice, written all the same.
    backend->answer("rpc:getHostSettings", JSON::object({{"autoReviewInstructions", written}}));
    // Compared with the count so far, since r2 has already written once. Feeding the cleaned list
    // back in also shows that cleaning is stable: the "…" marks and the address come through a
    // second pass unchanged.
    const int writes = backend->count("rpc:setHostSettings");
    run(store->resolveAutoReviewApproval("a1", "r3", "req3", "always", QStringLiteral("Run tests")));
    EXPECT_EQ(backend->count("rpc:setHostSettings"), writes + 1);
    EXPECT_EQ(backend->lastArgs("rpc:setHostSettings").value(u"autoReviewInstructions"), written);

    // The settings can't be written: "approved".
    backend->fail("rpc:setHostSettings", GatewayError("no", true));
    // "always" may be kept only when the rule was really stored. With the write failing, this one
    // request is still approved, but later ones will be asked about again.
    run(store->resolveAutoReviewApproval("a1", "r4", "req4", "always", QStringLiteral("Run lint")));
    EXPECT_EQ(store->answeredApproval("r4"), QStringLiteral("approved"));
    EXPECT_FALSE(store->problem()) << "approvals never reach the banner";
}

TEST_F(AppStoreCards, AFullAllowListDropsItsOldestRules)
{
    // Twenty rules are stored and one is added, which makes 21, one over the limit. The front of
    // the list is the oldest end, so "rule 0" goes and "rule 1" to "rule 19" stay ahead of the new
    // one.
    QStringList rules;
    for (int i = 0; i < 20; ++i)
        rules.append(QStringLiteral("rule %1").arg(i));
    backend->answer("rpc:getHostSettings",
                    JSON::object({{"autoReviewInstructions", JSON::object({{"allowInstructions", JSON::fromStrings(rules)}})}}));
    // The new rule is 1200 characters long and is cut to its first 1000.
    EXPECT_EQ(run(store->alwaysAllowRule(QString(1200, u'x'))), QStringLiteral("always"));
    const JSON written = *backend->lastArgs("rpc:setHostSettings").value(u"autoReviewInstructions");
    QStringList expected = rules.mid(1);
    expected.append(QString(1000, u'x'));
    EXPECT_EQ(written.value(u"allowInstructions"), JSON::fromStrings(expected));
    // The stored settings had no isEnabled, and a missing one is written as true; a stored false
    // is kept, as the test before this shows.
    EXPECT_EQ(written.value(u"isEnabled"), JSON(true));
}

TEST_F(AppStoreCards, StaleApprovalsExpireAndOtherFailuresLeaveNoResolution)
{
    // The same card is resolved three times, so each outcome has to replace the one before it.
    run(store->resolveAutoReviewApproval("a1", "r1", "req", "denied", {}));
    EXPECT_EQ(store->answeredApproval("r1"), QStringLiteral("denied"));
    // The stale case is recognised by the text inside the error message, as the error carries
    // nothing else that sets it apart from the "offline" one below.
    backend->fail("rpc:resolveAutoReviewApproval", GatewayError("gateway failed: auto-review/stale request", true));
    run(store->resolveAutoReviewApproval("a1", "r1", "req", "approved", {}));
    EXPECT_EQ(store->answeredApproval("r1"), QStringLiteral("expired"));
    // An ordinary failure removes the resolution, even the "expired" kept a moment ago, so the
    // card can be answered again.
    backend->fail("rpc:resolveAutoReviewApproval", GatewayError("offline", true));
    run(store->resolveAutoReviewApproval("a1", "r1", "req", "approved", {}));
    EXPECT_FALSE(store->answeredApproval("r1"));
    EXPECT_FALSE(store->problem());
    store->resetAll();
    EXPECT_FALSE(store->answeredApproval("r1"));
}

TEST_F(AppStoreCards, SecretsReachNoBannerTraceActivityLineOrCacheFileEvenOnFailure)
{
    // The same text is planted in the arguments and in the error messages, because a gateway that
    // echoes a rejected value is the likeliest way for it to reach a log or banner.
    const QString secret = QStringLiteral("hunter2-very-secret");
    const QString cacheDir = dir.filePath(QStringLiteral("cache"));
    // A real cache in the test's own directory, so that the files written can be searched at the
    // end.
    store->setSaved(std::make_shared<SavedChats>(cacheDir));
    QStringList lines;
    const Trace::Sink previous = Trace::sink();
    // The sink holds a reference to the local list, so the previous one must be put back before
    // the test returns. Keep ASSERTs out of the stretch between: they return early and would leave
    // the sink pointing at a dead list.
    Trace::setSink([&](const QString& line) { lines.append(line); });

    backend->fail("rpc:submitSecret", GatewayError("gateway submitSecret failed: rejected value " + secret, true));
    run(store->submitSecret("a1", "s1", secret));
    backend->fail("rpc:connectOnePassword", GatewayError("bad token " + secret, true));
    run(store->connectOnePassword(secret, "v", "V", {}, {}, {}));
    backend->fail("rpc:submitUserForm", GatewayError("field password=" + secret + " refused", true));
    EXPECT_EQ(run(store->submitUserForm("a1", "f1", JSON::object({{"password", secret}}))),
              QStringLiteral("The form wasn't sent"));
    Trace::setSink(previous);

    ASSERT_TRUE(store->problem());
    // Only the reason is swapped for a general sentence; the opening that names the failed action
    // stays. The form ran last, so its banner is the one standing.
    EXPECT_EQ(*store->problem(),
              QStringLiteral("The form wasn't sent: Pelmar isn’t available at the moment. Try again in a little while."));
    // The backend itself must still get the value unchanged; hiding applies to what is shown,
    // traced or stored.
    EXPECT_EQ(backend->lastArgs("rpc:submitSecret"), JSON::object({{"agentId", "a1"}, {"entryId", "s1"}, {"value", secret}}));
    for (const QString& line : lines)
        EXPECT_FALSE(line.contains(secret)) << line.toStdString();
    EXPECT_FALSE(Trace::current().label.contains(secret));
    for (const QString& line : RecentActivity::lines())
        EXPECT_FALSE(line.contains(secret));
    store->saveChatsNow();
    store->setSaved(nullptr); // the last writes finish
    // Reads the raw bytes of each file in the cache directory and below it, so the check does not
    // depend on the cache's file names or format.
    for (QDirIterator files(cacheDir, QDir::Files, QDirIterator::Subdirectories); files.hasNext();) {
        QFile file(files.next());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_FALSE(file.readAll().contains(secret.toUtf8())) << file.fileName().toStdString();
    }

    // A reason that doesn't repeat the secret is shown as it came.
    backend->fail("rpc:submitSecret", GatewayError("offline", true));
    run(store->submitSecret("a1", "s1", secret));
    EXPECT_EQ(store->problem(), QStringLiteral("The secret wasn't saved: offline"));
}

} // namespace
