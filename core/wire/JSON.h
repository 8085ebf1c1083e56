#pragma once

#include "core/base/Error.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <concepts>
#include <cstring>
#include <initializer_list>
#include <optional>

class QVariant;

namespace pelmar {

class JSON;

// The members of a JSON object, kept sorted by key (UTF-16 code unit order)
// in one implicitly shared block: copies are cheap, lookups are a binary
// search, and encoding with sorted keys needs no extra work.
class JSONObject {
public:
    struct Member;
    using const_iterator = const Member*;

    JSONObject() = default;
    // Later pairs win over earlier ones with the same key, as in a literal.
    JSONObject(std::initializer_list<std::pair<QString, JSON>> members);

    qsizetype size() const;
    bool isEmpty() const;
    bool contains(QStringView key) const;
    // The member under `key`, or nullptr.
    const JSON* find(QStringView key) const;
    std::optional<JSON> value(QStringView key) const;
    // Sets `key` to `value`, replacing an earlier member.
    void insert(const QString& key, JSON value);
    bool remove(QStringView key);
    QStringList keys() const;

    const_iterator begin() const;
    const_iterator end() const;

    bool operator==(const JSONObject& other) const;

    // Builds an object from members in any order; for duplicate keys the
    // later member wins. Used by the parser.
    static JSONObject fromUnsorted(QList<Member>&& members);

private:
    QList<Member> m_members;
};

// The one dynamic value of the system: everything that crosses the wire or
// sits in a local cache is held as a JSON value and read through the strict
// readers below, which never convert between kinds. There is no integer
// case: numbers are doubles and `intValue` derives integers.
class JSON {
public:
    enum class Kind : quint8 { Bool, Number, String, Array, Object, Null };
    using Array = QList<JSON>;
    using Object = JSONObject;

    JSON() : m_kind(Kind::Null) {}
    JSON(std::nullptr_t) : m_kind(Kind::Null) {}
    JSON(bool value) : m_bool(value), m_kind(Kind::Bool) {}
    template <std::integral T>
        requires(!std::same_as<T, bool>)
    JSON(T value) : m_number(double(value)), m_kind(Kind::Number)
    {
    }
    template <std::floating_point T>
    JSON(T value) : m_number(double(value)), m_kind(Kind::Number)
    {
    }
    JSON(const QString& value) : m_string(value), m_kind(Kind::String) {}
    JSON(QString&& value) : m_string(std::move(value)), m_kind(Kind::String) {}
    JSON(const char* utf8) : m_string(QString::fromUtf8(utf8)), m_kind(Kind::String) {}
    JSON(const char16_t* utf16) : m_string(QString::fromUtf16(utf16)), m_kind(Kind::String) {}
    JSON(QLatin1StringView value) : m_string(value), m_kind(Kind::String) {}
    JSON(const std::optional<QString>& value);
    JSON(Array value) : m_array(std::move(value)), m_kind(Kind::Array) {}
    JSON(Object value) : m_object(std::move(value)), m_kind(Kind::Object) {}

    // Only strings, arrays and objects own anything, and their copies and
    // destruction are calls into JSON.cpp; the rest is inline and a few
    // instructions, as documents are mostly small values. A move relocates
    // the bytes (Qt's strings and lists do not point into themselves) and
    // leaves null behind.
    JSON(const JSON& other) : m_kind(other.m_kind)
    {
        if (other.ownsData())
            copyData(other);
        else
            std::memcpy(static_cast<void*>(m_bytes), other.m_bytes, sizeof(double));
    }
    JSON(JSON&& other) noexcept : m_kind(other.m_kind)
    {
        relocateFrom(other);
    }
    JSON& operator=(const JSON& other)
    {
        if (this != &other)
            *this = JSON(other);
        return *this;
    }
    JSON& operator=(JSON&& other) noexcept
    {
        if (this != &other) {
            // The old value goes last: `other` may live inside it.
            JSON old(std::move(*this));
            m_kind = other.m_kind;
            relocateFrom(other);
        }
        return *this;
    }
    ~JSON()
    {
        if (ownsData())
            dropData();
    }

    // Literal forms: JSON::array({1, "a"}), JSON::object({{"k", 1}}).
    static JSON array(std::initializer_list<JSON> elements);
    static JSON object(std::initializer_list<std::pair<QString, JSON>> members);
    static JSON fromStrings(const QStringList& strings);

    Kind kind() const { return m_kind; }

