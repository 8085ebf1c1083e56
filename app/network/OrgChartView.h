#pragma once

#include "app/ui/Controls.h"
#include "app/ui/Look.h"

#include <QWidget>

class QKeyEvent;
class QLabel;

namespace pelmar {

class AgentRoster;
class NetworkStage;
class ViewerKeys;
class Viewers;
class WindowState;
struct NetworkModels;
struct ViewerLocks;

// The chart's close button: "xmark" on a grey rounded square while the
// pointer is over it.
class ChartClose final : public HandButton {
    Q_OBJECT

public:
    ChartClose(const Look& look, QWidget* parent);
    void setLook(const Look& look);
    bool hovering() const { return m_hovering; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    Look m_look;
    bool m_hovering = false;
};

// The agent network chart in the window's centre column: a header with
// "Org chart", the team's counts and the close button (the header moves
// the window), the stage, and the hint under it. It follows the roster;
// Escape clears the pick first, then closes the chart. Made anew each time
// the chart opens, so the pick, the zoom and the pan start empty.
class OrgChartView final : public QWidget {
    Q_OBJECT

public:
    OrgChartView(const NetworkModels& models, const ViewerLocks& locks, QWidget* parent = nullptr);

    NetworkStage* stage() const { return m_stage; }
    ChartClose* closeButton() const { return m_close; }
    QString summaryText() const;
    QString hintText() const;

    // Sets `WindowState.orgChart` false.
    void close();
    // Escape alone, with no viewer up and no text field typing: whether the
    // chart used it.
    bool escapeKey(const QKeyEvent& event);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void relook(const Look& look);
    void refreshSoon();
    void refreshNetwork();
    void relayout();

    const AgentRoster& m_roster;
    WindowState& m_window;
    const Viewers& m_viewers;
    Look m_look;
    QWidget* m_header = nullptr;
    QLabel* m_title = nullptr;
    QLabel* m_summary = nullptr;
    ChartClose* m_close = nullptr;
    NetworkStage* m_stage = nullptr;
    QLabel* m_hint = nullptr;
    ViewerKeys* m_keys = nullptr;
    bool m_refreshPending = false;
    // Its opening has been told.
    bool m_told = false;
};

} // namespace pelmar
