#pragma once

#include "app/ui/AccessibleRows.h"
#include "core/agents/Emoji.h"

#include <QPointer>
#include <QRect>
#include <QSet>
#include <QWidget>

#include <functional>

class QLineEdit;
class QScrollArea;

namespace pelmar {

class ChatControl;
class EmojiGrid;
class Theme;
struct Look;

// The searchable grid of every emoji of the catalogue: a search row, a
// hairline, and the scrolling sections (the categories while the query is
// blank, else "Results", or "No emoji found"). A click on an emoji, or
// Return in the field, picks it; the user's own reactions are filled.
class EmojiPicker final : public QWidget {
    Q_OBJECT

public:
    struct Section {
        QString id;
        QString title;
        QList<Emoji> emojis;
        bool operator==(const Section&) const = default;
    };

    // Width and height in points; the grid's columns.
    static constexpr double pickerWidth = 294;
    static constexpr double pickerHeight = 320;
    static constexpr int columns = 8;
    static constexpr double cell = 32;
    static constexpr double gap = 2;
    static constexpr double padding = 12;
    static constexpr qsizetype resultLimit = 96;

    EmojiPicker(Theme& theme, QSet<QString> mine, std::function<void(const QString&)> pick,
                QWidget* parent = nullptr);
    ~EmojiPicker() override;

    // What the scroll area shows for a query: the categories when it is
    // blank, else one "Results" section (none when nothing matches).
    static QList<Section> sectionsFor(const QString& query);

    QLineEdit* field() const { return m_field; }
    EmojiGrid* grid() const { return m_grid; }
    QScrollArea* scrollArea() const { return m_scroll; }
    const QList<Section>& sections() const;
    // "No emoji found" is showing.
    bool showsNoResults() const;
    // Return in the field: the first result of the current query, if any.
    void submit();

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void restyle();
    // While a query shows results and the field has the keyboard, their
    // first is the lit cell (the one Return picks), told as it changes.
    void lightFirst();

    Theme& m_theme;
    std::function<void(const QString&)> m_pick;
    QLineEdit* m_field = nullptr;
    QScrollArea* m_scroll = nullptr;
    EmojiGrid* m_grid = nullptr;
};

// The sections painted as one tall widget: titles and 32 pt cells, only
// the visible part drawn; hover and the user's own reactions fill a cell
// grey, the keyboard's lit cell in the accent. To assistive technology one
// group per section, labelled with its title (a category, or "Results"),
// holding a button per emoji in view ("React with grinning face", checked
// when it is one of the user's reactions, selected while lit), which picks
// it as a click does.
class EmojiGrid final : public QWidget, public AccessibleRows {
    Q_OBJECT

public:
    EmojiGrid(Theme& theme, QSet<QString> mine, QWidget* parent = nullptr);

    void setSections(QList<EmojiPicker::Section> sections);
    const QList<EmojiPicker::Section>& sections() const { return m_sections; }
    bool showsNoResults() const { return m_sections.isEmpty(); }
    // Pixels, at the look's zoom.
    int contentHeight() const { return m_height; }
    // The cell under a point: section and index, or none.
    std::optional<std::pair<qsizetype, qsizetype>> cellAt(QPointF point) const;
    QRectF cellRect(qsizetype section, qsizetype index) const;
    QRectF titleRect(qsizetype section) const;
    bool isFilled(qsizetype section, qsizetype index) const;
    // "React with " and the emoji's name.
    static QString cellLabel(const Emoji& emoji);
    // The keyboard's cell (section and index), if any: the arrows walk the
    // cells, Home and End go to the first and last, Return or Space picks.
    const std::optional<std::pair<qsizetype, qsizetype>>& current() const { return m_current; }
    void setCurrent(std::optional<std::pair<qsizetype, qsizetype>> cell);
    // The search field has the keyboard and its Return picks the current
    // cell: it is lit as it is while the grid has the keyboard.
    void setFieldLeads(bool leads);
    // The current cell is drawn lit and is the selected one.
    bool showsLit() const { return m_current && (hasFocus() || m_fieldLeads); }
    // Tells a screen reader of the lit cell while the field leads: it is
    // the selected element, and its name is said unless it was the last
    // said.
    void tellLit();
    void forgetTold() { m_told.reset(); }

    std::function<void(const QString&)> picked;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void relayout();
    // The cell `rows` rows or `step` cells from the current one.
    std::optional<std::pair<qsizetype, qsizetype>> stepped(int step, int rows) const;
    void setHover(std::optional<std::pair<qsizetype, qsizetype>> cell);
    // The cells of a section in view.
    QList<qsizetype> cellsInView(qsizetype section) const;
    // The section and cell an element stands for (cell -1: the section).
    std::optional<std::pair<qsizetype, qsizetype>> cellOf(const Key& key) const;
    void tellFocus();
    void tellLitNow();

    // What the grid tells assistive technology.
    QAccessible::Role listRole() const override { return QAccessible::Grouping; }
    QWidget* accessibleSurface() const override { return const_cast<EmojiGrid*>(this); }
    qsizetype accessibleCount() const override { return m_sections.size(); }
    Entry accessibleEntry(qsizetype index) const override { return {m_sections[index].id}; }
    qsizetype partCount(const QString& row) const override;
    QString partId(const QString& row, qsizetype index) const override;
    bool holds(const Key& key) const override { return cellOf(key).has_value(); }
    QAccessible::Role elementRole(const Key& key) const override;
    QString elementText(const Key& key, QAccessible::Text kind) const override;
    QRect elementRect(const Key& key) const override;
    QAccessible::State elementState(const Key& key) const override;
    QStringList elementActions(const Key& key) const override;
    void doElementAction(const Key& key, const QString& action) override;

    Theme& m_theme;
    QSet<QString> m_mine;
    QList<EmojiPicker::Section> m_sections;
    // The top of each section's title and of its first row (pixels).
    QList<double> m_titleTops;
    QList<double> m_gridTops;
    int m_height = 0;
    std::optional<std::pair<qsizetype, qsizetype>> m_hover;
    std::optional<std::pair<qsizetype, qsizetype>> m_current;
    bool m_fieldLeads = false;
    std::optional<Key> m_told;
    bool m_tellPending = false;
};

// The picker in a popup over one message: the tapback bar's "More emoji".
namespace EmojiPopover {

// Shows the picker in a popup next to `anchor` (a rectangle in `window`'s
// coordinates; the null rectangle points at the pointer), preferring the
// space below it. While it is open the chat's `menuFor` names the message;
// closing clears it unless another message took it meanwhile. A pick calls
// `pick` with the emoji and closes the popup. No window: nothing is shown.
// Returns the popup (it deletes itself on close).
QWidget* present(Theme& theme, const QSet<QString>& mine, std::function<void(const QString&)> pick,
                 ChatControl& control, const QString& id, QRect anchor, QWidget* window);

} // namespace EmojiPopover

} // namespace pelmar
