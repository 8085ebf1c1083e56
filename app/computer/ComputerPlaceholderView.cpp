#include "app/computer/private/ComputerPlaceholderView.h"

#include "app/computer/private/ComputerBar.h"
#include "app/computer/private/ComputerStreamLog.h"
#include "app/ui/Capsule.h"
#include "app/ui/Palettes.h"
#include "app/ui/Theme.h"

#include <QEasingCurve>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace pelmar {

PaneRetry::PaneRetry(Theme& theme, QWidget* parent) : HandButton(parent), m_theme(theme)
{
    setText(tr("Retry"));
    connect(&theme, &Theme::lookChanged, this, &QWidget::updateGeometry);
}

QSize PaneRetry::sizeHint() const
{
    const Look& look = m_theme.look();
    const QFontMetrics metrics(look.font(13, QFont::Medium));
    return {metrics.horizontalAdvance(text()) + look.px(26), look.px(28)};
}

void PaneRetry::paintEvent(QPaintEvent*)
{
    const Look& look = m_theme.look();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath capsule;
    Capsule::add(capsule, QRectF(rect()));
    painter.fillPath(capsule, look.retryFill());
    painter.setPen(look.retryLabel());
    painter.setFont(look.font(13, QFont::Medium));
    painter.drawText(rect(), Qt::AlignCenter, text());
}

CoverRetry::CoverRetry(Theme& theme, QWidget* parent)
    : HandButton(parent), m_theme(theme), m_fade(new QVariantAnimation(this))
{
    setText(tr("Retry"));
    m_fade->setDuration(120);
    m_fade->setEasingCurve(QEasingCurve::OutCubic);
    connect(m_fade, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        m_hover = value.toDouble();
        update();
    });
    connect(&theme, &Theme::lookChanged, this, &QWidget::updateGeometry);
}

QSize CoverRetry::sizeHint() const
{
    const Look& look = m_theme.look();
    const QFontMetrics metrics(look.font(12));
    return {metrics.horizontalAdvance(text()) + look.px(16), look.px(24)};
}

void CoverRetry::enterEvent(QEnterEvent*)
{
    m_hovering = true;
    m_fade->stop();
    if (m_theme.reduceMotion()) {
        m_hover = 1;
        update();
        return;
    }
    m_fade->setStartValue(m_hover);
    m_fade->setEndValue(1.0);
    m_fade->start();
}

void CoverRetry::leaveEvent(QEvent*)
{
    m_hovering = false;
    m_fade->stop();
    if (m_theme.reduceMotion()) {
        m_hover = 0;
        update();
        return;
    }
    m_fade->setStartValue(m_hover);
    m_fade->setEndValue(0.0);
    m_fade->start();
}

void CoverRetry::paintEvent(QPaintEvent*)
{
    const Look& look = m_theme.look();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF area(rect());
    QPainterPath capsule;
    Capsule::add(capsule, area);
    painter.fillPath(capsule, ComputerPalette::coverTile(0.051 + 0.051 * m_hover));
    const double line = look.pt(0.5);
    const QRectF inner = area.adjusted(line / 2, line / 2, -line / 2, -line / 2);
    painter.setPen(QPen(Look::grey(252, 0.102), line));
    Capsule::draw(painter, inner);
    painter.setPen(Look::grey(252));
    painter.setFont(look.font(12));
    painter.drawText(rect(), Qt::AlignCenter, text());
}

ComputerPlaceholderView::ComputerPlaceholderView(Theme& theme, ComputerStreamLog& log, Tone tone,
                                                 std::function<void()> retry, QWidget* parent)
    : QWidget(parent), m_theme(theme), m_log(log), m_tone(tone), m_retryAction(std::move(retry))
{
    m_message = new QLabel(this);
    m_message->setTextFormat(Qt::PlainText);
    m_message->setAlignment(Qt::AlignCenter);
    m_message->setWordWrap(true);
    m_message->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_bar = new ComputerBar(theme, this);
    if (tone == Tone::cover)
        m_retry = new CoverRetry(theme, this);
    else
        m_retry = new PaneRetry(theme, this);
    connect(m_retry, &QAbstractButton::clicked, this, [this] {
        if (m_retryAction)
            m_retryAction();
    });
    m_failure = new QLabel(this);
    m_failure->setTextFormat(Qt::PlainText);
    m_failure->setAlignment(Qt::AlignCenter);
    m_failure->setWordWrap(true);
    m_failure->setAttribute(Qt::WA_TransparentForMouseEvents);

    auto* column = new QVBoxLayout(this);
    column->setAlignment(Qt::AlignCenter);
    column->addWidget(m_message, 0, Qt::AlignHCenter);
    column->addWidget(m_bar, 0, Qt::AlignHCenter);
    column->addWidget(m_retry, 0, Qt::AlignHCenter);
    column->addWidget(m_failure, 0, Qt::AlignHCenter);

    connect(&log, &ComputerStreamLog::reasonChanged, this, &ComputerPlaceholderView::restyle);
    connect(&theme, &Theme::lookChanged, this, &ComputerPlaceholderView::restyle);
    restyle();
}

void ComputerPlaceholderView::setCopy(const ComputerPlaceholder& copy)
{
    if (copy == m_copy)
        return;
    m_copy = copy;
    restyle();
}

QString ComputerPlaceholderView::message() const
{
    return m_message->text();
}

QString ComputerPlaceholderView::failureLine() const
{
    return m_copy.hasRetry ? m_failure->text() : QString();
}

void ComputerPlaceholderView::restyle()
{
    const Look& look = m_theme.look();
    const bool cover = m_tone == Tone::cover;
    const QColor ink = cover ? Look::grey(252) : look.ink(0.6);
    auto* column = static_cast<QVBoxLayout*>(layout());
    const int pad = look.px(cover ? 24 : 12);
    column->setContentsMargins(pad, pad, pad, pad);
    column->setSpacing(look.px(cover ? 12 : 8));

    m_message->setFont(look.font(13));
    setInk(m_message, ink);
    m_message->setText(m_copy.message);

    m_bar->setVisible(m_copy.isBusy);
    m_bar->setColour(ink);
    m_bar->setPercent(m_copy.percent);

    m_retry->setVisible(m_copy.hasRetry);
    m_retry->updateGeometry();

    m_failure->setVisible(m_copy.hasRetry);
    m_failure->setFont(look.font(12));
    setInk(m_failure, cover ? ComputerPalette::coverFailure() : look.failure());
    m_failure->setContentsMargins(0, look.px(cover ? 6 : 10), 0, 0);
    m_failure->setText(ComputerPlaceholder::failureText(ComputerPlaceholder::statusNotRead(), m_log.reason()));
    fitLines();
}

void ComputerPlaceholderView::resizeEvent(QResizeEvent*)
{
    fitLines();
}

void ComputerPlaceholderView::fitLines()
{
    // Wrapped lines get a fixed width (at most 432 pt), so their height
    // follows it.
    const Look& look = m_theme.look();
    const int pad = look.px(m_tone == Tone::cover ? 24 : 12);
    const int room = std::max(look.px(120), width() - 2 * pad);
    m_message->setFixedWidth(std::min(room, std::max(look.px(200), m_message->fontMetrics().horizontalAdvance(m_copy.message) + 4)));
    m_failure->setFixedWidth(std::min(room, look.px(432)));
}

} // namespace pelmar

#include "private/moc_ComputerPlaceholderView.cpp"
