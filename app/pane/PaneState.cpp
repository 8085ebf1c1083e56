/*
 * Holds the side pane's state and tells its watchers what changed. The setters return early on an
 * equal value, so a signal means a real change and a handler may set the same value again without
 * a loop. Opening, closing and toggling go through these setters, and the flight is kept when the
 * pane closes.
 */
#include "app/pane/PaneState.h"

namespace pelmar {

void PaneState::setOpen(bool open)
{
    if (m_open == open)
        return;
    m_open = open;
    Q_EMIT isOpenChanged();
}

void PaneState::setWidth(double width)
{
    if (m_width == width)
        return;
    m_width = width;
    Q_EMIT widthChanged();
}

void PaneState::setSection(Section section)
{
    if (m_section == section)
        return;
    m_section = section;
    Q_EMIT sectionChanged();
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

void PaneState::setRequest(const std::optional<Request>& request)
{
    if (m_request == request)
        return;
    m_request = request;
    Q_EMIT requestChanged();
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

void PaneState::open(Section section, SidebarLayout&)
{
    setSection(section);
    setOpen(true);
}

void PaneState::close(SidebarLayout&)
{
    closeAvatarEditor();
    setOpen(false);
}

void PaneState::closeAvatarEditor()
{
    // The editor is told while it is still the registered one; clearing the pointer first would
    // leave nothing to tell.
    if (AvatarEditorHandle* editor = m_avatarEditor)
        editor->markClosed();
    setAvatarEditor(nullptr);
}

void PaneState::toggleVisible(SidebarLayout& layout)
{
    // Judged by what is on screen: a pane that is open but not visible goes to the profile and
    // stays open.
    if (m_visible)
        close(layout);
    else
        open(Section::profile, layout);
}

void PaneState::toggle(SidebarLayout& layout)
{
    if (m_open)
        close(layout);
    else
        open(m_section, layout);
}

void PaneState::followSelection(const std::optional<QString>&)
{
    closeAvatarEditor();
    setRoutineEditor(nullptr);
    setSection(Section::profile);
}

void PaneState::toggleFlight(const QString& key, const FlightOffer& offer, const QString& agentId,
                             SidebarLayout& layout)
{
    if (m_open && m_flight && m_flight->key == key) {
        close(layout);
        return;
    }
    OpenFlight flight{key, offer, agentId};
    // The flight is set before the pane opens, so that handlers of isOpenChanged already find it.
    // Pressing the same key after a close finds an equal flight and just opens.
    if (m_flight != flight) {
        m_flight = std::move(flight);
        Q_EMIT flightChanged();
    }
    if (!m_open)
        setOpen(true);
}

void PaneState::makeRoomForSidebar(SidebarLayout&)
{
}

void PaneState::setRoutineRequest(const std::optional<QString>& id)
{
    if (m_routineRequest == id)
        return;
    m_routineRequest = id;
    Q_EMIT routineRequestChanged();
}

} // namespace pelmar
