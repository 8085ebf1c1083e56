#pragma once

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>

#include <exception>
#include <functional>
#include <memory>
#include <optional>

namespace pelmar {

class AppStore;
class AudioRecorder;
class Clock;
class Sleeper;

// A composer's dictation: records the microphone into a private file (AAC in
// MPEG-4, 0600, in the runtime folder), samples its level every 60 ms, and
// on stop uploads the recording for transcription and hands the words to
// `onWords`. The recording file is removed on every way out: stop, cancel,
// failure, too short. An attempt counter drops the late results of a
// dictation that was abandoned. Main thread only.
class Dictation final : public QObject {
    Q_OBJECT

public:
    enum class Phase { Idle, Asking, Recording, Transcribing };

    static constexpr int sampleMs = 60;
    static constexpr double minimumSeconds = 0.5;
    static constexpr double maximumSeconds = 300;
    static constexpr int bars = 5;

    using RecorderMaker = std::function<std::unique_ptr<AudioRecorder>()>;
    // `makeRecorder` gives none when there is no audio support at all; by
    // default the audio module's recorder.
    Dictation(Clock& clock, Sleeper& sleeper, RecorderMaker makeRecorder = {}, QObject* parent = nullptr);
    ~Dictation() override;

    // Where recorders come from from now on.
    void setRecorderMaker(RecorderMaker make) { m_makeRecorder = std::move(make); }

    Phase phase() const { return m_phase; }
    const std::optional<QString>& error() const { return m_error; }
    int seconds() const { return m_seconds; }
    const QList<double>& levels() const { return m_levels; }
    // The file of the current recording; empty when there is none.
    const QString& file() const { return m_file; }
    quint64 attempt() const { return m_attempt; }

    std::function<void(const QString&)> onWords;

    // Begins a dictation; only from idle.
    void start(AppStore& store);
    // Ends asking, or ends recording and transcribes; returns once the words
    // were applied or dropped.
    QCoro::Task<> stop(AppStore& store);
    // Abandons whatever is under way; a transcription's later answer is
    // dropped. The error stays.
    void cancel();

    // The meter's value for a power in dBFS: 0 at -50 and below, 1 at 0.
    static double level(double power);
    // A meter bar's height in points: max(level × 13, 3).
    static double barHeight(double level);
    // "m:ss".
    static QString timeText(int seconds);
    // The text for a failed transcription.
    static QString failureText(std::exception_ptr error);
    static QString deniedText();
    static QString noMicrophoneText();
    static QString networkText();
    static QString otherText();
    // Where recordings are written: the user's runtime folder.
    static QString recordingFolder();

Q_SIGNALS:
    void phaseChanged();
    void errorChanged();
    void secondsChanged();
    void levelsChanged();

private:
    void setPhase(Phase phase);
    void setError(const std::optional<QString>& error);
    void setSeconds(int seconds);
    void setLevels(const QList<double>& levels);
    void openMicrophone(quint64 attempt, AppStore& store);
    void beginRecording(AppStore& store);
    void fail(const QString& text);
    void discardRecording();
    // Stops the recorder and lets it finish its file, which is then removed
    // when it is no longer wanted.
    void releaseRecorder(bool keepFile, std::function<void()> finished = {});
    QCoro::Task<> sampleLevels(quint64 attempt, quint64 run, AppStore& store);

    Clock& m_clock;
    Sleeper& m_sleeper;
    RecorderMaker m_makeRecorder;
    Phase m_phase = Phase::Idle;
    std::optional<QString> m_error;
    int m_seconds = 0;
    QList<double> m_levels;
    std::unique_ptr<AudioRecorder> m_recorder;
    QString m_file;
    std::optional<QDateTime> m_started;
    quint64 m_tickerRun = 0;
    bool m_ticking = false;
    quint64 m_attempt = 0;
};

} // namespace pelmar
