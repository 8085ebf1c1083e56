#pragma once

#include <QString>

#include <optional>
#include <vector>

namespace pelmar {

// A JSON document as the JSON body draws it: object members in the order a
// script engine lists them (array-index keys first, ascending, then the
// rest as they first came), every number a double. Its own strict parser
// takes exactly one value, nested at most 512 deep.
struct JSONTree {
    struct Member;
    enum class Kind { object, list, string, number, boolean, null };

    Kind kind = Kind::null;
    QString text;
    double number = 0;
    bool flag = false;
    std::vector<Member> members;
    std::vector<JSONTree> items;

    static JSONTree makeString(QString text);
    static JSONTree makeNumber(double value);
    static JSONTree makeBool(bool value);

    bool isContainer() const { return kind == Kind::object || kind == Kind::list; }
    bool isList() const { return kind == Kind::list; }
    // Children of a container (list items named "0", "1", …).
    qsizetype childCount() const;
    QString childName(qsizetype index) const;
    const JSONTree& child(qsizetype index) const;

    static std::optional<JSONTree> parse(QStringView text);
    // Members of an object, items of a list named by position; none for
    // scalars.
    static std::optional<std::vector<Member>> children(const JSONTree& tree);
    // "[1 item]", "[n items]", "{1 key}", "{n keys}".
    static QString summary(bool isList, qsizetype count);
    static QString scalarText(const JSONTree& tree);
    static QString numberText(double value);
    static QString quoted(QStringView text);

    static constexpr int maxDepth = 512;
};

struct JSONTree::Member {
    QString name;
    JSONTree value;
};

bool operator==(const JSONTree& a, const JSONTree& b);
bool operator==(const JSONTree::Member& a, const JSONTree::Member& b);

} // namespace pelmar
