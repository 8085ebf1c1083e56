#include "app/network/private/ExchangeCard.h"

#include "app/kit/AgentMark.h"
#include "app/ui/Icons.h"
#include "app/ui/Theme.h"
#include "core/agents/Entry.h"
#include "core/backend/AgentBackend.h"
#include "core/base/Clock.h"
#include "core/base/Detach.h"
#include "core/common/ChatCalendar.h"
#include "core/common/DateWording.h"
#include "core/common/L10n.h"
#include "core/store/AgentRoster.h"
#include "core/store/ServiceLink.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

namespace pelmar {

namespace {

QLabel* exchangeCardText(const QString& text, const QFont& font, const QColor& colour, QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    label->setFont(font);
    setInk(label, colour);
    return label;
}

// A line's author picture: the agent's mark, or a plain person symbol.
class ExchangeCardAvatar final : public QWidget {
public:
    ExchangeCardAvatar(std::optional<Agent> author, QList<Agent> roster, const Look& look, QWidget* parent)
        : QWidget(parent), m_author(std::move(author)), m_roster(std::move(roster)), m_look(look)
    {
        setFixedSize(look.px(22), look.px(22));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        if (m_author)
            AgentMark::paint(painter, QRectF(rect()), *m_author, m_roster, m_look);
        else
            Icons::paint(painter, QRectF(rect()), u"person.crop.circle.fill", m_look.ink(0.4));
    }

private:
    std::optional<Agent> m_author;
    QList<Agent> m_roster;
    Look m_look;
};

} // namespace

ExchangeCard::ExchangeCard(const AgentRoster& roster, const ServiceLink& service, Theme& theme, Clock& clock,
                           AgentNetwork::Edge edge, QWidget* parent)
    : ChartCardContent(parent), m_roster(roster), m_service(service), m_theme(theme), m_clock(clock),
      m_edge(std::move(edge))
{
    setObjectName(QStringLiteral("exchangeCard"));
    const Look look = theme.look();
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(look.px(14));

    m_area = new QScrollArea(this);
    m_area->setFrameShape(QFrame::NoFrame);
    m_area->setWidgetResizable(true);
    m_area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_area->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_list = new QWidget;
    m_rows = new QVBoxLayout(m_list);
    m_rows->setContentsMargins(look.px(2), look.px(2), look.px(2), look.px(2));
    m_rows->setSpacing(look.px(10));
    m_rows->setAlignment(Qt::AlignTop);
    m_list->setMinimumHeight(look.px(80));
    m_area->setWidget(m_list);
    clearChartBackground(m_area);
    clearChartBackground(m_area->viewport());
    clearChartBackground(m_list);
    column->addWidget(m_area, 1);

    // The footer stays under the list.
    auto* footer = new QVBoxLayout;
    footer->setContentsMargins(0, 0, 0, look.px(2));
    footer->setSpacing(look.px(10));
    auto* rule = new QWidget(this);
    rule->setFixedHeight(std::max(1, look.px(1)));
    rule->setAutoFillBackground(true);
    QPalette palette = rule->palette();
    palette.setColor(QPalette::Window, look.ink(0.05));
    rule->setPalette(palette);
    footer->addWidget(rule);
    QLabel* readOnly = exchangeCardText(AgentNetwork::readOnlyText(), look.font(11), look.ink(0.3), this);
    readOnly->setAlignment(Qt::AlignHCenter);
    readOnly->setWordWrap(true);
    footer->addWidget(readOnly);
    column->addLayout(footer);

    QScrollBar* bar = m_area->verticalScrollBar();
    connect(bar, &QScrollBar::rangeChanged, this, [this](int, int maximum) {
        if (m_followEnd)
            m_area->verticalScrollBar()->setValue(maximum);
    });
    // The reader took over: the list stays where they put it.
    connect(bar, &QScrollBar::actionTriggered, this, [this](int) { m_followEnd = false; });
    m_shownCount = 0;
    rebuildRows();
}

ExchangeCard::~ExchangeCard()
{
    m_loading.cancel();
}

bool ExchangeCard::refresh(double clockMs)
{
    const AgentRoster& store = m_roster;
    const Agent* source = store.agent(m_edge.sourceId);
    const Agent* target = store.agent(m_edge.targetId);
    if (!source || !target)
        return false;
    const bool renamed = !m_source || m_source->name != source->name || m_target->name != target->name
        || m_source->avatarDataURL != source->avatarDataURL || m_target->avatarDataURL != target->avatarDataURL;
    m_source = *source;
    m_target = *target;
    QHash<QString, Agent> pair;
    pair.insert(source->id, *source);
    pair.insert(target->id, *target);
    const AgentNetwork::Label caption =
        AgentNetwork::activityCaption(AgentNetwork::edgeActivity(m_edge, pair, clockMs));
    if (m_head && renamed) {
        m_head->hide();
        m_head->deleteLater();
        m_head = nullptr;
    }
    if (!m_head) {
        m_head = new PairHead(*source, *target, store.agents(), caption.text, caption.busy, m_theme.look(), this);
        static_cast<QVBoxLayout*>(layout())->insertWidget(0, m_head);
    } else {
        m_head->setCaption(caption.text, caption.busy);
    }
    const QString key = source->id + u'>' + target->id + u'|' + QString::number(source->updatedAt.value_or(0), 'g', 17)
        + u'|' + QString::number(m_attempt);
    if (key != m_key) {
        m_key = key;
        startLoad();
    }
    return true;
}

void ExchangeCard::retry()
{
    ++m_attempt;
    if (m_source)
        refresh(m_clock.nowMs());
}

void ExchangeCard::startLoad()
{
    m_loading.cancel();
    m_loading = CancelToken();
    std::shared_ptr<AgentBackend> backend = m_service.backend();
    if (!backend) {
        m_failed = true;
        rebuildRows();
        return;
    }
    runDetached(load(QPointer<ExchangeCard>(this), std::move(backend), m_source->id, m_source->name, m_target->id,
                     m_key, m_loading));
}

QCoro::Task<> ExchangeCard::load(QPointer<ExchangeCard> card, std::shared_ptr<AgentBackend> backend,
                                 QString sourceId, QString sourceName, QString targetId, QString key,
                                 CancelToken token)
{
    QList<Entry> entries;
    bool ok = true;
    try {
        auto tail = backend->getAgentTranscriptTail(sourceId, 200);
        entries = co_await std::move(tail);
    } catch (...) {
        // The reason is never shown: the failure wording is the card's own.
        ok = false;
    }
    if (token.isCancelled() || !card)
        co_return;
    if (!ok) {
        card->loadFailed(key);
        co_return;
    }
    card->landed(key, AgentNetwork::exchangeLines(entries, sourceId, sourceName, targetId));
}

void ExchangeCard::landed(const QString& key, QList<AgentNetwork::ExchangeLine> lines)
{
    if (key != m_key)
        return;
    m_lines = std::move(lines);
    m_failed = false;
    rebuildRows();
}

void ExchangeCard::loadFailed(const QString& key)
{
    if (key != m_key)
        return;
    // Rows on screen stay; the failure shows only where there are none.
    if (m_lines && !m_lines->isEmpty())
        return;
    m_failed = true;
    rebuildRows();
}

QString ExchangeCard::statusText() const
{
    if (m_lines && !m_lines->isEmpty())
        return {};
    if (!m_lines && !m_failed)
        return AgentNetwork::loadingText();
    if (m_failed)
        return AgentNetwork::loadFailedText();
    return AgentNetwork::noMessagesText();
}

void ExchangeCard::rebuildRows()
{
    while (QLayoutItem* item = m_rows->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
    m_retry = nullptr;
    m_status = nullptr;
    const Look look = m_theme.look();
    const QString status = statusText();
    if (!status.isEmpty()) {
        m_status = exchangeCardText(status, look.font(11), look.ink(0.4), m_list);
        m_status->setWordWrap(true);
        m_rows->addWidget(m_status);
        if (m_failed) {
            auto* retry = new ChartButton(L10n::string("Retry"), look, m_list);
            connect(retry, &QAbstractButton::clicked, this, &ExchangeCard::retry);
            m_retry = retry;
            m_rows->addWidget(retry, 0, Qt::AlignLeft);
        }
    } else {
        const AgentRoster& store = m_roster;
        const QDateTime now = m_clock.now();
        for (const AgentNetwork::ExchangeLine& line : *m_lines) {
            std::optional<Agent> author;
            if (line.authorId)
                if (const Agent* found = store.agent(*line.authorId))
                    author = *found;
            QString name = author ? author->name : line.authorName ? *line.authorName : L10n::string("Unknown");
            auto* row = new QWidget(m_list);
            row->setObjectName(line.id);
            auto* across = new QHBoxLayout(row);
            across->setContentsMargins(0, 0, 0, 0);
            across->setSpacing(look.px(8));
            across->addWidget(new ExchangeCardAvatar(author, store.agents(), look, row), 0, Qt::AlignTop);
            auto* text = new QVBoxLayout;
            text->setSpacing(look.px(2));
            auto* header = new QHBoxLayout;
            header->setSpacing(look.px(6));
            QLabel* nameLabel = exchangeCardText(name, look.font(11, QFont::Medium), look.ink(1.0), row);
            nameLabel->setObjectName(QStringLiteral("exchangeName"));
            header->addWidget(nameLabel, 0, Qt::AlignBaseline);
            if (line.timestampMs && std::isfinite(*line.timestampMs) && *line.timestampMs > 0) {
                QLabel* when = exchangeCardText(
                    recentTimeLabel(QDateTime::fromMSecsSinceEpoch(qint64(*line.timestampMs), Qt::UTC), now,
                                    ChatCalendar::current(), clockLocale()),
                    look.font(11), look.ink(0.3), row);
                when->setObjectName(QStringLiteral("exchangeTime"));
                header->addWidget(when, 0, Qt::AlignBaseline);
            }
            header->addStretch(1);
            text->addLayout(header);
            QLabel* message = exchangeCardText(line.text, look.font(12), look.ink(0.6), row);
            message->setObjectName(QStringLiteral("exchangeText"));
            message->setWordWrap(true);
            message->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
            text->addWidget(message);
            across->addLayout(text, 1);
            m_rows->addWidget(row);
        }
    }
    const qsizetype count = m_lines ? m_lines->size() : 0;
    if (count != m_shownCount) {
        m_shownCount = count;
        scrollToEnd();
    }
}

void ExchangeCard::scrollToEnd()
{
    m_followEnd = true;
    m_rows->activate();
    QScrollBar* bar = m_area->verticalScrollBar();
    bar->setValue(bar->maximum());
}

} // namespace pelmar

#include "private/moc_ExchangeCard.cpp"
