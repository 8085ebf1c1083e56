#include "core/wire/ConnectEnvelopes.h"

#include <QtEndian>

namespace pelmar {

namespace {

constexpr qsizetype headerSize = 5;
constexpr char endFlag = 0x02;

std::optional<JSON> parsePayload(QByteArrayView payload)
{
    // Ill-formed UTF-8 is repaired (U+FFFD) before parsing.
    return JSON::tryParseText(QString::fromUtf8(payload));
}

} // namespace

QByteArray ConnectEnvelopes::frame(const JSON& value)
{
    const QByteArray payload = value.tryEncodedData().value_or(QByteArrayLiteral("{}"));
    QByteArray envelope(headerSize, '\0');
    qToBigEndian<quint32>(quint32(payload.size()), envelope.data() + 1);
    envelope += payload;
    return envelope;
}

QList<ConnectEnvelopes::Frame> ConnectEnvelopes::feed(char byte)
{
    return feed(QByteArrayView(&byte, 1));
}

QList<ConnectEnvelopes::Frame> ConnectEnvelopes::feed(QByteArrayView bytes)
{
    QList<Frame> frames;
    if (finished)
        return frames;
    buffer.append(bytes);
    qsizetype offset = 0;
    while (buffer.size() - offset >= headerSize) {
        const quint32 length = qFromBigEndian<quint32>(buffer.constData() + offset + 1);
        if (length > maxPayloadBytes) {
            // The messages cut before it still count; nothing after it is
            // waited for.
            frames.append(Frame::makeTooLarge(length));
            break;
        }
        if (buffer.size() - offset < headerSize + qsizetype(length))
            break; // incomplete: wait for more
        const char flags = buffer.at(offset);
        const QByteArrayView payload(buffer.constData() + offset + headerSize, length);
        offset += headerSize + length;
        std::optional<JSON> value = parsePayload(payload);
        if (!(flags & endFlag)) {
            frames.append(Frame::makeMessage(value ? std::move(*value) : JSON(JSON::Object{})));
            continue;
        }
        const JSON* error = value ? value->find(u"error") : nullptr;
        frames.append(Frame::makeEnd(error ? std::optional<QString>(errorText(*error)) : std::nullopt));
        break; // what follows the end is not read
    }
    if (!frames.isEmpty() && frames.last().kind != Frame::Kind::Message) {
        finished = true;
        buffer.clear();
    } else if (offset > 0) {
        buffer.remove(0, offset);
    }
    return frames;
}

QString ConnectEnvelopes::errorText(const JSON& error)
{
    if (const JSON* message = error.find(u"message")) {
        if (auto text = message->nonEmptyString())
            return *text;
    }
    if (const JSON* code = error.find(u"code")) {
        if (auto text = code->nonEmptyString())
            return *text;
    }
    return QStringLiteral("the stream failed");
}

ConnectStreamCut::ConnectStreamCut() : Error(QStringLiteral("the stream ended without its end envelope")) {}

ConnectFrameTooLarge::ConnectFrameTooLarge(quint32 length)
    : Error(QStringLiteral("the stream announced a message of %1 bytes, more than allowed").arg(length))
{
}

} // namespace pelmar
