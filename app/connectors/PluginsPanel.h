#pragma once

#include "app/connectors/PluginsParts.h"
#include "app/state/PluginsModel.h"
#include "app/ui/AccessibleRows.h"

#include <QAbstractButton>
#include <QMenu>
#include <QPointer>
#include <QRegion>
#include <QWidget>

#include <optional>

class QLineEdit;

class QVariantAnimation;

namespace pelmar {

class GlassDiscButton;
class LineText;
class NoticeBar;
class PluginPages;
class PluginsList;
class PluginsState;
class Theme;

// The search capsule over the lists: edits the model's query, shows a clear
// button while there is any query, and takes the keyboard (selecting the
// query) whenever the window asks for the search field.
class PluginsSearch : public QWidget {
    Q_OBJECT

public:
    PluginsSearch(Theme& theme, PluginsState& plugins, QWidget* parent = nullptr);
    QLineEdit* field() const { return m_field; }
    QAbstractButton* clearButton() const { return m_clear; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void takeFocus();

    Theme& m_theme;
    PluginsState& m_plugins;
    QLineEdit* m_field;
    QAbstractButton* m_clear;
    bool m_selectsOnFocus = false;
};

// The category button of the "Available" tab: the chosen section's title
// (or "All Categories") and a menu of every section of the catalogue.
class CategoryButton : public QAbstractButton {
    Q_OBJECT

public:
    struct Item {
        QString title;
        std::optional<QString> key;
        bool checked = false;
        bool operator==(const Item&) const = default;
    };
    // "All Categories" first, then each section of the whole catalogue.
    static QList<Item> items(const PluginsModel& model);
    // The label, and whether a section is chosen.
    static std::pair<QString, bool> label(const PluginsModel& model);

    CategoryButton(Theme& theme, PluginsState& plugins, QWidget* parent = nullptr);
    // Builds the menu afresh and pops it up over the chosen item.
    void openMenu();
    QMenu* menu() const { return m_menu; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;

private:
    void follow();

    Theme& m_theme;
    PluginsState& m_plugins;
    QPointer<QMenu> m_menu;
};

// The switch between "Available" and "Yours"; the thumb glides to the
// chosen tab. One Tab stop: Left and Right (Home, End) choose the tab. To
// assistive technology a tab list of the two.
class GlassSegments : public QWidget, public AccessibleRows {
    Q_OBJECT

public:
    GlassSegments(Theme& theme, PluginsState& plugins, QWidget* parent = nullptr);
    // The segment under a point: 0 "Available", 1 "Yours".
    int segmentAt(const QPoint& point) const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;

private:
    void tellFocus();
    QRect segmentRect(int segment) const;
    QAccessible::Role listRole() const override { return QAccessible::PageTabList; }
    QWidget* accessibleSurface() const override { return const_cast<GlassSegments*>(this); }
    qsizetype accessibleCount() const override { return 2; }
    Entry accessibleEntry(qsizetype index) const override;
    bool holds(const Key& key) const override;
    QAccessible::Role elementRole(const Key& key) const override;
    QString elementText(const Key& key, QAccessible::Text kind) const override;
    QRect elementRect(const Key& key) const override;
    QAccessible::State elementState(const Key& key) const override;
    void doElementAction(const Key& key, const QString& action) override;
    std::optional<Key> focusKey() const override;

    Theme& m_theme;
    PluginsState& m_plugins;
    QVariantAnimation* m_glide;
    qreal m_thumb = 0;
};

// The title row: "Connectors" on the list; a back button and the page's
// title on a page; the close button.
class PanelHead : public QWidget {
    Q_OBJECT

public:
    // The title of a page, from what the model has loaded; empty when
    // nothing matches.
    static QString title(const PluginsModel::Page& page, const PluginsModel& model);

    PanelHead(Theme& theme, PluginsState& plugins, QWidget* parent = nullptr);
    LineText* titleText() const { return m_title; }
    GlassDiscButton* backButton() const { return m_back; }
    GlassDiscButton* closeButton() const { return m_close; }

private:
    void follow();

    Theme& m_theme;
    PluginsState& m_plugins;
    GlassDiscButton* m_back;
    LineText* m_title;
    GlassDiscButton* m_close;
};

// The row of search field, category button and tab switch over the list.
class PluginsBar : public QWidget {
    Q_OBJECT

public:
    PluginsBar(Theme& theme, PluginsState& plugins, QWidget* parent = nullptr);
    PluginsSearch* search() const { return m_search; }
    CategoryButton* category() const { return m_category; }
    GlassSegments* segments() const { return m_segments; }

private:
    PluginsSearch* m_search;
    CategoryButton* m_category;
    GlassSegments* m_segments;
};

// The connectors panel: head, bar, the list (kept under any page with its
// scroll), the page of the path's last element, and the notice bar.
class PluginsPanel : public QWidget {
    Q_OBJECT

public:
    // What of a panel of `size` shows: its rounded shape.
    static QRegion cornerMask(QSize size, qreal radius);

    explicit PluginsPanel(const PluginsParts& parts, QWidget* parent = nullptr);
    PanelHead* head() const { return m_head; }
    PluginsBar* bar() const { return m_bar; }
    PluginsList* list() const { return m_list; }
    PluginPages* pages() const { return m_pages; }
    NoticeBar* noticeBar() const { return m_notice; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    void followPath();
    // After a page opened or closed by keys: the keyboard to where the
    // person acts next (the page's first control, or the list back on the
    // entry left), the page told by its title.
    void takeKeyboardForPath();
    // Moves the keyboard, still where a page opening put it, to the page's
    // first control when a control came in above it.
    void keepLandingFirst();
    void layoutNotice();

    PluginsParts m_parts;
    PanelHead* m_head = nullptr;
    PluginsBar* m_bar = nullptr;
    QWidget* m_body = nullptr;
    PluginsList* m_list;
    PluginPages* m_pages = nullptr;
    std::optional<PluginsModel::Page> m_page;
    bool m_pathByKeys = false;
    // Where the keyboard landed on a page it opened, while it stays there:
    // the page's tools arrive a moment later, above it.
    QPointer<QWidget> m_landing;
    NoticeBar* m_notice;
};

// The full-window layer of the connectors window: a dimmed backdrop that
// closes the window when clicked, and a new panel for every opening.
class PluginsLayer : public QWidget {
    Q_OBJECT

public:
    // The panel's size in a window of `window` points.
    static QSizeF panelSize(QSizeF window);

    explicit PluginsLayer(const PluginsParts& parts, QWidget* parent = nullptr);
    PluginsPanel* panel() const { return m_panel; }
    void setVisible(bool visible) override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    void follow();
    void placePanel();

    PluginsParts m_parts;
    QPointer<PluginsPanel> m_panel;
    qint64 m_opening = -1;
};

} // namespace pelmar
