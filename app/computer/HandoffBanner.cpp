#include "app/computer/private/HandoffBanner.h"

#include "app/state/WindowState.h"
#include "app/ui/Palettes.h"
#include "app/ui/Theme.h"
#include "core/base/Detach.h"
#include "core/store/ComputerStore.h"

#include <QEasingCurve>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>
#include <QVariantAnimation>

namespace pelmar {

namespace {

constexpr double handoffPadTop = 10;
constexpr double handoffPadLeading = 12;
constexpr double handoffPadBottom = 10;
constexpr double handoffPadTrailing = 10;
constexpr double handoffGap = 16;
constexpr double handoffButtonGap = 8;
constexpr double handoffLineHeight = 18;

} // namespace

HandoffBannerButton::HandoffBannerButton(Theme& theme, const QString& title, bool primary, QWidget* parent)
    : HandButton(parent), m_theme(theme), m_primary(primary), m_fade(new QVariantAnimation(this))
{
    setText(title);
    m_fade->setDuration(120);
    m_fade->setEasingCurve(QEasingCurve::OutCubic);
    connect(m_fade, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        m_hover = value.toDouble();
        update();
    });
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QColor HandoffBannerButton::fill() const
{
    if (m_primary) {
        const double level = 253 + 2 * m_hover;
        return QColor::fromRgbF(level / 255, level / 255, level / 255);
    }
    return ComputerPalette::coverTile(0.051 + 0.051 * m_hover);
}

QSize HandoffBannerButton::sizeHint() const
{
    const Look& look = m_theme.look();
    const QFontMetrics metrics(look.font(12));
    return {metrics.horizontalAdvance(text()) + look.px(12), look.px(24)};
}

void HandoffBannerButton::fadeTo(double target)
{
    m_fade->stop();
    if (m_theme.reduceMotion()) {
        m_hover = target;
        update();
        return;
    }
    m_fade->setStartValue(m_hover);
    m_fade->setEndValue(target);
    m_fade->start();
}

void HandoffBannerButton::enterEvent(QEnterEvent*)
{
    m_hovering = true;
    fadeTo(1);
}

void HandoffBannerButton::leaveEvent(QEvent*)
{
    m_hovering = false;
    fadeTo(0);
}

void HandoffBannerButton::paintEvent(QPaintEvent*)
{
    const Look& look = m_theme.look();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF area(rect());
    const double radius = look.pt(6);
    QPainterPath shape;
    shape.addRoundedRect(area, radius, radius);
    painter.fillPath(shape, fill());
    if (!m_primary) {
        const double line = look.pt(0.5);
        painter.setPen(QPen(Look::grey(252, 0.102), line));
        painter.drawRoundedRect(area.adjusted(line / 2, line / 2, -line / 2, -line / 2), radius, radius);
    }
    painter.setPen(Look::grey(m_primary ? 20 : 252));
    painter.setFont(look.font(12));
    painter.drawText(rect(), Qt::AlignCenter, text());
}

HandoffBanner::HandoffBanner(ComputerStore& computers, Theme& theme, WindowState& window, QString agentId,
                             QString name, QString instruction, QWidget* parent)
    : QWidget(parent), m_computers(computers), m_theme(theme), m_window(window), m_agentId(std::move(agentId)),
      m_text(textFor(name, instruction))
{
    setObjectName(QStringLiteral("handoffBanner"));
    setToolTip(m_text);
    setAccessibleName(m_text);
    m_skip = new HandoffBannerButton(theme, tr("Skip this step"), false, this);
    m_done = new HandoffBannerButton(theme, tr("I'm done, continue"), true, this);
    connect(m_skip, &QAbstractButton::clicked, this, &HandoffBanner::skipStep);
    connect(m_done, &QAbstractButton::clicked, this, &HandoffBanner::finishStep);
    connect(&theme, &Theme::lookChanged, this, [this] {
        updateGeometry();
        update();
    });
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

QString HandoffBanner::textFor(const QString& name, const QString& instruction)
{
    if (!instruction.trimmed().isEmpty())
        return instruction;
    return tr("%1 needs you").arg(name);
}

void HandoffBanner::skipStep()
{
    answer(true);
}

void HandoffBanner::finishStep()
{
    answer(false);
}

void HandoffBanner::answer(bool dismissed)
{
    // The call goes on its own; the view closes at once.
    runDetached(m_computers.handBackZezidudBox(m_agentId, dismissed));
    m_window.closeComputer();
}

int HandoffBanner::textWidth(int width) const
{
    const Look& look = m_theme.look();
    const int buttons = m_skip->sizeHint().width() + m_done->sizeHint().width() + look.px(handoffButtonGap);
    return std::max(0, width - look.px(handoffPadLeading) - look.px(handoffPadTrailing) - look.px(handoffGap)
                           - buttons);
}

QStringList HandoffBanner::lines(int width) const
{
    const QFont font = m_theme.look().font(13);
    const QFontMetrics metrics(font);
    // Single lines of the text as the user wrote them flow together.
    QString flat = m_text;
    flat.replace(u'\n', u' ');
    QTextLayout layout(flat, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    QStringList out;
    QTextLine first = layout.createLine();
    if (first.isValid()) {
        first.setLineWidth(width);
        out << flat.mid(first.textStart(), first.textLength());
        const QString rest = flat.mid(first.textStart() + first.textLength());
        if (!rest.isEmpty())
            out << metrics.elidedText(rest, Qt::ElideRight, width);
    }
    layout.endLayout();
    return out;
}

QSize HandoffBanner::sizeHint() const
{
    const int w = std::max(400, width());
    return {w, heightForWidth(w)};
}

int HandoffBanner::heightForWidth(int width) const
{
    const Look& look = m_theme.look();
    const int textLines = std::max<qsizetype>(1, lines(textWidth(width)).size());
    const int content = std::max(look.px(handoffLineHeight) * textLines, m_done->sizeHint().height());
    return content + look.px(handoffPadTop) + look.px(handoffPadBottom);
}

void HandoffBanner::resizeEvent(QResizeEvent*)
{
    const Look& look = m_theme.look();
    const QSize done = m_done->sizeHint();
    const QSize skip = m_skip->sizeHint();
    const int right = width() - look.px(handoffPadTrailing);
    const int y = (height() - done.height()) / 2;
    m_done->setGeometry(right - done.width(), y, done.width(), done.height());
    m_skip->setGeometry(right - done.width() - look.px(handoffButtonGap) - skip.width(), y, skip.width(),
                        skip.height());
}

void HandoffBanner::paintEvent(QPaintEvent*)
{
    const Look& look = m_theme.look();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), look.pt(10), look.pt(10));
    painter.fillPath(shape, ComputerPalette::handoffFill());
    painter.setFont(look.font(13));
    painter.setPen(ComputerPalette::handoffText());
    const int w = textWidth(width());
    const QStringList shown = lines(w);
    const int lineHeight = look.px(handoffLineHeight);
    int y = (height() - lineHeight * int(shown.size())) / 2;
    for (const QString& line : shown) {
        painter.drawText(QRect(look.px(handoffPadLeading), y, w, lineHeight), Qt::AlignLeft | Qt::AlignVCenter,
                         line);
        y += lineHeight;
    }
}

} // namespace pelmar

#include "private/moc_HandoffBanner.cpp"
