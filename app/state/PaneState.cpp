#include "app/state/PaneState.h"

#include "app/state/SidebarLayout.h"
#include "core/agents/Agent.h"
#include "core/base/Clock.h"
#include "core/base/Detach.h"
#include "core/routines/RoutineTestRuns.h"

#include <QSettings>

#include <cmath>

namespace pelmar {

PaneState::PaneState(QSettings& settings, Sleeper& sleeper, QObject* parent)
    : QObject(parent), m_settings(settings), m_sleeper(sleeper),
      m_runBlocks(std::make_unique<RoutineTestRuns>(sleeper))
{
    m_open = settings.value(openKey, false).toBool();
    m_width = storedWidth(settings.value(widthKey));
    m_tookSidebar = settings.value(tookSidebarKey, false).toBool();
    m_contentAlive = m_open;
}

PaneState::~PaneState()
{
    cancelLingering();
}

QEasingCurve PaneState::curve()
{
    QEasingCurve curve(QEasingCurve::BezierSpline);
    curve.addCubicBezierSegment(QPointF(0.22, 1.0), QPointF(0.36, 1.0), QPointF(1.0, 1.0));
    return curve;
}

double PaneState::storedWidth(const QVariant& value)
{
    bool ok = false;
    const double width = value.toDouble(&ok);
    if (!value.isValid() || !ok || !std::isfinite(width) || !(width > 0))
        return defaultWidth;
    return std::clamp(width, minWidth, maxWidth);
}

// --- Stored and tracked values ----------------------------------------------------------

void PaneState::setOpen(bool open)
{
    m_settings.setValue(openKey, open);
    if (m_open == open)
        return;
    m_open = open;
    Q_EMIT isOpenChanged();
}

void PaneState::setWidth(double width)
{
    // Whole points, halves away from zero.
    m_settings.setValue(widthKey, std::round(width));
    if (m_width == width)
        return;
    m_width = width;
    Q_EMIT widthChanged();
}

void PaneState::setTookSidebar(bool took)
{
    m_settings.setValue(tookSidebarKey, took);
    if (m_tookSidebar == took)
        return;
    m_tookSidebar = took;
    Q_EMIT tookSidebarChanged();
}

void PaneState::setSection(Section section)
{
    if (section != Section::routines) {
        m_routineEditor = nullptr;
        Q_EMIT editorsChanged();
    }
    if (m_section == section)
        return;
    m_section = section;
    Q_EMIT sectionChanged();
}

void PaneState::setContentAlive(bool alive)
{
    if (m_contentAlive == alive)
        return;
    m_contentAlive = alive;
    Q_EMIT contentAliveChanged();
}

void PaneState::setVisible(bool visible)
{
    if (m_visible == visible)
        return;
    m_visible = visible;
    Q_EMIT isVisibleChanged();
}

void PaneState::setDragWidth(const std::optional<double>& width)
{
    if (m_dragWidth == width)
        return;
    m_dragWidth = width;
    Q_EMIT dragWidthChanged();
}

void PaneState::setDragCloses(bool closes)
{
    if (m_dragCloses == closes)
        return;
    m_dragCloses = closes;
    Q_EMIT dragClosesChanged();
}

void PaneState::setRequest(const std::optional<Request>& request)
{
    if (m_request == request)
        return;
    m_request = request;
    Q_EMIT requestChanged();
}

void PaneState::setRoutineRequest(const std::optional<QString>& routineId)
{
    if (m_routineRequest == routineId)
        return;
    m_routineRequest = routineId;
    Q_EMIT routineRequestChanged();
}

void PaneState::setFlight(const std::optional<OpenFlight>& flight)
{
    if (m_flight == flight)
        return;
    m_flight = flight;
    Q_EMIT flightChanged();
}

void PaneState::setGrew(const std::optional<Growth>& grew)
{
    m_grew = grew;
    Q_EMIT grewChanged();
}

void PaneState::setAvatarEditor(AvatarEditorHandle* editor)
{
    if (m_avatarEditor == editor)
        return;
    m_avatarEditor = editor;
    Q_EMIT editorsChanged();
}

void PaneState::setRoutineEditor(RoutineEditorHandle* editor)
{
    if (m_routineEditor == editor)
        return;
    m_routineEditor = editor;
    Q_EMIT editorsChanged();
}

void PaneState::setWindowOps(std::unique_ptr<WindowOps> ops)
{
    m_windowOps = std::move(ops);
}

// --- Opening and closing ----------------------------------------------------------------

void PaneState::openingStep(SidebarLayout& layout)
{
    if (layout.isCollapsed()) {
        setTookSidebar(false);
    } else {
        setTookSidebar(true);
        layout.setCollapsed(true);
    }
    setOpen(true);
}

void PaneState::closingStep(SidebarLayout& layout)
{
    setOpen(false);
    if (m_tookSidebar && layout.isCollapsed())
        layout.setCollapsed(false);
    setTookSidebar(false);
}

void PaneState::cancelLingering()
{
    if (m_lingering)
        m_lingering->cancel();
}

void PaneState::open(Section section, SidebarLayout& layout)
{
    cancelLingering();
    if (!m_open)
        setFlight(std::nullopt);
    setSection(section);
    setContentAlive(true);
    if (!m_visible)
        growWindow();
    if (!m_open)
        openingStep(layout);
}

void PaneState::wantKeyboard(Section page)
{
    m_keyboardWanted = page;
    Q_EMIT keyboardWantedChanged();
}

void PaneState::close(SidebarLayout& layout)
{
    m_keyboardWanted.reset();
    closeAvatarEditor();
    if (!m_open)
        return;
    closingStep(layout);
    cancelLingering();
    m_lingering = CancelToken();
    runDetached(linger(QPointer<PaneState>(this), m_sleeper, *m_lingering));
}

QCoro::Task<> PaneState::linger(QPointer<PaneState> self, Sleeper& sleeper, CancelToken token)
{
    try {
        auto wait = sleeper.sleep(teardownDelay, token);
        co_await std::move(wait);
    } catch (...) {
        co_return;
    }
    if (!self || token.isCancelled() || self->m_open)
        co_return;
    self->undoGrowth();
    self->setContentAlive(false);
    self->setSection(Section::profile);
    self->setFlight(std::nullopt);
}

void PaneState::toggle(SidebarLayout& layout)
{
    if (m_open)
        close(layout);
    else
        open(m_section, layout);
}

void PaneState::toggleProfile(SidebarLayout& layout)
{
    if (m_visible)
        close(layout);
    else
        open(Section::profile, layout);
}

void PaneState::showFlight(const QString& key, const FlightOffer& offer, const QString& agentId,
                           SidebarLayout& layout)
{
    if (m_open && m_flight && m_flight->key == key) {
        close(layout);
        return;
    }
    cancelLingering();
    setFlight(OpenFlight{key, offer, agentId});
    setContentAlive(true);
    if (!m_open)
        openingStep(layout);
}

void PaneState::agentChanged(const std::optional<QString>& agentId)
{
    closeAvatarEditor();
    m_routineEditor = nullptr;
    Q_EMIT editorsChanged();
    if (m_request && agentId && *agentId == m_request->agentId) {
        setSection(m_request->section);
    } else {
        setSection(Section::profile);
        setRoutineRequest(std::nullopt);
    }
    m_request.reset();
    Q_EMIT requestChanged();
}

void PaneState::toggleAvatarEditor(const Agent& agent)
{
    if (m_avatarEditor && m_avatarEditor->agentId() == agent.id) {
        closeAvatarEditor();
        return;
    }
    if (!m_avatarEditorMaker)
        return;
    AvatarEditorHandle* editor = m_avatarEditorMaker(agent);
    if (editor)
        editor->setAgentId(agent.id);
    setAvatarEditor(editor);
}

void PaneState::closeAvatarEditor()
{
    if (AvatarEditorHandle* editor = m_avatarEditor)
        editor->markClosed();
    m_avatarEditor = nullptr;
    Q_EMIT editorsChanged();
}

// --- The edge ---------------------------------------------------------------------------

void PaneState::drag(double translation, double windowWidth, double sidebarWidth)
{
    if (!m_dragStart)
        m_dragStart = m_width;
    const double proposed = *m_dragStart - translation;
    if (proposed < closeBelow) {
        setDragCloses(true);
        setDragWidth(minWidth);
        return;
    }
    setDragCloses(false);
    const double room = std::max(std::min(windowWidth - chatMin - sidebarWidth, maxWidth), minWidth);
    setDragWidth(std::max(std::min(room, proposed), minWidth));
}

void PaneState::endDrag()
{
    setDragWidth(std::nullopt);
    setDragCloses(false);
    m_dragStart.reset();
}

// --- The window -------------------------------------------------------------------------

QRectF PaneState::widened(QRectF frame, double width) const
{
    frame.setWidth(width);
    if (const std::optional<QRectF> visible = m_windowOps->available()) {
        frame.setWidth(std::min(frame.width(), visible->width()));
        if (frame.right() > visible->right())
            frame.moveLeft(std::max(visible->left(), visible->right() - frame.width()));
    }
    return frame;
}

void PaneState::growWindow()
{
    if (!m_windowOps)
        return;
    const std::optional<QRectF> frame = m_windowOps->frame();
    if (!frame || m_windowOps->isFullScreen())
        return;
    const double shortfall = m_width + railAndChat - frame->width();
    if (shortfall <= 0)
        return;
    const QRectF next = widened(*frame, frame->width() + shortfall);
    if (next.width() > frame->width()) {
        m_windowOps->setFrame(next);
        setGrew(Growth{next.width() - frame->width(), next.width()});
    }
}

void PaneState::undoGrowth()
{
    if (m_grew && m_windowOps) {
        if (const std::optional<QRectF> frame = m_windowOps->frame();
            frame && std::abs(frame->width() - m_grew->widthAfter) <= 2) {
            QRectF back = *frame;
            back.setWidth(frame->width() - m_grew->by);
            m_windowOps->setFrame(back);
        }
    }
    setGrew(std::nullopt);
}

void PaneState::widenForSidebar(SidebarLayout& layout)
{
    if (!m_visible || !layout.isCollapsed() || !m_windowOps)
        return;
    const std::optional<QRectF> frame = m_windowOps->frame();
    if (!frame || m_windowOps->isFullScreen())
        return;
    const double shortfall = layout.expandedWidth() + chatMin + m_width - frame->width();
    if (shortfall <= 0)
        return;
    m_windowOps->setFrame(widened(*frame, frame->width() + shortfall));
}

} // namespace pelmar

#include "moc_PaneState.cpp"
