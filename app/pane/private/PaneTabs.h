#pragma once

#include "app/kit/PaneGlyphs.h"
#include "app/state/PaneState.h"
#include "app/ui/AccessibleRows.h"
#include "app/ui/Controls.h"

#include <QList>
#include <QWidget>

#include <array>
#include <optional>

class QVariantAnimation;

namespace pelmar {

class PaneState;
class Theme;

// The pane's section bar: Profile, Routines and Computer as glyph tabs on a
// capsule track, with a pill that slides under the selected one. The
// channels section has no tab; while it shows, no tab is selected. One Tab
// stop: Left and Right (Home, End) choose the tab. To assistive technology
// a tab list of the three.
class PaneTabs final : public QWidget, public AccessibleRows {
    Q_OBJECT

public:
    struct Tab {
        PaneState::Section section;
        QString name;
        TabGlyph::Kind glyph;
    };

    PaneTabs(Theme& theme, PaneState& pane, QWidget* parent = nullptr);

    static QList<Tab> tabs();
    // The tab of `section`; none for the channels.
    static std::optional<int> indexOf(PaneState::Section section);
    // A tab's width in a bar `width` wide: (width − 6) / 3, at least 0.
    static qreal tabWidth(qreal width);

    std::optional<int> selected() const { return indexOf(m_section); }
    // Where the pill stands now, in tab widths (moves while it slides).
    qreal pillPosition() const { return m_pill; }
    // How much the divider at position 1 or 2 shows now (0 beside the
    // selected tab), and how far tab `index`'s glyph is in ink rather than
    // grey; both fade when the selection changes.
    qreal dividerOpacity(int position) const;
    qreal glyphInk(int index) const;
    QAbstractButton* button(int index) const { return m_buttons.value(index); }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void follow();
    void choose(int index);
    void tellFocus();
    QAccessible::Role listRole() const override { return QAccessible::PageTabList; }
    QWidget* accessibleSurface() const override { return const_cast<PaneTabs*>(this); }
    qsizetype accessibleCount() const override { return m_buttons.size(); }
    Entry accessibleEntry(qsizetype index) const override;
    bool holds(const Key& key) const override;
    QAccessible::Role elementRole(const Key& key) const override;
    QString elementText(const Key& key, QAccessible::Text kind) const override;
    QRect elementRect(const Key& key) const override;
    QAccessible::State elementState(const Key& key) const override;
    void doElementAction(const Key& key, const QString& action) override;
    std::optional<Key> focusKey() const override;
    int indexOf(const Key& key) const;

    // What the dividers and glyphs fade from and to.
    struct Shades {
        std::array<qreal, 2> dividers{1, 1};
        std::array<qreal, 3> glyphs{0, 0, 0};
    };
    static Shades shadesFor(std::optional<int> selected);

    Theme& m_theme;
    PaneState& m_pane;
    PaneState::Section m_section;
    qreal m_pill = 0;
    QVariantAnimation* m_slide;
    QVariantAnimation* m_fade;
    Shades m_from;
    Shades m_to;
    qreal m_faded = 1;
    QList<QAbstractButton*> m_buttons;
};

} // namespace pelmar
