#include "app/composer/private/Dictation.h"

#include "core/base/Clock.h"
#include "core/base/Detach.h"
#include "core/store/AppStore.h"
#include "core/wire/TransportError.h"
#include "desktop/AudioModule.h"
#include "desktop/AudioRecorder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFuture>
#include <QPointer>
#include <QPromise>
#include <QStandardPaths>
#include <QTimer>
#include <QUuid>

#include <QCoro/QCoroFuture>

#include <algorithm>
#include <chrono>

namespace pelmar {

namespace {

QList<double> dictationQuiet()
{
    return QList<double>(Dictation::bars, 0.0);
}

} // namespace

Dictation::Dictation(Clock& clock, Sleeper& sleeper, RecorderMaker makeRecorder, QObject* parent)
    : QObject(parent), m_clock(clock), m_sleeper(sleeper), m_makeRecorder(std::move(makeRecorder)),
      m_levels(dictationQuiet())
{
    if (!m_makeRecorder) {
        m_makeRecorder = []() -> std::unique_ptr<AudioRecorder> {
            AudioModule* module = AudioModule::shared();
            return module ? module->recorder() : nullptr;
        };
    }
}

Dictation::~Dictation()
{
    cancel();
}

QString Dictation::deniedText()
{
    static const QString text =
        tr("Microphone access denied. Please enable microphone permissions in your system settings.");
    return text;
}

QString Dictation::noMicrophoneText()
{
    static const QString text = tr("No microphone found. Please connect a microphone and try again.");
    return text;
}

QString Dictation::networkText()
{
    static const QString text = tr("Network connection failed. Please check your internet connection.");
    return text;
}

QString Dictation::otherText()
{
    static const QString text = tr("An error occurred with voice input. Please try again.");
    return text;
}

double Dictation::level(double power)
{
    return std::clamp((power + 50) / 50, 0.0, 1.0);
}

double Dictation::barHeight(double level)
{
    return std::max(level * 13, 3.0);
}

QString Dictation::timeText(int seconds)
{
    return QStringLiteral("%1:%2").arg(seconds / 60).arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

QString Dictation::failureText(std::exception_ptr error)
{
    try {
        if (error)
            std::rethrow_exception(error);
    } catch (const TransportError& transport) {
        switch (transport.kind()) {
        case TransportError::Kind::NotConnected:
        case TransportError::Kind::TimedOut:
        case TransportError::Kind::ConnectionLost:
        case TransportError::Kind::CannotConnect:
        case TransportError::Kind::HostNotFound:
            return networkText();
        default:
            break;
        }
    } catch (...) {
    }
    return otherText();
}

QString Dictation::recordingFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
}

void Dictation::setPhase(Phase phase)
{
    if (m_phase == phase)
        return;
    m_phase = phase;
    Q_EMIT phaseChanged();
}

void Dictation::setError(const std::optional<QString>& error)
{
    if (m_error == error)
        return;
    m_error = error;
    Q_EMIT errorChanged();
}

void Dictation::setSeconds(int seconds)
{
    if (m_seconds == seconds)
        return;
    m_seconds = seconds;
    Q_EMIT secondsChanged();
}

void Dictation::setLevels(const QList<double>& levels)
{
    if (m_levels == levels)
        return;
    m_levels = levels;
    Q_EMIT levelsChanged();
}

void Dictation::start(AppStore& store)
{
    if (m_phase != Phase::Idle)
        return;
    setError(std::nullopt);
    const quint64 attempt = ++m_attempt;
    setPhase(Phase::Asking);
    // Linux asks no permission: the microphone is opened on the next turn,
    // so a stop while asking still finds the asking phase.
    QPointer<Dictation> guard(this);
    QPointer<AppStore> storeGuard(&store);
    QTimer::singleShot(0, this, [guard, storeGuard, attempt] {
        if (guard && storeGuard)
            guard->openMicrophone(attempt, *storeGuard);
    });
}

void Dictation::openMicrophone(quint64 attempt, AppStore& store)
{
    if (attempt != m_attempt || m_phase != Phase::Asking)
        return;
    beginRecording(store);
}

void Dictation::beginRecording(AppStore& store)
{
    std::unique_ptr<AudioRecorder> recorder = m_makeRecorder ? m_makeRecorder() : nullptr;
    if (!recorder) {
        fail(otherText());
        return;
    }
    if (!recorder->hasInput()) {
        fail(noMicrophoneText());
        return;
    }
    // A private file: made by us, read and written by the user alone.
    const QString folder = recordingFolder();
    QDir().mkpath(folder);
    const QString path = QDir(folder).filePath(
        QStringLiteral("pelmar-dictation-%1.m4a").arg(QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper()));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly)
        || !file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
        file.remove();
        fail(otherText());
        return;
    }
    file.close();
    m_file = path;
    if (!recorder->record(path)) {
        m_recorder = std::move(recorder);
        releaseRecorder(false);
        fail(noMicrophoneText());
        return;
    }
    m_recorder = std::move(recorder);
    m_started = m_clock.now();
    setSeconds(0);
    setPhase(Phase::Recording);
    m_ticking = true;
    runDetached(sampleLevels(m_attempt, ++m_tickerRun, store));
}

