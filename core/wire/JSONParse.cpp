// Reading JSON text into values: RapidJSON's reader, decoding in place,
// with number and string scanners of our own.

#include "core/wire/JSON.h"

// SSE2 is part of every x86-64 processor; it lets the reader skip over
// plain runs of text sixteen bytes at a time.
#if defined(__SSE2__) && !defined(RAPIDJSON_SSE2)
#define RAPIDJSON_SSE2
#endif
#include <rapidjson/error/en.h>
#include <rapidjson/reader.h>

#include <fast_float/fast_float.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <system_error>
#include <vector>

namespace pelmar {

// ---------------------------------------------------------------------------
// Parsing

namespace {

// Deeper documents are refused rather than risk the stack of whoever walks
// the tree later.
constexpr int maxDepth = 512;

// Strings are decoded in place; numbers come as their literal text.
constexpr unsigned parseFlags = rapidjson::kParseInsituFlag | rapidjson::kParseNumbersAsStringsFlag;

// Converts a literal that follows the JSON number grammar to the double a
// correctly rounded strtod gives. fast_float is exact for every literal, of
// any length, and ignores the locale; GCC's own from_chars goes through
// strtod and a locale switch, at several times the cost. A literal beyond
// the range of doubles (which fast_float reads as an infinity) is refused;
// one below the smallest subnormal reads as a zero of its sign, as strtod
// reads it.
bool readNumber(const char* begin, const char* end, double& value)
{
    // Short integers, the common case, are exact as doubles: read directly.
    const bool minus = *begin == '-';
    const char* digits = begin + (minus ? 1 : 0);
    if (end - digits <= 15) {
        quint64 whole = 0;
        const char* p = digits;
        for (; p < end && *p >= '0' && *p <= '9'; ++p)
            whole = whole * 10 + quint64(*p - '0');
        if (p == end) {
            value = minus ? -double(whole) : double(whole);
            return true;
        }
    }
    const auto [stop, error] = fast_float::from_chars(begin, end, value);
    return error == std::errc() && stop == end && std::isfinite(value);
}

// Payloads repeat the same keys, and short values such as kinds, roles and
// ids, many times over in one document. Each short text is converted once
// per slot; later copies share its string instead of allocating their own.
class ShortStrings {
public:
    QString get(const char* text, qsizetype length)
    {
        if (length > maxLength)
            return QString::fromUtf8(text, length);
        quint32 hash = 2166136261u;
        for (qsizetype i = 0; i < length; ++i)
            hash = (hash ^ quint8(text[i])) * 16777619u;
        Slot& slot = m_slots[(hash ^ (hash >> 16)) % slotCount];
        if (slot.length != length || std::memcmp(slot.bytes, text, size_t(length)) != 0) {
            slot.length = length;
            std::memcpy(slot.bytes, text, size_t(length));
            slot.string = QString::fromUtf8(text, length);
        }
        return slot.string;
    }

private:
    static constexpr qsizetype maxLength = 24;
    static constexpr size_t slotCount = 128;
    struct Slot {
        qsizetype length = -1;
        char bytes[maxLength];
        QString string;
    };
    std::array<Slot, slotCount> m_slots;
};

// One table per thread, kept from one document to the next. Setting up and
// tearing down its slots for every document cost more than reading a small
// one (an event stream parses thousands of them), and kinds, channels and
// keys repeat across documents as much as within one.
ShortStrings& threadShortStrings()
{
    thread_local ShortStrings strings;
    return strings;
}

// Builds the tree from the reader's events: values go on one stack, and a
// closing bracket moves its children into their container.
// The builder's stacks, one pair per thread, kept from one document to the
// next: growing a fresh stack to the size of a large array for every
// document cost more than reading its numbers. Stacks grown past a few
// megabytes are let go again.
struct BuilderStacks {
    std::vector<JSON> values;
    std::vector<QString> keys;
};

BuilderStacks& threadBuilderStacks()
{
    thread_local BuilderStacks stacks;
    return stacks;
}

class Builder : public rapidjson::BaseReaderHandler<rapidjson::UTF8<>, Builder> {
public:
    bool tooDeep = false;
    bool numberOutOfRange = false;

    Builder() = default;
    Builder(const Builder&) = delete;
    Builder& operator=(const Builder&) = delete;
    ~Builder()
    {
        // Whatever a failed document left behind.
        m_values.clear();
        m_keys.clear();
        constexpr size_t keptValues = 131072;
        if (m_values.capacity() > keptValues)
            std::vector<JSON>().swap(m_values);
        if (m_keys.capacity() > keptValues)
            std::vector<QString>().swap(m_keys);
    }

