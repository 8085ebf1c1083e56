#include "app/routines/private/Pills.h"

#include "app/ui/Icons.h"
#include "app/ui/Theme.h"
#include "core/routines/RoutineWords.h"

#include <QFontMetricsF>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace pelmar {

namespace PillColours {

QColor fill(const Look& look, bool hovering)
{
    if (hovering)
        return look.washHover();
    return look.rowHighlight();
}

QColor wash(const Look& look)
{
    return look.rowHighlight();
}

} // namespace PillColours

namespace {

// The rounded pill shape with its grey fill and an inner outline.
void pillsPaintFace(QPainter& p, const QRectF& rect, const Look& look, bool hovering, qreal border)
{
    p.setRenderHint(QPainter::Antialiasing);
    const qreal radius = look.pt(6);
    p.setPen(Qt::NoPen);
    p.setBrush(PillColours::fill(look, hovering));
    p.drawRoundedRect(rect, radius, radius);
    const qreal line = look.pt(0.5);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(look.ink(border), line));
    p.drawRoundedRect(rect.adjusted(line / 2, line / 2, -line / 2, -line / 2), radius, radius);
}

} // namespace

// --- Word ---------------------------------------------------------------

Word::Word(Theme& theme, QString text, QWidget* parent, qreal points)
    : QWidget(parent), m_theme(theme), m_text(std::move(text)), m_points(points)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    followLook(theme, this, [this](const Look&) {
        updateGeometry();
        update();
    });
}

QSize Word::sizeHint() const
{
    const Look& look = m_theme.look();
    const QFontMetricsF metrics(look.font(m_points));
    return QSize(int(std::ceil(metrics.horizontalAdvance(m_text))), int(std::ceil(metrics.height())));
}

void Word::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const Look& look = m_theme.look();
    p.setFont(look.font(m_points));
    p.setPen(look.ink(0.6));
    p.drawText(rect(), Qt::AlignVCenter | Qt::AlignLeft, m_text);
}

// --- PillButton -----------------------------------------------------------

PillButton::PillButton(Theme& theme, QString text, QString label, qreal border, Open open, QWidget* parent)
    : HandButton(parent), m_theme(theme), m_text(std::move(text)), m_label(std::move(label)), m_border(border),
      m_open(std::move(open))
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(m_label);
    setAccessibleDescription(m_text);
    m_spot.setView(this);
    connect(this, &QAbstractButton::clicked, this, [this] {
        // The menu opens once the press is over, so that what the menu
        // changes may rebuild the sentence this pill stands in.
        const QRect rect = m_spot.rectInWindow();
        QPointer<PillButton> self(this);
        QTimer::singleShot(0, [self, rect] {
            if (!self)
                return;
            const Open open = self->m_open;
            if (open)
                open(rect);
        });
    });
    followLook(theme, this, [this](const Look&) {
        updateGeometry();
        update();
    });
}

void PillButton::press()
{
    if (const Open open = m_open)
        open(m_spot.rectInWindow());
}

void PillButton::setPillText(const QString& text)
{
    if (m_text == text)
        return;
    m_text = text;
    setAccessibleDescription(text);
    updateGeometry();
    update();
}

QSize PillButton::sizeHint() const
{
    const Look& look = m_theme.look();
    const QFontMetricsF metrics(look.font(13));
    const qreal text = metrics.horizontalAdvance(m_text);
    const qreal width = look.pt(6) + text + (m_text.isEmpty() ? 0 : look.pt(4)) + look.pt(10) + look.pt(6);
    return QSize(int(std::ceil(width)), look.px(26));
}

void PillButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const Look& look = m_theme.look();
    pillsPaintFace(p, QRectF(rect()), look, m_hovering, m_border);
    p.setFont(look.font(13));
    p.setPen(look.ink());
    const qreal chevron = look.pt(10);
    const QRectF textRect(look.pt(6), 0, width() - look.pt(6) * 2 - chevron - (m_text.isEmpty() ? 0 : look.pt(4)),
                          height());
    p.drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft, m_text);
    const QRectF mark(width() - look.pt(6) - chevron, (height() - chevron) / 2, chevron, chevron);
    Icons::paint(p, mark.adjusted(look.pt(1), look.pt(1), -look.pt(1), -look.pt(1)), u"chevron.down", look.ink(0.6));
}

