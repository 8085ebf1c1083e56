/*
 * Turns JSON text into a tree of values, and values back into display text. JSONTree::parse runs a
 * recursive-descent parser whose position only moves forward; an error anywhere makes the whole
 * parse return none, so no partial tree comes out. Callers can walk the result with childCount,
 * childName and child, or take copies with children. scalarText and summary then give the text for
 * a leaf and for a container. The kind of a value decides which of its other fields counts.
 */
#include "core/viewers/JSONTree.h"

#include "core/common/L10n.h"

#include <QHash>

#include <charconv>
#include <cmath>
#include <limits>

namespace pelmar {

namespace {

// Just the four characters JSON allows; QChar::isSpace would also let a no-break space through.
bool jsonTreeIsSpace(QChar c)
{
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r';
}

// ASCII only. QChar::isDigit also accepts digits of other scripts, which the subtraction of u'0'
// could not turn into a value.
bool jsonTreeIsDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

// An array index as script engines see keys: canonical decimal up to
// 4294967294.
std::optional<quint32> jsonTreeArrayIndex(const QString& key)
{
    // Ten digits at most keep the value below 10^10, well inside quint64, so the range check can
    // wait until the end.
    if (key.isEmpty() || key.size() > 10)
        return std::nullopt;
    // Only the canonical spelling counts: 0 is an index, 01 is an ordinary key.
    if (key.size() > 1 && key[0] == u'0')
        return std::nullopt;
    quint64 value = 0;
    for (QChar c : key) {
        if (!jsonTreeIsDigit(c))
            return std::nullopt;
        value = value * 10 + (c.unicode() - u'0');
    }
    if (value > 4294967294ULL)
        return std::nullopt;
    return quint32(value);
}

// Serves one document, since m_at is not reset. A parse function that succeeds leaves m_at just
// past what it read; after a failure the position has no meaning, because the callers give up at
// once. The text is held as a view and must outlive the parser.
class JSONTreeParser {
public:
    explicit JSONTreeParser(QStringView text) : m_text(text) {}

    std::optional<JSONTree> document()
    {
        skip();
        std::optional<JSONTree> value = parseValue();
        if (!value)
            return std::nullopt;
        skip();
        // Only white space may follow the value, so "1 2" gives none.
        if (m_at != m_text.size())
            return std::nullopt;
        return value;
    }

private:
    QStringView m_text;
    qsizetype m_at = 0;
    // Number of lists and objects open at this point, kept by DepthGuard.
    int m_depth = 0;

    bool atEnd() const { return m_at >= m_text.size(); }
    // Reads without a bounds check, so callers test atEnd first.
    QChar peek() const { return m_text[m_at]; }

    void skip()
    {
        while (!atEnd() && jsonTreeIsSpace(peek()))
            ++m_at;
    }

    // Does not look at what follows the word: truex passes here and fails in the caller, which
    // expects a comma, a closing bracket or the end.
    bool literal(const char* word)
    {
        for (const char* c = word; *c; ++c) {
            if (atEnd() || peek() != QLatin1Char(*c))
                return false;
            ++m_at;
        }
        return true;
    }

    std::optional<JSONTree> parseValue()
    {
        // The depth limit bounds the recursion and with it the stack. It holds for scalars too:
        // inside maxDepth open containers no further value is accepted, so the innermost one can
        // only be empty.
        if (atEnd() || m_depth >= JSONTree::maxDepth)
            return std::nullopt;
        const QChar c = peek();
        if (c == u'"') {
            ++m_at;
            std::optional<QString> text = parseString();
            if (!text)
                return std::nullopt;
            return JSONTree::makeString(std::move(*text));
        }
        if (c == u'[')
            return parseList();
        if (c == u'{')
            return parseObject();
        if (c == u't')
            return literal("true") ? std::optional(JSONTree::makeBool(true)) : std::nullopt;
        if (c == u'f')
            return literal("false") ? std::optional(JSONTree::makeBool(false)) : std::nullopt;
        if (c == u'n')
            return literal("null") ? std::optional(JSONTree()) : std::nullopt;
        // Whatever is left must be a number. A stray character fails there, which is also how the
        // bracket in [1,] is refused.
        return parseNumber();
    }

