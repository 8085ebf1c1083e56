#pragma once

#include "core/wire/JSON.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace pelmar {

// The user's standing rules for the agents, in plain language: what they may
// do without asking (allow) and what they must ask about first (ask), with a
// switch. Kept by the service in the host setting "autoReviewInstructions";
// the ask list travels as "blockInstructions".
//
// Limits: at most 20 rules a list, 1000 characters a rule (user-perceived
// characters), no rule twice in one list. Texts compare by canonical
// equivalence, without case folding or trimming.
struct AutoReviewInstructions {
    enum class Behavior { Allow, Ask };
    static constexpr Behavior allBehaviors[] = {Behavior::Allow, Behavior::Ask};

    // One element of one list, valid while the instructions it came from
    // are unchanged.
    struct Rule {
        Behavior behavior = Behavior::Allow;
        QString text;
        qsizetype listIndex = 0;

        bool operator==(const Rule&) const = default;
    };

    static constexpr qsizetype maxRules = 20;
    static constexpr qsizetype maxRuleLength = 1000;

    bool isEnabled = true;
    QStringList allow;
    QStringList ask;

    bool operator==(const AutoReviewInstructions&) const = default;

    // "allow" / "ask"; none for any other text.
    static QString rawValue(Behavior behavior);
    static std::optional<Behavior> behaviorFromRaw(const QString& raw);
    // "Allow automatically" / "Ask first".
    static QString label(Behavior behavior);
    // "max 20 rules".
    static const QString& maxRulesText();

    // Reads and cleans: trimmed, cut to 1000 characters, without empty rules
    // or repeats, at most 20 a list. Anything unreadable gives the
    // defaults: on, both lists empty.
    static AutoReviewInstructions decode(const std::optional<JSON>& json);
    // Reads every string element as it is, without any cleaning.
    static AutoReviewInstructions decodeRaw(const std::optional<JSON>& json);
    // One cleaned list of the object under `key`.
    static QStringList readRuleList(const QString& key, const std::optional<JSON>& json);
    // {"isEnabled", "allowInstructions", "blockInstructions"}, nothing else.
    JSON json() const;

    const QStringList& list(Behavior behavior) const;
    AutoReviewInstructions withList(Behavior behavior, QStringList list) const;
    // The allow rules, then the ask rules, each with its position.
    QList<Rule> rules() const;
    static bool isFull(const QStringList& list);
    std::optional<Rule> findRule(Behavior behavior, const QString& text) const;
    // A position outside the list removes nothing.
    AutoReviewInstructions removeRule(Behavior behavior, qsizetype listIndex) const;
    // Adds a rule (no `editing`) or stores an edited one, in place when it
    // stays in its list and at the end of the other list when it moves.
    // None when refused: a repeat within the target list, or a new or moved
    // rule into a full list. Editing inside a full list is allowed.
    std::optional<AutoReviewInstructions> saveRule(const QString& text, Behavior behavior,
                                                   const std::optional<Rule>& editing) const;
    // The first 1000 characters of `text`.
    static QString limitRuleText(const QString& text);
};

} // namespace pelmar
