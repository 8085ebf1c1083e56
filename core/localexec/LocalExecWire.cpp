#include "core/localexec/LocalExecWire.h"

#include "core/wire/JSONRead.h"

namespace pelmar::LocalExecWire {

using namespace JSONRead;

std::optional<Request> Request::parse(const JSON& value)
{
    const QString* kind = string(value, u"kind");
    if (!value.objectPtr() || !kind)
        return std::nullopt;
    return Request{*kind, stringOr(value, u"requestId"), value, std::nullopt};
}

std::optional<QString> Request::providerId() const
{
    return optString(raw, u"providerId");
}

std::optional<QString> Request::approvalId() const
{
    return optString(raw, u"approvalId");
}

std::optional<QString> Request::path() const
{
    return optString(raw, u"path");
}

std::optional<QString> Request::bytesBase64() const
{
    if (bytesBase64Data)
        return QString::fromUtf8(*bytesBase64Data);
    return optString(raw, u"bytesBase64");
}

std::optional<JSON> Request::serverMessage() const
{
    return raw.value(u"serverMessage");
}

std::pair<QString, JSON> messageKind(const JSON& message)
{
    if (const JSONObject* object = message.objectPtr())
        for (const auto& member : *object)
            if (!envelopeKeys.contains(member.key))
                return {member.key, member.value};
    return {QStringLiteral("undefined"), JSON(JSON::Object{})};
}

namespace {

JSON object(JSON::Object members)
{
    return JSON(std::move(members));
}

// Exec ids, shell ids, pids, milliseconds and counts go out as whole JSON
// numbers.
void putId(JSON::Object& object, const QString& key, qint64 id)
{
    if (id != 0)
        object.insert(key, JSON(id));
}

void putText(JSON::Object& object, const QString& key, const QString& text)
{
    if (!text.isEmpty())
        object.insert(key, text);
}

JSON frame(const QString& kind, const QString& requestId, const JSON& message)
{
    return object({{QStringLiteral("kind"), kind},
                   {QStringLiteral("requestId"), requestId},
                   {QStringLiteral("message"), message}});
}

JSON idOnly(const QString& key, qint64 execId)
{
    JSON::Object inner;
    putId(inner, QStringLiteral("id"), execId);
    return object({{key, JSON(std::move(inner))}});
}

} // namespace

JSON hello(const QString& localRoot, const QString& terminalsFolder, const QString& computerId,
           const QString& label, bool supervised, const QString& variant)
{
    return object({{QStringLiteral("kind"), QStringLiteral("hello")},
                   {QStringLiteral("localRoot"), localRoot},
                   {QStringLiteral("terminalsFolder"), terminalsFolder},
                   {QStringLiteral("computerId"), computerId},
                   {QStringLiteral("label"), label},
                   {QStringLiteral("supervised"), supervised},
                   {QStringLiteral("variant"), variant}});
}

JSON ping(bool supervised)
{
    return object({{QStringLiteral("kind"), QStringLiteral("ping")}, {QStringLiteral("supervised"), supervised}});
}

JSON client(const QString& requestId, const JSON& message)
{
    return frame(QStringLiteral("client"), requestId, message);
}

JSON control(const QString& requestId, const JSON& message)
{
    return frame(QStringLiteral("control"), requestId, message);
}

JSON file(const QString& requestId, const std::optional<QString>& bytesBase64)
{
    JSON::Object members{{QStringLiteral("kind"), QStringLiteral("file")},
                         {QStringLiteral("requestId"), requestId}};
    if (bytesBase64)
        members.insert(QStringLiteral("bytesBase64"), *bytesBase64);
    return object(std::move(members));
}

JSON fileError(const QString& requestId, const QString& error)
{
    return object({{QStringLiteral("kind"), QStringLiteral("file-error")},
                   {QStringLiteral("requestId"), requestId},
                   {QStringLiteral("error"), error}});
}

JSON batch(const std::optional<QString>& providerId, const JSON::Array& frames)
{
    JSON::Object members{{QStringLiteral("frames"), JSON(frames)}};
    if (providerId)
        members.insert(QStringLiteral("providerId"), *providerId);
    return object(std::move(members));
}

JSON result(const QString& key, const JSON& value, qint64 execId, std::optional<qint64> localExecutionTimeMs)
{
    JSON::Object members{{key, value}};
    putId(members, QStringLiteral("id"), execId);
    if (localExecutionTimeMs)
        members.insert(QStringLiteral("localExecutionTimeMs"), JSON(*localExecutionTimeMs));
    return object(std::move(members));
}

JSON heartbeat(qint64 execId)
{
    return idOnly(QStringLiteral("heartbeat"), execId);
}

JSON streamClose(qint64 execId)
{
    return idOnly(QStringLiteral("streamClose"), execId);
}

JSON throwMessage(const QString& error, qint64 execId, const std::optional<QString>& stackTrace)
{
    JSON::Object inner{{QStringLiteral("error"), error}};
    putId(inner, QStringLiteral("id"), execId);
    if (stackTrace)
        inner.insert(QStringLiteral("stackTrace"), *stackTrace);
    return object({{QStringLiteral("throw"), JSON(std::move(inner))}});
}

JSON start()
{
    static const JSON value = JSON::object(
        {{QStringLiteral("start"),
          JSON::object({{QStringLiteral("sandboxPolicy"),
                         JSON::object({{QStringLiteral("type"), QStringLiteral("TYPE_INSECURE_NONE")}})}})}});
    return value;
}

JSON output(const QString& stream, const QString& text)
{
    JSON::Object inner;
    putText(inner, QStringLiteral("data"), text);
    return object({{stream, JSON(std::move(inner))}});
}

QString abortReasonText(AbortReason reason)
{
    return reason == AbortReason::Timeout ? QStringLiteral("SHELL_ABORT_REASON_TIMEOUT")
                                          : QStringLiteral("SHELL_ABORT_REASON_USER_ABORT");
}

JSON exit(const Exit& value)
{
    JSON::Object inner;
    // An aborted run reports all 32 bits set rather than -1.
    const qint64 code = value.aborted ? 4294967295LL : quint32(value.code.value_or(0));
    if (code != 0)
        inner.insert(QStringLiteral("code"), JSON(code));
    putText(inner, QStringLiteral("cwd"), value.cwd);
    if (value.aborted) {
        inner.insert(QStringLiteral("aborted"), true);
        inner.insert(QStringLiteral("abortReason"), abortReasonText(*value.aborted));
    }
    if (value.localExecutionTimeMs)
        inner.insert(QStringLiteral("localExecutionTimeMs"), JSON(*value.localExecutionTimeMs));
    return object({{QStringLiteral("exit"), JSON(std::move(inner))}});
}

JSON backgrounded(const Backgrounded& value)
{
    JSON::Object inner{{QStringLiteral("msToWait"), JSON(value.msToWait)},
                       {QStringLiteral("reason"), QStringLiteral("SHELL_BACKGROUND_REASON_TIMEOUT")}};
    putId(inner, QStringLiteral("shellId"), value.shellId);
    putText(inner, QStringLiteral("command"), value.command);
    putText(inner, QStringLiteral("workingDirectory"), value.workingDirectory);
    if (value.pid)
        inner.insert(QStringLiteral("pid"), JSON(*value.pid));
    return object({{QStringLiteral("backgrounded"), JSON(std::move(inner))}});
}

JSON spawnSuccess(qint64 shellId, const QString& command, const QString& workingDirectory,
                  std::optional<qint64> pid)
{
    JSON::Object inner;
    putId(inner, QStringLiteral("shellId"), shellId);
    putText(inner, QStringLiteral("command"), command);
    putText(inner, QStringLiteral("workingDirectory"), workingDirectory);
    if (pid)
        inner.insert(QStringLiteral("pid"), JSON(*pid));
    return object({{QStringLiteral("success"), JSON(std::move(inner))}});
}

JSON spawnError(const QString& command, const QString& workingDirectory, const QString& error)
{
    return object({{QStringLiteral("error"), JSON::object({{QStringLiteral("command"), command},
                                                            {QStringLiteral("workingDirectory"), workingDirectory},
                                                            {QStringLiteral("error"), error}})}});
}

JSON readText(const ReadText& value)
{
    JSON::Object inner{{QStringLiteral("path"), value.path}};
    putText(inner, QStringLiteral("content"), value.content);
    putId(inner, QStringLiteral("totalLines"), value.totalLines);
    if (value.fileSize != 0)
        inner.insert(QStringLiteral("fileSize"), QString::number(value.fileSize));
    if (value.truncated)
        inner.insert(QStringLiteral("truncated"), true);
    if (value.rangeApplied)
        inner.insert(QStringLiteral("rangeApplied"), true);
    return object({{QStringLiteral("success"), JSON(std::move(inner))}});
}

JSON readBytes(const QString& path, const QByteArray& data, qint64 fileSize)
{
    JSON::Object inner{{QStringLiteral("path"), path},
                       {QStringLiteral("data"), QString::fromLatin1(data.toBase64())}};
    if (fileSize != 0)
        inner.insert(QStringLiteral("fileSize"), QString::number(fileSize));
    return object({{QStringLiteral("success"), JSON(std::move(inner))}});
}

JSON readFailure(const QString& code, const QString& path, const std::optional<QString>& extraKey,
                 const QString& extra)
{
    JSON::Object inner{{QStringLiteral("path"), path}};
    if (extraKey)
        inner.insert(*extraKey, extra);
    return object({{code, JSON(std::move(inner))}});
}

} // namespace pelmar::LocalExecWire