    bool Null() { return push(); }
    bool Bool(bool b) { return push(b); }
    // Numbers arrive as their literal text, already checked against the
    // JSON grammar, and are converted here.
    bool RawNumber(const char* text, rapidjson::SizeType length, bool)
    {
        double value;
        if (!readNumber(text, text + length, value)) {
            numberOutOfRange = true;
            return false;
        }
        return push(value);
    }
    bool String(const char* str, rapidjson::SizeType length, bool)
    {
        if (m_depth == 1 && m_topIsObject && qsizetype(length) >= m_keepMin && !m_keepKey.isNull() &&
            m_keys.back() == m_keepKey) {
            // Left where it lies; a null holds its place until the object ends.
            m_keptAt = str;
            m_keptSize = qsizetype(length);
            m_keptIndex = qsizetype(m_values.size());
            return push();
        }
        return push(m_strings.get(str, qsizetype(length)));
    }
    bool Key(const char* str, rapidjson::SizeType length, bool)
    {
        m_keys.push_back(m_strings.get(str, qsizetype(length)));
        return true;
    }
    bool StartObject()
    {
        if (m_depth == 0)
            m_topIsObject = true;
        return enter();
    }
    bool StartArray() { return enter(); }
    bool EndArray(rapidjson::SizeType count)
    {
        JSON::Array array;
        array.reserve(count);
        const auto first = m_values.end() - count;
        for (auto it = first; it != m_values.end(); ++it)
            array.append(std::move(*it));
        m_values.erase(first, m_values.end());
        --m_depth;
        return push(std::move(array));
    }
    bool EndObject(rapidjson::SizeType count)
    {
        QList<JSONObject::Member> members;
        members.reserve(count);
        const auto firstValue = m_values.end() - count;
        const auto firstKey = m_keys.end() - count;
        for (rapidjson::SizeType i = 0; i < count; ++i)
            members.append({std::move(firstKey[i]), std::move(firstValue[i])});
        if (m_depth == 1 && m_keptAt) {
            // The kept string stands only when it is the last member under
            // its key (a later one wins); then no member of that key stays.
            const qsizetype keptMember = m_keptIndex - (firstValue - m_values.begin());
            qsizetype last = -1;
            for (qsizetype i = 0; i < members.size(); ++i)
                if (members[i].key == m_keepKey)
                    last = i;
            if (last == keptMember)
                members.removeIf([&](const JSONObject::Member& m) { return m.key == m_keepKey; });
            else
                m_keptAt = nullptr;
        }
        m_values.erase(firstValue, m_values.end());
        m_keys.erase(firstKey, m_keys.end());
        --m_depth;
        return push(JSONObject::fromUnsorted(std::move(members)));
    }

    // Set before parsing: the top-level string member to leave as bytes.
    void keep(QStringView key, qsizetype minBytes)
    {
        m_keepKey = key;
        m_keepMin = minBytes;
    }
    // Where the kept string lies in the buffer, or nullptr.
    const char* keptAt() const { return m_keptAt; }
    qsizetype keptSize() const { return m_keptSize; }

    JSON take()
    {
        JSON value = std::move(m_values.back());
        m_values.pop_back();
        return value;
    }

private:
    // Each value is made in its place on the stack: a value's moves and
    // destruction are calls, and a document has many small values.
    template <typename... Args>
    bool push(Args&&... args)
    {
        m_values.emplace_back(std::forward<Args>(args)...);
        return true;
    }
    bool enter()
    {
        if (++m_depth > maxDepth) {
            tooDeep = true;
            return false;
        }
        return true;
    }

