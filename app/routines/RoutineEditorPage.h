#pragma once

#include "app/ui/AccessibleRows.h"
#include "core/routines/Routine.h"

#include <QLineEdit>
#include <QPointer>
#include <QWidget>

class QLabel;
class QScrollArea;
class QTimer;
class QVBoxLayout;

namespace pelmar {

class Clock;
class PaneIconButton;
class PaneRoutineEditor;
class PaneState;
class PaneSwitch;
class PaneTextArea;
class RoutineButton;
class RoutineEditing;
class RoutineStore;
class SidebarLayout;
class Theme;
class TriggerCard;

// The bar over the editor: back, the title "Routine", close.
// The window's models the editor reads: the store the routine lives in,
// the look, the clock its runs are timed by, and the pane it sits in with
// the layout the pane closes through.
struct RoutineParts {
    RoutineStore& store;
    Theme& theme;
    Clock& clock;
    PaneState& pane;
    SidebarLayout& layout;
};

class RoutineTopBar final : public QWidget {
    Q_OBJECT

public:
    RoutineTopBar(Theme& theme, QWidget* parent = nullptr);
    PaneIconButton* backButton() const { return m_back; }
    PaneIconButton* closeButton() const { return m_close; }

Q_SIGNALS:
    void back();
    void close();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    Theme& m_theme;
    PaneIconButton* m_back;
    PaneIconButton* m_close;
};

// The Active switch, "Delete" and "Test run" ("Running…" while a run is
// busy).
class RoutineControlBar final : public QWidget {
    Q_OBJECT

public:
    RoutineControlBar(Theme& theme, RoutineStore& store, PaneState& pane, RoutineEditing& model,
                      QWidget* parent = nullptr);

    PaneSwitch* activeSwitch() const { return m_switch; }
    RoutineButton* deleteButton() const { return m_delete; }
    RoutineButton* runButton() const { return m_run; }
    void follow();
    // The hairline under the bar, 0 (at rest) to 1.
    void setHairline(qreal strength);
    qreal hairline() const { return m_hairline; }

Q_SIGNALS:
    void deleteRequested();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Theme& m_theme;
    RoutineStore& m_store;
    PaneState& m_pane;
    QPointer<RoutineEditing> m_model;
    PaneSwitch* m_switch;
    QLabel* m_active;
    RoutineButton* m_delete;
    RoutineButton* m_run;
    qreal m_hairline = 0;
};

// A section of the editor: its title over its content.
class RoutineSection final : public QWidget {
    Q_OBJECT

public:
    RoutineSection(Theme& theme, const QString& title, QWidget* content, QWidget* parent = nullptr);
    const QString& title() const { return m_title; }

private:
    QString m_title;
};

// The rounded field background with its thin border.
class RoutineFieldBox final : public QWidget {
    Q_OBJECT

public:
    explicit RoutineFieldBox(Theme& theme, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Theme& m_theme;
};

// The routine's runs, newest first: when, and how it went; nothing yet
// reads "No runs yet". Times are worded again every 30 s. One Tab stop:
// to assistive technology a list of the runs (or of "No runs yet"), whose
// lit run Up and Down (Home, End) move.
class RunHistory final : public QWidget, public AccessibleRows {
    Q_OBJECT

public:
    RunHistory(Theme& theme, Clock& clock, QWidget* parent = nullptr);

    void setRuns(const QList<RoutineRun>& runs);
    const QList<RoutineRun>& runs() const { return m_runs; }
    // The time texts as shown, in order.
    QStringList timeTexts() const;
    void rebuild();
    // The run the keyboard lights (0 with none).
    int lit() const { return m_lit; }
    // What a run's line is read as: its time and how it went.
    QString spokenRun(int index) const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void tellLit();
    QWidget* accessibleSurface() const override { return const_cast<RunHistory*>(this); }
    qsizetype accessibleCount() const override;
    Entry accessibleEntry(qsizetype index) const override;
    bool holds(const Key& key) const override;
    QAccessible::Role elementRole(const Key& key) const override;
    QString elementText(const Key& key, QAccessible::Text kind) const override;
    QRect elementRect(const Key& key) const override;
    QAccessible::State elementState(const Key& key) const override;
    std::optional<Key> focusKey() const override;
    int indexOf(const Key& key) const;

    Theme& m_theme;
    Clock& m_clock;
    QList<RoutineRun> m_runs;
    QVBoxLayout* m_column;
    QTimer* m_timer;
    int m_lit = 0;
};

// The name field: Escape commits and closes the side pane.
class RoutineNameField final : public QLineEdit {
    Q_OBJECT

public:
    using QLineEdit::QLineEdit;

Q_SIGNALS:
    void focusChangedTo(bool focused);
    void escaped();

protected:
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
};

// The scrolling body: the save-failure note, Name, Instruction, When to
// run (the trigger card) and Run history.
class RoutineEditorBody final : public QWidget {
    Q_OBJECT

public:
    RoutineEditorBody(const RoutineParts& parts, RoutineEditing& model, QWidget* parent = nullptr);
    ~RoutineEditorBody() override;

    RoutineNameField* nameField() const { return m_name; }
    // The Tab stops from the name to the run history, in reading order.
    QList<QWidget*> tabStops() const;
    PaneTextArea* instruction() const { return m_prompt; }
    TriggerCard* triggerCard() const { return m_card; }
    RunHistory* runHistory() const { return m_history; }
    QWidget* historySection() const { return m_historySection; }
    QLabel* saveFailedNote() const { return m_failed; }
    // The instruction area's height for a text height, in points.
    static qreal instructionHeight(qreal textHeight);
    // The room kept under the body for the popover, in pixels.
    int bottomRoom() const { return m_room; }
    void followRoutine();
    // Commits a field that still has the focus.
    void commitOpenFields();

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void followRoom();
    void orderTabs();

    RoutineParts m_parts;
    QPointer<RoutineEditing> m_model;
    QVBoxLayout* m_column;
    QLabel* m_failed;
    RoutineNameField* m_name;
    PaneTextArea* m_prompt;
    RoutineFieldBox* m_promptBox;
    TriggerCard* m_card = nullptr;
    RunHistory* m_history = nullptr;
    QWidget* m_historySection = nullptr;
    bool m_nameEditing = false;
    bool m_promptFocused = false;
    // The instruction has had the keyboard once.
    bool m_promptVisited = false;
    int m_room = 0;
};

// A routine in the side pane: top bar, control bar, and the scrolling
// body. It follows the store's copy of the routine and leaves the pane's
// editor when the routine is gone from the store's list.
class RoutineEditorPage final : public QWidget {
    Q_OBJECT

public:
    RoutineEditorPage(const RoutineParts& parts, PaneRoutineEditor& editor, QWidget* parent = nullptr);

    RoutineTopBar* topBar() const { return m_top; }
    RoutineControlBar* controlBar() const { return m_controls; }
    RoutineEditorBody* body() const { return m_body; }
    QScrollArea* scroller() const { return m_scroll; }
    // Where the keyboard starts on a routine opened by keys: its name.
    QWidget* firstField() const;
    std::optional<QString> routineId() const;
    // The hairline's strength under the control bar, 0 to 1.
    qreal hairline() const;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void followStore(const QString& agentId);
    void layoutParts();

    RoutineParts m_parts;
    QPointer<RoutineEditing> m_model;
    RoutineTopBar* m_top;
    RoutineControlBar* m_controls;
    QScrollArea* m_scroll;
    RoutineEditorBody* m_body;
};

} // namespace pelmar