void PillButton::enterEvent(QEnterEvent* event)
{
    m_hovering = true;
    update();
    HandButton::enterEvent(event);
}

void PillButton::leaveEvent(QEvent* event)
{
    m_hovering = false;
    update();
    HandButton::leaveEvent(event);
}

MenuPill::MenuPill(Theme& theme, QString text, QString label, Open open, QWidget* parent)
    : PillButton(theme, std::move(text), std::move(label), 0.1, std::move(open), parent)
{
}

// --- TimePill ---------------------------------------------------------------

ChoicePill<int>::Options TimePill::options(RoutineSchedule::Time time)
{
    ChoicePill<int>::Options options;
    for (int minutes : RoutineSchedule::minuteOfDayChoices(time.hour * 60 + time.minute))
        options.append({minutes, RoutineWords::timeText(minutes / 60, minutes % 60)});
    return options;
}

ChoicePill<int>* TimePill::make(Theme& theme, RoutineSchedule::Time time,
                                std::function<void(RoutineSchedule::Time)> change, QWidget* parent)
{
    return new ChoicePill<int>(theme, tr("Time"), options(time), {}, time.hour * 60 + time.minute,
                               [change](int minutes) {
                                   if (change)
                                       change(RoutineSchedule::Time{minutes / 60, minutes % 60});
                               },
                               parent);
}

// --- PillField --------------------------------------------------------------

PillField::PillField(Theme& theme, QString label, QString placeholder, QString value, bool autofocus, qreal line,
                     std::function<void(QString)> change, std::function<void()> commit, QWidget* parent)
    : QLineEdit(parent), m_theme(theme), m_line(line), m_autofocus(autofocus), m_change(std::move(change)),
      m_commit(std::move(commit))
{
    setFrame(false);
    setAttribute(Qt::WA_MacShowFocusRect, false);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(label);
    setPlaceholderText(placeholder);
    setText(value);
    connect(this, &QLineEdit::textEdited, this, [this](const QString& text) {
        updateGeometry();
        if (const auto change = m_change)
            change(text);
    });
    connect(this, &QLineEdit::textChanged, this, [this] { updateGeometry(); });
    followLook(theme, this, [this](const Look&) { restyle(); });
}

void PillField::restyle()
{
    const Look& look = m_theme.look();
    setFont(look.font(13));
    setTextMargins(look.px(6), 0, look.px(6), 0);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Base, Qt::transparent);
    palette.setColor(QPalette::Text, look.ink());
    palette.setColor(QPalette::PlaceholderText, look.ink(0.4));
    setPalette(palette);
    updateGeometry();
    update();
}

void PillField::setValue(const QString& value)
{
    if (text() != value)
        setText(value);
}

void PillField::setLine(qreal line)
{
    m_line = line;
    updateGeometry();
}

QSize PillField::sizeHint() const
{
    const Look& look = m_theme.look();
    const QFontMetricsF metrics(look.font(13));
    const QString shown = text().isEmpty() ? placeholderText() : text();
    const qreal width = std::min(std::max(std::ceil(metrics.horizontalAdvance(shown)) + look.pt(16), look.pt(72)),
                                 std::max(m_line, 0.0));
    return QSize(int(std::floor(width)), look.px(26));
}

void PillField::paintEvent(QPaintEvent* event)
{
    {
        QPainter p(this);
        pillsPaintFace(p, QRectF(rect()), m_theme.look(), m_hovering, 0.1);
    }
    QLineEdit::paintEvent(event);
}

void PillField::focusOutEvent(QFocusEvent* event)
{
    QLineEdit::focusOutEvent(event);
    if (const auto commit = m_commit)
        commit();
}

