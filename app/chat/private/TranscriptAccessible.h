#pragma once

#include <QAccessible>
#include <QAccessibleWidget>
#include <QHash>
#include <QPointer>

namespace pelmar {

class RowLayout;
class TranscriptView;

// The transcript as assistive technology sees it: a list of the rows on
// screen, in reading order. A painted row is an element of its own: its
// words as name and text ("Ada: Morning!", "New messages", a day stamp),
// its time as description, its clickable places as buttons inside it (the
// author's "Open Ada's chat", "Remove your 👍 reaction", "View thread, 2
// replies", a picture), and a message's commands as actions ("Add
// reaction", "Reply", "Start a thread", "Copy", "Open <name>" for each
// agent its text mentions). A row with controls (a card) is its widget.
// Then the jump-to-latest button and the activity line. Made only when
// something asks, and its elements only as they are asked for, so painting
// and scrolling pay nothing for it.
class TranscriptAccessible final : public QAccessibleWidget {
public:
    explicit TranscriptAccessible(TranscriptView* view);
    ~TranscriptAccessible() override;

    // Installs the factory that gives every transcript this interface.
    static void install();
    // Tells assistive technology which row the keyboard is on; nothing
    // while none listens. A card's row is its card.
    static void focusMoved(TranscriptView* view);
    // Whether the ring is on a row's widget (a card is then the focused
    // element).
    static void markRinged(QWidget* rowWidget, bool ringed);
    // After the rows changed: announces an agent's message that arrived at
    // the end of the chat shown (once it is written out). `freshChat`: the
    // rows are another chat's, all taken as heard.
    static void rowsArrived(TranscriptView* view, bool freshChat);

    QString text(QAccessible::Text kind) const override;
    int childCount() const override;
    QAccessibleInterface* child(int index) const override;
    int indexOfChild(const QAccessibleInterface* child) const override;
    QAccessibleInterface* childAt(int x, int y) const override;

    // The element of a painted row, made on first ask.
    QAccessibleInterface* rowElement(const QString& rowId) const;
    // The element of a row's clickable place.
    QAccessibleInterface* spotElement(const QString& rowId, int spot) const;

private:
    TranscriptView* view() const;
    // What is listed now: for each row on screen its id, then the other
    // widgets.
    QList<QAccessibleInterface*> listed() const;
    void dropUnlisted(const QList<QString>& shown) const;

    mutable QHash<QString, QAccessible::Id> m_rows;
    mutable QHash<std::pair<QString, int>, QAccessible::Id> m_spots;
};

// One painted row.
class TranscriptRowAccessible final : public QAccessibleInterface,
                                      public QAccessibleActionInterface,
                                      public QAccessibleTextInterface {
public:
    TranscriptRowAccessible(TranscriptView* view, QString rowId);

    const QString& rowId() const { return m_rowId; }
    // What a row says: a message with its author ("Ada: Morning!", "You:
    // Thanks"), else the row's own words or its clickable places'.
    static QString spokenRow(TranscriptView* view, const QString& rowId);

    bool isValid() const override;
    QObject* object() const override { return nullptr; }
    QWindow* window() const override;
    QAccessibleInterface* parent() const override;
    QAccessibleInterface* child(int index) const override;
    int childCount() const override;
    int indexOfChild(const QAccessibleInterface* child) const override;
    QAccessibleInterface* childAt(int x, int y) const override;
    QString text(QAccessible::Text kind) const override;
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override;
    QAccessible::Role role() const override;
    QAccessible::State state() const override;
    void* interface_cast(QAccessible::InterfaceType type) override;

    QStringList actionNames() const override;
    QString localizedActionName(const QString& name) const override { return name; }
    QString localizedActionDescription(const QString& name) const override { return name; }
    void doAction(const QString& name) override;
    QStringList keyBindingsForAction(const QString& name) const override;

    // The row's words as read-only text.
    void selection(int, int* start, int* end) const override { *start = *end = 0; }
    int selectionCount() const override { return 0; }
    void addSelection(int, int) override {}
    void removeSelection(int) override {}
    void setSelection(int, int, int) override {}
    int cursorPosition() const override { return 0; }
    void setCursorPosition(int) override {}
    QString text(int start, int end) const override;
    int characterCount() const override;
    QRect characterRect(int) const override { return {}; }
    int offsetAtPoint(const QPoint&) const override { return -1; }
    void scrollToSubstring(int, int) override {}
    QString attributes(int offset, int* start, int* end) const override;

private:
    const RowLayout* layout() const;
    QString words() const;

    QPointer<TranscriptView> m_view;
    QString m_rowId;
};

// One clickable place of a painted row: a button.
class TranscriptSpotAccessible final : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    TranscriptSpotAccessible(TranscriptView* view, QString rowId, int spot);

    bool isValid() const override;
    QObject* object() const override { return nullptr; }
    QWindow* window() const override;
    QAccessibleInterface* parent() const override;
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QString text(QAccessible::Text kind) const override;
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override;
    QAccessible::Role role() const override { return QAccessible::Button; }
    QAccessible::State state() const override;
    void* interface_cast(QAccessible::InterfaceType type) override;

    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString& name) override;
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

private:
    QPointer<TranscriptView> m_view;
    QString m_rowId;
    int m_spot = 0;
};

} // namespace pelmar
