#pragma once

#include "app/network/NetworkPick.h"
#include "app/ui/Controls.h"
#include "app/ui/Look.h"
#include "core/agents/Agent.h"

#include <QImage>
#include <QLabel>
#include <QWidget>

#include <functional>
#include <optional>

class QScrollArea;
class QVBoxLayout;

namespace pelmar {

class AgentRoster;
class AppStore;
class Clock;
class ServiceLink;
class SidebarState;
class Sleeper;
class Theme;
class Viewers;
class WindowState;
struct OverlayFlags;

// What the chart and its cards read: the roster, the theme, the time its
// lines flow by, the window and sidebar a card's "Open" leads to, and the
// overlays and viewers that take the wheel and the keys before it.
struct NetworkModels {
    AppStore& store;
    const AgentRoster& roster;
    const ServiceLink& service;
    Theme& theme;
    Clock& clock;
    Sleeper& sleeper;
    WindowState& window;
    SidebarState& sidebar;
    const OverlayFlags& flags;
    const Viewers& viewers;
};

// Lets the card show through a scroll area or list.
void clearChartBackground(QWidget* widget);

// The card fill and the ring behind pictures on it: 24 dark, 252 light.
QColor chartCardFill(const Look& look);

// Leaves the chart for the chat of the agent or group: the sidebar's
// selection anchored at it alone, the chat selected (which closes the
// chart), one more chat opened, and the composer asked for the keyboard.
void openFromChart(const QString& id, WindowState& window, SidebarState& sidebar, AppStore& store);

// A section label: the text upper-cased, 11 medium, ink at 0.3.
QLabel* chartLabel(const QString& text, const Look& look, QWidget* parent);

// Text in the cards' body style (12 on 16-point lines, ink at 0.6),
// wrapped, cut after `maxLines` lines when given.
class ChartBodyText final : public QWidget {
    Q_OBJECT

public:
    ChartBodyText(QString text, const Look& look, std::optional<int> maxLines, QWidget* parent);
    const QString& text() const { return m_text; }
    // The lines shown at a width (pixels), the last one elided when cut.
    QStringList lines(int width) const;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_text;
    Look m_look;
    std::optional<int> m_maxLines;
};

// The cards' small text button: 13-point title on a grey rounded fill that
// darkens under the pointer.
class ChartButton final : public HandButton {
    Q_OBJECT

public:
    ChartButton(const QString& title, const Look& look, QWidget* parent);
    bool hovering() const { return m_hovering; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    Look m_look;
    bool m_hovering = false;
};

// Up to 12 member pictures of 28 points in as many columns as fit, then
// "+N" for the rest; each picture's tooltip is the member's name.
class ChartMemberMarks final : public QWidget {
    Q_OBJECT

public:
    ChartMemberMarks(QList<Agent> members, const QList<Agent>& roster, const Look& look, QWidget* parent);
    qsizetype marks() const;
    std::optional<QString> moreLabel() const { return m_more; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    int columns(int width) const;
    QRectF cellRect(int index, int width) const;

    QList<Agent> m_members;
    QList<Agent> m_roster;
    Look m_look;
    std::optional<QString> m_more;
};

// An agent's picture with its status dot, at any size, on the card fill.
class NodeMarkView final : public QWidget {
    Q_OBJECT

public:
    NodeMarkView(Agent agent, QList<Agent> roster, double size, const Look& look, QWidget* parent);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Agent m_agent;
    QList<Agent> m_roster;
    double m_size;
    Look m_look;
};

// The head of a two-agent card: both pictures overlapping, "A ⇄ B" and a
// caption (green while `live`).
class PairHead final : public QWidget {
    Q_OBJECT

public:
    PairHead(const Agent& first, const Agent& second, const QList<Agent>& roster, const QString& caption, bool live,
             const Look& look, QWidget* parent);
    QString title() const;
    QString caption() const;
    bool live() const { return m_live; }
    void setCaption(const QString& caption, bool live);

private:
    Look m_look;
    QLabel* m_title = nullptr;
    QLabel* m_caption = nullptr;
    bool m_live = false;
};

// What a side card shows; it reads its agents from the store and tells
// whether they are all still there.
class ChartCardContent : public QWidget {
    Q_OBJECT

public:
    using QWidget::QWidget;
    // Brings the content up to the store; false when an agent it needs has
    // left the roster.
    virtual bool refresh(double clockMs) = 0;
};

// An agent's or a group's card: its picture and status, what it is about,
// its members, its last activity and "Open chat" or "Open room".
class AgentCard final : public ChartCardContent {
    Q_OBJECT

public:
    AgentCard(NetworkModels models, QString id, QWidget* parent);
    bool refresh(double clockMs) override;
    ChartButton* openButton() const { return m_open; }
    ChartMemberMarks* memberMarks() const { return m_marks; }
    // Texts shown, top to bottom (for tests).
    QStringList texts() const;
    // When the last activity happened: `lastActivityAt` when present, else
    // `updatedAt`; none unless above 0.
    static std::optional<double> activityTime(const Agent& agent);

private:
    void rebuild();