    // Lowers the depth on every return path, so that containers side by side do not add up.
    struct DepthGuard {
        int& depth;
        explicit DepthGuard(int& d) : depth(d) { ++depth; }
        ~DepthGuard() { --depth; }
    };

    std::optional<JSONTree> parseList()
    {
        ++m_at;
        DepthGuard guard(m_depth);
        JSONTree list;
        list.kind = JSONTree::Kind::list;
        skip();
        // The empty list needs its own check, because the loop demands a value first.
        if (!atEnd() && peek() == u']') {
            ++m_at;
            return list;
        }
        for (;;) {
            skip();
            std::optional<JSONTree> item = parseValue();
            if (!item)
                return std::nullopt;
            list.items.push_back(std::move(*item));
            skip();
            if (atEnd())
                return std::nullopt;
            if (peek() == u',') {
                ++m_at;
                continue;
            }
            if (peek() == u']') {
                ++m_at;
                return list;
            }
            return std::nullopt;
        }
    }

    std::optional<JSONTree> parseObject()
    {
        ++m_at;
        DepthGuard guard(m_depth);
        std::vector<JSONTree::Member> members;
        // Maps each key to its position in members, so a repeated key is found without a scan.
        QHash<QString, qsizetype> where;
        skip();
        if (!atEnd() && peek() == u'}') {
            ++m_at;
        } else {
            for (;;) {
                skip();
                // Besides keys that are not strings, this refuses a comma before the closing
                // brace, as in {"a":1,}.
                if (atEnd() || peek() != u'"')
                    return std::nullopt;
                ++m_at;
                std::optional<QString> key = parseString();
                if (!key)
                    return std::nullopt;
                skip();
                if (atEnd() || peek() != u':')
                    return std::nullopt;
                ++m_at;
                skip();
                std::optional<JSONTree> value = parseValue();
                if (!value)
                    return std::nullopt;
                // A repeated key keeps its first place and takes the later value.
                const auto found = where.constFind(*key);
                if (found != where.cend()) {
                    members[*found].value = std::move(*value);
                } else {
                    where.insert(*key, qsizetype(members.size()));
                    // The key is moved only now, after where has taken its copy along with the
                    // size before this push, which is the new member's position.
                    members.push_back(JSONTree::Member{std::move(*key), std::move(*value)});
                }
                skip();
                if (atEnd())
                    return std::nullopt;
                if (peek() == u',') {
                    ++m_at;
                    continue;
                }
                if (peek() == u'}') {
                    ++m_at;
                    break;
                }
                return std::nullopt;
            }
        }
        // Array-index keys first, ascending; the rest in first-seen order.
        std::vector<std::pair<quint32, qsizetype>> indexed;
        // For the keys b, 10, 2 this collects (10, 1) and (2, 2); after sorting, the object lists
        // 2, 10, b.
        for (qsizetype i = 0; i < qsizetype(members.size()); ++i)
            if (const std::optional<quint32> index = jsonTreeArrayIndex(members[i].name))
                indexed.emplace_back(*index, i);
        JSONTree object;
        object.kind = JSONTree::Kind::object;
        if (indexed.empty()) {
            object.members = std::move(members);
            return object;
        }
        // Keys are unique by now and an index has one spelling, so no two pairs share an index.
        std::sort(indexed.begin(), indexed.end());
        // Marks the members moved out by the first pass, so that the second does not use their
        // emptied values.
        std::vector<bool> taken(members.size(), false);
        object.members.reserve(members.size());
        for (const auto& [index, at] : indexed) {
            taken[at] = true;
            object.members.push_back(std::move(members[at]));
        }
        for (qsizetype i = 0; i < qsizetype(members.size()); ++i)
            if (!taken[i])
                object.members.push_back(std::move(members[i]));
        return object;
    }

    std::optional<int> hex4()
    {
        if (m_at + 4 > m_text.size())
            return std::nullopt;
        int value = 0;
        for (int i = 0; i < 4; ++i) {
            const char16_t c = m_text[m_at + i].unicode();
            int digit;
            if (c >= u'0' && c <= u'9')
                digit = c - u'0';
            else if (c >= u'a' && c <= u'f')
                digit = c - u'a' + 10;
            else if (c >= u'A' && c <= u'F')
                digit = c - u'A' + 10;
            else
                return std::nullopt;
            value = value * 16 + digit;
        }
        m_at += 4;
        return value;
    }