    std::vector<JSON>& m_values = threadBuilderStacks().values;
    std::vector<QString>& m_keys = threadBuilderStacks().keys;
    ShortStrings& m_strings = threadShortStrings();
    int m_depth = 0;
    bool m_topIsObject = false;
    QStringView m_keepKey;
    qsizetype m_keepMin = 0;
    const char* m_keptAt = nullptr;
    qsizetype m_keptSize = 0;
    qsizetype m_keptIndex = 0;
};

// Whether a byte ends the plain run of a string: its closing quote, an
// escape, or a control byte (never allowed raw in a string).
inline bool endsPlainRun(char c)
{
    return c == '"' || c == '\\' || static_cast<unsigned char>(c) < 0x20;
}

// Moves the stream over the plain run of a string's text, copying it down
// to where the decoded text has got to once an escape has shortened it.
// RapidJSON has a scanner of its own for this, but its sixteen-byte steps
// compare with 0x19 and so let the control bytes 0x1A to 0x1F through.
inline void scanPlainRun(rapidjson::InsituStringStream& is)
{
    char* p = is.src_;
    char* q = is.dst_;
    const bool copying = p != q;
#if defined(RAPIDJSON_SSE2)
    // Byte by byte up to a sixteen-byte boundary, so that no load reaches
    // into the next page.
    const char* const aligned = reinterpret_cast<const char*>((reinterpret_cast<size_t>(p) + 15) & ~size_t(15));
    for (; p != aligned; ++p, ++q) {
        if (endsPlainRun(*p)) {
            is.src_ = p;
            is.dst_ = q;
            return;
        }
        if (copying)
            *q = *p;
    }
    const __m128i quote = _mm_set1_epi8('"');
    const __m128i backslash = _mm_set1_epi8('\\');
    const __m128i highestControl = _mm_set1_epi8(0x1F);
    for (;; p += 16, q += 16) {
        const __m128i bytes = _mm_load_si128(reinterpret_cast<const __m128i*>(p));
        // A byte is at most 0x1F when the unsigned maximum with 0x1F is 0x1F.
        const __m128i ends = _mm_or_si128(
            _mm_or_si128(_mm_cmpeq_epi8(bytes, quote), _mm_cmpeq_epi8(bytes, backslash)),
            _mm_cmpeq_epi8(_mm_max_epu8(bytes, highestControl), highestControl));
        if (const int mask = _mm_movemask_epi8(ends)) {
            const int length = __builtin_ctz(unsigned(mask));
            if (copying)
                std::memmove(q, p, size_t(length));
            p += length;
            q += length;
            break;
        }
        if (copying)
            _mm_storeu_si128(reinterpret_cast<__m128i*>(q), bytes);
    }
#else
    for (; !endsPlainRun(*p); ++p, ++q) {
        if (copying)
            *q = *p;
    }
#endif
    is.src_ = p;
    is.dst_ = q;
}

// What a one-letter escape stands for; 0 for a letter that is none.
constexpr char escaped(char letter)
{
    switch (letter) {
    case '"': return '"';
    case '\\': return '\\';
    case '/': return '/';
    case 'b': return '\b';
    case 'f': return '\f';
    case 'n': return '\n';
    case 'r': return '\r';
    case 't': return '\t';
    default: return 0;
    }
}

} // namespace

} // namespace pelmar

// RapidJSON's own number scanner refuses some literals that are perfectly
// good (a zero with a large exponent such as -0e+596, integers close to the
// largest double), so for this reader numbers are scanned here: the
// grammar is checked and the literal handed to the builder unconverted.
// The text ends in NUL bytes, and a NUL stops every scan, so a look past
// the literal never leaves the buffer.
template <>
template <>
void rapidjson::Reader::ParseNumber<pelmar::parseFlags, rapidjson::InsituStringStream, pelmar::Builder>(
    rapidjson::InsituStringStream& is, pelmar::Builder& handler)
{
    const auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
    const char* const start = is.src_;
    const size_t startOffset = is.Tell();
    const char* p = start;
    const auto offset = [&] { return size_t(p - is.head_); };
    if (*p == '-')
        ++p;
    if (*p == '0') {
        ++p;
    } else if (*p >= '1' && *p <= '9') {
        while (isDigit(*++p)) { }
    } else {
        RAPIDJSON_PARSE_ERROR(kParseErrorValueInvalid, offset());
    }
    if (*p == '.') {
        if (!isDigit(*++p))
            RAPIDJSON_PARSE_ERROR(kParseErrorNumberMissFraction, offset());
        while (isDigit(*++p)) { }
    }
    if (*p == 'e' || *p == 'E') {
        ++p;
        if (*p == '+' || *p == '-')
            ++p;
        if (!isDigit(*p))
            RAPIDJSON_PARSE_ERROR(kParseErrorNumberMissExponent, offset());
        while (isDigit(*++p)) { }
    }
    is.src_ = const_cast<char*>(p);
    if (!handler.RawNumber(start, rapidjson::SizeType(p - start), false))
        RAPIDJSON_PARSE_ERROR(kParseErrorTermination, startOffset);
}

