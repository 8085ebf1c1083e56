#pragma once

#include "core/agents/AgentNetwork.h"

#include <QHash>
#include <QObject>
#include <QString>

#include <functional>

namespace pelmar {

struct Agent;

// The chart's last layout: node positions kept under a key made of the
// agents' ids in network order, the edges' keys in their order and the
// stage size rounded to whole points, so the force layout runs again only
// when one of those changes (a rename or a status change keeps every
// position). Up to `inlineLimit` agents lay out at once on the GUI thread;
// larger teams lay out on a worker while the previous positions stay, and
// `landed` runs once the new ones are in. A result for a key that has
// since been replaced, or for a memo that is gone, is dropped.
class LayoutMemo final : public QObject {
    Q_OBJECT

public:
    static constexpr int ticks = 300;
    static constexpr int inlineLimit = 50;

    using QObject::QObject;

    // "a,b|k|800x601" for the ids a and b, one edge k and 800.4 × 600.5.
    static QString key(const QStringList& ids, const QList<AgentNetwork::Edge>& edges, double width,
                       double height);

    // The positions for these inputs, or while a worker lays them out, the
    // previous ones.
    const QHash<QString, AgentNetwork::Point>& positions(const QList<Agent>& agents,
                                                         const QList<AgentNetwork::Edge>& edges, double width,
                                                         double height);

    // The key of the positions held, and the key being laid out (equal when
    // nothing is under way).
    const QString& key() const { return m_key; }
    const QString& wantedKey() const { return m_wanted; }
    bool pending() const { return m_wanted != m_key; }
    const QHash<QString, AgentNetwork::Point>& cached() const { return m_cached; }
    // Layouts run so far (inline or on a worker).
    int runs() const { return m_runs; }

    // Runs on the GUI thread when positions change (at once or on landing).
    std::function<void()> landed;

private:
    void land(const QString& key, QHash<QString, AgentNetwork::Point> positions);

    QString m_key;
    QString m_wanted;
    QHash<QString, AgentNetwork::Point> m_cached;
    int m_runs = 0;
};

} // namespace pelmar
