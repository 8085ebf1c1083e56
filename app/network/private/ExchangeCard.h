#pragma once

#include "app/network/NetworkCards.h"
#include "core/agents/AgentNetwork.h"
#include "core/base/CancelToken.h"

#include <QPointer>

#include <qcorotask.h>

#include <memory>
#include <optional>

class QLabel;
class QScrollArea;
class QVBoxLayout;

namespace pelmar {

class AgentBackend;
class AgentRoster;
class Clock;
class ServiceLink;
class Theme;

// A message line's card: the two agents, how lively their exchange is,
// the last messages they sent each other (read from the first agent's
// transcript through the backend, at most 30) and a read-only footer. It
// loads with "Loading conversation…", says when there is nothing, and on
// failure offers "Retry"; a failed reload keeps the rows it has. A new
// load key (the pair, the first agent's `updatedAt`, the attempt) cancels
// the load in flight.
class ExchangeCard final : public ChartCardContent {
    Q_OBJECT

public:
    ExchangeCard(const AgentRoster& roster, const ServiceLink& service, Theme& theme, Clock& clock,
                 AgentNetwork::Edge edge, QWidget* parent);
    ~ExchangeCard() override;

    bool refresh(double clockMs) override;

    const std::optional<QList<AgentNetwork::ExchangeLine>>& lines() const { return m_lines; }
    bool failed() const { return m_failed; }
    int attempt() const { return m_attempt; }
    const QString& loadKey() const { return m_key; }
    // The status text shown instead of rows, empty while rows show.
    QString statusText() const;
    QAbstractButton* retryButton() const { return m_retry; }
    QScrollArea* area() const { return m_area; }
    PairHead* head() const { return m_head; }
    // Adds one to the attempt, which starts a new load.
    void retry();

private:
    static QCoro::Task<> load(QPointer<ExchangeCard> card, std::shared_ptr<AgentBackend> backend, QString sourceId,
                              QString sourceName, QString targetId, QString key, CancelToken token);
    void startLoad();
    void landed(const QString& key, QList<AgentNetwork::ExchangeLine> lines);
    void loadFailed(const QString& key);
    void rebuildRows();
    void scrollToEnd();

    const AgentRoster& m_roster;
    const ServiceLink& m_service;
    Theme& m_theme;
    Clock& m_clock;
    AgentNetwork::Edge m_edge;
    std::optional<Agent> m_source;
    std::optional<Agent> m_target;
    std::optional<QList<AgentNetwork::ExchangeLine>> m_lines;
    bool m_failed = false;
    int m_attempt = 0;
    QString m_key;
    CancelToken m_loading;
    qsizetype m_shownCount = -1;
    bool m_followEnd = false;

    PairHead* m_head = nullptr;
    QScrollArea* m_area = nullptr;
    QWidget* m_list = nullptr;
    QVBoxLayout* m_rows = nullptr;
    QAbstractButton* m_retry = nullptr;
    QLabel* m_status = nullptr;
};

} // namespace pelmar
