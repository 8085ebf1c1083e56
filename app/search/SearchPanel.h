#pragma once

#include "app/search/SearchParts.h"
#include "app/state/SearchState.h"
#include "core/base/CancelToken.h"

#include <QAbstractButton>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class QHBoxLayout;
class QLabel;
class QLineEdit;
class QScrollArea;
class QStackedWidget;
class QVariantAnimation;

namespace pelmar {

class Empty;
class ResultList;
class Skeleton;
class Theme;

// One scope of the tab strip: a capsule, filled when chosen, half filled
// under the pointer.
class TabButton final : public QAbstractButton {
    Q_OBJECT

public:
    TabButton(Theme& theme, const QString& title, QWidget* parent = nullptr);

    bool chosen() const { return m_chosen; }
    void setChosen(bool chosen);
    bool hovering() const { return m_hovering; }
    QSize sizeHint() const override;

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    Theme& m_theme;
    bool m_chosen = false;
    bool m_hovering = false;
};

// The strip of scope tabs; a click chooses one.
class TabRow final : public QWidget {
    Q_OBJECT

public:
    TabRow(Theme& theme, std::function<void(SearchTab)> choose, QWidget* parent = nullptr);

    void present(const QList<SearchTab>& tabs, SearchTab current);
    const QList<SearchTab>& tabs() const { return m_tabs; }
    TabButton* button(SearchTab tab) const;
    // The edges where tabs run on out of sight, faded into the card.
    Qt::Edges fadedEdges() const;
    // The arrow over a faded edge, which brings the tabs beyond it in.
    QAbstractButton* arrow(Qt::Edge edge) const;
    // Moves the strip a viewport's width less the fades towards `edge`.
    void scrollTowards(Qt::Edge edge);
    int scrolled() const;

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void restyle();
    void placeArrows();

    Theme& m_theme;
    std::function<void(SearchTab)> m_choose;
    QScrollArea* m_scroll;
    QWidget* m_strip;
    QHBoxLayout* m_row;
    QWidget* m_fade;
    QAbstractButton* m_leftArrow = nullptr;
    QAbstractButton* m_rightArrow = nullptr;
    QList<SearchTab> m_tabs;
    QList<TabButton*> m_buttons;
};

// The palette's card: the field, the tab strip and the result area
// (the rows, the skeleton or the empty state), all read from the window's
// `SearchState`. Every change of the state or the store rebuilds the
// listing once, on the next turn of the event loop.
class SearchPanel final : public QWidget {
    Q_OBJECT

public:
    SearchPanel(const SearchParts& parts, QWidget* parent = nullptr);
    ~SearchPanel() override;

    // The card's width and the result area's height, in points, for a window.
    static qreal cardWidth(qreal windowWidth);
    static qreal listHeight(qreal windowHeight);
    void setGeometryFor(const QSize& window);

    // Rebuilds the listing and everything shown from it now.
    void refresh();
    const SearchState::Listing& listing() const { return m_listing; }
    // The row lit now (the highlight clamped to the rows).
    int lit() const;
    // Tells assistive technology which row is lit, and a screen reader
    // each new one while the field has the keyboard.
    void tellLit();

    QLineEdit* field() const { return m_field; }
    TabRow* tabRow() const { return m_tabs; }
    ResultList* results() const { return m_results; }
    Skeleton* skeleton() const { return m_skeleton; }
    Empty* empty() const { return m_empty; }
    QLabel* note() const { return m_note; }
    // The result area's page now: the rows, the skeleton or the empty state.
    QWidget* area() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    void schedule();
    void focusSoon();
    void restyle();

    SearchParts m_parts;
    SearchState::Listing m_listing;
    QWidget* m_header;
    QLabel* m_note;
    QLineEdit* m_field;
    TabRow* m_tabs;
    QStackedWidget* m_area;
    ResultList* m_results;
    Skeleton* m_skeleton;
    Empty* m_empty;
    bool m_scheduled = false;
    bool m_scrollPending = false;
    // The lit row (or empty listing) last told.
    QString m_told;
    std::optional<CancelToken> m_focusTask;
    qreal m_listHeight = 240;
};

// The full-window layer of the palette: the dimmed window and the card in
// its middle while the palette is open; nothing, and no clicks, while it
// is closed. A click on the dim closes the palette.
class SearchLayer final : public QWidget {
    Q_OBJECT

public:
    SearchLayer(const SearchParts& parts, QWidget* parent = nullptr);
    ~SearchLayer() override;

    SearchPanel* panel() const { return m_panel; }
    void setVisible(bool visible) override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    void follow();
    void discardPanel();

    SearchParts m_parts;
    QPointer<SearchPanel> m_panel;
    QVariantAnimation* m_fade;
    qreal m_shown = 0;
    bool m_leaving = false;
};

} // namespace pelmar
