#pragma once

#include "core/account/AutoReviewInstructions.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <utility>

namespace pelmar {

// The words of an auto-review approval card (what the agent wants to do,
// where it would run, how it was answered), how a long command is cut for
// showing, how a proposed rule is cleaned of secrets before it is shown or
// stored, and how an always-allow rule joins the person's instructions.
namespace AutoReviewCard {

enum class Subject { Command, Details };
enum class BadgeKind { Success, Danger, Muted };

inline constexpr qsizetype commandPreviewLimit = 340;

std::pair<QString, Subject> title(const std::optional<QString>& surface);
std::optional<QString> location(const std::optional<QString>& surface);
std::optional<std::pair<BadgeKind, QString>> badge(const QString& status);
// Whether the summary only says that something runs, so a card with a
// command shows the command alone.
bool isGenericSummary(const QString& summary);
// The text cut to 340 UTF-16 code units with a note of how many were
// dropped.
QString truncatedCommand(const QString& text);
// A text as an approval draws it, so that what runs can be read: every
// character that draws nothing, changes the order of what follows, or looks
// like a space or like nothing (controls, bidi marks, embeddings, overrides
// and isolates, zero-width and other format characters, line and paragraph
// separators, spaces other than U+0020, every code point Unicode marks
// default-ignorable (Hangul fillers, variation selectors, the grapheme
// joiner, the invisible Khmer vowels, ...), the blank braille pattern,
// private-use and unassigned code points, and a typed "⏎") written out as
// "\u2067" ("\u{E0041}" past the first plane), a run of backslashes typed before a
// "u" or before a character written out doubled (so a typed "\u202E" reads
// "\\u202E"), and every line feed marked "⏎": kept after the mark where the
// view shows every line (a code block), or, where the text wraps as one
// paragraph (a label), the mark alone, a run of them one mark with its count
// ("⏎ ×40 "), so no line hides below another and none is pushed out of view.
// `hidden`: any character written out is there; `lineBreaks`: a line feed
// is.
struct Visible {
    QString text;
    bool hidden = false;
    bool lineBreaks = false;
    bool operator==(const Visible&) const = default;
};
enum class Breaks { Kept, Marked };
Visible visible(const QString& text, Breaks breaks = Breaks::Marked);
// A command cut as `truncatedCommand` cuts it, then made visible and drawn
// left to right: each run of right-to-left letters (and right-to-left
// digits) isolated (U+2067 ... U+2069) and every line begun with U+200E, so
// neither neutral characters nor digits move or mirror. `hidden` and
// `lineBreaks` tell of the whole command, the part past the cut included.
Visible shownCommand(const QString& text, Breaks breaks = Breaks::Marked);
// The line an approval shows under a text that had hidden characters, or
// line breaks where they are drawn as marks on one line.
QString hiddenCharactersWarning();
std::optional<QString> ruleAddedNote(const QString& status, const std::optional<QString>& cleanedRule);
// URLs reduced to scheme, host, port and path; secrets after their names,
// bearer tokens and well-known token prefixes replaced by "…".
QString redact(const QString& text);
std::optional<QString> cleanRule(const std::optional<QString>& text);
QString normalizedURL(const QString& text);
AutoReviewInstructions addingAllowRule(const QString& rule, const AutoReviewInstructions& instructions);
// Trimmed, at most 1000 UTF-16 code units.
QString limitRule(const QString& text);
// Trimmed, cut, without empty rules or repeats, at most 20.
QStringList normalizedRules(const QStringList& rules);

} // namespace AutoReviewCard

} // namespace pelmar