    NetworkModels m_models;
    QString m_id;
    std::optional<Agent> m_agent;
    QList<Agent> m_members;
    QVBoxLayout* m_column = nullptr;
    ChartButton* m_open = nullptr;
    ChartMemberMarks* m_marks = nullptr;
};

// A membership line's card: the group and the member, the group's members
// and "Open room", which opens the group.
class MembershipCard final : public ChartCardContent {
    Q_OBJECT

public:
    MembershipCard(NetworkModels models, QString groupId, QString memberId, QWidget* parent);
    bool refresh(double clockMs) override;
    ChartButton* openButton() const { return m_open; }
    ChartMemberMarks* memberMarks() const { return m_marks; }
    PairHead* head() const { return m_head; }

private:
    void rebuild();

    NetworkModels m_models;
    QString m_groupId;
    QString m_memberId;
    std::optional<Agent> m_group;
    std::optional<Agent> m_member;
    QList<Agent> m_members;
    QVBoxLayout* m_column = nullptr;
    PairHead* m_head = nullptr;
    ChartButton* m_open = nullptr;
    ChartMemberMarks* m_marks = nullptr;
};

// The side card's frame over the chart's trailing edge: a full-height
// 312-point panel with its close button, scrolling its content or not. A
// click anywhere on it, margins included, stays on it.
class NetworkCard final : public QWidget {
    Q_OBJECT

public:
    // The card for a pick; none when an agent it needs is not in the roster.
    static NetworkCard* make(NetworkModels models, const NetworkPick& pick, double clockMs,
                             std::function<void()> close, QWidget* parent);

    NetworkCard(Theme& theme, bool scrolls, std::function<void()> close, ChartCardContent* content, QWidget* parent);
    bool scrolls() const { return m_scrolls; }
    ChartCardContent* content() const { return m_content; }
    QAbstractButton* closeButton() const { return m_closeButton; }
    QScrollArea* scrollArea() const { return m_area; }
    // The panel inside the outer margins.
    QRect panel() const;
    // The panel's shadow, for the stage to draw beside and under it (it
    // falls over the chart, beyond the card): black at 0.18, 8 points down,
    // fading out over 7 points either side of that outline, and gone by the
    // chart's bottom edge. The image is `shadowReach` pixels larger than
    // the panel on every side.
    static QImage shadow(QSize panel, const Look& look, qreal ratio);
    static int shadowReach(const Look& look);
    static int cornerRadius(const Look& look);
    bool refresh(double clockMs) { return m_content->refresh(clockMs); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    Theme& m_theme;
    bool m_scrolls;
    std::function<void()> m_close;
    ChartCardContent* m_content = nullptr;
    QScrollArea* m_area = nullptr;
    QWidget* m_body = nullptr;
    QAbstractButton* m_closeButton = nullptr;
};

} // namespace pelmar