    // Starts after the opening quote and ends after the closing one; a text that ends first gives
    // none.
    std::optional<QString> parseString()
    {
        QString out;
        // A high surrogate from an escape, waiting for its low half.
        int held = -1;
        // Writes U+FFFD for a high half whose low half did not come. It has to run before anything
        // else is appended, so that the mark lands where the escape stood.
        const auto dropHeld = [&] {
            if (held >= 0) {
                out.append(QChar(0xFFFD));
                held = -1;
            }
        };
        const qsizetype begin = m_at;
        // Fast path: a run without escapes is copied whole.
        while (!atEnd()) {
            const QChar c = peek();
            if (c == u'"' || c == u'\\' || c.unicode() < 0x20)
                break;
            ++m_at;
        }
        out = m_text.mid(begin, m_at - begin).toString();
        for (;;) {
            if (atEnd())
                return std::nullopt;
            const QChar c = peek();
            ++m_at;
            if (c == u'"') {
                dropHeld();
                return out;
            }
            // JSON wants control characters escaped, so a bare line break inside a string fails
            // the parse.
            if (c.unicode() < 0x20)
                return std::nullopt;
            if (c != u'\\') {
                dropHeld();
                // A surrogate pair of the text itself stays whole.
                out.append(c);
                continue;
            }
            if (atEnd())
                return std::nullopt;
            const QChar e = peek();
            ++m_at;
            QChar plain;
            switch (e.unicode()) {
            case u'"': plain = u'"'; break;
            case u'/': plain = u'/'; break;
            case u'\\': plain = u'\\'; break;
            case u'b': plain = QChar(0x08); break;
            case u'f': plain = QChar(0x0C); break;
            case u'n': plain = QChar(0x0A); break;
            case u'r': plain = QChar(0x0D); break;
            case u't': plain = QChar(0x09); break;
            case u'u': {
                const std::optional<int> unit = hex4();
                if (!unit)
                    return std::nullopt;
                if (*unit >= 0xD800 && *unit <= 0xDBFF) {
                    dropHeld();
                    held = *unit;
                } else if (*unit >= 0xDC00 && *unit <= 0xDFFF) {
                    if (held >= 0) {
                        out.append(QChar(char16_t(held)));
                        out.append(QChar(char16_t(*unit)));
                        held = -1;
                    } else {
                        out.append(QChar(0xFFFD));
                    }
                } else {
                    dropHeld();
                    out.append(QChar(char16_t(*unit)));
                }
                // The unit is already written or held. Going on to the shared ending for plain
                // escapes would drop a held half before its partner is read.
                continue;
            }
            default:
                return std::nullopt;
            }
            dropHeld();
            out.append(plain);
        }
    }

