#include "core/wire/EventStreamParser.h"

namespace pelmar {

namespace {

// Blanks: tabs and the space separators, never line breaks.
bool isBlank(QChar c)
{
    return c == u'\t' || c.category() == QChar::Separator_Space;
}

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
        m_pending.append(bytes.first(end));
        bytes = bytes.sliced(end + 1);
        if (m_pending.size() > maxLineBytes) {
            m_overflowed = true;
            break;
        }
        QString text = QString::fromUtf8(m_pending);
        m_pending.clear();
        if (auto event = line(std::move(text)))
            events.append(std::move(*event));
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
        if (text.startsWith(QLatin1String("data:"))) {
            QString data = trimmedBlanks(QStringView(text).mid(5));
            m_dataBytes += data.size();
            if (m_dataBytes > maxLineBytes) {
                m_overflowed = true;
                m_dataLines.clear();
                return std::nullopt;
            }
            m_dataLines.append(std::move(data));
        }
        return std::nullopt;
    }
    if (m_dataLines.isEmpty())
        return std::nullopt;
    const QString joined = m_dataLines.join(u'\n');
    m_dataLines.clear();
    m_dataBytes = 0;
    JSON value;
    try {
        value = JSON::parseText(joined);
    } catch (const JSONError&) {
        return std::nullopt;
    }
    const JSON* channel = value.objectPtr() ? value.find(u"channel") : nullptr;
    std::optional<QString> name = channel ? channel->nonEmptyString() : std::nullopt;
    if (!name)
        return std::nullopt;
    const JSON* payload = value.find(u"payload");
    return GatewayEvent{*name, payload ? *payload : JSON()};
}

} // namespace pelmar
