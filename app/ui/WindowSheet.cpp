#include "app/ui/WindowSheet.h"

#include "app/ui/AccessibleRoles.h"
#include "app/ui/DialogKeyboard.h"
#include "app/ui/FocusReturn.h"
#include "app/ui/FocusRing.h"

#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QMainWindow>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <utility>

namespace pelmar {

namespace {

// Where a sheet of this window lies: the content under the menu bar.
QWidget* windowSheetContent(QWidget* sheet)
{
    QWidget* parent = sheet->parentWidget();
    if (!parent)
        return nullptr;
    QWidget* top = parent->window();
    if (auto* main = qobject_cast<QMainWindow*>(top); main && main->centralWidget())
        return main->centralWidget();
    return top;
}

} // namespace

WindowSheet::WindowSheet(QWidget* sheet, std::function<void()> pressed)
    : QWidget(windowSheetContent(sheet)), m_sheet(sheet), m_content(parentWidget()), m_pressed(std::move(pressed))
{
    setObjectName(QStringLiteral("windowSheet"));
    hide();
    if (!m_content) {
        // No window to lie in: the sheet stays a window of its own.
        setParent(sheet);
        return;
    }
    setFocusPolicy(Qt::NoFocus);
    FocusReturn::markHolder(this);
    // A sub-window keeps Tab among its own controls.
    sheet->setParent(this, Qt::SubWindow);
    sheet->installEventFilter(this);
    m_content->installEventFilter(this);
    connect(sheet, &QObject::destroyed, this, &QObject::deleteLater);
    // Qt moves the keys without telling the sheet: a control of a sheet not
    // shown yet takes them at once when it asks (the window is active), and
    // a sheet that hides while it holds them has them handed on to the next
    // control in the window's chain before it hears of its own hiding. Both
    // are seen here, so the keys still go back where they were.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget* old, QWidget* now) {
        if (!m_sheet)
            return;
        auto inSheet = [this](const QWidget* widget) {
            return widget && (widget == m_sheet || m_sheet->isAncestorOf(widget));
        };
        if (isVisible()) {
            if (!m_sheet->isVisible() && inSheet(old))
                m_heldOnHide = true;
        } else if (inSheet(now) && !inSheet(old)) {
            m_beforeShow = old;
        }
    });
}

WindowSheet::~WindowSheet() = default;

void WindowSheet::place()
{
    if (!m_content || !m_sheet)
        return;
    setGeometry(m_content->rect());
    const QSize size = m_sheet->size();
    m_sheet->move(std::max(0, (width() - size.width()) / 2), std::max(0, (height() - size.height()) / 3));
    update();
}

bool WindowSheet::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_sheet) {
        switch (event->type()) {
        case QEvent::ShowToParent: {
            // The window's focus, whether or not the window is active now.
            QWidget* focus = window()->focusWidget();
            const bool inside = focus && (focus == m_sheet || m_sheet->isAncestorOf(focus));
            m_before = inside ? m_beforeShow.data() : focus;
            m_beforeByKeys = FocusRing::instance() && FocusRing::instance()->keyboardMode();
            m_beforeShow = nullptr;
            place();
            show();
            raise();
            // A dialog to assistive technology, under its title, as the
            // window it stands for would be.
            if (m_sheet->accessibleName().isEmpty())
                m_sheet->setAccessibleName(m_sheet->windowTitle());
            AccessibleRoles::markDialog(m_sheet, true);
            // The keys are the sheet's while it shows, as a window's would
            // be: its first control takes them.
            focus = window()->focusWidget();
            if (!focus || (focus != m_sheet && !m_sheet->isAncestorOf(focus))) {
                QWidget* first = m_sheet;
                for (QWidget* at = m_sheet->nextInFocusChain(); at && at != m_sheet; at = at->nextInFocusChain()) {
                    if (m_sheet->isAncestorOf(at) && DialogKeyboard::isStop(at) && !FocusReturn::neverReturn(at)) {
                        first = at;
                        break;
                    }
                }
                first->setFocus(Qt::OtherFocusReason);
            }
            break;
        }
        case QEvent::HideToParent: {
            QWidget* focus = window()->focusWidget();
            const bool inside =
                std::exchange(m_heldOnHide, false) || (focus && (focus == m_sheet || m_sheet->isAncestorOf(focus)));
            hide();
            // Back where the keys were before the sheet came.
            if (inside && m_before && m_before->isVisible() && FocusReturn::mayReturn(m_before, m_beforeByKeys)) {
                FocusReturn::noteReturning(m_before);
                m_before->setFocus(Qt::OtherFocusReason);
            }
            m_before = nullptr;
            break;
        }
        case QEvent::Resize:
            place();
            break;
        default:
            break;
        }
    } else if (watched == m_content && event->type() == QEvent::Resize && m_sheet) {
        place();
    }
    return false;
}

void WindowSheet::paintEvent(QPaintEvent*)
{
    if (!m_sheet)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The window under the sheet recedes.
    painter.fillRect(rect(), QColor(0, 0, 0, 60));
    // A soft shadow around the sheet, darker near its edge.
    const QRectF card = QRectF(m_sheet->geometry());
    constexpr int rings = 12;
    for (int ring = rings; ring >= 1; --ring) {
        QPainterPath path;
        const QRectF around = card.adjusted(-ring, -ring + 3, ring, ring + 3);
        path.addRoundedRect(around, ring + 2, ring + 2);
        painter.fillPath(path, QColor(0, 0, 0, 6));
    }
    // A hairline in the look's ink, so a dark sheet stands out from the
    // dark window too.
    QColor edge = palette().color(QPalette::WindowText);
    edge.setAlphaF(0.16);
    painter.setPen(QPen(edge, 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(card.adjusted(-0.5, -0.5, 0.5, 0.5));
}

void WindowSheet::mousePressEvent(QMouseEvent* event)
{
    event->accept();
    if ((event->button() == Qt::LeftButton || event->button() == Qt::RightButton) && m_pressed)
        m_pressed();
}

void WindowSheet::mouseReleaseEvent(QMouseEvent* event)
{
    event->accept();
}

void WindowSheet::mouseDoubleClickEvent(QMouseEvent* event)
{
    event->accept();
}

void WindowSheet::wheelEvent(QWheelEvent* event)
{
    event->accept();
}

void WindowSheet::keyPressEvent(QKeyEvent* event)
{
    // What the sheet leaves goes no further than its layer.
    event->accept();
}

} // namespace pelmar

#include "moc_WindowSheet.cpp"
