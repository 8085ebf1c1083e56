// Writing values as compact JSON text: keys in their sorted order, no
// spaces, numbers in their shortest exact form.

#include "core/wire/JSON.h"

#include <charconv>
#include <cmath>

namespace pelmar {

// ---------------------------------------------------------------------------
// Encoding

namespace {

class Writer {
public:
    QByteArray out;

    void write(const JSON& value)
    {
        switch (value.kind()) {
        case JSON::Kind::Null:
            out.append("null", 4);
            return;
        case JSON::Kind::Bool:
            if (*value.boolValue())
                out.append("true", 4);
            else
                out.append("false", 5);
            return;
        case JSON::Kind::Number:
            writeNumber(*value.numberValue());
            return;
        case JSON::Kind::String:
            writeString(*value.stringPtr());
            return;
        case JSON::Kind::Array: {
            out.append('[');
            bool first = true;
            for (const auto& element : *value.arrayPtr()) {
                if (!first)
                    out.append(',');
                first = false;
                write(element);
            }
            out.append(']');
            return;
        }
        case JSON::Kind::Object: {
            out.append('{');
            bool first = true;
            for (const auto& member : *value.objectPtr()) {
                if (!first)
                    out.append(',');
                first = false;
                writeString(member.key);
                out.append(':');
                write(member.value);
            }
            out.append('}');
            return;
        }
        }
    }

private:
    void writeNumber(double x)
    {
        if (!std::isfinite(x))
            throw JSONError(QStringLiteral("A number in the data isn't finite and can't be written as JSON."));
        char buffer[32];
        std::to_chars_result result;
        if (std::round(x) == x && std::fabs(x) < 9e15)
            result = std::to_chars(buffer, buffer + sizeof buffer, qint64(x));
        else
            result = std::to_chars(buffer, buffer + sizeof buffer, x);
        out.append(buffer, result.ptr - buffer);
    }

    void writeString(const QString& s)
    {
        out.append('"');
        const char16_t* p = reinterpret_cast<const char16_t*>(s.constData());
        const char16_t* end = p + s.size();
        while (p < end) {
            // Copy the plain ASCII run in one go.
            const char16_t* run = p;
            while (p < end && *p < 0x80 && *p >= 0x20 && *p != u'"' && *p != u'\\')
                ++p;
            if (p > run) {
                const auto n = p - run;
                const auto at = out.size();
                out.resize(at + n);
                char* dst = out.data() + at;
                for (qsizetype i = 0; i < n; ++i)
                    dst[i] = char(run[i]);
            }
            if (p >= end)
                break;
            const char16_t c = *p;
            if (c < 0x80) {
                writeEscaped(c);
                ++p;
                continue;
            }
            // Non-ASCII: encode the next code point as UTF-8; a lone
            // surrogate becomes U+FFFD.
            char32_t cp = c;
            ++p;
            if (QChar::isHighSurrogate(c) && p < end && QChar::isLowSurrogate(*p)) {
                cp = QChar::surrogateToUcs4(c, *p);
                ++p;
            } else if (QChar::isSurrogate(c)) {
                cp = 0xFFFD;
            }
            appendUtf8(cp);
        }
        out.append('"');
    }

    void writeEscaped(char16_t c)
    {
        switch (c) {
        case u'"': out.append("\\\"", 2); return;
        case u'\\': out.append("\\\\", 2); return;
        case u'\n': out.append("\\n", 2); return;
        case u'\r': out.append("\\r", 2); return;
        case u'\t': out.append("\\t", 2); return;
        case u'\b': out.append("\\b", 2); return;
        case u'\f': out.append("\\f", 2); return;
        default: {
            static const char hex[] = "0123456789abcdef";
            const char escaped[6] = {'\\', 'u', '0', '0', hex[(c >> 4) & 0xF], hex[c & 0xF]};
            out.append(escaped, 6);
        }
        }
    }

    void appendUtf8(char32_t cp)
    {
        char bytes[4];
        int n;
        if (cp < 0x800) {
            bytes[0] = char(0xC0 | (cp >> 6));
            bytes[1] = char(0x80 | (cp & 0x3F));
            n = 2;
        } else if (cp < 0x10000) {
            bytes[0] = char(0xE0 | (cp >> 12));
            bytes[1] = char(0x80 | ((cp >> 6) & 0x3F));
            bytes[2] = char(0x80 | (cp & 0x3F));
            n = 3;
        } else {
            bytes[0] = char(0xF0 | (cp >> 18));
            bytes[1] = char(0x80 | ((cp >> 12) & 0x3F));
            bytes[2] = char(0x80 | ((cp >> 6) & 0x3F));
            bytes[3] = char(0x80 | (cp & 0x3F));
            n = 4;
        }
        out.append(bytes, n);
    }
};

} // namespace

QByteArray JSON::encodedData() const
{
    Writer writer;
    writer.write(*this);
    return writer.out;
}

std::optional<QByteArray> JSON::tryEncodedData() const
{
    try {
        return encodedData();
    } catch (const JSONError&) {
        return std::nullopt;
    }
}

} // namespace pelmar