// Strings are read here too, with the scanner above, and decoded in place
// as RapidJSON decodes them. A raw control byte anywhere in a string is an
// error, wherever it stands in the string.
template <>
template <>
void rapidjson::Reader::ParseString<pelmar::parseFlags, rapidjson::InsituStringStream, pelmar::Builder>(
    rapidjson::InsituStringStream& is, pelmar::Builder& handler, bool isKey)
{
    internal::StreamLocalCopy<InsituStringStream> copy(is);
    InsituStringStream& s(copy.s);
    s.Take(); // the opening quote
    char* const head = s.PutBegin();
    for (;;) {
        pelmar::scanPlainRun(s);
        const char c = s.Peek();
        if (c == '"') {
            s.Take();
            s.Put('\0');
            break;
        }
        if (c != '\\') {
            // A control byte; a NUL is the end of the text.
            RAPIDJSON_PARSE_ERROR(c == '\0' ? kParseErrorStringMissQuotationMark : kParseErrorStringEscapeInvalid,
                                  s.Tell());
        }
        const size_t escapeOffset = s.Tell();
        s.Take();
        const char letter = s.Peek();
        if (const char decoded = pelmar::escaped(letter)) {
            s.Take();
            s.Put(decoded);
            continue;
        }
        if (letter != 'u')
            RAPIDJSON_PARSE_ERROR(kParseErrorStringEscapeInvalid, escapeOffset);
        s.Take();
        unsigned codepoint = ParseHex4(s, escapeOffset);
        RAPIDJSON_PARSE_ERROR_EARLY_RETURN_VOID;
        if (codepoint >= 0xD800 && codepoint <= 0xDBFF) {
            // The high half of a pair: the low half must follow at once.
            if (!Consume(s, '\\') || !Consume(s, 'u'))
                RAPIDJSON_PARSE_ERROR(kParseErrorStringUnicodeSurrogateInvalid, escapeOffset);
            const unsigned low = ParseHex4(s, escapeOffset);
            RAPIDJSON_PARSE_ERROR_EARLY_RETURN_VOID;
            if (low < 0xDC00 || low > 0xDFFF)
                RAPIDJSON_PARSE_ERROR(kParseErrorStringUnicodeSurrogateInvalid, escapeOffset);
            codepoint = (((codepoint - 0xD800) << 10) | (low - 0xDC00)) + 0x10000;
        }
        UTF8<>::Encode(s, codepoint);
    }
    const size_t length = s.PutEnd(head) - 1;
    const bool taken = isKey ? handler.Key(head, SizeType(length), false) : handler.String(head, SizeType(length), false);
    if (!taken)
        RAPIDJSON_PARSE_ERROR(kParseErrorTermination, s.Tell());
}

