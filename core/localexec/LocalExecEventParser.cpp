#include "core/localexec/LocalExecEventParser.h"

#include <QRegularExpression>

#include <cstring>

#include <sys/mman.h>
#include <unistd.h>

namespace pelmar {

namespace {

constexpr char lineFeed = '\n';

bool isAsciiSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// Frames from this size on are read where they lie in the buffer, and an
// upload's bytes from this size on are kept as bytes.
constexpr qsizetype largeFrame = 1 << 20;
// Past the largest block the allocator ever serves from its heap.
constexpr qsizetype ownMapping = qsizetype(64) << 20;

// The frame's one data line read as JSON in place, an upload's large bytes
// kept as they are; none when it is no JSON (and then `data` is unchanged).
std::optional<LocalExecEventParser::Event> parseLargeData(QByteArray&& data)
{
    try {
        std::optional<QByteArray> kept;
        JSON value = JSON::parseDataKeeping(std::move(data), u"bytesBase64", largeFrame, kept);
        return LocalExecEventParser::Event::frame(std::move(value), std::move(kept));
    } catch (const JSONError&) {
        return std::nullopt;
    }
}

// The index of the first line feed followed by another at or after `from`,
// or -1. `lone` is set when a line feed followed by something else was
// passed on the way.
qsizetype findFrameEnd(const char* data, qsizetype size, qsizetype from, bool& lone)
{
    while (from + 1 < size) {
        const void* hit = std::memchr(data + from, lineFeed, size_t(size - from - 1));
        if (!hit)
            return -1;
        const qsizetype i = static_cast<const char*>(hit) - data;
        if (data[i + 1] == lineFeed)
            return i;
        lone = true;
        from = i + 1;
    }
    return -1;
}

// The data lines of a frame as the fast path reads them: trimmed of ASCII
// white space; one line's value by its place, more joined by line feeds.
// Not exact when the text rules could read a line differently.
struct FrameData {
    int lines = 0;
    bool exact = true;
    qsizetype onlyBegin = 0;
    qsizetype onlyEnd = 0;
    QByteArray joined;
};

FrameData frameData(QByteArrayView frame, bool oneLine)
{
    FrameData d;
    qsizetype from = 0;
    while (from <= frame.size()) {
        qsizetype next = oneLine ? -1 : frame.indexOf(lineFeed, from);
        if (next < 0)
            next = frame.size();
        const QByteArrayView line = frame.sliced(from, next - from);
        if (line.startsWith("data:")) {
            qsizetype b = 5, e = line.size();
            while (b < e && isAsciiSpace(line[b]))
                ++b;
            while (e > b && isAsciiSpace(line[e - 1]))
                --e;
            if (b < e && (quint8(line[b]) >= 0x80 || quint8(line[e - 1]) >= 0x80))
                d.exact = false;
            const QByteArrayView value = line.sliced(b, e - b);
            if (d.lines == 1)
                d.joined.append(frame.sliced(d.onlyBegin, d.onlyEnd - d.onlyBegin));
            if (d.lines >= 1) {
                d.joined.append(lineFeed);
                d.joined.append(value);
            } else {
                d.onlyBegin = from + b;
                d.onlyEnd = from + e;
            }
            ++d.lines;
        }
        from = next + 1;
    }
    return d;
}

// The data of a frame the slow, exact way: decoded with replacement, lines
// trimmed of any white space, joined by line feeds.
std::optional<QString> dataText(QByteArrayView frame)
{
    const QString text = QString::fromUtf8(frame);
    QStringList values;
    bool any = false;
    for (const QStringView line : QStringView(text).split(u'\n')) {
        if (!line.startsWith(u"data:"))
            continue;
        any = true;
        values.append(line.mid(5).trimmed().toString());
    }
    if (!any)
        return std::nullopt;
    return values.join(u'\n');
}

} // namespace

QList<LocalExecEventParser::Event> LocalExecEventParser::feed(QByteArrayView chunk)
{
    QList<Event> events;
    if (m_discarding) {
        chunk = skipOverLong(chunk);
        if (m_discarding)
            return events;
    }
    append(chunk);
    for (;;) {
        const char* data = m_buffer.constData();
        const qsizetype size = m_buffer.size();
        bool lone = m_frameHasLineFeed;
        const qsizetype end = findFrameEnd(data, size, std::max(m_scanFrom, m_start), lone);
        if (end < 0) {
            m_frameHasLineFeed = lone;
            m_scanFrom = std::max(size - 1, m_start);
            break;
        }
        m_frameHasLineFeed = false;
        const QByteArrayView frame(data + m_start, end - m_start);
        if (frame.size() > m_cap) {
            m_start = m_scanFrom = end + 2;
            events.append(Event::tooLarge(recoverRequestId(frame)));
            continue;
        }
        if (frame.size() >= largeFrame && !lone) {
            if (auto event = takeLargeFrame(end))
                events.append(std::move(*event));
            continue;
        }
        m_start = m_scanFrom = end + 2;
        if (auto event = parseFrame(frame))
            events.append(std::move(*event));
    }
    // The frame in progress is certainly too long once its bytes, less a
    // final line feed that may begin its end, pass the cap.
    const qsizetype held = m_buffer.size() - m_start;
    const bool endsInLineFeed = held > 0 && m_buffer.back() == lineFeed;
    if (held - (endsInLineFeed ? 1 : 0) > m_cap) {
        events.append(Event::tooLarge(recoverRequestId(QByteArrayView(m_buffer).sliced(m_start))));
        m_discarding = true;
        m_pendingLineFeed = endsInLineFeed;
        m_buffer.clear();
        m_presentBlock = nullptr;
        m_start = 0;
        m_scanFrom = 0;
        m_frameHasLineFeed = false;
        return events;
    }
    compact();
    return events;
}

void LocalExecEventParser::append(QByteArrayView chunk)
{
    // Grown ahead, in place: the system can extend a large block without
    // copying it, where an append that outgrows the block copies it whole.
    // The first large block is made big enough to be a mapping of its own,
    // which grows by remapping its pages, never by a copy; pages far past
    // the bytes are never paid for.
    const qsizetype needed = m_buffer.size() + chunk.size();
    if (needed > m_buffer.capacity() && needed > largeFrame) {
        compact();
        m_buffer.reserve(std::max({m_buffer.size() + chunk.size() + 16, 2 * m_buffer.capacity(), ownMapping}));
    }
    if (m_buffer.capacity() >= ownMapping)
        makePresent(m_buffer.size() + chunk.size());
    m_buffer.append(chunk);
}

void LocalExecEventParser::makePresent(qsizetype end)
{
    // A large frame's bytes land on fresh pages, which the system would
    // otherwise map one at a time, a fault at the first write to each: more
    // than half of reading a large upload went on those faults. The pages
    // are asked for a step at a time, a little ahead of the bytes, in one
    // call each; the step is small beside a large frame, so little memory
    // is paid for ahead of need. Where the system cannot, the pages fault
    // in as before.
#ifdef MADV_POPULATE_WRITE
    static const quintptr page = quintptr(sysconf(_SC_PAGESIZE));
    constexpr qsizetype step = qsizetype(2) << 20;
    const char* const base = m_buffer.constData();
    // A block that moved or was let go starts again from its bytes.
    if (base != m_presentBlock) {
        m_presentBlock = base;
        m_presentBytes = m_buffer.size();
    }
    if (end <= m_presentBytes)
        return;
    const quintptr from = (quintptr(base) + quintptr(m_presentBytes)) & ~(page - 1);
    const quintptr to = (quintptr(base) + quintptr(std::min(m_buffer.capacity(), end + step))) & ~(page - 1);
    if (to > from)
        madvise(reinterpret_cast<void*>(from), size_t(to - from), MADV_POPULATE_WRITE);
    m_presentBytes = qsizetype(to - quintptr(base));
#else
    Q_UNUSED(end);
#endif
}

std::optional<LocalExecEventParser::Event> LocalExecEventParser::takeLargeFrame(qsizetype end)
{
    QByteArray frame = std::move(m_buffer);
    // The block leaves with the frame; a later one may be given the same
    // address, with none of its pages mapped.
    m_presentBlock = nullptr;
    m_buffer = frame.sliced(end + 2);
    frame.truncate(end);
    frame.remove(0, m_start);
    m_start = m_scanFrom = 0;
    // A frame without a line feed of its own is its one line.
    FrameData d = frameData(frame, true);
    if (d.lines == 0)
        return std::nullopt;
    if (d.exact) {
        frame.truncate(d.onlyEnd);
        frame.remove(0, d.onlyBegin);
        const qsizetype length = frame.size();
        if (auto event = parseLargeData(std::move(frame)))
            return event;
        // Text that is not UTF-8 is left as it was, and gets the slow way
        // below; bytes the reader got to change were valid UTF-8 but no
        // JSON, which the slow way cannot read either.
        frame.truncate(length);
        if (auto value = JSON::tryParseText(QString::fromUtf8(frame)))
            return Event::frame(std::move(*value));
        return Event::unreadable();
    }
    return parseFrame(frame);
}

QByteArrayView LocalExecEventParser::skipOverLong(QByteArrayView chunk)
{
    if (chunk.isEmpty())
        return chunk;
    if (m_pendingLineFeed && chunk.front() == lineFeed) {
        m_discarding = m_pendingLineFeed = false;
        return chunk.sliced(1);
    }
    bool lone = false;
    const qsizetype end = findFrameEnd(chunk.data(), chunk.size(), 0, lone);
    if (end >= 0) {
        m_discarding = m_pendingLineFeed = false;
        return chunk.sliced(end + 2);
    }
    m_pendingLineFeed = chunk.back() == lineFeed;
    return {};
}

void LocalExecEventParser::compact()
{
    // Consumed bytes are dropped once per chunk, not once per frame, so a
    // chunk holding many small frames costs one move. A large block that
    // is used up is let go.
    if (m_start == 0)
        return;
    if (m_start == m_buffer.size() && m_buffer.capacity() > largeFrame) {
        m_buffer = QByteArray();
        m_presentBlock = nullptr;
    } else {
        m_buffer.remove(0, m_start);
    }
    m_scanFrom -= m_start;
    m_start = 0;
}

std::optional<LocalExecEventParser::Event> LocalExecEventParser::parseFrame(QByteArrayView frame)
{
    // Fast path on the bytes: data lines trimmed of ASCII white space and
    // joined. Anything the exact text rules could read differently (a
    // non-ASCII byte at a value's edge, invalid UTF-8) goes the slow way.
    FrameData d = frameData(frame, false);
    if (d.lines == 0)
        return std::nullopt;
    if (d.exact) {
        // The one data line of a frame (the usual case) is parsed where it
        // lies, without a copy: the reader takes its own.
        QByteArray data = d.lines == 1
            ? QByteArray::fromRawData(frame.data() + d.onlyBegin, d.onlyEnd - d.onlyBegin)
            : std::move(d.joined);
        if (data.size() >= largeFrame) {
            // Read as the reader reads a large frame: in a copy of its own.
            if (auto event = parseLargeData(QByteArray(data.constData(), data.size())))
                return event;
        } else if (auto value = JSON::tryParse(data)) {
            return Event::frame(std::move(*value));
        }
    }
    const std::optional<QString> text = dataText(frame);
    if (!text)
        return std::nullopt;
    if (auto value = JSON::tryParseText(*text))
        return Event::frame(std::move(*value));
    return Event::unreadable();
}

std::optional<QString> LocalExecEventParser::recoverRequestId(QByteArrayView bytes)
{
    static const QRegularExpression pattern(QStringLiteral(R"re("requestId"\s*:\s*"([^"]+)")re"),
                                            QRegularExpression::UseUnicodePropertiesOption);
    const QString text = QString::fromUtf8(bytes.first(std::min<qsizetype>(bytes.size(), 4096)));
    const QRegularExpressionMatch match = pattern.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    const QString matched = match.captured(0);
    QStringView value = QStringView(matched).mid(matched.indexOf(u':') + 1);
    auto trimmable = [](QChar c) { return c == u' ' || c == u'\t' || c == u'"'; };
    while (!value.isEmpty() && trimmable(value.front()))
        value = value.mid(1);
    while (!value.isEmpty() && trimmable(value.back()))
        value.chop(1);
    return value.toString();
}

} // namespace pelmar
