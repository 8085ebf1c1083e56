#include "app/ui/FocusRing.h"

#include "app/ui/Theme.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QPointer>
#include <QWidget>
#include <QtMath>

namespace pelmar {

namespace {

const char* const ownRingProperty = "pelmarOwnFocusRing";

FocusRing* focusRingInstance = nullptr;

// The frame a control's ring goes around, kept as the control's child so it
// goes with the control. Found by its name: it has no meta-object of its own.
class RingFrame final : public QObject {
public:
    RingFrame(QWidget* control, QWidget* frame, qreal radius) : QObject(control), frame(frame), radius(radius)
    {
        setObjectName(name());
    }

    static QString name() { return QStringLiteral("pelmarRingFrame"); }

    static RingFrame* of(const QWidget* control)
    {
        QObject* found = control ? control->findChild<QObject*>(name(), Qt::FindDirectChildrenOnly) : nullptr;
        return static_cast<RingFrame*>(found);
    }

    QPointer<QWidget> frame;
    qreal radius;
};

// The ring, drawn over the control in its window. It never takes the
// pointer and has nothing to say to assistive technology.
class RingWidget final : public QWidget {
public:
    RingWidget(Theme& theme, QWidget* window) : QWidget(window), m_theme(theme)
    {
        setObjectName(QStringLiteral("focusRing"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        setAttribute(Qt::WA_TranslucentBackground);
        setFocusPolicy(Qt::NoFocus);
        setAccessibleName(QString());
    }

    // The ring's rectangle in this widget and its corner radius.
    void setRing(const QRect& ring, qreal radius)
    {
        m_ringRect = ring;
        m_radius = radius;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        m_theme.look().paintFocusRing(painter, m_ringRect, m_radius);
    }

private:
    Theme& m_theme;
    QRect m_ringRect;
    qreal m_radius = 0;
};

bool movesFocus(const QKeyEvent& key)
{
    switch (key.key()) {
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
    case Qt::Key_F6:
        return true;
    default:
        return false;
    }
}

// A key that does something (runs a command, answers, closes) rather than
// type or move the caret: its result may put the focus somewhere new. A
// space typed into text is text.
bool acts(const QKeyEvent& key)
{
    switch (key.key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Escape:
        return true;
    case Qt::Key_Space: {
        const QWidget* focus = QApplication::focusWidget();
        return !(focus && focus->testAttribute(Qt::WA_InputMethodEnabled));
    }
    case Qt::Key_Control:
    case Qt::Key_Alt:
    case Qt::Key_Meta:
    case Qt::Key_Shift:
    case Qt::Key_AltGr:
        return false;
    default:
        return key.modifiers().testAnyFlags(Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    }
}

void repaintView(QWidget* widget)
{
    if (!widget)
        return;
    widget->update();
    if (auto* area = qobject_cast<QAbstractScrollArea*>(widget))
        area->viewport()->update();
}

} // namespace

FocusRing::FocusRing(Theme& theme, QObject* parent) : QObject(parent), m_theme(theme)
{
    focusRingInstance = this;
    qApp->installEventFilter(this);
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget* old, QWidget* now) {
        if (old && old->property(ownRingProperty).toBool())
            repaintView(old);
        follow(now);
    });
    connect(&theme, &Theme::lookChanged, this, [this] { place(); });
}

FocusRing::~FocusRing()
{
    if (focusRingInstance == this)
        focusRingInstance = nullptr;
    delete m_ring.data();
}

FocusRing* FocusRing::instance()
{
    return focusRingInstance;
}

void FocusRing::drawOwnRing(QWidget* view)
{
    view->setProperty(ownRingProperty, true);
}

void FocusRing::ringAround(QWidget* control, QWidget* frame, qreal radius)
{
    delete RingFrame::of(control);
    new RingFrame(control, frame, radius);
}

QWidget* FocusRing::ringed(QWidget* control)
{
    const RingFrame* frame = RingFrame::of(control);
    return frame && frame->frame && frame->frame->isVisible() ? frame->frame.data() : control;
}

bool FocusRing::showsFor(const QWidget* view)
{
    return view && view->hasFocus() && focusRingInstance && focusRingInstance->m_keyboard;
}

QWidget* FocusRing::ring() const
{
    return m_ring;
}

QWidget* FocusRing::target() const
{
    return m_ring && m_ring->isVisible() ? m_target.data() : nullptr;
}

bool FocusRing::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::KeyPress: {
        m_lastPressKey = true;
        m_focusHidden = nullptr;
        const auto& key = *static_cast<QKeyEvent*>(event);
        if (movesFocus(key))
            setKeyboardMode(true);
        if (acts(key))
            m_keyActed = true;
        break;
    }
    case QEvent::FocusIn: {
        // The event passes the filters again on its way to the window and
        // the style; the control's own is the one that tells.
        if (watched != QApplication::focusWidget())
            break;
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        // Qt hands the focus on "by Tab" from a control that went out of
        // sight (a closed view's, a pressed End's): no key moved it.
        const bool handedOn = m_focusHidden && !m_focusHidden->isVisible();
        m_focusHidden = nullptr;
        // A view that opened or closed at a key sets the focus on purpose
        // where the person goes on from: the keyboard's too.
        if (!handedOn
            && (reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason
                || reason == Qt::ShortcutFocusReason || (reason == Qt::OtherFocusReason && m_keyActed)))
            setKeyboardMode(true);
        break;
    }
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
        m_lastPressKey = false;
        m_keyActed = false;
        setKeyboardMode(false);
        break;
    // The control or one of its ancestors moved (a scroll, a relayout).
    case QEvent::Hide:
        if (watched->isWidgetType()) {
            QWidget* focus = QApplication::focusWidget();
            auto* hidden = static_cast<QWidget*>(watched);
            if (focus && (hidden == focus || hidden->isAncestorOf(focus)))
                m_focusHidden = hidden;
        }
        Q_FALLTHROUGH();
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::Show:
        if (m_target && watched->isWidgetType()) {
            const auto* widget = static_cast<QWidget*>(watched);
            QWidget* ringedWidget = ringed(m_target);
            if (widget == m_target || widget->isAncestorOf(m_target) || widget == ringedWidget
                || widget->isAncestorOf(ringedWidget))
                place();
        }
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

void FocusRing::setKeyboardMode(bool on)
{
    if (m_keyboard == on)
        return;
    m_keyboard = on;
    QWidget* focus = QApplication::focusWidget();
    if (focus && focus->property(ownRingProperty).toBool())
        repaintView(focus);
    place();
}

void FocusRing::follow(QWidget* focus)
{
    if (m_target == focus)
        return;
    m_target = focus;
    if (focus && focus->property(ownRingProperty).toBool())
        repaintView(focus);
    place();
}

void FocusRing::place()
{
    QWidget* target = m_target;
    const bool shows = m_keyboard && target && target->isVisible() && target->window()
        && !target->property(ownRingProperty).toBool() && !target->isWindow();
    if (!shows) {
        if (m_ring)
            m_ring->hide();
        return;
    }
    QWidget* window = target->window();
    if (!m_ring || m_ring->parentWidget() != window) {
        delete m_ring.data();
        m_ring = new RingWidget(m_theme, window);
    }
    const Look& look = m_theme.look();
    const int margin = qCeil(look.pt(Look::focusRingGap + Look::focusRingWidth));
    QWidget* shape = ringed(target);
    const QRect own(shape->mapTo(window, QPoint(0, 0)), shape->size());
    // What the control's ancestors let show of it.
    QRect clip = window->rect();
    for (QWidget* up = shape->parentWidget(); up && up != window; up = up->parentWidget())
        clip &= QRect(up->mapTo(window, QPoint(0, 0)), up->size());
    const QRect outside = own.adjusted(-margin, -margin, margin, margin);
    const qreal side = std::min(own.width(), own.height());
    qreal corner = std::min(look.pt(8), side / 2);
    if (shape != target) {
        const qreal frameRadius = RingFrame::of(target)->radius;
        corner = std::min(frameRadius < 0 ? own.height() / 2.0 : look.pt(frameRadius), side / 2);
    }
    QRect ring;
    QRect area;
    qreal radius = corner + margin;
    if (clip.contains(outside)) {
        area = outside;
        ring = QRect(QPoint(0, 0), outside.size());
    } else {
        // No room around it: the ring goes just inside the control's edge.
        area = own & clip;
        ring = QRect(own.topLeft() - area.topLeft(), own.size());
        radius = corner;
    }
    if (area.isEmpty()) {
        m_ring->hide();
        return;
    }
    m_ring->setGeometry(area);
    static_cast<RingWidget*>(m_ring.data())->setRing(ring, radius);
    m_ring->show();
    m_ring->raise();
}

} // namespace pelmar

#include "moc_FocusRing.cpp"
