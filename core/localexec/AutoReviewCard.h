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
