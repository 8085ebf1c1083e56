#include "app/computer/RosterNotice.h"

#include "app/shell/AppContext.h"
#include "app/ui/Controls.h"
#include "app/ui/Icons.h"
#include "app/ui/Look.h"
#include "app/ui/Theme.h"
#include "core/base/Detach.h"
#include "core/store/AppStore.h"

#include <QPainter>
#include <QPainterPath>
#include <QPushButton>

namespace pelmar {

namespace {

QString rosterNoticeText(const char* text)
{
    return QCoreApplication::translate("RosterNotice", text);
}

QPushButton* rosterNoticeButton(AppContext& context, QWidget* parent)
{
    auto* button = new QPushButton(parent);
    button->setObjectName(QStringLiteral("rosterRetry"));
    button->setFlat(true);
    button->setFocusPolicy(Qt::NoFocus);
    setHandCursor(button);
    QObject::connect(button, &QPushButton::clicked, button, [&context] {
        if (!context.store().rosterRetrying())
            runDetached(context.store().retryRoster());
    });
    return button;
}

void rosterNoticeStyle(QPushButton* button, const Look& look, bool retrying)
{
    button->setText(retrying ? rosterNoticeText("Retrying…") : rosterNoticeText("Retry"));
    button->setEnabled(!retrying);
    button->setFont(look.font(12, QFont::Medium));
    QPalette palette = button->palette();
    palette.setColor(QPalette::ButtonText, look.info());
    button->setPalette(palette);
    button->setStyleSheet(QStringLiteral("QPushButton { border: none; background: transparent; padding: 0; }"));
    button->adjustSize();
}

} // namespace

QString rosterNoticeTitle(bool accessBlocked)
{
    return accessBlocked ? rosterNoticeText("Your computer isn’t set up") : rosterNoticeText("Can’t reach your computer");
}

RosterLine::RosterLine(AppContext& context, QWidget* parent) : QWidget(parent), m_context(context)
{
    setObjectName(QStringLiteral("rosterLine"));
    m_retry = rosterNoticeButton(context, this);
    connect(&context.store(), &AppStore::rosterRetryingChanged, this, &RosterLine::follow);
    followLook(context.theme(), this, [this](const Look&) { follow(); });
}

void RosterLine::follow()
{
    rosterNoticeStyle(m_retry, m_context.theme().look(), m_context.store().rosterRetrying());
    resizeEvent(nullptr);
    update();
}

QSize RosterLine::sizeHint() const
{
    return {0, m_context.theme().look().px(28)};
}

void RosterLine::resizeEvent(QResizeEvent*)
{
    const Look& look = m_context.theme().look();
    const QSize button = m_retry->sizeHint();
    m_retry->setGeometry(width() - look.px(12) - button.width(), (height() - button.height()) / 2, button.width(),
                         button.height());
}

void RosterLine::paintEvent(QPaintEvent*)
{
    const Look& look = m_context.theme().look();
    QPainter painter(this);
    painter.setFont(look.font(12));
    painter.setPen(look.ink(0.6));
    const QRectF text(look.pt(12), 0, m_retry->x() - look.pt(20), height());
    painter.drawText(text, Qt::AlignVCenter | Qt::AlignLeft,
                     painter.fontMetrics().elidedText(rosterNoticeText("Reconnecting to your computer…"), Qt::ElideRight,
                                                      int(text.width())));
}

RosterCard::RosterCard(AppContext& context, QWidget* parent) : QWidget(parent), m_context(context)
{
    setObjectName(QStringLiteral("rosterCard"));
    m_retry = rosterNoticeButton(context, this);
    connect(&context.store(), &AppStore::rosterRetryingChanged, this, &RosterCard::follow);
    connect(&context.store(), &AppStore::accessBlockedChanged, this, &RosterCard::follow);
    followLook(context.theme(), this, [this](const Look&) { follow(); });
}

QString RosterCard::title() const
{
    return rosterNoticeTitle(m_context.store().accessBlocked());
}

void RosterCard::follow()
{
    rosterNoticeStyle(m_retry, m_context.theme().look(), m_context.store().rosterRetrying());
    resizeEvent(nullptr);
    update();
}

QSize RosterCard::sizeHint() const
{
    return {0, m_context.theme().look().px(112)};
}

void RosterCard::resizeEvent(QResizeEvent*)
{
    const Look& look = m_context.theme().look();
    const QSize button = m_retry->sizeHint();
    m_retry->setGeometry((width() - button.width()) / 2, height() - look.px(14) - button.height(), button.width(),
                         button.height());
}

void RosterCard::paintEvent(QPaintEvent*)
{
    const Look& look = m_context.theme().look();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath card;
    card.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), look.pt(12), look.pt(12));
    painter.fillPath(card, look.ink(0.05));
    const double side = look.pt(22);
    Icons::paint(painter, QRectF((width() - side) / 2, look.pt(16), side, side), u"display", look.ink(0.6));
    painter.setFont(look.font(13, QFont::Medium));
    painter.setPen(look.ink());
    painter.drawText(QRectF(look.pt(12), look.pt(16) + side + look.pt(8), width() - look.pt(24), look.pt(18)),
                     Qt::AlignCenter, title());
}

ComputerUpdatePill::ComputerUpdatePill(AppContext&, QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("computerUpdatePill"));
    hide();
}

QSize ComputerUpdatePill::sizeHint() const
{
    return {0, 0};
}

} // namespace pelmar
