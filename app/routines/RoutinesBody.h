#pragma once

#include "app/ui/Controls.h"
#include "core/routines/Routine.h"

#include <QPointer>
#include <QWidget>

#include <qcorotask.h>

class QVBoxLayout;

namespace pelmar {

class AppStore;
class PaneState;
class RoutineIcon;
class RoutineLine;
class Theme;

// "+ New Routine" at the list's top right.
class NewRoutineButton final : public HandButton {
    Q_OBJECT

public:
    explicit NewRoutineButton(Theme& theme, QWidget* parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    Theme& m_theme;
    bool m_hovering = false;
};

// One routine of the list: its mark, its name and its state, 48 points
// high; pressing it (a click, Space or Return) opens the routine.
class RoutineRow final : public HandButton {
    Q_OBJECT

public:
    RoutineRow(Theme& theme, const Routine& routine, QWidget* parent = nullptr);

    const Routine& routine() const { return m_routine; }
    void setRoutine(const Routine& routine);
    RoutineIcon* icon() const { return m_icon; }
    RoutineLine* nameLine() const { return m_name; }
    RoutineLine* statusLine() const { return m_status; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    Theme& m_theme;
    Routine m_routine;
    RoutineIcon* m_icon;
    RoutineLine* m_name;
    RoutineLine* m_status;
    bool m_hovering = false;
};

// The list's empty state: the clock tile, the introduction and "Create
// Routine".
class RoutinesEmpty final : public QWidget {
    Q_OBJECT

public:
    explicit RoutinesEmpty(Theme& theme, QWidget* parent = nullptr);
    HandButton* createButton() const { return m_create; }

Q_SIGNALS:
    void create();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Theme& m_theme;
    HandButton* m_create;
};

// The agent's routines in the pane's Routines tab: nothing until they are
// first loaded, the empty state for none, else "New Routine" over the rows
// (enabled first). It loads them when shown and when the connection comes
// back, and opens a routine another view asked the pane for once the list
// is known.
class RoutinesBody final : public QWidget {
    Q_OBJECT

public:
    enum class State { unloaded, empty, listed };

    RoutinesBody(AppStore& store, Theme& theme, PaneState& pane, const QString& agentId, QWidget* parent = nullptr);

    State state() const { return m_state; }
    QList<RoutineRow*> rows() const { return m_rows; }
    RoutinesEmpty* empty() const { return m_empty; }
    NewRoutineButton* newButton() const { return m_new; }

    void openNew();
    void openRoutine(const Routine& routine);
    // Opens the routine the pane was asked for, once the list is known.
    void takeRequest();

private:
    void refresh();
    // Brings the rows in line with the routines, keeping each routine's row
    // (its hover, a press in progress) by id.
    void updateRows(const QList<Routine>& routines);
    static QCoro::Task<> load(QPointer<RoutinesBody> body, QPointer<AppStore> store, QString agentId, bool take);

    AppStore& m_store;
    Theme& m_theme;
    PaneState& m_pane;
    QString m_agentId;
    QVBoxLayout* m_column;
    State m_state = State::unloaded;
    QList<RoutineRow*> m_rows;
    QVBoxLayout* m_list = nullptr;
    RoutinesEmpty* m_empty = nullptr;
    NewRoutineButton* m_new = nullptr;
    QWidget* m_content = nullptr;
};

} // namespace pelmar
