#include "core/wire/JSON.h"

#include <QHashFunctions>
#include <QVariant>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace pelmar {

// ---------------------------------------------------------------------------
// Object

namespace {

// UTF-16 code unit order, as QStringView::compare gives it, but inline:
// payload readers look members up on every layout of a chat, and keys are
// short enough that a call into Qt's general comparison dominates.
bool keyLess(const JSONObject::Member& member, QStringView key)
{
    const QStringView own(member.key);
    return std::lexicographical_compare(own.utf16(), own.utf16() + own.size(), key.utf16(), key.utf16() + key.size());
}

bool keyEqual(QStringView a, QStringView b)
{
    if (a.size() != b.size())
        return false;
    // Keys are a few characters long: an inline loop beats a call to
    // memcmp. It compares four code units per step (memcpy into a word is
    // the portable unaligned load, and compiles to one move), so a hit on
    // a key like "timestampMs" costs three steps instead of eleven.
    const char16_t* x = a.utf16();
    const char16_t* y = b.utf16();
    qsizetype n = a.size();
    for (; n >= 4; n -= 4, x += 4, y += 4) {
        quint64 p, q;
        std::memcpy(&p, x, sizeof p);
        std::memcpy(&q, y, sizeof q);
        if (p != q)
            return false;
    }
    for (qsizetype i = 0; i < n; ++i)
        if (x[i] != y[i])
            return false;
    return true;
}

} // namespace

JSONObject::JSONObject(std::initializer_list<std::pair<QString, JSON>> members)
{
    QList<Member> list;
    list.reserve(qsizetype(members.size()));
    for (const auto& [key, value] : members)
        list.append(Member{key, value});
    *this = fromUnsorted(std::move(list));
}

JSONObject JSONObject::fromUnsorted(QList<Member>&& members)
{
    JSONObject object;
    if (!std::is_sorted(members.cbegin(), members.cend(),
                        [](const Member& a, const Member& b) { return a.key < b.key; })) {
        std::stable_sort(members.begin(), members.end(), [](const Member& a, const Member& b) { return a.key < b.key; });
    }
    // Keep the last of each run of equal keys: the later member wins.
    qsizetype out = 0;
    for (qsizetype i = 0; i < members.size(); ++i) {
        if (i + 1 < members.size() && members[i].key == members[i + 1].key)
            continue;
        if (out != i)
            members[out] = std::move(members[i]);
        ++out;
    }
    members.resize(out);
    object.m_members = std::move(members);
    return object;
}

qsizetype JSONObject::size() const { return m_members.size(); }
bool JSONObject::isEmpty() const { return m_members.isEmpty(); }
bool JSONObject::contains(QStringView key) const { return find(key) != nullptr; }

namespace {

// The search of a large object, kept out of line so that the scan of the
// small ones, which nearly every lookup is, stays a leaf that saves no
// registers.
[[gnu::noinline]] const JSON* findSorted(const QList<JSONObject::Member>& members, QStringView key)
{
    const auto it = std::lower_bound(members.cbegin(), members.cend(), key, keyLess);
    if (it != members.cend() && keyEqual(it->key, key))
        return &it->value;
    return nullptr;
}

} // namespace

const JSON* JSONObject::find(QStringView key) const
{
    // Payload objects are small: a scan that first compares lengths beats
    // a binary search of ordered comparisons there.
    if (m_members.size() > 16)
        return findSorted(m_members, key);
    for (const Member& member : m_members)
        if (keyEqual(member.key, key))
            return &member.value;
    return nullptr;
}

std::optional<JSON> JSONObject::value(QStringView key) const
{
    if (const JSON* found = find(key))
        return *found;
    return std::nullopt;
}

void JSONObject::insert(const QString& key, JSON value)
{
    const auto pos = std::lower_bound(m_members.cbegin(), m_members.cend(), QStringView(key), keyLess)
        - m_members.cbegin();
    if (pos < m_members.size() && m_members.at(pos).key == key)
        m_members[pos].value = std::move(value);
    else
        m_members.insert(pos, Member{key, std::move(value)});
}

bool JSONObject::remove(QStringView key)
{
    const auto pos = std::lower_bound(m_members.cbegin(), m_members.cend(), key, keyLess) - m_members.cbegin();
    if (pos < m_members.size() && QStringView(m_members.at(pos).key) == key) {
        m_members.removeAt(pos);
        return true;
    }
    return false;
}

QStringList JSONObject::keys() const
{
    QStringList keys;
    keys.reserve(m_members.size());
    for (const auto& member : m_members)
        keys.append(member.key);
    return keys;
}

JSONObject::const_iterator JSONObject::begin() const { return m_members.constData(); }
JSONObject::const_iterator JSONObject::end() const { return m_members.constData() + m_members.size(); }

