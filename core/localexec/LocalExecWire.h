#pragma once

#include "core/wire/JSON.h"

#include <QSet>
#include <QString>

#include <optional>
#include <utility>

namespace pelmar {

// The bytes and keys of the local-execution exchange with the gateway: the
// request frames read from "/local-exec/requests" and the response frames
// POSTed in batches to "/local-exec/responses". Builders are pure and never
// fail; where a key is said to be left out for a value, it is absent, not
// null.
namespace LocalExecWire {

inline const QString requestsPath = QStringLiteral("/local-exec/requests");
inline const QString responsesPath = QStringLiteral("/local-exec/responses");
// Keys of a server message that never name its kind.
inline const QSet<QString> envelopeKeys{QStringLiteral("id"), QStringLiteral("execId"),
                                        QStringLiteral("spanContext"),
                                        QStringLiteral("acceptHookAdditionalContexts")};

// One request frame.
struct Request {
    QString kind;
    // Empty when the frame has none.
    QString requestId;
    JSON raw;
    // A large upload's "bytesBase64" the reader kept out of `raw`, as UTF-8.
    std::optional<QByteArray> bytesBase64Data;

    // A request when `value` is an object with a string "kind".
    static std::optional<Request> parse(const JSON& value);

    std::optional<QString> providerId() const;
    std::optional<QString> approvalId() const;
    std::optional<QString> path() const;
    std::optional<QString> bytesBase64() const;
    std::optional<JSON> serverMessage() const;

    bool operator==(const Request&) const = default;
};

// The kind of a server message (the one key that is not an envelope key)
// and its arguments; "undefined" and an empty object when there is none.
// With several such keys the first in key order names the kind.
std::pair<QString, JSON> messageKind(const JSON& message);

// Response frames.
JSON hello(const QString& localRoot, const QString& terminalsFolder, const QString& computerId,
           const QString& label, bool supervised, const QString& variant);
JSON ping(bool supervised);
JSON client(const QString& requestId, const JSON& message);
JSON control(const QString& requestId, const JSON& message);
// With bytes for a download, without for a finished upload.
JSON file(const QString& requestId, const std::optional<QString>& bytesBase64);
JSON fileError(const QString& requestId, const QString& error);
// The body of one POST: the frames in order, and the provider id when known.
JSON batch(const std::optional<QString>& providerId, const JSON::Array& frames);

// Messages inside "client" and "control" frames. An exec id of 0 stands
// for none.
JSON result(const QString& key, const JSON& value, qint64 execId, std::optional<qint64> localExecutionTimeMs);
JSON heartbeat(qint64 execId);
JSON streamClose(qint64 execId);
JSON throwMessage(const QString& error, qint64 execId, const std::optional<QString>& stackTrace);

// Events of a shell run.
JSON start();
JSON output(const QString& stream, const QString& text);
enum class AbortReason { UserAbort, Timeout };
QString abortReasonText(AbortReason reason);
struct Exit {
    // The exit status; none when a signal ended the process.
    std::optional<qint64> code;
    QString cwd;
    // Set for a stopped run: its "code" is then all 32 bits set.
    std::optional<AbortReason> aborted;
    std::optional<qint64> localExecutionTimeMs;
};
JSON exit(const Exit& exit);
struct Backgrounded {
    qint64 msToWait = 0;
    qint64 shellId = 0;
    QString command;
    QString workingDirectory;
    std::optional<qint64> pid;
};
JSON backgrounded(const Backgrounded& value);
JSON spawnSuccess(qint64 shellId, const QString& command, const QString& workingDirectory,
                  std::optional<qint64> pid);
JSON spawnError(const QString& command, const QString& workingDirectory, const QString& error);

// Results of a read.
struct ReadText {
    QString path;
    QString content;
    qint64 totalLines = 0;
    qint64 fileSize = 0;
    bool truncated = false;
    bool rangeApplied = false;
};
JSON readText(const ReadText& value);
JSON readBytes(const QString& path, const QByteArray& data, qint64 fileSize);
// "fileNotFound", "permissionDenied", "invalidFile" (extra "reason") or
// "error" (extra "error").
JSON readFailure(const QString& code, const QString& path, const std::optional<QString>& extraKey = {},
                 const QString& extra = {});

} // namespace LocalExecWire

} // namespace pelmar
