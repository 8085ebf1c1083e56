#pragma once

#include <QString>

#include <functional>
#include <memory>

namespace pelmar {

// The call log: one line per call step, "voice-call.log" in the
// application's data folder (the folder for the user alone, the file 0600).
// Each line is the time (ISO 8601 UTC with milliseconds), a space and the
// text with every run of white space made one space; the text is echoed
// unflattened to standard error as "[pelmar] voice-call " + text. Neither
// carries a secret: every text passes the activity log's redaction first,
// so a call token, a socket address's query or an error quoting them never
// lands. Past 8 MiB the file keeps its newest 1 MiB (whole lines). File
// errors are ignored. Callable from any thread; lines never interleave.
class VoiceCallLog {
public:
    using Echo = std::function<void(const QString& line)>;

    static constexpr qint64 trimAbove = 8 * 1024 * 1024;
    static constexpr qint64 keepAfterTrim = 1024 * 1024;

    // `echo` receives each echoed line without its line feed; standard
    // error when empty.
    explicit VoiceCallLog(QString file, Echo echo = {});
    ~VoiceCallLog();

    // The process's log, in the application's data folder, made on first use.
    static VoiceCallLog& shared();
    // "voice-call.log" in `DesktopPaths::appData()`.
    static QString defaultPath();

    void write(const QString& text);
    const QString& path() const { return m_file; }

    // The text as a line of the file holds it: redacted, white space runs
    // made single spaces, no white space at either end.
    static QString flattened(const QString& text);

private:
    struct Lock;
    const QString m_file;
    const Echo m_echo;
    std::unique_ptr<Lock> m_lock;
};

} // namespace pelmar
