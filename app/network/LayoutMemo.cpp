#include "app/network/private/LayoutMemo.h"

#include "core/agents/Agent.h"

#include <QCoreApplication>
#include <QPointer>
#include <QThreadPool>

#include <cmath>

namespace pelmar {

QString LayoutMemo::key(const QStringList& ids, const QList<AgentNetwork::Edge>& edges, double width, double height)
{
    QString text = ids.join(u',');
    text += u'|';
    for (qsizetype i = 0; i < edges.size(); ++i) {
        if (i)
            text += u',';
        text += edges[i].key;
    }
    // std::round takes halves away from zero.
    text += u'|' + QString::number(qint64(std::round(width))) + u'x' + QString::number(qint64(std::round(height)));
    return text;
}

const QHash<QString, AgentNetwork::Point>& LayoutMemo::positions(const QList<Agent>& agents,
                                                                 const QList<AgentNetwork::Edge>& edges, double width,
                                                                 double height)
{
    const QStringList ids = AgentNetwork::orderedIds(agents);
    const QString wanted = key(ids, edges, width, height);
    if (wanted == m_wanted)
        return m_cached;
    m_wanted = wanted;
    const double w = std::round(width);
    const double h = std::round(height);
    ++m_runs;
    if (ids.size() <= inlineLimit) {
        m_key = wanted;
        m_cached = AgentNetwork::layout(ids, edges, ticks, w, h);
        return m_cached;
    }
    // Hundreds of agents take longer than a frame: a worker lays them out.
    QPointer<LayoutMemo> guard(this);
    QThreadPool::globalInstance()->start([guard, wanted, ids, edges, w, h] {
        QHash<QString, AgentNetwork::Point> result = AgentNetwork::layout(ids, edges, ticks, w, h);
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [guard, wanted, result = std::move(result)]() mutable {
                if (guard)
                    guard->land(wanted, std::move(result));
            },
            Qt::QueuedConnection);
    });
    return m_cached;
}

void LayoutMemo::land(const QString& key, QHash<QString, AgentNetwork::Point> positions)
{
    // A newer key was asked for meanwhile: its own layout follows.
    if (key != m_wanted)
        return;
    m_key = key;
    m_cached = std::move(positions);
    if (landed)
        landed();
}

} // namespace pelmar

#include "private/moc_LayoutMemo.cpp"
