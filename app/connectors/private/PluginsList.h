#pragma once

#include "app/connectors/private/PluginRows.h"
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

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;

private:
    Theme& m_theme;
    QVariantAnimation* m_shift;
    qreal m_offset = 0;
    bool m_opens = false;
};

// A scrolling connectors list: the lines of a tab or a category page laid
// out as headings and two-column rows. Only the lines in or near the view
// have widgets, recycled by kind; text heights are cached by line and width.
// The lines stand in a list core (each with the gap above it), which finds
// those near the view without walking the rest.
class PluginsList : public QAbstractScrollArea {
    Q_OBJECT

public:
    enum class Source : quint8 { tabs, category };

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

protected:
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    bool viewportEvent(QEvent* event) override;

private:
    void scheduleRebuild();
    void measure();
    void place();
    qreal lineHeight(const ListLine& line, int width);
    PluginRow* takeRow(const QString& key);
    void openPage(const PluginsModel::Page& page);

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
};

} // namespace pelmar
