#pragma once

#include "app/connectors/private/PluginRows.h"
#include "app/ui/AccessibleRows.h"
#include "app/ui/list/HeightCache.h"
#include "app/ui/list/ListScroll.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QHash>
#include <QPointer>

#include <optional>

class QVariantAnimation;

namespace pelmar {

class AppStore;
class GitHubBanner;
class LineText;
class PluginsState;
class ServiceLink;
class Theme;
class WindowState;

// One line of a connectors list: a section heading, a line of the two-column
// grid (one or two rows), an empty-list text, or the GitHub banner.
struct ListLine {
    enum class Kind : quint8 { heading, rows, empty, banner };
    Kind kind = Kind::rows;
    QString key;
    QString text;
    // A heading that opens its whole section.
    std::optional<PluginsModel::Page> open;
    // Extra room above an empty text, in points.
    qreal topPad = 0;
    // Room above the line, in points: the stack's spacing between sections.
    qreal gap = 0;
    QList<RowContent> cells;
};

namespace PluginLists {

// An overview section shows this many entries; its heading opens the rest.
inline constexpr qsizetype overviewLimit = 6;

// The lines of the "Available" tab, the "Yours" tab and a category page.
QList<ListLine> marketplace(PluginsModel& model, const std::optional<QString>& agent);
QList<ListLine> yours(PluginsModel& model, const std::optional<QString>& agent);
QList<ListLine> category(PluginsModel& model, const QString& key, const std::optional<QString>& agent);

} // namespace PluginLists

// A section heading: the title, or with `open` a button with a chevron that
// moves right under the pointer.
class SectionHeading : public QAbstractButton {
    Q_OBJECT

public:
    explicit SectionHeading(Theme& theme, QWidget* parent = nullptr);
    void set(const QString& title, bool opens);
    bool opens() const { return m_opens; }
    QSize sizeHint() const override;
    // Lit by the list's keyboard: drawn as under the pointer, with the ring
    // while `ring`.
    void setLit(bool lit, bool ring);

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;

private:
    Theme& m_theme;
    QVariantAnimation* m_shift;
    qreal m_offset = 0;
    bool m_opens = false;
    bool m_lit = false;
    bool m_ring = false;
};

// A scrolling connectors list: the lines of a tab or a category page laid
// out as headings and two-column rows. Only the lines in or near the view
// have widgets, recycled by kind; text heights are cached by line and width.
// The lines stand in a list core (each with the gap above it), which finds
// those near the view without walking the rest.
//
// The list is one keyboard stop with a lit entry: Up and Down (Home, End)
// move it over the rows and the headings that open a section, in reading
// order; Return or Space does what a click on it does. Right goes from a
// row to its own control ("Connect GitHub", a switch), where Return or
// Space runs it, and Left back. To assistive technology a list of one
// element per row or heading, named by the connector and its state, the
// row's control a part of it.
class PluginsList : public QAbstractScrollArea, public AccessibleRows {
    Q_OBJECT

public:
    enum class Source : quint8 { tabs, category };

    // What the keyboard can stand on: a row (`cell` its column) or a
    // heading that opens its section (`cell` -1).
    struct Stop {
        qsizetype line = -1;
        qsizetype cell = -1;
        QString key;
    };

    PluginsList(Theme& theme, AppStore& store, const ServiceLink& service, PluginsState& plugins, WindowState& window,
                Source source, QString categoryKey = {}, QWidget* parent = nullptr);
    ~PluginsList() override;

    const QList<ListLine>& lines() const { return m_lines; }
    // The row widgets that exist now.
    QList<PluginRow*> rowWidgets() const;
    QList<SectionHeading*> headingWidgets() const;
    // The texts of the empty lines shown.
    QStringList emptyTexts() const;
    GitHubBanner* banner() const { return m_banner; }
    // Reads the model again and relays the visible lines.
    void rebuild();
    qreal contentHeight() const { return m_scroll.contentHeight(); }

    // The entries the keyboard stops at, in reading order.
    const QList<Stop>& stops() const { return m_stops; }
    // The lit entry's key (empty: none), and whether the keyboard is on its
    // row's own control rather than the row.
    const QString& litKey() const { return m_lit; }
    bool onControl() const { return m_onControl; }
    void setLit(const QString& key, bool onControl = false);
    // Does what a click on the entry does; on its control, runs that.
    void activate(const QString& key, bool onControl = false);
    // Does what a click on the first entry does (false: there is none).
    bool activateFirst();
    // The spoken name of a row: the connector and its state.
    static QString spokenRow(const RowContent& row);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    bool viewportEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void scheduleRebuild();
    void measure();
    void place();
    qreal lineHeight(const ListLine& line, int width);
    PluginRow* takeRow(const QString& key);
    void openPage(const PluginsModel::Page& page);
    // The stops of the lines now, the lit entry kept or the nearest taking
    // its place.
    void findStops();
    qsizetype litIndex() const;
    const RowContent* rowOf(const QString& key) const;
    const ListLine* headingOf(const QString& key) const;
    bool hasControl(const QString& key) const;
    // The span of a stop's line in the content, and its rectangle in the
    // viewport's pixels.
    QRect stopRect(const Stop& stop) const;
    void scrollToLit();
    // Shows the lit entry on its widget.
    void showLit();
    void tellFocus();

    // What the list tells assistive technology.
    QString listName() const override;
    QWidget* accessibleSurface() const override { return viewport(); }
    qsizetype accessibleCount() const override;
    Entry accessibleEntry(qsizetype index) const override;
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
    std::optional<quint64> entriesKey() const override { return m_entriesGeneration; }
    std::optional<Key> focusKey() const override;

    Theme& m_theme;
    AppStore& m_store;
    PluginsState& m_plugins;
    WindowState& m_window;
    Source m_source;
    QString m_categoryKey;
    QList<ListLine> m_lines;
    // Each line's height; its span in the scroll holds the gap above it too.
    std::vector<qreal> m_heights;
    ListScroll m_scroll;
    int m_measuredWidth = -1;
    HeightCache m_textHeights;
    QHash<QString, PluginRow*> m_rows;
    QList<PluginRow*> m_spareRows;
    QHash<QString, SectionHeading*> m_headings;
    QList<SectionHeading*> m_spareHeadings;
    QHash<QString, LineText*> m_texts;
    QList<LineText*> m_spareTexts;
    GitHubBanner* m_banner = nullptr;
    bool m_rebuildPending = false;
    QList<Stop> m_stops;
    QHash<QString, qsizetype> m_stopIndex;
    // The keys of the elements listed (empty: the banner).
    QStringList m_entries;
    quint64 m_entriesGeneration = 0;
    QString m_lit;
    bool m_onControl = false;
};

} // namespace pelmar
