#include "app/composer/private/Dictation.h"

#include "core/base/Detach.h"
#include "core/store/StoreFixture.h"
#include "core/wire/TransportError.h"
#include "desktop/AudioRecorder.h"

#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace DictationTests {

using namespace pelmar;
using namespace pelmar::test;
using namespace std::chrono_literals;
using Phase = Dictation::Phase;

namespace {

// A microphone that writes a few bytes into its file and reports a level.
struct DictationFakeMic {
    bool input = true;
    bool starts = true;
    double power = -25;
    QString path;
    int stops = 0;
};

class DictationFakeRecorder final : public AudioRecorder {
public:
    explicit DictationFakeRecorder(std::shared_ptr<DictationFakeMic> mic) : m_mic(std::move(mic)) {}
    bool hasInput() const override { return m_mic->input; }
    bool record(const QString& path) override
    {
        m_mic->path = path;
        if (!m_mic->starts)
            return false;
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write("AAC");
        return true;
    }
    double averagePower() override { return m_mic->power; }
    void stop(std::function<void()> finished) override
    {
        ++m_mic->stops;
        if (finished)
            finished();
    }

private:
    std::shared_ptr<DictationFakeMic> m_mic;
};

class DictationFixture : public StoreFixture {
protected:
    std::shared_ptr<DictationFakeMic> mic = std::make_shared<DictationFakeMic>();
    std::unique_ptr<Dictation> dictation;
    QStringList words;

    void SetUp() override
    {
        StoreFixture::SetUp();
        connect();
        dictation = std::make_unique<Dictation>(time, time, [mic = mic] {
            return std::make_unique<DictationFakeRecorder>(mic);
        });
        dictation->onWords = [this](const QString& w) { words.append(w); };
    }
    void TearDown() override
    {
        dictation.reset();
        StoreFixture::TearDown();
    }
    void advance(std::chrono::milliseconds step)
    {
        time.advance(step);
        drainEvents();
    }
    void startRecording()
    {
        dictation->start(*store);
        EXPECT_EQ(dictation->phase(), Phase::Asking);
        drainEvents();
        ASSERT_EQ(dictation->phase(), Phase::Recording);
        ASSERT_TRUE(QFile::exists(mic->path));
    }
    int uploads() const { return int(backend->argsOf("transcribeAudio").size()); }
};

} // namespace

TEST_F(DictationFixture, TheRecordingIsPrivateAndAStopUnderHalfASecondSendsNothing)
{
    startRecording();
    EXPECT_EQ(QFileInfo(mic->path).permissions() & 0x0777, QFileDevice::ReadUser | QFileDevice::WriteUser);
    EXPECT_TRUE(mic->path.startsWith(Dictation::recordingFolder()));
    EXPECT_TRUE(QFileInfo(mic->path).fileName().startsWith("pelmar-dictation-"));
    advance(400ms);
    run(dictation->stop(*store));
    EXPECT_EQ(dictation->phase(), Phase::Idle);
    EXPECT_FALSE(dictation->error());
    EXPECT_EQ(uploads(), 0);
    EXPECT_FALSE(QFile::exists(mic->path));
}

TEST_F(DictationFixture, FiveMinutesStopAndUploadTheWords)
{
    backend->answer("transcribeAudio", JSON("  hello there "));
    startRecording();
    advance(60ms);
    EXPECT_EQ(dictation->levels().last(), 0.5);
    for (int i = 0; i < 5100 && dictation->phase() == Phase::Recording; ++i)
        advance(60ms);
    drainEvents();
    EXPECT_EQ(dictation->phase(), Phase::Idle);
    EXPECT_EQ(uploads(), 1);
    EXPECT_EQ(backend->lastArgs("transcribeAudio").value(u"mimeType"), JSON("audio/mp4"));
    EXPECT_EQ(words, QStringList{"hello there"});
    EXPECT_FALSE(QFile::exists(mic->path));
    EXPECT_EQ(dictation->levels(), QList<double>(5, 0.0));
}

TEST_F(DictationFixture, CancelWhileTranscribingDropsTheWords)
{
    auto held = backend->hold("transcribeAudio");
    startRecording();
    advance(1s);
    runDetached(dictation->stop(*store));
    drainEvents();
    EXPECT_EQ(dictation->phase(), Phase::Transcribing);
    dictation->cancel();
    EXPECT_EQ(dictation->phase(), Phase::Idle);
    EXPECT_FALSE(QFile::exists(mic->path));
    held->answer(JSON("late words"));
    drainEvents();
    EXPECT_TRUE(words.isEmpty());
    EXPECT_FALSE(dictation->error());
}

TEST_F(DictationFixture, FailuresEndIdleWithTheirTextAndNoFileLeft)
{
    mic->input = false;
    dictation->start(*store);
    drainEvents();
    EXPECT_EQ(dictation->phase(), Phase::Idle);
    EXPECT_EQ(dictation->error(), Dictation::noMicrophoneText());

    mic->input = true;
    mic->starts = false;
    dictation->start(*store);
    drainEvents();
    EXPECT_EQ(dictation->error(), Dictation::noMicrophoneText());
    EXPECT_FALSE(QFile::exists(mic->path));

    mic->starts = true;
    backend->fail("transcribeAudio", TransportError(TransportError::Kind::TimedOut, "slow"));
    startRecording();
    EXPECT_FALSE(dictation->error());
    advance(1s);
    run(dictation->stop(*store));
    EXPECT_EQ(dictation->error(), Dictation::networkText());
    EXPECT_FALSE(QFile::exists(mic->path));
    // The error stays through a cancel, until the next start.
    dictation->cancel();
    EXPECT_EQ(dictation->error(), Dictation::networkText());
}

TEST_F(DictationFixture, StopWhileAskingEndsQuietlyAndNoRecordingStarts)
{
    dictation->start(*store);
    run(dictation->stop(*store));
    drainEvents();
    EXPECT_EQ(dictation->phase(), Phase::Idle);
    EXPECT_TRUE(mic->path.isEmpty());
}

TEST(DictationWording, MeterAndTime)
{
    struct Case {
        double power;
        double level;
        double bar;
    };
    for (const Case& c : QList<Case>{{-60, 0, 3}, {-25, 0.5, 6.5}, {0, 1, 13}}) {
        EXPECT_DOUBLE_EQ(Dictation::level(c.power), c.level);
        EXPECT_DOUBLE_EQ(Dictation::barHeight(Dictation::level(c.power)), c.bar);
    }
    EXPECT_EQ(Dictation::timeText(7), "0:07");
    EXPECT_EQ(Dictation::timeText(65), "1:05");
    EXPECT_EQ(Dictation::timeText(300), "5:00");
    EXPECT_EQ(Dictation::failureText(std::make_exception_ptr(TransportError(TransportError::Kind::HostNotFound, ""))),
              Dictation::networkText());
    EXPECT_EQ(Dictation::failureText(std::make_exception_ptr(TransportError(TransportError::Kind::TooLarge, ""))),
              Dictation::otherText());
}

} // namespace DictationTests
