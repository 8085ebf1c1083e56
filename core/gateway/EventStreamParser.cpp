#include "core/gateway/EventStreamParser.h"

#include "core/base/Blanks.h"

namespace pelmar {

namespace {

QString trimmedBlanks(QStringView text)
{
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && isBlank(text[start]))
        ++start;
    while (end > start && isBlank(text[end - 1]))
        --end;
    return text.mid(start, end - start).toString();
}

} // namespace

QList<GatewayEvent> EventStreamParser::feed(QByteArrayView bytes)
{
    QList<GatewayEvent> events;
    while (!bytes.isEmpty() && !m_overflowed) {
        const qsizetype end = bytes.indexOf('\n');
        if (end < 0) {
            m_pending.append(bytes);
            if (m_pending.size() > maxLineBytes) {
                m_overflowed = true;
                m_pending.clear();
                m_dataLines.clear();
            }
            break;
        }
        // Lines are handled as UTF-8 bytes; only a line that needs it is
        // decoded (blanks beyond ASCII at its ends).
        QByteArrayView lineBytes = bytes.first(end);
        bytes = bytes.sliced(end + 1);
        if (!m_pending.isEmpty()) {
            m_pending.append(lineBytes);
            if (m_pending.size() > maxLineBytes) {
                m_overflowed = true;
                break;
            }
            lineBytes = m_pending;
        }
        if (lineBytes.endsWith('\r'))
            lineBytes.chop(1);
        if (lineBytes.isEmpty()) {
            m_pending.clear();
            if (auto event = endEvent())
                events.append(std::move(*event));
            continue;
        }
        if (lineBytes.startsWith("data:")) {
            QByteArrayView data = lineBytes.sliced(5);
            while (!data.isEmpty() && (data.front() == ' ' || data.front() == '\t'))
                data = data.sliced(1);
            while (!data.isEmpty() && (data.back() == ' ' || data.back() == '\t'))
                data.chop(1);
            QByteArray kept = (!data.isEmpty() && (uchar(data.front()) >= 0x80 || uchar(data.back()) >= 0x80))
                                  ? trimmedBlanks(QString::fromUtf8(data)).toUtf8()
                                  : data.toByteArray();
            m_pending.clear();
            if (!appendData(std::move(kept)))
                break;
            continue;
        }
        m_pending.clear();
    }
    return events;
}

std::optional<GatewayEvent> EventStreamParser::line(QString text)
{
    if (m_overflowed)
        return std::nullopt;
    if (text.endsWith(u'\r'))
        text.chop(1);
    if (!text.isEmpty()) {
        if (text.startsWith(QLatin1String("data:")))
            appendData(trimmedBlanks(QStringView(text).mid(5)).toUtf8());
        // Comments and the other fields (event, id, retry) are ignored.
        return std::nullopt;
    }
    return endEvent();
}

bool EventStreamParser::appendData(QByteArray data)
{
    m_dataBytes += data.size() + 1;
    if (m_dataBytes > maxLineBytes) {
        m_overflowed = true;
        m_dataLines.clear();
        return false;
    }
    m_dataLines.append(std::move(data));
    return true;
}

std::optional<GatewayEvent> EventStreamParser::endEvent()
{
    if (m_dataLines.isEmpty())
        return std::nullopt;
    const QByteArray joined = m_dataLines.size() == 1 ? m_dataLines.first() : m_dataLines.join('\n');
    m_dataLines.clear();
    m_dataBytes = 0;
    std::optional<JSON> parsed = JSON::tryParse(joined);
    // Malformed UTF-8 reads as replacement characters, as decoded text.
    if (!parsed && !QUtf8StringView(joined).isValidUtf8())
        parsed = JSON::tryParseText(QString::fromUtf8(joined));
    if (!parsed)
        return std::nullopt;
    const JSON& value = *parsed;
    const JSON* channel = value.objectPtr() ? value.find(u"channel") : nullptr;
    std::optional<QString> name = channel ? channel->nonEmptyString() : std::nullopt;
    if (!name)
        return std::nullopt;
    const JSON* payload = value.find(u"payload");
    return GatewayEvent{*name, payload ? *payload : JSON()};
}

} // namespace pelmar
