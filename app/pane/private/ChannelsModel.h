#pragma once

#include "core/connectors/ChannelsView.h"

#include <QHash>
#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>
#include <optional>

#include <qcorotask.h>

namespace pelmar {

class ConnectorStore;

// The channels page's model: the newest channels answer applied, and how
// many actions run on each platform. Requests are numbered as they start;
// an answer older than one already shown is dropped, so overlapping loads,
// polls and actions always leave the newest answer.
class ChannelsModel final : public QObject {
    Q_OBJECT

public:
    using Action = std::function<QCoro::Task<std::optional<ChannelsView>>()>;

    explicit ChannelsModel(QObject* parent = nullptr);

    const std::optional<ChannelsView>& view() const { return m_view; }
    const QHash<QString, int>& busy() const { return m_busy; }
    bool isBusy(const QString& platform) const { return m_busy.value(platform) > 0; }
    int issued() const { return m_issued; }

    // Reads the agent's channels (waking its computer only with `wake`).
    static QCoro::Task<> load(QPointer<ChannelsModel> model, std::shared_ptr<ConnectorStore> store, QString agentId,
                              bool wake);
    // Runs a change on `platform` (busy meanwhile), shows its answer, then
    // reads the channels again.
    static QCoro::Task<> run(QPointer<ChannelsModel> model, std::shared_ptr<ConnectorStore> store, QString platform,
                             QString agentId, Action action);

    // Numbers a request; `apply` shows its answer unless a newer one shows.
    int issue() { return ++m_issued; }
    void apply(int number, const std::optional<ChannelsView>& answer);

Q_SIGNALS:
    void viewChanged();
    void busyChanged();

private:
    void addBusy(const QString& platform, int step);

    std::optional<ChannelsView> m_view;
    QHash<QString, int> m_busy;
    int m_issued = 0;
    int m_shown = 0;
};

} // namespace pelmar
