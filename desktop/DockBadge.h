#pragma once

#include <QHash>
#include <QList>
#include <QString>

#include <optional>

namespace pelmar {

struct Agent;

// The unread count shown on the application's launcher entry and tray: the
// unread state of every agent as last reported, older reports refused, and
// the total told to the caller only when it changed. Main thread only.
class DockBadge final {
public:
    struct Tracked {
        bool hasUnread = false;
        qint64 unreadCount = 0;
        bool isHidden = false;
        QString epoch;
        double seq = 0;
        bool operator==(const Tracked&) const = default;
    };

    // The new total when it changed.
    std::optional<qint64> update(const Agent& agent);
    std::optional<qint64> sync(const QList<Agent>& agents);
    std::optional<qint64> clear();
    std::optional<qint64> recompute();

    // What these agents would add up to, with nothing tracked.
    static qint64 count(const QList<Agent>& agents);
    // None for 0, else the decimal digits.
    static std::optional<QString> label(qint64 count);
    // One agent's share of the total: nothing unless flagged unread and
    // shown; at least 1 when it is.
    static qint64 contribution(const Tracked& tracked);

    const QHash<QString, Tracked>& tracked() const { return m_agents; }
    std::optional<qint64> projected() const { return m_projected; }

private:
    QHash<QString, Tracked> m_agents;
    std::optional<qint64> m_projected;
};

} // namespace pelmar
