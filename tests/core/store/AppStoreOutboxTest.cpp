/*
 * Follows messages through the outbox of a chat, from being written to being sent, failed, handed
 * to the server or canceled. Each chat sends one message at a time and in order, so most tests
 * hold the first call open and look at what waits behind it. The id of a message doubles as its
 * nonce on every route, which ties repeated sends to one message. Timed rules are checked one
 * millisecond before and exactly at their limit.
 */
#include "StoreFixture.h"

#include "core/gateway/GatewayError.h"

#include <QSignalSpy>

namespace AppStoreOutboxTests {

using namespace std::chrono_literals;
using namespace pelmar;
using namespace pelmar::test;

namespace {

class AppStoreOutbox : public StoreFixture {
protected:
    void SetUp() override
    {
        StoreFixture::SetUp();
        connect();
        // Reports the stream as live. Without this a message would not go out directly, so the
        // tests about being offline switch it off again themselves.
        emit(BackendEvent::Connection{true});
    }

    // Returns the single message of a chat. The size check does not stop the test, and value(0)
    // gives a default message when the queue is empty, so a wrong count is reported without
    // reading past the end.
    Outgoing only(const QString& chatId)
    {
        const QList<Outgoing> queue = store->outbox(chatId);
        EXPECT_EQ(queue.size(), 1);
        return queue.value(0);
    }
};

} // namespace

TEST_F(AppStoreOutbox, WithoutABackendNothingIsQueued)
{
    store->reset(true);
    EXPECT_FALSE(store->sendMessage("hello", "a1"));
    EXPECT_TRUE(store->outbox("a1").isEmpty());
    // Connects again so that the blank text, and not the lack of a backend, is the reason for the
    // refusal.
    connect();
    EXPECT_FALSE(store->sendMessage("  \n ", "a1")) << "blank and no file";
}

TEST_F(AppStoreOutbox, AMessageSentWhileIdleAndLiveIsSendingAtOnceUnderItsNonce)
{
    // Holding the call keeps the message in the sending state long enough to look at it; an
    // answered call would move it on to sent.
    auto held = backend->hold("sendPrompt");
    QStringList prompted;
    store->promptSent = [&](const QString& chatId) { prompted.append(chatId); };
    ASSERT_TRUE(store->sendMessage("  hello  ", "a1"));
    const Outgoing message = only("a1");
    EXPECT_EQ(message.state, Outgoing::State::sending);
    EXPECT_TRUE(message.id.startsWith(u"ios-"));
    EXPECT_EQ(message.text, u"hello");
    EXPECT_TRUE(rowIds(store->rows("a1")).contains(message.id)) << "shown at once";
    const JSON args = backend->lastArgs("sendPrompt");
    // The nonce is the id the message already has in the outbox and in the rows, so the request
    // can be matched to what is on screen.
    EXPECT_EQ(args.find(u"clientNonce")->stringValue(), message.id);
    EXPECT_EQ(args.find(u"prompt")->stringValue(), u"hello");

    // A second message waits for the first.
    ASSERT_TRUE(store->sendMessage("second", "a1"));
    EXPECT_EQ(store->outbox("a1").at(1).state, Outgoing::State::queued);
    EXPECT_EQ(backend->count("sendPrompt"), 1);
    // Answering the first call marks that message as sent and lets the second go out. The callback
    // then has run twice, once for each message.
    held->answer();
    settle();
    EXPECT_EQ(prompted, (QStringList{"a1", "a1"}));
    EXPECT_EQ(backend->count("sendPrompt"), 2);
    EXPECT_EQ(store->outbox("a1").at(0).state, Outgoing::State::sent);
}

TEST_F(AppStoreOutbox, FilesAreUploadedFirstAndAnEmptyPathFailsTheMessage)
{
    backend->answer("rpc:uploadAttachment", JSON::object({{"path", "/box/a.txt"}}));
    backend->answer("rpc:uploadAttachment", JSON::object({{"path", "/box/b.txt"}}));
    // Files alone are enough: the text is empty and the message is still accepted and sent with an
    // empty prompt.
    ASSERT_TRUE(store->sendMessage("", "a1", {{"a.txt", "AAA"}, {"b.txt", "BB"}}));
    settle();
    const QList<JSON> uploads = backend->argsOf("rpc:uploadAttachment");
    ASSERT_EQ(uploads.size(), 2);
    EXPECT_EQ(uploads[0], JSON::object({{"filename", "a.txt"}, {"bytesBase64", "QUFB"}, {"agentId", "a1"}}));
    const JSON prompt = backend->lastArgs("sendPrompt");
    EXPECT_EQ(prompt.find(u"prompt")->stringValue(), QString());
    // Each path comes from the answer to that file's upload and each name from the file the user
    // chose, in the order they were chosen.
    EXPECT_EQ(*prompt.find(u"attachments"),
              JSON::array({JSON::object({{"path", "/box/a.txt"}, {"name", "a.txt"}}),
                           JSON::object({{"path", "/box/b.txt"}, {"name", "b.txt"}})}));
    const QString id = store->outbox("a1").constFirst().id;
    ASSERT_TRUE(store->sentFile("/box/a.txt"));
    // The upload adds the path on the box to the keys the file already had, so it can be found by
    // its outbox key as well as by that path.
    EXPECT_EQ(store->sentFile(AppStore::outboxFileKey(id, 0))->keys, (QStringList{AppStore::outboxFileKey(id, 0), "/box/a.txt"}));

    // An empty path fails the message and starts the next one.
    auto held = backend->hold("rpc:uploadAttachment");
    ASSERT_TRUE(store->sendMessage("", "a2", {{"c.txt", "C"}, {"d.txt", "D"}}));
    // This message waits behind the one with files. The failure of the first must release it, or
    // the chat would stay stuck.
    ASSERT_TRUE(store->sendMessage("after", "a2"));
    held->answer(JSON::object({{"path", ""}}));
    settle();
    const QList<Outgoing> queue = store->outbox("a2");
    ASSERT_EQ(queue.size(), 2);
    EXPECT_EQ(queue[0].state, Outgoing::State::failed);
    EXPECT_EQ(queue[1].state, Outgoing::State::sent);
    // Two uploads belong to the first chat and one to c.txt. The upload of d.txt never starts,
    // because its message has already failed.
    EXPECT_EQ(backend->count("rpc:uploadAttachment"), 3) << "the second file is not uploaded";
    // A failed message is shown under its id with "failed-" in front, whereas one being sent is
    // shown under the id alone.
    EXPECT_TRUE(rowIds(store->rows("a2")).contains("failed-" + queue[0].id));
}

TEST_F(AppStoreOutbox, WhileDownATextGoesToTheServerThenDirectlyWithTheSameNonce)
{
    store->setReadsServerCopy(true);
    emit(BackendEvent::Connection{false});
    ASSERT_TRUE(store->sendMessage("from the train", "a1"));
    settle();
    const Outgoing handed = only("a1");
    EXPECT_EQ(handed.state, Outgoing::State::withServer);
    EXPECT_TRUE(handed.composedOffline);
    const JSON call = backend->lastArgs("api:chats/send");
    ASSERT_TRUE(call.find(u"body"));
    const JSON& body = *call.find(u"body");
    EXPECT_EQ(call.find(u"method")->stringValue(), u"POST");
    EXPECT_EQ(body.find(u"clientNonce")->stringValue(), handed.id);
    // The server gets the time of writing and not the time of sending, and the direct send below
    // repeats the same value. Both requests therefore describe one message by the same nonce and
    // time.
    EXPECT_EQ(body.find(u"composedAtMs")->numberValue(), handed.at);
    EXPECT_EQ(body.find(u"prompt")->stringValue(), u"from the train");
    EXPECT_EQ(backend->callNames().filter("clearRest").size(), 1);

    emit(BackendEvent::Connection{true});
    const JSON prompt = backend->lastArgs("sendPrompt");
    EXPECT_EQ(prompt.find(u"clientNonce")->stringValue(), handed.id);
    EXPECT_EQ(prompt.find(u"composedAtMs")->numberValue(), handed.at);
}

TEST_F(AppStoreOutbox, WhileDownAFileBlocksItsChatUntilTheConnectionReturns)
{
    store->setReadsServerCopy(true);
    emit(BackendEvent::Connection{false});
    ASSERT_TRUE(store->sendMessage("", "a1", {{"a.txt", "A"}}));
    ASSERT_TRUE(store->sendMessage("behind the file", "a1"));
    settle();
    // The second message is plain text and could go to the server on its own, as in the test
    // above. It stays queued all the same, since passing the file would change the order of the
    // chat.
    EXPECT_EQ(backend->count("api:chats/send"), 0);
    EXPECT_EQ(store->outbox("a1").at(1).state, Outgoing::State::queued);
}

TEST_F(AppStoreOutbox, CancellingASendingMessageShowsANoticeForSixSeconds)
{
    // The first message has to stay in the sending state, because only then is canceling it
    // refused; the second one waits behind it and can still be taken back.
    auto held = backend->hold("sendPrompt");
    ASSERT_TRUE(store->sendMessage("going", "a1"));
    ASSERT_TRUE(store->sendMessage("waiting", "a1", {}, QStringLiteral("root"), true));
    const QList<Outgoing> queue = store->outbox("a1");

    EXPECT_FALSE(store->cancelMessage(queue[0].id, "a1"));
    ASSERT_TRUE(store->composerNotice());
    EXPECT_EQ(store->composerNotice()->text, u"This message is already sending and can't be canceled.");
    // 5999 ms and 1 ms add up to the full six seconds, so the notice is there just before the
    // limit and gone at it.
    advance(5999ms);
    EXPECT_TRUE(store->composerNotice());
    advance(1ms);
    EXPECT_FALSE(store->composerNotice());

    EXPECT_TRUE(store->cancelMessage(queue[1].id, "a1"));
    ASSERT_TRUE(store->canceledDraft());
    // The scope joins the chat id and the root of the thread. As it already names the thread, the
    // draft carries no separate reply target.
    EXPECT_EQ(store->canceledDraft()->scope, u"a1#thread-root");
    EXPECT_EQ(store->canceledDraft()->replyTo, std::nullopt);
    EXPECT_EQ(store->canceledDraft()->text, u"waiting");
    EXPECT_EQ(store->outbox("a1").size(), 1);
    store->clearCanceledDraft(QUuid::createUuid());
    EXPECT_TRUE(store->canceledDraft()) << "another composer's id leaves it";
    store->clearCanceledDraft(store->canceledDraft()->id);
    EXPECT_FALSE(store->canceledDraft());
    held->answer();
}

TEST_F(AppStoreOutbox, ASentMessageWithoutItsEntryLeavesFourSecondsLaterOnceTheChatWasRead)
{
    // Marks the chat as read, with no entries. The message can only be dropped once the chat has
    // been read, since otherwise its missing entry would prove nothing.
    store->setTranscript("a1", {}, false);
    ASSERT_TRUE(store->sendMessage("lost", "a1"));
    settle();
    ASSERT_EQ(only("a1").state, Outgoing::State::sent);
    const int reads = backend->count("transcriptPage");
    advance(3999ms);
    EXPECT_EQ(store->outbox("a1").size(), 1);
    // At 3999 ms the message is still there. The last millisecond completes four seconds, which
    // causes one more page read, and as that page has no entry for the message it leaves the
    // outbox.
    advance(1ms);
    EXPECT_EQ(backend->count("transcriptPage"), reads + 1);
    EXPECT_TRUE(store->outbox("a1").isEmpty());
}

TEST_F(AppStoreOutbox, ResendRetriesOnlyAFailedMessage)
{
    backend->fail("sendPrompt", GatewayError("gateway sendPrompt failed: down", false));
    ASSERT_TRUE(store->sendMessage("try", "a1"));
    settle();
    const Outgoing failed = only("a1");
    ASSERT_EQ(failed.state, Outgoing::State::failed);
    run(store->resend(failed.id, "a1"));
    EXPECT_EQ(only("a1").state, Outgoing::State::sent);
    // The message is sent by now, so this call does nothing. The count of 2 is made up of the
    // failed attempt and the one resend.
    run(store->resend(failed.id, "a1"));
    EXPECT_EQ(backend->count("sendPrompt"), 2) << "a sent message is not sent again";
    store->discardMessage(failed.id, "a1");
    EXPECT_TRUE(store->outbox("a1").isEmpty());
}

TEST_F(AppStoreOutbox, PendingEntriesOfAThreadMessageSitInTheThread)
{
    Outgoing message;
    message.id = "ios-1";
    message.text = "reply";
    message.files = {{"a.png", "P"}};
    message.replyTo = "root";
    message.at = 42;
    message.thread = true;
    // Builds the entries from the message alone, without the store. Files come first and the text
    // last, so one file and a text give two entries.
    const QList<Entry> entries = AppStore::pendingEntries(message);
    ASSERT_EQ(entries.size(), 2);
    EXPECT_EQ(entries[0].raw, JSON::object({{"kind", "user-attachment"},
                                            {"id", "ios-1-file0"},
                                            {"file_name", "a.png"},
                                            {"file_path", "outbox:ios-1-file0"},
                                            {"timestampMs", 42},
                                            {"branched", true},
                                            {"replyTo", "root"}}));
    // A plain reply outside a thread keeps its replyTo and only loses the branched mark.
    message.thread = false;
    const QList<Entry> plain = AppStore::pendingEntries(message);
    EXPECT_FALSE(plain[0].raw.find(u"branched"));
    EXPECT_EQ(plain[1].raw.find(u"replyTo")->stringValue(), u"root");
}

TEST_F(AppStoreOutbox, TheLast24SentFilesAreKept)
{
    // Keeps k0 to k24, which is 25 files for 24 places, so the oldest one falls out and the newest
    // stays.
    for (int i = 0; i < 25; ++i)
        store->keepSentFile({QStringLiteral("k%1").arg(i)}, QByteArray::number(i));
    EXPECT_FALSE(store->sentFile("k0"));
    EXPECT_EQ(store->sentFile("k24")->data, "24");
}

} // namespace AppStoreOutboxTests
