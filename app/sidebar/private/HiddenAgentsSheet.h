#pragma once

#include "app/ui/AccessibleRows.h"
#include "app/ui/list/PaintedList.h"

#include <QStringList>
#include <QWidget>

#include <functional>

namespace pelmar {

class AgentRoster;
class AppStore;
class HandButton;
class OutsideClickCatcher;
class Theme;
class WindowState;

// The hidden agents as painted rows (only those in view are painted): the
// agent's mark and name, which open its chat, and "Unhide" at the end. To
// assistive technology a list of one element per agent, named by it,
// holding its two buttons, "Open" and "Unhide".
class HiddenAgentsList final : public PaintedList, public AccessibleRows {
    Q_OBJECT

public:
    HiddenAgentsList(AppStore& store, const AgentRoster& roster, Theme& theme, std::function<void(const QString&)> open,
                     QWidget* parent = nullptr);

    AppStore& store() const { return m_store; }
    // The ids listed, in roster order.
    const QStringList& ids() const { return m_ids; }
    // A row's rectangle and its "Unhide" button's, in the viewport's pixels.
    QRect rowRect(qsizetype index) const;
    QRect unhideRect(qsizetype index) const;

    // The keyboard's row (-1: none) and whether it is on that row's
    // "Unhide" rather than the row itself. Up and Down move between rows,
    // Return or Space opens the agent (or unhides it, on "Unhide"), Tab
    // goes from a row to its "Unhide", Alt+U unhides the row.
    qsizetype currentRow() const { return focusRow(); }
    bool onUnhide() const { return m_onUnhide; }
    void setCurrent(qsizetype row, bool onUnhide);
    // Tab's step within the keyboard's row, from the row to its "Unhide"
    // (Shift+Tab: back); false when Tab leaves the list instead.
    bool stepWithin(bool forward);
    // What the row's two buttons do.
    void open(qsizetype row);
    void unhide(qsizetype row);

protected:
    void paintRow(QPainter& painter, qsizetype row, const QRectF& span) override;
    QRectF focusRect(qsizetype row) const override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    bool focusNextPrevChild(bool next) override;

private:
    struct Hit {
        qsizetype row = -1;
        bool unhide = false;
        bool operator==(const Hit&) const = default;
    };
    void refresh();
    void relayout();
    Hit hitAt(const QPoint& point) const;
    void setHover(const Hit& hit);
    // Tells assistive technology where the keyboard is.
    void tellFocus();

    // What the list tells assistive technology.
    QString listName() const override;
    QWidget* accessibleSurface() const override { return viewport(); }
    qsizetype accessibleCount() const override { return m_ids.size(); }
    Entry accessibleEntry(qsizetype index) const override { return {m_ids[index]}; }
    qsizetype partCount(const QString& row) const override;
    QString partId(const QString& row, qsizetype index) const override;
    bool holds(const Key& key) const override;
    QAccessible::Role elementRole(const Key& key) const override;
    QString elementText(const Key& key, QAccessible::Text kind) const override;
    QRect elementRect(const Key& key) const override;
    QAccessible::State elementState(const Key& key) const override;
    QStringList elementActions(const Key& key) const override;
    void doElementAction(const Key& key, const QString& action) override;
    QStringList elementKeys(const Key& key, const QString& action) const override;
    std::optional<Key> focusKey() const override;

    AppStore& m_store;
    const AgentRoster& m_roster;
    Theme& m_theme;
    std::function<void(const QString&)> m_open;
    QStringList m_ids;
    Hit m_hover;
    Hit m_pressed;
    bool m_onUnhide = false;
};

// The sheet of agents hidden from the sidebar: a fixed 520 × 440 panel with
// the title, what hiding means, a close button (and Escape), and the rows
// or, with none, "No hidden bots". Opening an agent closes the sheet first;
// unhiding leaves it open.
class HiddenAgentsSheet final : public QWidget {
    Q_OBJECT

public:
    HiddenAgentsSheet(AppStore& store, const AgentRoster& roster, Theme& theme, WindowState& window,
                      std::function<void()> dismiss, QWidget* parent = nullptr);

    HiddenAgentsList* list() const { return m_list; }
    HandButton* closeButton() const { return m_close; }
    // The control the keyboard starts on: the first row, or the close
    // button when there is none.
    QWidget* firstControl() const;
    bool showsEmpty() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void relayout();
    // The explanation's lines laid out for a width (pixels), and its height.
    double explanationHeight(double width) const;

    AppStore& m_store;
    Theme& m_theme;
    WindowState& m_window;
    std::function<void()> m_dismiss;
    HandButton* m_close;
    HiddenAgentsList* m_list;
};

// The hidden agents sheet as an in-window layer: a dimmed backdrop over the
// whole window with the sheet centred on it. A click outside the sheet, in
// the window, closes it; it follows the window's size.
class HiddenAgentsLayer final : public QWidget {
    Q_OBJECT

public:
    HiddenAgentsLayer(AppStore& store, const AgentRoster& roster, Theme& theme, WindowState& window,
                      std::function<void()> dismiss, QWidget* parent);

    HiddenAgentsSheet* sheet() const { return m_sheet; }

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void place();

    Theme& m_theme;
    HiddenAgentsSheet* m_sheet;
    OutsideClickCatcher* m_outside;
};

} // namespace pelmar