    // Checks the grammar by hand and leaves only the value to from_chars, which on its own would
    // accept forms JSON forbids, such as "1." or "inf".
    std::optional<JSONTree> parseNumber()
    {
        const qsizetype begin = m_at;
        if (!atEnd() && peek() == u'-')
            ++m_at;
        if (atEnd() || !jsonTreeIsDigit(peek()))
            return std::nullopt;
        // A leading zero stands alone: in 012 the number ends after the 0, and the caller fails on
        // the 1.
        if (peek() == u'0') {
            ++m_at;
        } else {
            while (!atEnd() && jsonTreeIsDigit(peek()))
                ++m_at;
        }
        if (!atEnd() && peek() == u'.') {
            ++m_at;
            if (atEnd() || !jsonTreeIsDigit(peek()))
                return std::nullopt;
            while (!atEnd() && jsonTreeIsDigit(peek()))
                ++m_at;
        }
        if (!atEnd() && (peek() == u'e' || peek() == u'E')) {
            ++m_at;
            if (!atEnd() && (peek() == u'+' || peek() == u'-'))
                ++m_at;
            if (atEnd() || !jsonTreeIsDigit(peek()))
                return std::nullopt;
            while (!atEnd() && jsonTreeIsDigit(peek()))
                ++m_at;
        }
        // The characters accepted above are all ASCII, so Latin-1 loses nothing. from_chars
        // ignores the locale, which keeps the point as the decimal sign everywhere.
        const QByteArray ascii = m_text.mid(begin, m_at - begin).toLatin1();
        double value = 0;
        const auto [end, error] = std::from_chars(ascii.constData(), ascii.constData() + ascii.size(), value);
        if (error == std::errc::result_out_of_range) {
            // Beyond a double: an infinity when large, zero when tiny.
            const qsizetype e = std::max(ascii.indexOf('e'), ascii.indexOf('E'));
            const bool tiny = e >= 0 && e + 1 < ascii.size() && ascii[e + 1] == '-';
            const bool negative = ascii.startsWith('-');
            value = tiny ? 0.0 : std::numeric_limits<double>::infinity();
            if (negative)
                value = -value;
        } else if (error != std::errc()) {
            return std::nullopt;
        }
        return JSONTree::makeNumber(value);
    }
};

} // namespace

// The make functions set kind and the one field that goes with it; the other fields keep their
// defaults.
JSONTree JSONTree::makeString(QString text)
{
    JSONTree tree;
    tree.kind = Kind::string;
    tree.text = std::move(text);
    return tree;
}

JSONTree JSONTree::makeNumber(double value)
{
    JSONTree tree;
    tree.kind = Kind::number;
    tree.number = value;
    return tree;
}

JSONTree JSONTree::makeBool(bool value)
{
    JSONTree tree;
    tree.kind = Kind::boolean;
    tree.flag = value;
    return tree;
}

qsizetype JSONTree::childCount() const
{
    return kind == Kind::object ? qsizetype(members.size()) : kind == Kind::list ? qsizetype(items.size()) : 0;
}

// List items are named by their position, from 0. For an object, index must be below childCount.
QString JSONTree::childName(qsizetype index) const
{
    return kind == Kind::object ? members[index].name : QString::number(index);
}

// Gives a reference into this tree, valid only while the tree lives and its vectors stay
// unchanged. index must be below childCount, so a scalar must not be asked.
const JSONTree& JSONTree::child(qsizetype index) const
{
    return kind == Kind::object ? members[index].value : items[index];
}

// The tree holds its own strings, so the text is no longer needed after the call.
std::optional<JSONTree> JSONTree::parse(QStringView text)
{
    return JSONTreeParser(text).document();
}

// Copies each child with everything below it, which child avoids. An empty container gives an
// empty vector, a scalar gives none.
std::optional<std::vector<JSONTree::Member>> JSONTree::children(const JSONTree& tree)
{
    if (tree.kind == Kind::object)
        return tree.members;
    if (tree.kind != Kind::list)
        return std::nullopt;
    std::vector<Member> made;
    made.reserve(tree.items.size());
    for (qsizetype i = 0; i < qsizetype(tree.items.size()); ++i)
        made.push_back(Member{QString::number(i), tree.items[i]});
    return made;
}

QString JSONTree::summary(bool isList, qsizetype count)
{
    if (isList)
        return count == 1 ? L10n::string("[1 item]") : L10n::string("[%1 items]").arg(count);
    return count == 1 ? L10n::string("{1 key}") : L10n::string("{%1 keys}").arg(count);
}

QString JSONTree::scalarText(const JSONTree& tree)
{
    switch (tree.kind) {
    case Kind::number:
        return numberText(tree.number);
    case Kind::string:
        return quoted(tree.text);
    case Kind::boolean:
        return tree.flag ? QStringLiteral("true") : QStringLiteral("false");
    case Kind::null:
        return QStringLiteral("null");
    // Lists and objects have no scalar text and give an empty string.
    default:
        return {};
    }
}

// Writes a number the way JavaScript does: the shortest digits, in plain notation for middling
// sizes and with an exponent beyond them.
QString JSONTree::numberText(double value)
{
    // JSON has no way to write an infinity, so the one parseNumber makes of 1e400 is shown as
    // null.
    if (!std::isfinite(value))
        return QStringLiteral("null");
    // Also catches -0, which equals 0 and so loses its sign.
    if (value == 0)
        return QStringLiteral("0");
    // The shortest digits that read back the same, as d.ddde±x.
    char buffer[64];
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, std::fabs(value),
                                            std::chars_format::scientific);
    if (error != std::errc())
        return QStringLiteral("null");
    const std::string_view text(buffer, end - buffer);
    const size_t e = text.find('e');
    std::string digits;
    for (size_t i = 0; i < e; ++i)
        if (text[i] != '.')
            digits.push_back(text[i]);
    // One digit has to stay, since the exponent form reads digits[0].
    while (digits.size() > 1 && digits.back() == '0')
        digits.pop_back();
    const int exponent = std::atoi(std::string(text.substr(e + 1)).c_str());
    const int k = int(digits.size());
    // k is the number of digits and n the place of the decimal point counted from the first of
    // them. 1234.5 is written 1.2345e+03, so digits is 12345, k is 5 and n is 4.
    const int n = exponent + 1;
    std::string out = value < 0 ? "-" : "";
    // A whole number, padded with zeros: 100 has the digit 1, k = 1 and n = 3, and gets two zeros.
    // 1e21 has n = 22 and takes the exponent form instead.
    if (k <= n && n <= 21) {
        out += digits;
        out.append(size_t(n - k), '0');
    } else if (0 < n && n <= 21) {
        // The point falls among the digits: n = 4 splits 12345 into 1234 and 5.
        out += digits.substr(0, size_t(n));
        out += '.';
        out += digits.substr(size_t(n));
    } else if (-6 < n && n <= 0) {
        // 0.00001 has n = -4 and gets four zeros after the point. 1e-7 has n = -6, which is past
        // the limit, and takes the exponent form.
        out += "0.";
        out.append(size_t(-n), '0');
        out += digits;
    } else {
        // The exponent belongs to a point after the first digit, hence n - 1. The sign is written
        // even when positive, as in 1.5e+300.
        out += digits[0];
        if (k > 1) {
            out += '.';
            out += digits.substr(1);
        }
        out += 'e';
        out += n - 1 >= 0 ? '+' : '-';
        out += std::to_string(std::abs(n - 1));
    }
    return QString::fromLatin1(out.data(), qsizetype(out.size()));
}

