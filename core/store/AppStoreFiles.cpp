// Reads of files that live on an agent's computer: bytes in pieces, the
// size line and text test of a file row, and previews.

#include "core/backend/AgentBackend.h"
#include "core/store/AppStorePrivate.h"
#include "core/transcript/FileLine.h"
#include "core/wire/JSONRead.h"

#include <QStringDecoder>
#include <QUrl>

namespace pelmar {

namespace {

// How much of a file the user sent is read to tell whether it is text.
constexpr qint64 sniffBytes = 1 << 20;

// The path the computer knows a chat's file address by.
QString computerPath(const QString& address)
{
    if (!address.startsWith(u"file://"))
        return address;
    const QUrl url(address);
    if (!url.isValid())
        return address.mid(7);
    return url.path(QUrl::FullyDecoded);
}

// Standard base64, nothing else in it.
std::optional<QByteArray> decodeBase64(const QString& text)
{
    // A character outside Latin-1 becomes "?", which fails the decoding.
    auto decoded = QByteArray::fromBase64Encoding(text.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return std::nullopt;
    return *decoded;
}

bool readsAsUtf8(const QByteArray& bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8);
    // The decoding runs only when its result is turned into a string.
    const QString text = decoder.decode(bytes);
    return !decoder.hasError();
}

} // namespace

QCoro::Task<std::optional<QByteArray>> AppStore::readAttachmentImage(QString address, QString agentId,
                                                                     qint64 maxBytes, bool plainCall)
{
    QPointer<AppStore> self(this);
    if (const std::optional<SentFile> sent = sentFile(address)) {
        // No more than the cap is read of the store's own copy: a long film
        // the user sent never sits whole in memory for a caller that drops
        // what lies past its cap anyway.
        auto reading = FileSource::readOffThread(sent->data, maxBytes > 0 ? maxBytes : -1);
        co_return co_await std::move(reading);
    }
    const std::shared_ptr<AgentBackend> backend = d->backend;
    if (!backend)
        co_return std::nullopt;
    const CancelToken token = d->connection;
    const QString path = computerPath(address);

    if (maxBytes > 0) {
        QByteArray bytes;
        bool failed = false;
        for (;;) {
            JSON answer;
            try {
                auto call = backend->request(QStringLiteral("readAttachmentChunk"),
                                             JSON::object({{QStringLiteral("path"), path},
                                                           {QStringLiteral("agentId"), agentId},
                                                           {QStringLiteral("offset"), qint64(bytes.size())},
                                                           {QStringLiteral("length"), fileChunkBytes}}),
                                             plainCall, token);
                answer = co_await std::move(call);
            } catch (...) {
                failed = true;
                break;
            }
            if (!self)
                co_return std::nullopt;
            if (!answer.objectPtr())
                break;
            // Without a size the piece in hand is the last.
            const qint64 total = JSONRead::whole(answer, u"totalSize").value_or(bytes.size());
            const QString* encoded = JSONRead::string(answer, u"bytesBase64");
            const std::optional<QByteArray> piece = encoded ? decodeBase64(*encoded) : std::nullopt;
            if (!piece || piece->isEmpty())
                break;
            bytes.append(*piece);
            if (bytes.size() >= std::min(maxBytes, total))
                break;
        }
        if (!bytes.isEmpty())
            co_return bytes;
        if (failed)
            co_return std::nullopt;
    }

    try {
        auto call = backend->request(QStringLiteral("readAttachmentImage"),
                                     JSON::object({{QStringLiteral("path"), path}}), plainCall, token);
        const JSON answer = co_await std::move(call);
        QString dataURL;
        if (const QString* text = JSONRead::string(answer, u"dataUrl"))
            dataURL = *text;
        else if (const QString* url = JSONRead::string(answer, u"url"))
            dataURL = *url;
        else if (const QString* plain = answer.stringPtr())
            dataURL = *plain;
        const qsizetype comma = dataURL.indexOf(u',');
        if (comma < 0)
            co_return std::nullopt;
        co_return decodeBase64(dataURL.mid(comma + 1));
    } catch (...) {
    }
    co_return std::nullopt;
}

QCoro::Task<AppStore::FileFacts> AppStore::readAttachmentText(QString address, bool plainCall)
{
    QPointer<AppStore> self(this);
    if (const auto line = d->fileLines.constFind(address); line != d->fileLines.cend()) {
        const auto text = d->fileReadsAsText.constFind(address);
        co_return FileFacts{*line, text == d->fileReadsAsText.cend() ? std::nullopt : std::optional(*text)};
    }
    if (const std::optional<SentFile> sent = sentFile(address)) {
        // Whether it reads as text is told by its start (a cut sequence at
        // the end of it is no fault).
        auto reading = FileSource::readOffThread(sent->data, sniffBytes);
        const std::optional<QByteArray> start = co_await std::move(reading);
        std::optional<bool> text;
        if (start)
            text = readsAsUtf8(*start);
        co_return FileFacts{FileLine::size(sent->data.size()), text};
    }
    const std::shared_ptr<AgentBackend> backend = d->backend;
    if (!backend)
        co_return FileFacts{};
    JSON answer;
    try {
        auto call = backend->request(QStringLiteral("readAttachmentText"),
                                     JSON::object({{QStringLiteral("path"), computerPath(address)}}), plainCall,
                                     d->connection);
        answer = co_await std::move(call);
    } catch (...) {
        co_return FileFacts{};
    }
    const FileFacts facts{FileLine::fromJSON(answer), JSONRead::hasText(answer, u"kind", u"text")};
    if (self) {
        d->fileLines.insert(address, facts.line);
        d->fileReadsAsText.insert(address, *facts.readsAsText);
    }
    co_return facts;
}

std::optional<qint64> AppStore::sentFileSize(const QString& address) const
{
    if (const std::optional<SentFile> sent = sentFile(address))
        return sent->data.size();
    return std::nullopt;
}

QCoro::Task<AppStore::PreviewRead> AppStore::readPreview(QString address, QString agentId)
{
    QPointer<AppStore> self(this);
    if (const std::optional<SentFile> sent = sentFile(address)) {
        if (sent->data.size() > previewCapBytes)
            co_return PreviewRead::tooLarge(sent->data.size());
        auto reading = FileSource::readOffThread(sent->data);
        const std::optional<QByteArray> bytes = co_await std::move(reading);
        if (!bytes)
            co_return PreviewRead::missing();
        co_return PreviewRead::ready(*bytes);
    }
    const std::shared_ptr<AgentBackend> backend = d->backend;
    if (!backend)
        co_return PreviewRead::missing();
    // The size first: a file too large is not fetched at all.
    try {
        auto call = backend->rpc(QStringLiteral("readAttachmentChunk"),
                                 JSON::object({{QStringLiteral("path"), computerPath(address)},
                                               {QStringLiteral("agentId"), agentId},
                                               {QStringLiteral("offset"), 0},
                                               {QStringLiteral("length"), 0}}));
        const JSON answer = co_await std::move(call);
        if (const auto size = JSONRead::whole(answer, u"totalSize"); size && *size > previewCapBytes)
            co_return PreviewRead::tooLarge(*size);
    } catch (...) {
    }
    if (!self)
        co_return PreviewRead::missing();
    auto read = readAttachmentImage(address, agentId, previewCapBytes, true);
    std::optional<QByteArray> bytes = co_await std::move(read);
    if (!bytes)
        co_return PreviewRead::missing();
    co_return PreviewRead::ready(std::move(*bytes));
}

} // namespace pelmar
