#pragma once

#include <QAccessible>
#include <QAccessibleWidget>
#include <QHash>
#include <QPointer>

namespace pelmar {

class EmojiGrid;

// The emoji grid as assistive technology sees it: one group per section,
// labelled with its title (a category, or "Results"), holding a button per
// emoji in view ("React with grinning face", checked when it is one of the
// user's reactions), which picks it as a click does. Made only when
// something asks, and only for the cells in view.
class EmojiGridAccessible final : public QAccessibleWidget {
public:
    explicit EmojiGridAccessible(EmojiGrid* grid);
    ~EmojiGridAccessible() override;

    static void install();
    // Tells assistive technology which cell the keyboard is on.
    static void focusMoved(EmojiGrid* grid);

    int childCount() const override;
    QAccessibleInterface* child(int index) const override;
    int indexOfChild(const QAccessibleInterface* child) const override;

    // The element of a section (cell −1) or of one of its cells.
    QAccessibleInterface* element(qsizetype section, qsizetype cell) const;
    // The cells of a section in view.
    QList<qsizetype> cellsInView(qsizetype section) const;

private:
    EmojiGrid* grid() const;

    mutable QHash<std::pair<qsizetype, qsizetype>, QAccessible::Id> m_ids;
    mutable quint64 m_sectionsFor = 0;
};

class EmojiCellAccessible final : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    EmojiCellAccessible(EmojiGrid* grid, qsizetype section, qsizetype cell);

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
    QAccessible::Role role() const override { return m_cell < 0 ? QAccessible::Grouping : QAccessible::Button; }
    QAccessible::State state() const override;
    void* interface_cast(QAccessible::InterfaceType type) override;

    QStringList actionNames() const override;
    void doAction(const QString& name) override;
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

private:
    EmojiGridAccessible* owner() const;

    QPointer<EmojiGrid> m_grid;
    qsizetype m_section = 0;
    qsizetype m_cell = -1;
};

} // namespace pelmar