void PillField::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        clearFocus();
        event->accept();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void PillField::enterEvent(QEnterEvent* event)
{
    m_hovering = true;
    update();
    QLineEdit::enterEvent(event);
}

void PillField::leaveEvent(QEvent* event)
{
    m_hovering = false;
    update();
    QLineEdit::leaveEvent(event);
}

void PillField::showEvent(QShowEvent* event)
{
    QLineEdit::showEvent(event);
    if (m_shown)
        return;
    m_shown = true;
    if (m_autofocus) {
        QPointer<PillField> self(this);
        QTimer::singleShot(0, this, [self] {
            if (self)
                self->setFocus(Qt::OtherFocusReason);
        });
    }
}

// --- Small buttons ----------------------------------------------------------

SmallIconButton::SmallIconButton(Theme& theme, QString symbol, QString label, QWidget* parent)
    : HandButton(parent), m_theme(theme), m_symbol(std::move(symbol))
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(label);
    followLook(theme, this, [this](const Look&) { update(); });
}

QSize SmallIconButton::sizeHint() const
{
    const int side = m_theme.look().px(24);
    return {side, side};
}

void SmallIconButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const Look& look = m_theme.look();
    if (m_hovering) {
        p.setPen(Qt::NoPen);
        p.setBrush(PillColours::wash(look));
        p.drawRoundedRect(QRectF(rect()), look.pt(6), look.pt(6));
    }
    const qreal side = look.pt(10);
    Icons::paint(p, QRectF((width() - side) / 2, (height() - side) / 2, side, side), m_symbol, look.ink(0.6));
}

void SmallIconButton::enterEvent(QEnterEvent* event)
{
    m_hovering = true;
    update();
    HandButton::enterEvent(event);
}

void SmallIconButton::leaveEvent(QEvent* event)
{
    m_hovering = false;
    update();
    HandButton::leaveEvent(event);
}

SmallTextButton::SmallTextButton(Theme& theme, QString title, QWidget* parent)
    : HandButton(parent), m_theme(theme)
{
    setText(title);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(title);
    followLook(theme, this, [this](const Look&) {
        updateGeometry();
        update();
    });
}

qreal SmallTextButton::rowWidth(const Look& look, const QString& title)
{
    return look.pt(16) + look.pt(4) + QFontMetricsF(look.font(12)).horizontalAdvance(title);
}

void SmallTextButton::paintRow(QPainter& p, const QRectF& rect, const Look& look, const QString& title,
                               const QColor& colour)
{
    const qreal mark = look.pt(16);
    const QRectF plus(rect.left(), rect.center().y() - mark / 2, mark, mark);
    Icons::paint(p, plus.adjusted(look.pt(3), look.pt(3), -look.pt(3), -look.pt(3)), u"plus", colour);
    p.setFont(look.font(12));
    p.setPen(colour);
    p.drawText(QRectF(plus.right() + look.pt(4), rect.top(), rect.width() - mark - look.pt(4), rect.height()),
               Qt::AlignVCenter | Qt::AlignLeft, title);
}

QSize SmallTextButton::sizeHint() const
{
    const Look& look = m_theme.look();
    return QSize(int(std::ceil(rowWidth(look, text()) + look.pt(12))), look.px(24));
}

void SmallTextButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const Look& look = m_theme.look();
    if (m_hovering) {
        p.setPen(Qt::NoPen);
        p.setBrush(PillColours::wash(look));
        p.drawRoundedRect(QRectF(rect()), look.pt(6), look.pt(6));
    }
    paintRow(p, QRectF(rect()).adjusted(look.pt(6), 0, -look.pt(6), 0), look, text(), look.ink());
}

void SmallTextButton::enterEvent(QEnterEvent* event)
{
    m_hovering = true;
    update();
    HandButton::enterEvent(event);
}

void SmallTextButton::leaveEvent(QEvent* event)
{
    m_hovering = false;
    update();
    HandButton::leaveEvent(event);
}

} // namespace pelmar

#include "private/moc_Pills.cpp"
