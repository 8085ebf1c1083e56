#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace pelmar {

// Turns one line of the live screen's stream log (the screen page's tagged
// lines, the client's own lines about the page, the computer's gateway and
// a local run) into a change of the plain sentence that says why the screen
// is not live.
namespace ComputerStreamReason {

struct Change {
    enum class Kind { set, keep, clear };
    Kind kind = Kind::keep;
    QString text; // for `set`

    static Change set(QString text) { return {Kind::set, std::move(text)}; }
    static Change keep() { return {Kind::keep, {}}; }
    static Change clear() { return {Kind::clear, {}}; }

    bool operator==(const Change&) const = default;
};

// The first rule that applies decides: a connected state clears the reason,
// the client's own failure lines win over the page's lines, and anything
// unknown keeps the reason.
Change change(const QString& line);

// The groups of the first match of `pattern` in `text` (group 0 is the whole
// match; a group that took no part gives the empty text), or none when there
// is no match or the pattern does not compile. The pattern is case-sensitive;
// "." stops at every kind of line break; `\z` is the very end of the text.
std::optional<QStringList> captures(const QString& pattern, const QString& text);

} // namespace ComputerStreamReason

} // namespace pelmar
