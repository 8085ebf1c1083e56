#pragma once

#include "app/routines/private/RowEdit.h"
#include "app/ui/Controls.h"
#include "app/ui/WindowSpot.h"

#include <QPointer>
#include <QWidget>

#include <functional>

class QVBoxLayout;

namespace pelmar {

class DialogKeyboard;
class OutsideClickCatcher;
class RoutineStore;
class Theme;

// One trigger as a line: the source's glyph, the lead and the rest of its
// wording, and a remove button that shows while the row is hovered or the
// keyboard is on the button.
class TriggerRowView final : public HandButton {
    Q_OBJECT

public:
    TriggerRowView(Theme& theme, const TriggerRow& row, QWidget* parent = nullptr);

    void setRow(const TriggerRow& row);
    const TriggerRow& row() const { return m_row; }
    HandButton* removeButton() const { return m_remove; }
    // The wording as shown: the lead, a space and the rest.
    QString summaryText() const;
    bool isHovering() const { return m_hovering; }
    QSize sizeHint() const override;

Q_SIGNALS:
    void removeRequested();

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    Theme& m_theme;
    TriggerRow m_row;
    HandButton* m_remove;
    bool m_hovering = false;
};

// "+ Add trigger" under the rows; its place anchors the source menu.
class AddTriggerButton final : public HandButton {
    Q_OBJECT

public:
    AddTriggerButton(Theme& theme, QString label, QWidget* parent = nullptr);

    void setLabel(const QString& label);
    WindowSpot& spot() { return m_spot; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    Theme& m_theme;
    WindowSpot m_spot;
    bool m_hovering = false;
};

// The fields of one trigger row, floating under its row over the rest of
// the page; a press anywhere else in the window closes it. It holds the
// keyboard as a small dialog does while it shows: its first field takes
// it, Tab goes round its fields, Escape closes it, and the keyboard goes
// back to the row (or, where the row is gone, to `fallback`).
class TriggerPopover final : public QWidget {
    Q_OBJECT

public:
    TriggerPopover(Theme& theme, RowEdit edit, qreal width, QWidget* parent = nullptr);

    qsizetype index() const { return m_edit.index; }
    // The field view of the row (none when the index is out of range).
    QWidget* fields() const { return m_fields; }
    // Follows the row's new value.
    void follow();
    void setFallback(std::function<QWidget*()> fallback);

Q_SIGNALS:
    void heightChanged();

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;

private:
    void fitHeight();

    Theme& m_theme;
    RowEdit m_edit;
    QVBoxLayout* m_column;
    QWidget* m_fields = nullptr;
    QString m_kind;
    OutsideClickCatcher* m_catcher;
    DialogKeyboard* m_keyboard;
};

// The routine's triggers: one row per trigger, the add button while there
// are fewer than eight, and the popover of the open row laid over the page
// under its row. It reports how far the popover reaches below it.
class TriggerCard final : public QWidget {
    Q_OBJECT

public:
    TriggerCard(Theme& theme, RoutineEditing& model, RoutineStore& store, QWidget* parent = nullptr);
    ~TriggerCard() override;

    QList<TriggerRowView*> rowViews() const { return m_rows; }
    AddTriggerButton* addButton() const { return m_add; }
    TriggerPopover* popover() const { return m_popover; }
    // Its Tab stops in reading order: each row and its remove button, then
    // the add button.
    QList<QWidget*> tabStops() const;
    // The popover's top below the card's top, in points: under row i.
    static qreal popoverTop(int index) { return 6 + 32.0 * (index + 1); }
    // How far the open popover reaches below the card, in pixels.
    int overhang() const { return m_overhang; }
    // Opens the trigger-source menu unless a popover is open.
    void openAddMenu();
    // The widget the popover floats in (the page's body), the card by
    // default; the popover follows the card's place in it.
    void setPopoverHost(QWidget* host) { m_host = host; }
    void placePopover();

Q_SIGNALS:
    void overhangChanged(int overhang);
    // The rows were made again: the Tab stops are others now.
    void stopsChanged();

protected:
    void paintEvent(QPaintEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void followRows();
    void followPopover();
    void measure();

    Theme& m_theme;
    QPointer<RoutineEditing> m_model;
    RoutineStore& m_store;
    QVBoxLayout* m_column;
    QList<TriggerRowView*> m_rows;
    AddTriggerButton* m_add;
    QPointer<TriggerPopover> m_popover;
    QPointer<QWidget> m_host;
    int m_overhang = 0;
};

} // namespace pelmar