// Slashes and characters beyond ASCII stay as they are. The loop goes by UTF-16 unit, and both
// halves of a surrogate pair are copied in turn, so the pair stays whole.
QString JSONTree::quoted(QStringView text)
{
    QString out;
    out.reserve(text.size() + 2);
    out.append(u'"');
    for (QChar c : text) {
        switch (c.unicode()) {
        case 0x08: out.append(QLatin1String("\\b")); break;
        case 0x09: out.append(QLatin1String("\\t")); break;
        case 0x0A: out.append(QLatin1String("\\n")); break;
        case 0x0C: out.append(QLatin1String("\\f")); break;
        case 0x0D: out.append(QLatin1String("\\r")); break;
        case u'"': out.append(QLatin1String("\\\"")); break;
        case u'\\': out.append(QLatin1String("\\\\")); break;
        default:
            if (c.unicode() < 0x20)
                out.append(QStringLiteral("\\u%1").arg(int(c.unicode()), 4, 16, QLatin1Char('0')));
            else
                out.append(c);
        }
    }
    out.append(u'"');
    return out;
}

// Compares only the field that kind selects. The order of items and members counts, and comparing
// members comes back here for their values, down the whole tree.
bool operator==(const JSONTree& a, const JSONTree& b)
{
    if (a.kind != b.kind)
        return false;
    switch (a.kind) {
    case JSONTree::Kind::object:
        return a.members == b.members;
    case JSONTree::Kind::list:
        return a.items == b.items;
    case JSONTree::Kind::string:
        return a.text == b.text;
    case JSONTree::Kind::number:
        // 0 and -0 are equal here, in line with numberText, which shows both as 0.
        return a.number == b.number;
    case JSONTree::Kind::boolean:
        return a.flag == b.flag;
    case JSONTree::Kind::null:
        return true;
    }
    return false;
}

bool operator==(const JSONTree::Member& a, const JSONTree::Member& b)
{
    return a.name == b.name && a.value == b.value;
}

} // namespace pelmar
