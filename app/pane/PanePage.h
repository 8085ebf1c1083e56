#pragma once

#include "app/computer/ComputerModels.h"
#include "app/state/PaneState.h"

#include <QPointer>
#include <QWidget>

#include <optional>
#include <utility>

class QScrollArea;

namespace pelmar {

class AgentEditing;
class AgentRoster;
class AppCatalog;
class CardAnswers;
class PaneTopBar;
class RemoteLogos;
class RoutineStore;
class SidebarLayout;

// What the side pane reads: the agent page's models (the store, the
// window's selection, the theme and the clock among them), the pane's
// state and the layout it closes with, and the airline logos a flight
// shows.
struct PaneModels {
    ComputerModels computer;
    PaneState& pane;
    SidebarLayout& layout;
    RemoteLogos& logos;
    // The roster the pages follow, and the store's sides their sections,
    // the booking button and the routine editor act through.
    const AgentRoster& roster;
    AgentEditing& edits;
    AppCatalog& apps;
    CardAnswers& cards;
    RoutineStore& routines;
};

// What the side pane shows: a flight offer of the selected agent before
// everything, else the selected agent's page, else "No agent selected.".
// The page is made again only when that choice, the agent or the flight
// changes; the agent's page follows everything else itself.
class PanePage final : public QWidget {
    Q_OBJECT

public:
    enum class Kind { flight, agent, routine, none };

    explicit PanePage(const PaneModels& models, QWidget* parent = nullptr);

    // The booking a flight key points at: the row id (every piece of the key
    // but the last, joined with ":") and the offer's index (the last piece,
    // a decimal number). None for a key without one, or an offer that
    // cannot be booked.
    static std::optional<std::pair<QString, qsizetype>> bookingTarget(const PaneState::OpenFlight& flight);

    Kind kind() const { return m_kind; }
    PaneTopBar* topBar() const { return m_bar; }
    // The page under the bar (the agent's page, the flight's column, or the
    // empty text).
    QWidget* content() const { return m_content; }
    QScrollArea* scroller() const { return m_scroll; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void refresh();
    void layoutContent();
    // Puts the keyboard where the person acts next on the page just made,
    // after it was on the page that came before.
    void placeKeyboard(Kind was, const QString& leftRoutine);
    // A section asked for by a key: the keyboard to its first field once
    // the field is on screen.
    void placeWantedKeyboard();

    PaneModels m_models;
    PaneTopBar* m_bar;
    QScrollArea* m_scroll = nullptr;
    QWidget* m_content = nullptr;
    // The first field a key asked for, while it waits to be shown.
    QPointer<QWidget> m_awaitedField;
    Kind m_kind = Kind::none;
    QString m_shownKey;
};

} // namespace pelmar
