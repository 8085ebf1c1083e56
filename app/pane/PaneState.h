#pragma once

#include "core/requests/FlightsCard.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <optional>

namespace pelmar {

class AppStore;
class SidebarLayout;

// What the window asks of an open avatar editor.
class AvatarEditorHandle : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;
    // Takes a picture from the clipboard for cropping.
    virtual void paste() = 0;
    // The editor is being closed from outside.
    virtual void markClosed() = 0;
};

// What the window asks of an open routine editor.
class RoutineEditorHandle : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;
    virtual bool popoverOpen() const = 0;
    // Closes the open popover and settles the trigger rows (valid rows are
    // kept, else the last valid ones come back).
    virtual void closePopover(AppStore& store) = 0;
};

// The agent side pane's state.
class PaneState final : public QObject {
    Q_OBJECT

public:
    enum class Section { profile, routines, computer, channels };

    static constexpr double defaultWidth = 480;

    // A tab asked for an agent that is about to be selected.
    struct Request {
        QString agentId;
        Section section = Section::profile;
        bool operator==(const Request&) const = default;
    };

    // A flight offer of a chat card the pane shows.
    struct OpenFlight {
        // The offer's key on its card row (`FlightPane::offerKey`).
        QString key;
        FlightOffer offer;
        QString agentId;
        bool operator==(const OpenFlight&) const = default;
    };

    using QObject::QObject;

    const std::optional<OpenFlight>& flight() const { return m_flight; }
    // Closes the pane when it is open on the offer of `key`; otherwise
    // shows that offer, opening the pane when it is closed.
    void toggleFlight(const QString& key, const FlightOffer& offer, const QString& agentId, SidebarLayout& layout);

    bool isOpen() const { return m_open; }
    void setOpen(bool open);
    double width() const { return m_width; }
    void setWidth(double width);
    Section section() const { return m_section; }
    void setSection(Section section);
    // The pane is actually on screen (open, and the window wide enough).
    bool isVisible() const { return m_visible; }
    void setVisible(bool visible);
    // The width while the pane's edge is dragged.
    const std::optional<double>& dragWidth() const { return m_dragWidth; }
    void setDragWidth(const std::optional<double>& width);
    const std::optional<Request>& request() const { return m_request; }
    void setRequest(const std::optional<Request>& request);

    AvatarEditorHandle* avatarEditor() const { return m_avatarEditor; }
    void setAvatarEditor(AvatarEditorHandle* editor);
    RoutineEditorHandle* routineEditor() const { return m_routineEditor; }
    void setRoutineEditor(RoutineEditorHandle* editor);

    // The routine the pane is asked to open once it shows the routines.
    const std::optional<QString>& routineRequest() const { return m_routineRequest; }
    void setRoutineRequest(const std::optional<QString>& id);
    void open(Section section, SidebarLayout& layout);
    void close(SidebarLayout& layout);
    void closeAvatarEditor();
    // Closes a visible pane, else opens it on the profile.
    void toggleVisible(SidebarLayout& layout);
    // Closes an open pane, else opens it on its section.
    void toggle(SidebarLayout& layout);
    // A new agent was selected (none for no selection).
    void followSelection(const std::optional<QString>& agentId);
    // Widens the window for the expanding sidebar while the pane shows.
    void makeRoomForSidebar(SidebarLayout& layout);

Q_SIGNALS:
    void isOpenChanged();
    void widthChanged();
    void sectionChanged();
    void isVisibleChanged();
    void dragWidthChanged();
    void requestChanged();
    void editorsChanged();
    void routineRequestChanged();
    void flightChanged();

private:
    bool m_open = false;
    double m_width = defaultWidth;
    Section m_section = Section::profile;
    bool m_visible = false;
    std::optional<double> m_dragWidth;
    std::optional<Request> m_request;
    QPointer<AvatarEditorHandle> m_avatarEditor;
    QPointer<RoutineEditorHandle> m_routineEditor;
    std::optional<QString> m_routineRequest;
    std::optional<OpenFlight> m_flight;
};

} // namespace pelmar
