#pragma once

#include "app/state/WindowOps.h"
#include "app/ui/WindowSpot.h"
#include "core/base/CancelToken.h"
#include "core/requests/FlightsCard.h"

#include <QEasingCurve>
#include <QObject>
#include <QPointer>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include <qcorotask.h>

class QSettings;

namespace pelmar {

class AppStore;
class RoutineTestRuns;
class SidebarLayout;
class Sleeper;
struct Agent;

// What the window asks of an open avatar editor.
class AvatarEditorHandle : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;
    // Takes a picture from the clipboard for cropping.
    virtual void paste() = 0;
    // The editor is being closed from outside.
    virtual void markClosed() = 0;
    // The agent or group whose picture it edits.
    const QString& agentId() const { return m_agentId; }
    void setAgentId(const QString& id) { m_agentId = id; }

private:
    QString m_agentId;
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
    // The agent whose routine it edits.
    const QString& agentId() const { return m_agentId; }
    void setAgentId(const QString& id) { m_agentId = id; }

private:
    QString m_agentId;
};

// The agent side pane's state: whether the user wants it open and how wide
// (both kept across launches, with whether opening it folded the sidebar),
// the section it shows, the editors inside it, the hand-offs by which other
// views ask for a section, routine or flight, the state of a drag on its
// edge, and the room it took from the window. Closing keeps the page built
// for 240 ms, so reopening within that time finds it as it was.
class PaneState final : public QObject {
    Q_OBJECT

public:
    enum class Section { profile, routines, computer, channels };

    static inline const QString openKey = QStringLiteral("pelmar.pane.open");
    static inline const QString widthKey = QStringLiteral("pelmar.pane.width");
    static inline const QString tookSidebarKey = QStringLiteral("pelmar.pane.tookSidebar");

    static constexpr double defaultWidth = 480;
    static constexpr double minWidth = 280;
    static constexpr double maxWidth = 480;
    // A drag proposing less than this closes the pane on release.
    static constexpr double closeBelow = 244;
    // The narrowest chat, and a collapsed sidebar with it.
    static constexpr double chatMin = 424;
    static constexpr double railAndChat = 512;
    static constexpr std::chrono::milliseconds teardownDelay{240};
    // The pane's open and close timing.
    static constexpr int animationMs = 240;
    static QEasingCurve curve();

    // A tab asked for an agent that is about to be selected.
    struct Request {
        QString agentId;
        Section section = Section::profile;
        bool operator==(const Request&) const = default;
    };

    // A flight offer shown in place of a section. `key` is the card row's
    // id, a colon and the offer's index.
    struct OpenFlight {
        QString key;
        FlightOffer offer;
        QString agentId;
        bool operator==(const OpenFlight&) const = default;
    };

    // How much opening the pane widened the window, and its width after.
    struct Growth {
        double by = 0;
        double widthAfter = 0;
        bool operator==(const Growth&) const = default;
    };

    using AvatarEditorMaker = std::function<AvatarEditorHandle*(const Agent&)>;

    // Reads the three stored keys.
    PaneState(QSettings& settings, Sleeper& sleeper, QObject* parent = nullptr);
    ~PaneState() override;

    // The stored width as read back: whole points within 280–480, 480 when
    // absent, not a number or not positive.
    static double storedWidth(const QVariant& value);

    bool isOpen() const { return m_open; }
    void setOpen(bool open);
    double width() const { return m_width; }
    void setWidth(double width);
    bool tookSidebar() const { return m_tookSidebar; }
    void setTookSidebar(bool took);
    Section section() const { return m_section; }
    // Drops the routine editor unless the section is routines.
    void setSection(Section section);
    // The page is built: from an opening until 240 ms after a close.
    bool contentAlive() const { return m_contentAlive; }
    // The pane is actually on screen (open, and the window wide enough).
    bool isVisible() const { return m_visible; }
    void setVisible(bool visible);
    // The width while the pane's edge is dragged.
    const std::optional<double>& dragWidth() const { return m_dragWidth; }
    void setDragWidth(const std::optional<double>& width);
    bool dragCloses() const { return m_dragCloses; }
    const std::optional<Request>& request() const { return m_request; }
    void setRequest(const std::optional<Request>& request);
    // The page about to show was asked for by a key: it takes the keyboard
    // to its first field, where the person acts next: the profile's Name
    // for `profile`, the opened routine's Name for `routines`. Kept until
    // the page has placed it, or the pane closes.
    void wantKeyboard(Section page);
    const std::optional<Section>& keyboardWanted() const { return m_keyboardWanted; }
    void keyboardPlaced() { m_keyboardWanted.reset(); }
    const std::optional<QString>& routineRequest() const { return m_routineRequest; }
    void setRoutineRequest(const std::optional<QString>& routineId);
    const std::optional<OpenFlight>& flight() const { return m_flight; }
    const std::optional<Growth>& grew() const { return m_grew; }
    // The routines section's run blocks, kept for the pane's life.
    RoutineTestRuns& runBlocks() const { return *m_runBlocks; }
    // Filled by the avatar button of the pane head.
    WindowSpot& avatarTriggerSpot() { return m_avatarTriggerSpot; }

