#pragma once

#include <QByteArray>
#include <QObject>
#include <QProcess>
#include <QTimer>

#include <chrono>

namespace pelmar {

// One run of the password manager's tool, driven by its process's signals
// on the thread that made it: both streams read as they come and capped,
// a polite stop at the time limit and a kill after the grace. `ended` is
// emitted exactly once, when the process has exited (or never started).
class OnePasswordRun final : public QObject {
    Q_OBJECT

public:
    struct Limits {
        std::chrono::milliseconds limit;
        std::chrono::milliseconds grace;
        qint64 cap;
    };

    explicit OnePasswordRun(Limits limits, QObject* parent = nullptr);
    ~OnePasswordRun() override;

    void start(const QString& path, const QStringList& arguments, const QProcessEnvironment& environment);

    bool isEnded() const { return m_ended; }
    // Whether the tool exited on its own with status 0.
    bool succeeded() const;
    // The launch failed; its system description.
    bool failedToStart() const { return m_failedToStart; }
    QString startError() const { return m_startError; }
    const QByteArray& output() const { return m_output; }
    const QByteArray& errors() const { return m_errors; }

Q_SIGNALS:
    void ended();

private:
    void readOutput();
    void readErrors();
    void finish();
    void overflow();

    Limits m_limits;
    QProcess m_process;
    QTimer m_stop;
    QTimer m_kill;
    QByteArray m_output;
    QByteArray m_errors;
    QString m_startError;
    bool m_failedToStart = false;
    bool m_stopped = false;
    bool m_ended = false;
};

} // namespace pelmar
