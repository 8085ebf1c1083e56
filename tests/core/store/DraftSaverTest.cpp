// Drafts reach the settings file at most once every two seconds whatever
// the pace of typing, on a thread of their own, and never wait past the
// last two seconds of it: what the field holds is the store's at once.
#include "core/base/Clock.h"
#include "core/store/AppStore.h"
#include "core/store/ComposerDraft.h"
#include "core/store/DraftSaver.h"
#include "core/wire/InitialValues.h"

#include "support/ChildTest.h"
#include "support/EventLoop.h"
#include "support/Heard.h"
#include "support/TempDir.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QSettings>
#include <QThread>

#include <gtest/gtest.h>

#include <csignal>
#include <memory>
#include <sys/stat.h>

namespace DraftSaverTests {

using namespace pelmar;

namespace {

// The drafts as a fresh reader of the file finds them: a copy under another
// name, so no settings object of this process answers from what it holds.
QHash<QString, QString> draftsOnDisk(const QString& file, const QString& scratch)
{
    QFile::remove(scratch);
    if (!QFile::copy(file, scratch))
        return {};
    QSettings copy(scratch, QSettings::IniFormat);
    return InitialValues::drafts(copy);
}

ino_t inodeOf(const QString& file)
{
    struct stat info {};
    return ::stat(QFile::encodeName(file).constData(), &info) == 0 ? info.st_ino : 0;
}

// Handles events for `ms` of real time.
void spin(int ms)
{
    QElapsedTimer clock;
    clock.start();
    test::waitUntil([&] { return clock.elapsed() >= ms; }, ms + 1000);
}

// Moves the saver's time on by `ms` and lets every write that began in it
// reach the disk, however long the disk takes.
void pass(VirtualTime& time, DraftSaver& saver, int ms)
{
    time.advance(std::chrono::milliseconds(ms));
    saver.waitForWrites();
}

// Five seconds of typing at a key every 50 ms: longer than the wait.
constexpr int typedKeys = 100;
constexpr int keySpacingMs = 50;

// A draft with a mention and a pull request among its words: "hi @Ana and
// #7 ", the mention at 3, the pull request at 12.
ComposerDraft chipDraft()
{
    return ComposerDraft{QStringLiteral("hi @Ana and #7 "),
                         {ComposerChip{3, {ComposerChip::Mention{QStringLiteral("a9"), QStringLiteral("Ana")}}},
                          ComposerChip{12, {ComposerChip::PullRequest{7, std::nullopt, std::nullopt}}}}};
}

} // namespace

// Thirty keys typed in a burst leave the file alone until the wait ends;
// then one write puts the last text there, as today's reader of the
// settings reads it, and nothing more is written after it.
TEST(Drafts, ABurstOfKeysIsWrittenOnceAfterTheWait)
{
    test::TempDir dir;
    const QString file = dir.filePath(QStringLiteral("settings.ini"));
    QSettings settings(file, QSettings::IniFormat);
    VirtualTime time;
    DraftSaver saver(settings, QString::fromLatin1(InitialValues::draftsKey), time);

    QString text;
    for (int key = 0; key < 30; ++key) {
        text += QChar(u'a' + key % 26);
        saver.save(QVariantMap{{QStringLiteral("a1"), text}});
        pass(time, saver, 10);
    }
    pass(time, saver, DraftSaver::writeSpacingMs - 30 * 10 - 1);
    EXPECT_EQ(saver.writes(), 0) << "written before the wait";
    EXPECT_FALSE(QFile::exists(file)) << "written before the wait";

    pass(time, saver, 1);
    EXPECT_EQ(saver.writes(), 1);
    ASSERT_TRUE(QFile::exists(file));
    const ino_t written = inodeOf(file);
    pass(time, saver, DraftSaver::writeSpacingMs * 3 / 2);
    EXPECT_EQ(saver.writes(), 1) << "written again with nothing new";
    EXPECT_FALSE(saver.pending());
    EXPECT_EQ(inodeOf(file), written);
    EXPECT_EQ(draftsOnDisk(file, dir.filePath(QStringLiteral("copy.ini"))),
              (QHash<QString, QString>{{QStringLiteral("a1"), text}}));
}

// The store holds each key's text at once and hands the saver its pacing:
// a burst typed into the store is on disk only once the store's own time
// has passed the wait.
TEST(Drafts, TheStoreHoldsEachKeyAtOnceAndWritesOnItsOwnTime)
{
    test::TempDir dir;
    const QString file = dir.filePath(QStringLiteral("settings.ini"));
    QSettings settings(file, QSettings::IniFormat);
    VirtualTime time;
    AppStore store(AppStore::Setup{&settings, &time, &time});
    QString text;
    for (int key = 0; key < 30; ++key) {
        text += QChar(u'a' + key % 26);
        store.saveDraft(text, QStringLiteral("a1"));
        EXPECT_EQ(store.draft(QStringLiteral("a1")), text);
    }
    // Real time passes the wait; the store's doesn't.
    spin(DraftSaver::writeSpacingMs + 500);
    EXPECT_FALSE(QFile::exists(file)) << "paced on another clock than the store's";
    time.advance(std::chrono::milliseconds(DraftSaver::writeSpacingMs));
    ASSERT_TRUE(test::waitUntil([&] { return QFile::exists(file); }));
    EXPECT_EQ(draftsOnDisk(file, dir.filePath(QStringLiteral("copy.ini"))).value(QStringLiteral("a1")), text);
}

// Keys that come slower than any pause (one every half second) still share
// their writes: no two writes while typing lie closer than the wait, there
// are writes while typing, and the last text is the one on disk.
TEST(Drafts, SlowTypingIsWrittenAtMostOnceEveryTwoSeconds)
{
    test::TempDir dir;
    const QString file = dir.filePath(QStringLiteral("settings.ini"));
    QSettings settings(file, QSettings::IniFormat);
    VirtualTime time;
    DraftSaver saver(settings, QStringLiteral("drafts"), time);
    QString text;
    QList<qint64> writtenAt;
    qint64 now = 0;
    for (int key = 0; key < 30; ++key) {
        text += u'k';
        saver.save(QVariantMap{{QStringLiteral("a1"), text}});
        for (int step = 0; step < 50; ++step) {
            const int before = saver.writes();
            pass(time, saver, 10);
            now += 10;
            if (saver.writes() != before)
                writtenAt.append(now);
        }
    }
    ASSERT_FALSE(writtenAt.isEmpty()) << "nothing written while typing";
    for (qsizetype i = 1; i < writtenAt.size(); ++i)
        EXPECT_GE(writtenAt[i] - writtenAt[i - 1], DraftSaver::writeSpacingMs) << "write " << i;
    saver.flush();
    QSettings copy(file, QSettings::IniFormat);
    EXPECT_EQ(copy.value(QStringLiteral("drafts")).toMap().value(QStringLiteral("a1")).toString(), text);
}

// Leaving the chat starts the write at once (here with the event loop held,
// so the wait's timer can't be what writes); the store's end writes what
// still waits before it returns.
TEST(Drafts, LeavingTheChatAndTheStoresEndWriteWithoutThePause)
{
    test::TempDir dir;
    const QString file = dir.filePath(QStringLiteral("settings.ini"));
    const QString scratch = dir.filePath(QStringLiteral("copy.ini"));
    QSettings settings(file, QSettings::IniFormat);
    {
        AppStore store(AppStore::Setup{&settings});
        store.setOpenChat(QStringLiteral("a1"));
        store.saveDraft(QStringLiteral("see you"), QStringLiteral("a1"));
        store.setOpenChat(QStringLiteral("a2"));
        QElapsedTimer held;
        held.start();
        while (!QFile::exists(file) && held.elapsed() < 5000)
            QThread::msleep(2);
        EXPECT_EQ(draftsOnDisk(file, scratch).value(QStringLiteral("a1")), u"see you");

        store.saveDraft(QStringLiteral("later"), QStringLiteral("a2"));
    }
    EXPECT_EQ(draftsOnDisk(file, scratch),
              (QHash<QString, QString>{{QStringLiteral("a1"), QStringLiteral("see you")},
                                       {QStringLiteral("a2"), QStringLiteral("later")}}));
}

// A settings object that the saver can't open a second time (a format of
// its own, kept in memory) is written through itself after the wait.
TEST(Drafts, ASettingsObjectWithoutAFileIsWrittenThroughItself)
{
    static QVariantMap stored;
    const auto read = [](QIODevice&, QSettings::SettingsMap& map) {
        map = stored;
        return true;
    };
    const auto write = [](QIODevice&, const QSettings::SettingsMap& map) {
        stored = map;
        return true;
    };
    const QSettings::Format memory = QSettings::registerFormat(QStringLiteral("draftsmemory"), read, write);
    test::TempDir dir;
    QSettings settings(dir.filePath(QStringLiteral("m.draftsmemory")), memory);
    DraftSaver saver(settings, QStringLiteral("drafts"));
    saver.save(QVariantMap{{QStringLiteral("a"), QStringLiteral("x")}});
    EXPECT_TRUE(saver.pending());
    ASSERT_TRUE(test::waitUntil([&] { return !saver.pending(); }));
    EXPECT_EQ(saver.writes(), 1);
    EXPECT_EQ(stored.value(QStringLiteral("drafts")).toMap().value(QStringLiteral("a")), QStringLiteral("x"));
}

// Types a key every 50 ms of the saver's time into the file
// PELMAR_DRAFT_FILE, lets PELMAR_DRAFT_KILL_MS of that time pass after the
// last, lets every write begun by then reach the disk, notes how many keys
// were typed a whole wait or more before that moment, and kills itself.
PELMAR_CHILD_TEST(DraftsTypist, TypesThenDies)
{
    const QString file = qEnvironmentVariable("PELMAR_DRAFT_FILE");
    ASSERT_FALSE(file.isEmpty());
    QSettings settings(file, QSettings::IniFormat);
    VirtualTime time;
    // Never destroyed: the process dies.
    auto* saver = new DraftSaver(settings, QString::fromLatin1(InitialValues::draftsKey), time);
    qint64 now = 0;
    QList<qint64> typedAt;
    QString text;
    for (int key = 0; key < typedKeys; ++key) {
        if (key > 0) {
            pass(time, *saver, keySpacingMs);
            now += keySpacingMs;
        }
        text += u'k';
        saver->save(QVariantMap{{QStringLiteral("a1"), text}});
        typedAt.append(now);
    }
    const int killAfterMs = qEnvironmentVariableIntValue("PELMAR_DRAFT_KILL_MS");
    pass(time, *saver, killAfterMs);
    now += killAfterMs;
    qsizetype old = 0;
    for (const qint64 at : typedAt)
        old += now - at >= DraftSaver::writeSpacingMs ? 1 : 0;
    QFile note(file + QStringLiteral(".typed"));
    ASSERT_TRUE(note.open(QIODevice::WriteOnly));
    note.write(QByteArray::number(old));
    note.close();
    ::raise(SIGKILL);
}

// A crash while typing loses at most the last two seconds of it (the wait
// between writes), however slow the disk, and a crash a whole wait past the
// last key loses nothing. The crash comes every quarter second from the
// last key to a whole wait after it.
TEST(Drafts, ACrashLosesAtMostTheLastTwoSecondsOfTyping)
{
    for (int killAfterMs = 0; killAfterMs <= DraftSaver::writeSpacingMs; killAfterMs += 250) {
        SCOPED_TRACE(killAfterMs);
        test::TempDir dir;
        const QString file = dir.filePath(QStringLiteral("settings.ini"));
        const QString typist = QStringLiteral("DraftsTypist.TypesThenDies");
        QProcessEnvironment env = test::childTestEnvironment(typist);
        env.insert(QStringLiteral("PELMAR_DRAFT_FILE"), file);
        env.insert(QStringLiteral("PELMAR_DRAFT_KILL_MS"), QString::number(killAfterMs));
        QProcess child;
        child.setProcessEnvironment(env);
        child.start(QCoreApplication::applicationFilePath(), test::childTestArguments(typist));
        ASSERT_TRUE(child.waitForFinished(60000));
        ASSERT_EQ(child.exitStatus(), QProcess::CrashExit) << child.readAllStandardOutput().toStdString();
        QFile note(file + QStringLiteral(".typed"));
        ASSERT_TRUE(note.open(QIODevice::ReadOnly));
        const qsizetype old = note.readAll().toLongLong();
        if (killAfterMs >= DraftSaver::writeSpacingMs) {
            EXPECT_EQ(old, typedKeys);
        }
        const QString saved = draftsOnDisk(file, dir.filePath(QStringLiteral("copy.ini"))).value(QStringLiteral("a1"));
        EXPECT_GE(saved.size(), old);
        EXPECT_EQ(saved, QString(saved.size(), u'k'));
    }
}

// A draft is one value in the store: its text and the chips that lie in it
// are read and written together, a text saved alone keeps the chips only
// while it reads as before, and a move takes both to the new key.
TEST(Drafts, TheTextAndItsChipsAreOneValue)
{
    test::TempDir dir;
    QSettings settings(dir.filePath(QStringLiteral("settings.ini")), QSettings::IniFormat);
    VirtualTime time;
    auto owned = std::make_unique<AppStore>(AppStore::Setup{&settings, &time, &time});
    AppStore& store = *owned;
    const QString a1 = QStringLiteral("a1");
    test::Heard told(store, &ChatBook::onDraftChanged);
    store.saveDraft(chipDraft(), a1);
    EXPECT_EQ(store.composerDraft(a1), chipDraft());
    EXPECT_EQ(store.draft(a1), chipDraft().text);
    EXPECT_EQ(store.drafts(), (QHash<QString, QString>{{a1, chipDraft().text}}));
    store.saveDraft(chipDraft(), a1);
    EXPECT_EQ(told.count(), 1) << "an unchanged draft tells nobody";

    store.saveDraft(chipDraft().text, a1);
    EXPECT_EQ(store.composerDraft(a1).chips, chipDraft().chips) << "the same text keeps its chips";
    ComposerDraft fewer = chipDraft();
    fewer.chips.removeLast();
    store.saveDraft(fewer, a1);
    EXPECT_EQ(store.composerDraft(a1), fewer) << "the chips alone changed";
    store.saveDraft(QStringLiteral("hi @Ana and #8 "), a1);
    EXPECT_TRUE(store.composerDraft(a1).chips.isEmpty()) << "a changed text drops chips it no longer fits";

    store.saveDraft(chipDraft(), a1);
    store.saveDraft(ComposerDraft{QStringLiteral("hold"), {}}, QStringLiteral("b"));
    store.moveDraft(QStringLiteral("empty"), QStringLiteral("b"));
    EXPECT_EQ(store.composerDraft(QStringLiteral("b")).text, u"hold") << "moved from a key with no draft";
    store.moveDraft(a1, QStringLiteral("b"));
    EXPECT_EQ(store.composerDraft(QStringLiteral("b")), chipDraft());
    EXPECT_EQ(store.composerDraft(a1), ComposerDraft());

    store.saveDraft(ComposerDraft{QStringLiteral(" \n "), chipDraft().chips}, QStringLiteral("b"));
    EXPECT_EQ(store.composerDraft(QStringLiteral("b")), ComposerDraft()) << "blank text removes the chips with it";
    EXPECT_TRUE(store.drafts().isEmpty());
    // The store's end cancels the saver's wait, which ends on the next turn
    // of the event loop.
    owned.reset();
    test::drainEvents();
}

// Saves a draft with chips and a plain one into the file PELMAR_DRAFT_FILE,
// lets the saver's wait pass until both are on disk, and kills itself.
PELMAR_CHILD_TEST(DraftsWithChips, SavesThenDies)
{
    const QString file = qEnvironmentVariable("PELMAR_DRAFT_FILE");
    ASSERT_FALSE(file.isEmpty());
    QSettings settings(file, QSettings::IniFormat);
    VirtualTime time;
    // Never destroyed: the process dies.
    auto* store = new AppStore(AppStore::Setup{&settings, &time, &time});
    store->saveDraft(chipDraft(), QStringLiteral("a1"));
    store->saveDraft(QStringLiteral("plain"), QStringLiteral("a2"));
    time.advance(std::chrono::milliseconds(DraftSaver::writeSpacingMs));
    const QString scratch = file + QStringLiteral(".copy");
    ASSERT_TRUE(test::waitUntil([&] { return draftsOnDisk(file, scratch).size() == 2; }));
    ::raise(SIGKILL);
}

// After a crash a fresh store reads the record back: each draft's text as
// it was typed, the chips' tokens at their places in it, in the record's
// one format (a map of texts) that earlier files hold too. The chips
// themselves live in memory only, so the text comes back without them.
TEST(Drafts, ADraftWithChipsComesBackAfterACrashAsItsTextInTheRecordsFormat)
{
    test::TempDir dir;
    const QString file = dir.filePath(QStringLiteral("settings.ini"));
    const QString child = QStringLiteral("DraftsWithChips.SavesThenDies");
    QProcessEnvironment env = test::childTestEnvironment(child);
    env.insert(QStringLiteral("PELMAR_DRAFT_FILE"), file);
    QProcess process;
    process.setProcessEnvironment(env);
    process.start(QCoreApplication::applicationFilePath(), test::childTestArguments(child));
    ASSERT_TRUE(process.waitForFinished(60000));
    ASSERT_EQ(process.exitStatus(), QProcess::CrashExit) << process.readAllStandardOutput().toStdString();

    QSettings settings(file, QSettings::IniFormat);
    const QVariantMap record = settings.value(QString::fromLatin1(InitialValues::draftsKey)).toMap();
    ASSERT_EQ(record.size(), 2);
    for (const QVariant& value : record)
        EXPECT_EQ(value.typeId(), QMetaType::QString);
    AppStore fresh(AppStore::Setup{&settings});
    const ComposerDraft back = fresh.composerDraft(QStringLiteral("a1"));
    EXPECT_EQ(back.text, chipDraft().text);
    for (const ComposerChip& chip : chipDraft().chips)
        EXPECT_EQ(back.text.mid(chip.start, chip.token().size()), chip.token());
    EXPECT_TRUE(back.chips.isEmpty());
    EXPECT_EQ(fresh.composerDraft(QStringLiteral("a2")), (ComposerDraft{QStringLiteral("plain"), {}}));
}

} // namespace DraftSaverTests
