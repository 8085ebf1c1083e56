#include "app/chat/SendStateRows.h"

#include "app/state/ChatControl.h"
#include "app/ui/Controls.h"
#include "app/ui/Theme.h"
#include "core/base/Detach.h"
#include "core/store/ChatBook.h"
#include "core/store/ServiceLink.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLabel>

namespace pelmar {

namespace {

// 4 pt above the line.
constexpr double sendStateAbove = 4;
constexpr double sendStateSpacing = 8;

QColor sendStateRed(const Look& look)
{
    return look.sendFailed();
}

QHBoxLayout* sendStateLine(QWidget* row)
{
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    return line;
}

void sendStateStyle(QWidget* row, QHBoxLayout* line, const Look& look)
{
    line->setContentsMargins(0, look.px(sendStateAbove), 0, 0);
    line->setSpacing(look.px(sendStateSpacing));
    row->setFont(look.font(12));
    for (QWidget* child : row->findChildren<QWidget*>())
        child->setFont(look.font(12));
}

class SendStateLayout final : public RowLayout {
public:
    SendStateLayout(qreal height, qreal width) : m_height(height), m_width(width) {}
    qreal height() const override { return m_height; }
    qreal contentWidth() const override { return m_width; }
    void paint(QPainter&, const Look&) const override {}

private:
    qreal m_height;
    qreal m_width;
};

} // namespace

FailedSendRow::FailedSendRow(ChatBook& chats, Theme& theme, QWidget* parent)
    : QWidget(parent), m_chats(chats), m_theme(theme)
{
    setObjectName(QStringLiteral("failedSend"));
    auto* line = sendStateLine(this);
    m_note = new QLabel(tr("Failed to send"), this);
    m_note->setTextFormat(Qt::PlainText);
    m_resend = new HandButton(this);
    m_resend->setText(tr("Resend"));
    m_delete = new HandButton(this);
    m_delete->setText(tr("Delete"));
    line->addWidget(m_note);
    line->addWidget(m_resend);
    line->addWidget(m_delete);
    connect(m_resend, &QAbstractButton::clicked, this, [this] {
        runDetached(m_chats.resend(m_nonce, m_agentId));
    });
    connect(m_delete, &QAbstractButton::clicked, this, [this] { m_chats.discardMessage(m_nonce, m_agentId); });
    followLook(theme, this, [this](const Look&) { restyle(); });
}

void FailedSendRow::bind(const QString& nonce, const QString& agentId)
{
    m_nonce = nonce;
    m_agentId = agentId;
}

QString FailedSendRow::words() const
{
    return m_note->text();
}

void FailedSendRow::restyle()
{
    const Look& look = m_theme.look();
    sendStateStyle(this, static_cast<QHBoxLayout*>(layout()), look);
    setInk(m_note, sendStateRed(look));
    QPalette resend = m_resend->palette();
    resend.setColor(QPalette::ButtonText, look.info());
    m_resend->setPalette(resend);
    QPalette remove = m_delete->palette();
    remove.setColor(QPalette::ButtonText, look.ink(0.6));
    m_delete->setPalette(remove);
}

QueuedSendRow::QueuedSendRow(ChatBook& chats, const ServiceLink& service, Theme& theme, QWidget* parent)
    : QWidget(parent), m_chats(chats), m_service(service), m_theme(theme)
{
    setObjectName(QStringLiteral("queuedSend"));
    auto* line = sendStateLine(this);
    m_note = new QLabel(this);
    m_note->setTextFormat(Qt::PlainText);
    m_cancel = new HandButton(this);
    m_cancel->setText(tr("Cancel"));
    line->addWidget(m_note);
    line->addWidget(m_cancel);
    connect(m_cancel, &QAbstractButton::clicked, this, [this] { m_chats.cancelMessage(m_nonce, m_agentId); });
    service.onIsLiveChanged(this, [this] { restyle(); });
    followLook(theme, this, [this](const Look&) { restyle(); });
}

void QueuedSendRow::bind(const QString& nonce, const QString& agentId)
{
    m_nonce = nonce;
    m_agentId = agentId;
}

QString QueuedSendRow::words() const
{
    return m_note->text();
}

void QueuedSendRow::restyle()
{
    const Look& look = m_theme.look();
    m_note->setText(m_service.isLive() ? tr("Waiting to send…") : tr("Will send when reconnected"));
    sendStateStyle(this, static_cast<QHBoxLayout*>(layout()), look);
    setInk(m_note, look.ink(0.6));
    QPalette cancel = m_cancel->palette();
    cancel.setColor(QPalette::ButtonText, look.info());
    m_cancel->setPalette(cancel);
    adjustSize();
}

std::unique_ptr<RowLayout> SendStateKind::layout(const RowInput& input) const
{
    return std::make_unique<SendStateLayout>(estimate(input), 0);
}

qreal SendStateKind::estimate(const RowInput& input) const
{
    const QFontMetricsF metrics(input.look.font(12));
    return input.look.pt(sendStateAbove) + std::ceil(metrics.height()) + 4;
}

QWidget* SendStateKind::makeWidget(RowHost& host, QWidget* parent) const
{
    if (m_failed)
        return new FailedSendRow(host.chats, host.theme, parent);
    return new QueuedSendRow(host.chats, host.service, host.theme, parent);
}

void SendStateKind::bind(QWidget* widget, const RowInput& input) const
{
    if (const auto* failed = input.row.get<ChatRow::FailedSend>())
        static_cast<FailedSendRow*>(widget)->bind(failed->nonce, input.agentId);
    else if (const auto* queued = input.row.get<ChatRow::QueuedSend>())
        static_cast<QueuedSendRow*>(widget)->bind(queued->nonce, input.agentId);
}

} // namespace pelmar

#include "moc_SendStateRows.cpp"