namespace {

// Text below U+0300 holds no combining marks and no precomposable pairs, so
// it is already in Normalization Form C.
bool isTriviallyNormal(const QString& s)
{
    for (const QChar c : s) {
        if (c.unicode() >= 0x300)
            return false;
    }
    return true;
}

// The members by their keys in Normalization Form C, sorted by that form,
// so that keys that differ only in normal form line up.
QList<std::pair<QString, const JSON*>> byNormalKey(const QList<JSONObject::Member>& members)
{
    QList<std::pair<QString, const JSON*>> normal;
    normal.reserve(members.size());
    for (const auto& member : members)
        normal.append({member.key.normalized(QString::NormalizationForm_C), &member.value});
    std::stable_sort(normal.begin(), normal.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    return normal;
}

} // namespace

bool JSONObject::operator==(const JSONObject& other) const
{
    if (m_members.size() != other.m_members.size())
        return false;
    bool normal = true;
    for (qsizetype i = 0; i < m_members.size(); ++i) {
        const auto& a = m_members.at(i);
        const auto& b = other.m_members.at(i);
        if (a.key == b.key) {
            if (!(a.value == b.value))
                return false;
            continue;
        }
        // Keys differ: equal objects are still possible when some key is
        // not in its composed form ("café" spelled with a combining accent).
        normal = false;
        break;
    }
    if (normal)
        return true;
    const bool anyDecomposable = std::any_of(m_members.cbegin(), m_members.cend(),
                                             [](const Member& m) { return !isTriviallyNormal(m.key); }) ||
                                 std::any_of(other.m_members.cbegin(), other.m_members.cend(),
                                             [](const Member& m) { return !isTriviallyNormal(m.key); });
    if (!anyDecomposable)
        return false;
    const auto mine = byNormalKey(m_members);
    const auto theirs = byNormalKey(other.m_members);
    for (qsizetype i = 0; i < mine.size(); ++i) {
        if (mine[i].first != theirs[i].first || !(*mine[i].second == *theirs[i].second))
            return false;
    }
    return true;
}

// ---------------------------------------------------------------------------
// Construction and readers

JSON::JSON(const std::optional<QString>& value) : m_kind(value ? Kind::String : Kind::Null)
{
    if (value)
        new (&m_string) QString(*value);
}

void JSON::copyData(const JSON& other)
{
    switch (other.m_kind) {
    case Kind::String: new (&m_string) QString(other.m_string); return;
    case Kind::Array: new (&m_array) Array(other.m_array); return;
    case Kind::Object: new (&m_object) Object(other.m_object); return;
    default: return;
    }
}

void JSON::dropData()
{
    switch (m_kind) {
    case Kind::String: m_string.~QString(); return;
    case Kind::Array: m_array.~Array(); return;
    case Kind::Object: m_object.~Object(); return;
    default: return;
    }
}

JSON JSON::fromStrings(const QStringList& strings)
{
    Array array;
    array.reserve(strings.size());
    for (const auto& string : strings)
        array.append(JSON(string));
    return JSON(std::move(array));
}

std::optional<JSON> JSON::value(QStringView key) const
{
    if (const JSON* found = find(key))
        return *found;
    return std::nullopt;
}

std::optional<JSON> JSON::element(qsizetype index) const
{
    if (const auto* array = arrayPtr(); array && index >= 0 && index < array->size())
        return array->at(index);
    return std::nullopt;
}

std::optional<bool> JSON::boolValue() const
{
    if (m_kind == Kind::Bool)
        return m_bool;
    return std::nullopt;
}

std::optional<double> JSON::numberValue() const
{
    if (m_kind == Kind::Number)
        return m_number;
    return std::nullopt;
}

std::optional<qint64> JSON::intValue() const
{
    const double* n = m_kind == Kind::Number ? &m_number : nullptr;
    if (!n || !std::isfinite(*n))
        return std::nullopt;
    const double rounded = std::round(*n); // ties away from zero
    // 2^63 is exactly representable; anything at or above it does not fit.
    constexpr double limit = 9223372036854775808.0;
    if (rounded < -limit || rounded >= limit)
        return std::nullopt;
    return qint64(rounded);
}

std::optional<QString> JSON::stringValue() const
{
    if (const auto* s = stringPtr())
        return *s;
    return std::nullopt;
}

std::optional<QString> JSON::nonEmptyString() const
{
    if (const auto* s = stringPtr(); s && !s->isEmpty())
        return *s;
    return std::nullopt;
}

std::optional<JSON::Array> JSON::arrayValue() const
{
    if (const auto* a = arrayPtr())
        return *a;
    return std::nullopt;
}

std::optional<JSON::Object> JSON::objectValue() const
{
    if (const auto* o = objectPtr())
        return *o;
    return std::nullopt;
}

std::optional<JSON> JSON::nonNull() const
{
    if (isNull())
        return std::nullopt;
    return *this;
}

JSON JSON::setting(const QString& key, JSON value) const
{
    const auto* object = objectPtr();
    if (!object)
        return *this;
    Object copy = *object;
    copy.insert(key, std::move(value));
    return JSON(std::move(copy));
}

// ---------------------------------------------------------------------------
// Equality and hashing

namespace {

// Canonically equivalent strings compare equal, as the service's text does.
bool canonicallyEqual(const QString& a, const QString& b)
{
    if (a == b)
        return true;
    if (isTriviallyNormal(a) && isTriviallyNormal(b))
        return false;
    return a.normalized(QString::NormalizationForm_C) == b.normalized(QString::NormalizationForm_C);
}

size_t hashString(const QString& s, size_t seed)
{
    if (isTriviallyNormal(s))
        return ::qHash(s, seed);
    return ::qHash(s.normalized(QString::NormalizationForm_C), seed);
}

size_t mix(size_t seed, size_t value)
{
    return QtPrivate::QHashCombine{}(seed, value);
}

size_t hashValue(const JSON& value, size_t seed);

size_t hashPayload(const JSON& value, size_t seed)
{
    switch (value.kind()) {
    case JSON::Kind::Null:
        return seed;
    case JSON::Kind::Bool:
        return mix(seed, *value.boolValue() ? 1 : 0);
    case JSON::Kind::Number: {
        double n = *value.numberValue();
        if (n == 0.0)
            n = 0.0; // -0.0 hashes like +0.0
        quint64 bits;
        std::memcpy(&bits, &n, sizeof bits);
        return mix(seed, ::qHash(bits, 0));
    }
    case JSON::Kind::String:
        return mix(seed, hashString(*value.stringPtr(), 0));
    case JSON::Kind::Array: {
        const auto& array = *value.arrayPtr();
        size_t h = mix(seed, size_t(array.size()));
        for (const auto& element : array)
            h = hashValue(element, h);
        return h;
    }
    case JSON::Kind::Object: {
        // Order-independent: each member is hashed from the same state and
        // the results are combined with exclusive-or.
        size_t combined = 0;
        for (const auto& member : *value.objectPtr())
            combined ^= hashValue(member.value, mix(seed, hashString(member.key, 0)));
        return mix(seed, combined);
    }
    }
    return seed;
}

// Discriminators: null 0, bool 1, number 2, string 3, array 4, object 5.
size_t discriminator(JSON::Kind kind)
{
    return kind == JSON::Kind::Null ? 0 : size_t(kind) + 1;
}

size_t hashValue(const JSON& value, size_t seed)
{
    return hashPayload(value, mix(seed, discriminator(value.kind())));
}

} // namespace

bool JSON::operator==(const JSON& other) const
{
    if (kind() != other.kind())
        return false;
    switch (kind()) {
    case Kind::Null:
        return true;
    case Kind::Bool:
        return m_bool == other.m_bool;
    case Kind::Number:
        return m_number == other.m_number;
    case Kind::String:
        return canonicallyEqual(m_string, other.m_string);
    case Kind::Array:
        return m_array == other.m_array;
    case Kind::Object:
        return m_object == other.m_object;
    }
    return false;
}

size_t qHash(const JSON& value, size_t seed)
{
    return hashValue(value, seed);
}

// ---------------------------------------------------------------------------
// Qt variant trees

namespace {

// A QVariantMap or QVariantHash as an object, each value converted.
template <typename Map>
JSON objectFromVariants(const Map& map)
{
    QList<JSONObject::Member> members;
    members.reserve(map.size());
    for (auto it = map.cbegin(); it != map.cend(); ++it)
        members.append({it.key(), JSON::fromAny(it.value())});
    return JSON(JSONObject::fromUnsorted(std::move(members)));
}

} // namespace

JSON JSON::fromAny(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::Bool:
        return JSON(value.toBool());
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Double:
    case QMetaType::Float:
        return JSON(value.toDouble());
    case QMetaType::QString:
        return JSON(value.toString());
    case QMetaType::QStringList:
        return fromStrings(value.toStringList());
    case QMetaType::QVariantList: {
        const auto list = value.toList();
        Array array;
        array.reserve(list.size());
        for (const auto& element : list)
            array.append(fromAny(element));
        return JSON(std::move(array));
    }
    case QMetaType::QVariantMap:
        return objectFromVariants(value.toMap());
    case QMetaType::QVariantHash:
        return objectFromVariants(value.toHash());
    default:
        return JSON();
    }
}

} // namespace pelmar