namespace pelmar {

namespace {

// Checks that `data` is well-formed UTF-8 (no overlong forms, surrogates or
// code points past U+10FFFF) and answers the offset of the first bad byte,
// or -1. Outside strings any non-ASCII byte is a syntax error anyway, so one
// pass over the whole text is as strict as checking each string.
qsizetype firstInvalidUtf8(const QByteArray& data)
{
    const auto* p = reinterpret_cast<const unsigned char*>(data.constData());
    const qsizetype n = data.size();
    qsizetype i = 0;
    while (i < n) {
        // Skip ASCII eight bytes at a time, and once a word is plain,
        // thirty-two: one test of four words' high bits together keeps a
        // long plain text from branching on every word, while text dense
        // with other characters pays for no more than the one word.
        while (i + 8 <= n) {
            quint64 word;
            std::memcpy(&word, p + i, 8);
            if (word & 0x8080808080808080ULL)
                break;
            i += 8;
            while (i + 32 <= n) {
                quint64 words[4];
                std::memcpy(words, p + i, 32);
                if ((words[0] | words[1] | words[2] | words[3]) & 0x8080808080808080ULL)
                    break;
                i += 32;
            }
        }
        if (i >= n)
            break;
        const unsigned char c = p[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        int extra;
        unsigned char lo = 0x80, hi = 0xBF;
        if (c >= 0xC2 && c <= 0xDF) {
            extra = 1;
        } else if (c >= 0xE0 && c <= 0xEF) {
            extra = 2;
            if (c == 0xE0)
                lo = 0xA0; // overlong
            else if (c == 0xED)
                hi = 0x9F; // surrogates
        } else if (c >= 0xF0 && c <= 0xF4) {
            extra = 3;
            if (c == 0xF0)
                lo = 0x90; // overlong
            else if (c == 0xF4)
                hi = 0x8F; // past U+10FFFF
        } else {
            return i;
        }
        if (i + extra >= n)
            return i;
        if (p[i + 1] < lo || p[i + 1] > hi)
            return i;
        for (int k = 2; k <= extra; ++k) {
            if ((p[i + k] & 0xC0) != 0x80)
                return i;
        }
        i += extra + 1;
    }
    return -1;
}

} // namespace

namespace {

// Refuses text that is not well-formed UTF-8. A NUL byte, never valid JSON
// either, is left to the reader (see `parseJSONBuffer`), so a large text is
// gone over once here rather than twice.
void checkJSONText(const QByteArray& data)
{
    if (const qsizetype bad = firstInvalidUtf8(data); bad >= 0)
        throw JSONError(QStringLiteral("The data isn't valid JSON: invalid UTF-8 (at byte %1)").arg(bad));
}

JSONError notJSON(const QString& reason, size_t offset)
{
    return JSONError(QStringLiteral("The data isn't valid JSON: %1 (at byte %2)").arg(reason).arg(offset));
}

// Reads the `size` bytes of text in `buffer`, which ends in sixteen NUL
// bytes (the reader's sixteen-byte loads never run past them) and is
// changed: strings are decoded in place. The reader takes a NUL byte for
// the end of the text: a reading that fails on one, or ends before the
// text does, met a NUL byte of the text's own. The byte where it stopped
// is still the text's: decoding only ever writes below where it reads.
JSON parseJSONBuffer(char* buffer, qsizetype size, Builder& builder)
{
    rapidjson::InsituStringStream input(buffer);
    rapidjson::Reader reader;
    const rapidjson::ParseResult result = reader.Parse<parseFlags>(input, builder);
    const QString nul = QStringLiteral("NUL byte");
    if (result.IsError()) {
        const size_t at = result.Offset();
        const QString reason = builder.tooDeep ? QStringLiteral("nested more than %1 levels deep").arg(maxDepth)
            : builder.numberOutOfRange         ? QStringLiteral("number out of range")
            : at < size_t(size) && buffer[at] == '\0' ? nul
                                               : QString::fromUtf8(rapidjson::GetParseError_En(result.Code()));
        throw notJSON(reason, at);
    }
    if (input.Tell() != size_t(size))
        throw notJSON(nul, input.Tell());
    return builder.take();
}

} // namespace

JSON JSON::parseData(const QByteArray& data)
{
    checkJSONText(data);
    QByteArray buffer(data.size() + 16, Qt::Uninitialized);
    std::memcpy(buffer.data(), data.constData(), size_t(data.size()));
    std::memset(buffer.data() + data.size(), 0, 16);
    Builder builder;
    return parseJSONBuffer(buffer.data(), data.size(), builder);
}

JSON JSON::parseData(QByteArray&& data)
{
    checkJSONText(data);
    // The padding goes into the block's own free room when it has some, so
    // bytes no one else holds are read without a copy.
    const qsizetype size = data.size();
    data.resize(size + 16);
    std::memset(data.data() + size, 0, 16);
    Builder builder;
    return parseJSONBuffer(data.data(), size, builder);
}

JSON JSON::parseDataKeeping(QByteArray&& data, QStringView key, qsizetype minBytes, std::optional<QByteArray>& kept)
{
    kept.reset();
    checkJSONText(data);
    const qsizetype size = data.size();
    data.resize(size + 16);
    std::memset(data.data() + size, 0, 16);
    Builder builder;
    builder.keep(key, std::max<qsizetype>(minBytes, 1));
    JSON value = parseJSONBuffer(data.data(), size, builder);
    if (const char* at = builder.keptAt()) {
        // Cut down to the string's bytes: dropping the front of a block
        // only moves its start.
        const qsizetype begin = at - data.constData();
        data.truncate(begin + builder.keptSize());
        data.remove(0, begin);
        kept = std::move(data);
    }
    return value;
}

JSON JSON::parseText(const QString& text)
{
    return parseData(text.toUtf8());
}

std::optional<JSON> JSON::tryParse(const QByteArray& data)
{
    try {
        return parseData(data);
    } catch (const JSONError&) {
        return std::nullopt;
    }
}

std::optional<JSON> JSON::tryParse(QByteArray&& data)
{
    try {
        return parseData(std::move(data));
    } catch (const JSONError&) {
        return std::nullopt;
    }
}

std::optional<JSON> JSON::tryParseText(const QString& text)
{
    return tryParse(text.toUtf8());
}

} // namespace pelmar