    // Readers: each answers none when the kind does not match.
    std::optional<JSON> value(QStringView key) const;
    std::optional<JSON> element(qsizetype index) const;
    std::optional<bool> boolValue() const;
    std::optional<double> numberValue() const;
    std::optional<qint64> intValue() const;
    std::optional<QString> stringValue() const;
    std::optional<QString> nonEmptyString() const;
    std::optional<Array> arrayValue() const;
    std::optional<Object> objectValue() const;
    bool isNull() const { return kind() == Kind::Null; }
    std::optional<JSON> nonNull() const;
    // For an object, a copy with `key` set to `value`; anything else unchanged.
    JSON setting(const QString& key, JSON value) const;

    // Borrowing forms of the readers for hot paths: nullptr on a mismatch.
    // `find` is defined below, inline: payload readers call it on every
    // entry of every layout.
    const JSON* find(QStringView key) const;
    const QString* stringPtr() const { return m_kind == Kind::String ? &m_string : nullptr; }
    const Array* arrayPtr() const { return m_kind == Kind::Array ? &m_array : nullptr; }
    const Object* objectPtr() const { return m_kind == Kind::Object ? &m_object : nullptr; }

    // JSON text. Parsing accepts a bare scalar as the whole document and
    // fails with `JSONError` on malformed or empty input; encoding writes
    // compact text with sorted keys and unescaped slashes, whole numbers
    // under 9e15 as integers, and fails on NaN and infinities.
    static JSON parseData(const QByteArray& data);
    // The same, reading the bytes where they lie when nothing else holds
    // them: a large document is not copied first.
    static JSON parseData(QByteArray&& data);
    // The same, except that a string member `key` of the top-level object
    // of at least `minBytes` bytes is not made a string: the member is left
    // out of the value and `kept` receives its UTF-8 bytes, in `data`'s own
    // block (megabytes of text are neither converted nor copied).
    static JSON parseDataKeeping(QByteArray&& data, QStringView key, qsizetype minBytes,
                                 std::optional<QByteArray>& kept);
    static JSON parseText(const QString& text);
    QByteArray encodedData() const;
    // The same without throwing: none where those fail. For the many
    // readers to which text that is not JSON means "nothing there".
    static std::optional<JSON> tryParse(const QByteArray& data);
    static std::optional<JSON> tryParse(QByteArray&& data);
    static std::optional<JSON> tryParseText(const QString& text);
    std::optional<QByteArray> tryEncodedData() const;

    // From a Qt variant tree (QVariantMap, QVariantList, strings, numbers,
    // booleans); any other node becomes null.
    static JSON fromAny(const QVariant& value);

    bool operator==(const JSON& other) const;

private:
    bool ownsData() const
    {
        return unsigned(m_kind) - unsigned(Kind::String) <= unsigned(Kind::Object) - unsigned(Kind::String);
    }
    void copyData(const JSON& other);
    void dropData();
    void relocateFrom(JSON& other) noexcept
    {
        std::memcpy(static_cast<void*>(m_bytes), other.m_bytes, sizeof m_bytes);
        other.m_kind = Kind::Null;
    }

    union {
        bool m_bool;
        double m_number;
        QString m_string;
        Array m_array;
        Object m_object;
        unsigned char m_bytes[std::max({sizeof(QString), sizeof(Array), sizeof(Object)})];
    };
    Kind m_kind;
};

struct JSONObject::Member {
    QString key;
    JSON value;
};

} // namespace pelmar

// Lists of values and members grow and shrink by moving bytes.
Q_DECLARE_TYPEINFO(pelmar::JSON, Q_RELOCATABLE_TYPE);
Q_DECLARE_TYPEINFO(pelmar::JSONObject::Member, Q_RELOCATABLE_TYPE);

namespace pelmar {

inline JSON JSON::array(std::initializer_list<JSON> elements)
{
    return JSON(Array(elements));
}

inline JSON JSON::object(std::initializer_list<std::pair<QString, JSON>> members)
{
    return JSON(Object(members));
}

inline const JSON* JSON::find(QStringView key) const
{
    const Object* object = objectPtr();
    return object ? object->find(key) : nullptr;
}

// A failure to read or write JSON text.
class JSONError : public Error {
public:
    using Error::Error;
};

size_t qHash(const JSON& value, size_t seed = 0);

} // namespace pelmar

template <>
struct std::hash<pelmar::JSON> {
    size_t operator()(const pelmar::JSON& value) const { return pelmar::qHash(value); }
};
