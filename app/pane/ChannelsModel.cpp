#include "app/pane/private/ChannelsModel.h"

#include "core/connectors/ConnectorStore.h"

namespace pelmar {

ChannelsModel::ChannelsModel(QObject* parent) : QObject(parent) {}

void ChannelsModel::apply(int number, const std::optional<ChannelsView>& answer)
{
    if (!answer || number <= m_shown)
        return;
    m_shown = number;
    if (m_view == answer)
        return;
    m_view = answer;
    Q_EMIT viewChanged();
}

void ChannelsModel::addBusy(const QString& platform, int step)
{
    m_busy[platform] = m_busy.value(platform) + step;
    Q_EMIT busyChanged();
}

QCoro::Task<> ChannelsModel::load(QPointer<ChannelsModel> model, std::shared_ptr<ConnectorStore> store,
                                  QString agentId, bool wake)
{
    if (!model)
        co_return;
    const int number = model->issue();
    auto fetch = ChannelsView::fetch(store, agentId, wake);
    const std::optional<ChannelsView> answer = co_await std::move(fetch);
    if (model)
        model->apply(number, answer);
}

QCoro::Task<> ChannelsModel::run(QPointer<ChannelsModel> model, std::shared_ptr<ConnectorStore> store,
                                 QString platform, QString agentId, Action action)
{
    if (!model)
        co_return;
    model->addBusy(platform, 1);
    const int number = model->issue();
    auto change = action();
    const std::optional<ChannelsView> answer = co_await std::move(change);
    if (!model)
        co_return;
    model->apply(number, answer);
    model->addBusy(platform, -1);
    auto reload = load(model, store, agentId, true);
    co_await std::move(reload);
}

} // namespace pelmar

#include "private/moc_ChannelsModel.cpp"
