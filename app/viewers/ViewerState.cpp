#include "app/viewers/private/ViewerState.h"

#include "app/ui/Icons.h"
#include "app/ui/Spinner.h"

#include <QEnterEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace pelmar {

namespace {

// The symbol above the title, in a 32 pt square.
class ViewerStateSymbol final : public QWidget {
public:
    ViewerStateSymbol(QString symbol, QWidget* parent) : QWidget(parent), m_symbol(std::move(symbol)) {}
    Look look;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const qreal side = look.pt(26);
        const QRectF box(QPointF(0, 0), QSizeF(side, side));
        Icons::paint(painter, box.translated(rect().center() - box.center()), m_symbol, look.ink(0.4));
    }

private:
    QString m_symbol;
};

void viewerStateStyle(QLabel* label, const QFont& font, const QColor& colour)
{
    if (!label)
        return;
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
}

// A status text. A layout asks a wrapping text its height for the
// layout's own width; this one answers for the width it will have, at most
// its largest, so that its lines get their room.
class ViewerStateText final : public QLabel {
public:
    using QLabel::QLabel;
    int heightForWidth(int width) const override { return QLabel::heightForWidth(std::min(width, maximumWidth())); }
};

QLabel* viewerStateLabel(const QString& text, QWidget* parent, bool wraps = false)
{
    auto* label = new ViewerStateText(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(wraps);
    return label;
}

} // namespace

ViewerState::ViewerState(const Look& look, Fields fields, QWidget* action, QWidget* parent)
    : QWidget(parent), m_fields(std::move(fields))
{
    auto* column = new QVBoxLayout(this);
    column->addStretch(1);
    if (m_fields.loading) {
        m_loading = viewerStateLabel(*m_fields.loading, this);
        column->addWidget(m_loading, 0, Qt::AlignHCenter);
        if (m_fields.busy) {
            auto* wheel = new Spinner(this);
            wheel->setObjectName(QStringLiteral("viewerBusy"));
            wheel->setAccessibleName(*m_fields.loading);
            // Its room is kept while it waits, so the line doesn't move as
            // it comes.
            QSizePolicy policy = wheel->sizePolicy();
            policy.setRetainSizeWhenHidden(true);
            wheel->setSizePolicy(policy);
            wheel->hide();
            m_busy = wheel;
            column->addWidget(wheel, 0, Qt::AlignHCenter);
            QTimer::singleShot(busyDelayMs, wheel, &QWidget::show);
        }
        if (action) {
            action->setParent(this);
            action->hide();
        }
    } else {
        if (m_fields.symbol) {
            m_symbol = new ViewerStateSymbol(*m_fields.symbol, this);
            column->addWidget(m_symbol, 0, Qt::AlignHCenter);
        }
        auto* texts = new QVBoxLayout;
        texts->setSpacing(2);
        if (m_fields.title) {
            m_title = viewerStateLabel(*m_fields.title, this);
            texts->addWidget(m_title, 0, Qt::AlignHCenter);
        }
        if (m_fields.detail) {
            m_detail = viewerStateLabel(*m_fields.detail, this, true);
            texts->addWidget(m_detail, 0, Qt::AlignHCenter);
        }
        column->addLayout(texts);
        if (action) {
            m_action = action;
            action->setParent(this);
            column->addSpacing(2);
            column->addWidget(action, 0, Qt::AlignHCenter);
        }
    }
    column->addStretch(1);
    setLook(look);
}

void ViewerState::setLook(const Look& look)
{
    m_look = look;
    auto* column = static_cast<QVBoxLayout*>(layout());
    const int margin = look.px(32);
    column->setContentsMargins(margin, margin, margin, margin);
    column->setSpacing(look.px(10));
    viewerStateStyle(m_loading, look.font(12), look.ink(0.4));
    viewerStateStyle(m_title, look.font(13), look.ink(0.6));
    viewerStateStyle(m_detail, look.font(12), look.ink(0.4));
    if (m_detail)
        m_detail->setFixedWidth(look.px(420));
    if (m_busy) {
        m_busy->setFixedSize(look.px(18), look.px(18));
        static_cast<Spinner*>(m_busy)->setColour(look.ink(0.4));
    }
    if (m_symbol) {
        static_cast<ViewerStateSymbol*>(m_symbol)->look = look;
        m_symbol->setFixedSize(look.px(32), look.px(32));
    }
    update();
}

void ViewerState::paintEvent(QPaintEvent*) {}

ToolButton::ToolButton(const Look& look, QString symbol, QString label, Size size, QWidget* parent)
    : HandButton(parent), m_look(look), m_symbol(std::move(symbol)), m_size(size)
{
    setToolTip(label);
    setAccessibleName(label);
    // Tab reaches it (the hand button's policy); a click leaves the
    // keyboard where it was.
    setFixedSize(sizeHint());
}

void ToolButton::setLook(const Look& look)
{
    m_look = look;
    setFixedSize(sizeHint());
    update();
}

QSize ToolButton::sizeHint() const
{
    const int side = m_look.px(m_size == Size::head ? 24 : 20);
    return QSize(side, side);
}

void ToolButton::enterEvent(QEnterEvent* event)
{
    m_hovered = true;
    update();
    HandButton::enterEvent(event);
}

void ToolButton::leaveEvent(QEvent* event)
{
    m_hovered = false;
    update();
    HandButton::leaveEvent(event);
}

void ToolButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool head = m_size == Size::head;
    if (m_hovered && isEnabled()) {
        QPainterPath shape;
        const qreal radius = m_look.pt(head ? 6 : 4);
        shape.addRoundedRect(QRectF(rect()), radius, radius);
        painter.fillPath(shape, m_look.rowHighlight());
    }
    const qreal side = m_look.pt(head ? 12 : 11);
    const QRectF box(QPointF(0, 0), QSizeF(side, side));
    const QColor ink = m_look.ink(isEnabled() ? 0.6 : 0.25);
    Icons::paint(painter, box.translated(QRectF(rect()).center() - box.center()), m_symbol, ink);
}

} // namespace pelmar

#include "private/moc_ViewerState.cpp"