QCoro::Task<> Dictation::sampleLevels(quint64 attempt, quint64 run, AppStore& store)
{
    QPointer<Dictation> self(this);
    QPointer<AppStore> storeGuard(&store);
    for (;;) {
        if (!self || self->m_tickerRun != run || !self->m_ticking)
            co_return;
        try {
            auto pause = m_sleeper.sleep(std::chrono::milliseconds(sampleMs));
            co_await std::move(pause);
        } catch (...) {
            // A cut-short sleep counts as finished.
        }
        if (!self || self->m_tickerRun != run || !self->m_ticking || self->m_attempt != attempt
            || self->m_phase != Phase::Recording || !self->m_recorder || !self->m_started)
            co_return;
        const double power = self->m_recorder->averagePower();
        QList<double> levels = self->m_levels.mid(1);
        levels.append(level(power));
        self->setLevels(levels);
        const double elapsed = double(self->m_started->msecsTo(self->m_clock.now())) / 1000.0;
        self->setSeconds(int(elapsed));
        if (elapsed >= maximumSeconds) {
            if (storeGuard)
                runDetached(self->stop(*storeGuard));
            co_return;
        }
    }
}

void Dictation::releaseRecorder(bool keepFile, std::function<void()> finished)
{
    m_ticking = false;
    ++m_tickerRun;
    if (!m_recorder) {
        if (finished)
            finished();
        return;
    }
    std::shared_ptr<AudioRecorder> recorder(m_recorder.release());
    const QString path = keepFile ? QString() : m_file;
    recorder->stop([recorder, path, finished]() mutable {
        // A file abandoned while its recorder still wrote is removed again
        // once the recorder let it go.
        if (!path.isEmpty())
            QFile::remove(path);
        if (finished)
            finished();
        // The recorder goes once its own signal has returned.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [held = std::move(recorder)] {}, Qt::QueuedConnection);
    });
}

void Dictation::discardRecording()
{
    if (!m_file.isEmpty())
        QFile::remove(m_file);
    m_file.clear();
    m_started.reset();
    setLevels(dictationQuiet());
}

void Dictation::fail(const QString& text)
{
    discardRecording();
    setPhase(Phase::Idle);
    setError(text);
}

QCoro::Task<> Dictation::stop(AppStore& store)
{
    if (m_phase == Phase::Asking) {
        ++m_attempt;
        setPhase(Phase::Idle);
        co_return;
    }
    if (m_phase != Phase::Recording)
        co_return;
    QPointer<Dictation> self(this);
    QPointer<AppStore> storeGuard(&store);
    const double elapsed = m_started ? double(m_started->msecsTo(m_clock.now())) / 1000.0 : 0;
    if (elapsed < minimumSeconds || m_file.isEmpty()) {
        releaseRecorder(false);
        discardRecording();
        setPhase(Phase::Idle);
        co_return;
    }
    // Transcribing from here, so a second stop finds nothing to do.
    setPhase(Phase::Transcribing);
    const quint64 attempt = m_attempt;
    const QString path = m_file;
    auto promise = std::make_shared<QPromise<void>>();
    QFuture<void> written = promise->future();
    promise->start();
    releaseRecorder(true, [promise] { promise->finish(); });
    co_await written;
    if (!self || self->m_attempt != attempt || self->m_phase != Phase::Transcribing) {
        QFile::remove(path);
        co_return;
    }
    QFile file(path);
    QByteArray audio;
    if (file.open(QIODevice::ReadOnly))
        audio = file.readAll();
    if (audio.isEmpty() || !storeGuard) {
        self->discardRecording();
        self->setPhase(Phase::Idle);
        co_return;
    }
    std::exception_ptr failure;
    QString words;
    try {
        auto call = storeGuard->transcribe(audio, QStringLiteral("audio/mp4"));
        words = co_await std::move(call);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self) {
        QFile::remove(path);
        co_return;
    }
    if (self->m_attempt != attempt) {
        QFile::remove(path);
        co_return;
    }
    if (failure) {
        self->discardRecording();
        self->setPhase(Phase::Idle);
        self->setError(failureText(failure));
        co_return;
    }
    if (self->m_phase != Phase::Transcribing) {
        QFile::remove(path);
        co_return;
    }
    self->discardRecording();
    self->setPhase(Phase::Idle);
    if (!words.isEmpty() && self->onWords)
        self->onWords(words);
}

void Dictation::cancel()
{
    ++m_attempt;
    releaseRecorder(false);
    discardRecording();
    setPhase(Phase::Idle);
}

} // namespace pelmar

#include "private/moc_Dictation.cpp"