    AvatarEditorHandle* avatarEditor() const { return m_avatarEditor; }
    void setAvatarEditor(AvatarEditorHandle* editor);
    RoutineEditorHandle* routineEditor() const { return m_routineEditor; }
    void setRoutineEditor(RoutineEditorHandle* editor);
    // How an avatar editor is made; without one the avatar button does
    // nothing.
    void setAvatarEditorMaker(AvatarEditorMaker maker) { m_avatarEditorMaker = std::move(maker); }

    // The window the pane widens; none leaves the window alone.
    void setWindowOps(std::unique_ptr<WindowOps> ops);
    WindowOps* windowOps() const { return m_windowOps.get(); }

    // Opens the pane on `section`, or switches the section of an open pane.
    void open(Section section, SidebarLayout& layout);
    // Closes the pane; the page stays built for 240 ms.
    void close(SidebarLayout& layout);
    // Closes an open pane, else opens it on its section.
    void toggle(SidebarLayout& layout);
    // Closes a visible pane, else opens it on the profile.
    void toggleProfile(SidebarLayout& layout);
    void toggleVisible(SidebarLayout& layout) { toggleProfile(layout); }
    // Shows a flight offer, or closes the pane when it shows that offer.
    void showFlight(const QString& key, const FlightOffer& offer, const QString& agentId, SidebarLayout& layout);
    void toggleFlight(const QString& key, const FlightOffer& offer, const QString& agentId, SidebarLayout& layout)
    {
        showFlight(key, offer, agentId, layout);
    }
    // A new agent was selected (none for no selection).
    void agentChanged(const std::optional<QString>& agentId);
    void followSelection(const std::optional<QString>& agentId) { agentChanged(agentId); }
    void toggleAvatarEditor(const Agent& agent);
    void closeAvatarEditor();
    // One step of a drag on the pane's edge: `translation` since the drag
    // began, positive to the right.
    void drag(double translation, double windowWidth, double sidebarWidth);
    void endDrag();
    // Widens the window for the expanding sidebar while the pane shows.
    void widenForSidebar(SidebarLayout& layout);
    void makeRoomForSidebar(SidebarLayout& layout) { widenForSidebar(layout); }

Q_SIGNALS:
    void isOpenChanged();
    void widthChanged();
    void tookSidebarChanged();
    void sectionChanged();
    void contentAliveChanged();
    void isVisibleChanged();
    void dragWidthChanged();
    void dragClosesChanged();
    void requestChanged();
    void routineRequestChanged();
    void keyboardWantedChanged();
    void flightChanged();
    void grewChanged();
    void editorsChanged();

private:
    void setContentAlive(bool alive);
    void setFlight(const std::optional<OpenFlight>& flight);
    void setGrew(const std::optional<Growth>& grew);
    void setDragCloses(bool closes);
    void openingStep(SidebarLayout& layout);
    void closingStep(SidebarLayout& layout);
    void cancelLingering();
    void growWindow();
    void undoGrowth();
    // `frame` widened to `width`, kept on the screen's visible area.
    QRectF widened(QRectF frame, double width) const;
    static QCoro::Task<> linger(QPointer<PaneState> self, Sleeper& sleeper, CancelToken token);

    QSettings& m_settings;
    Sleeper& m_sleeper;
    bool m_open = false;
    double m_width = defaultWidth;
    bool m_tookSidebar = false;
    Section m_section = Section::profile;
    bool m_contentAlive = false;
    bool m_visible = false;
    std::optional<double> m_dragWidth;
    bool m_dragCloses = false;
    std::optional<double> m_dragStart;
    std::optional<Request> m_request;
    std::optional<Section> m_keyboardWanted;
    std::optional<QString> m_routineRequest;
    std::optional<OpenFlight> m_flight;
    std::optional<Growth> m_grew;
    std::optional<CancelToken> m_lingering;
    std::unique_ptr<RoutineTestRuns> m_runBlocks;
    std::unique_ptr<WindowOps> m_windowOps;
    WindowSpot m_avatarTriggerSpot;
    QPointer<AvatarEditorHandle> m_avatarEditor;
    QPointer<RoutineEditorHandle> m_routineEditor;
    AvatarEditorMaker m_avatarEditorMaker;
};

} // namespace pelmar
