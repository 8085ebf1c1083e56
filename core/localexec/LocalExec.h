#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <optional>

namespace pelmar {

// The limits, times and texts of local execution, and the small path and
// working-folder rules the request handlers share. Texts go to agents
// verbatim; none of them is shown to the person.
namespace LocalExec {

using namespace std::chrono_literals;

// Largest file read, downloaded or uploaded.
inline constexpr qint64 maxFileBytes = 104857600; // 100 MiB
// Largest request frame: a file's Base64 text plus room for its frame.
inline constexpr qint64 maxFrameBytes = (maxFileBytes * 4 + 2) / 3 + 65536;
// Output a shell process keeps and passes on, per stream.
inline constexpr qint64 maxCapturedBytes = 1048576;
// Longest text a read returns, in UTF-16 code units.
inline constexpr qsizetype maxTextUnits = 8388608;

inline constexpr std::chrono::milliseconds heartbeatInterval = 3s;
inline constexpr std::chrono::milliseconds pingInterval = 10s;
inline constexpr std::chrono::milliseconds controlPostTimeout = 10s;
inline constexpr std::chrono::milliseconds stallLimit = 35s;
inline constexpr std::chrono::milliseconds responsePostTimeout = 120s;
// Waits before a failed response batch is sent again; after the last it
// is dropped.
inline const QList<std::chrono::milliseconds> retryDelays{2s, 4s, 8s, 16s, 30s, 60s};
inline constexpr qint64 defaultTimeoutMs = 30000;

QString neverText();
QString notApprovedText();
QString fileTooLargeText(qint64 size);
QString uploadTooLargeText();
QString noHandlerText(const QString& kind);
QString outsideRootText(const QString& path);
QString symlinkEscapeText(const QString& path);
QString workingDirectoryFallbackText(const QString& requested, const QString& root);
// Bytes as "%.1f MiB".
QString formatMiB(qint64 bytes);

// The components of a path: empty ones and "." skipped, ".." taking the one
// before it away (and dropped at the top).
QStringList components(const QString& path);
// `path` made absolute against `base` and normalised.
QString absolutePath(const QString& path, const QString& base);
// Whether `path` lies outside `root`, component by component and exactly.
bool isOutside(const QString& root, const QString& path);

struct WorkingDirectory {
    // Empty: run in the shell's current folder.
    QString folder;
    std::optional<QString> warning;
    bool operator==(const WorkingDirectory&) const = default;
};
// The folder a command runs in: the requested one against the root when it
// is an existing folder, else the root with a warning; nothing requested
// gives the empty folder.
WorkingDirectory workingDirectory(const QString& requested, const QString& root,
                                  const std::function<bool(const QString&)>& isDirectory);
// Every form under which the folder a command starts in could name a
// sensitive place: against the root, as written, and with links resolved.
QStringList workingDirectoryCandidates(const QString& kind, const QString& requested, const QString& root,
                                       const QString& current,
                                       const std::function<QString(const QString&)>& resolve);
// Whether `path` is a file directly inside the terminals folder.
bool isTerminalFile(const QString& path, const QString& folder);
// The soft time-out of a shell run; 0 for none.
qint64 effectiveTimeoutMs(qint64 timeout, bool backgroundOnTimeout, bool isBackground,
                          std::optional<qint64> hardTimeout);
// Whether a response POST that failed with `status` (0: no answer) is worth
// another try.
bool isRetryableStatus(int status);
// Seconds to wait before the request stream's attempt `n`: 1, 2, 4, 8, then 10.
std::chrono::milliseconds reconnectDelay(qint64 attempt);

} // namespace LocalExec

} // namespace pelmar
