#pragma once

#include <QString>

#include <functional>
#include <optional>

namespace pelmar {

struct Agent;

// The short line under a working agent's name: what it is doing now, with a
// small icon. Pure values; the view owns the clock and the drawing.
struct ActivityLine {
    // What to draw beside the text.
    struct Icon {
        enum class Kind { Glyph, Connector, Agent };
        Kind kind = Kind::Glyph;
        // An icon asset name, a connector name as the service gave it, or an
        // agent id.
        QString value;

        static Icon glyph(const QString& name) { return {Kind::Glyph, name}; }
        static Icon connector(const QString& name) { return {Kind::Connector, name}; }
        static Icon agent(const QString& id) { return {Kind::Agent, id}; }

        bool operator==(const Icon&) const = default;
    };

    // A fixed lower-case word for the kind of work ("searching", "typing").
    QString verb;
    // The wording, localised and tidied.
    QString text;
    Icon icon;

    using NameFor = std::function<std::optional<QString>(const QString& agentId)>;

    // The agent's line, or none when it is idle or waiting for the user.
    static std::optional<ActivityLine> forAgent(const Agent& agent, const NameFor& nameFor);
    // The line for one activity of the service.
    static ActivityLine forActivity(const std::optional<QString>& kind, const std::optional<QString>& tool,
        const std::optional<QString>& detail, const std::optional<QString>& target,
        const std::optional<QString>& targetName);
    // Whitespace collapsed; longer than 60 characters cut to 59 plus "…".
    static QString tidy(const QString& text);
    // "1m", "59m", "1h 5m", "2h"; none under a minute.
    static std::optional<QString> elapsedWords(double seconds);
    // Same key and same text; two absent lines are the same.
    static bool sameLine(const std::optional<ActivityLine>& a, const std::optional<ActivityLine>& b);

    // The line's identity: verb, the icon's case and its string.
    QString key() const;

    bool operator==(const ActivityLine&) const = default;
};

} // namespace pelmar
