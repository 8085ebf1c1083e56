/*
 * Draws the pane's tab bar and keeps it in step with the pane's section. A click, a key or a
 * screen reader's action ends in choose, which sets the section on PaneState; follow then reads it
 * back and moves the pill, the dividers and the glyph colours, by animation or at once. The bar
 * paints the track, the pill and the dividers, while the buttons on top ask it for their glyph's
 * ink. The keyboard focus stays on the bar, which reports the chosen tab as the focused element.
 */
#include "app/pane/private/PaneTabs.h"

#include "app/kit/PaneColours.h"
#include "app/state/PaneState.h"
#include "app/state/SidebarLayout.h"
#include "app/ui/AccessibleList.h"
#include "app/ui/Capsule.h"
#include "app/ui/Theme.h"

#include <QEasingCurve>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

#include <algorithm>

namespace pelmar {

namespace {

// One tab: its glyph, in ink when selected, grey otherwise.
class PaneTabButton final : public HandButton {
public:
    PaneTabButton(Theme& theme, const PaneTabs::Tab& tab, int index, PaneTabs* parent)
        : HandButton(parent), m_theme(theme), m_tab(tab), m_index(index), m_tabs(parent)
    {
        setToolTip(tab.name);
        setAccessibleName(tab.name);
        setCheckable(true);
        // The bar is the one Tab stop and tells the tabs itself.
        setFocusPolicy(Qt::NoFocus);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const Look& look = m_theme.look();
        QPainter painter(this);
        const qreal side = look.pt(19);
        const QRectF glyph(QPointF(width() / 2.0 - side / 2, height() / 2.0 - side / 2), QSizeF(side, side));
        const QColor ink = PaneColours::ink(look);
        const QColor grey = look.tabGlyph();
        const qreal t = m_tabs->glyphInk(m_index);
        // Each channel goes from grey at t = 0 to ink at t = 1: from 100 to 200 at 0.25 gives 125.
        auto mix = [t](int from, int to) { return qRound(from + (to - from) * t); };
        const QColor colour(mix(grey.red(), ink.red()), mix(grey.green(), ink.green()), mix(grey.blue(), ink.blue()));
        strokeGlyph(painter, TabGlyph::path(m_tab.glyph, glyph), colour, look.pt(19.0 / 15.0));
    }
    // Takes presses inside the rounded shape and refuses the corners. On a button 98 by 30 the
    // radius is 15, and the point (1, 1) lies about 20 from the corner's centre at (15, 15), so it
    // misses.
    bool hitButton(const QPoint& pos) const override
    {
        QPainterPath capsule;
        const qreal r = height() / 2.0;
        capsule.addRoundedRect(QRectF(rect()), r, r);
        return capsule.contains(QPointF(pos));
    }

private:
    Theme& m_theme;
    PaneTabs::Tab m_tab;
    int m_index;
    PaneTabs* m_tabs;
};

} // namespace

PaneTabs::PaneTabs(Theme& theme, PaneState& pane, QWidget* parent)
    : QWidget(parent), m_theme(theme), m_pane(pane), m_section(pane.section()), m_slide(new QVariantAnimation(this)),
      m_fade(new QVariantAnimation(this))
{
    // The dividers and the glyphs' colours ease in and out over 0.2 s.
    QEasingCurve easeInOut(QEasingCurve::BezierSpline);
    easeInOut.addCubicBezierSegment(QPointF(0.42, 0), QPointF(0.58, 1), QPointF(1, 1));
    m_fade->setEasingCurve(easeInOut);
    m_fade->setDuration(200);
    m_fade->setStartValue(0.0);
    m_fade->setEndValue(1.0);
    connect(m_fade, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        m_faded = value.toReal();
        update();
        for (QAbstractButton* button : std::as_const(m_buttons))
            button->update();
    });
    setObjectName(QStringLiteral("paneTabs"));
    setAccessibleName(tr("Agent"));
    AccessibleList::install();
    setFocusPolicy(Qt::TabFocus);
    QEasingCurve curve(QEasingCurve::BezierSpline);
    curve.addCubicBezierSegment(QPointF(0.32, 0.72), QPointF(0, 1), QPointF(1, 1));
    m_slide->setEasingCurve(curve);
    m_slide->setDuration(340);
    connect(m_slide, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        m_pill = value.toReal();
        update();
    });
    const QList<Tab> all = tabs();
    for (int i = 0; i < all.size(); ++i) {
        auto* button = new PaneTabButton(theme, all[i], i, this);
        connect(button, &QAbstractButton::clicked, this, [this, i] { choose(i); });
        m_buttons.append(button);
    }
    m_pill = selected().value_or(0);
    m_from = m_to = shadesFor(selected());
    connect(&pane, &PaneState::sectionChanged, this, &PaneTabs::follow);
    followLook(theme, this, [this](const Look& look) {
        setFixedHeight(look.px(36));
        // Called by hand, as a new scale moves the buttons even when the bar's own size stays the
        // same. The handler does not read its event, so null will do.
        resizeEvent(nullptr);
        update();
    });
    follow();
}

// The order here is the order on screen. The channels have no tab, so indexOf gives none for them.
// The count of three is also built into tabWidth, shadesFor, glyphInk and follow, and the names
// serve as the accessibility keys, so they must differ from each other.
QList<PaneTabs::Tab> PaneTabs::tabs()
{
    return {{PaneState::Section::profile, tr("Profile"), TabGlyph::Kind::profile},
            {PaneState::Section::routines, tr("Routines"), TabGlyph::Kind::routines},
            {PaneState::Section::computer, tr("Computer"), TabGlyph::Kind::computer}};
}

std::optional<int> PaneTabs::indexOf(PaneState::Section section)
{
    const QList<Tab> all = tabs();
    for (int i = 0; i < all.size(); ++i) {
        if (all[i].section == section)
            return i;
    }
    return std::nullopt;
}

qreal PaneTabs::tabWidth(qreal width)
{
    // In points: 3 are left free at each end and the rest is split in three, so 300 gives 98. A
    // bar narrower than 6 gives 0, not a negative width.
    return std::max<qreal>(0, (width - 6) / 3);
}

PaneTabs::Shades PaneTabs::shadesFor(std::optional<int> selected)
{
    Shades shades;
    // A divider hides when it touches the chosen tab: with tab 0 chosen divider 1 hides and 2
    // shows, with tab 1 both hide. With none chosen both show and no glyph is inked.
    for (int position : {1, 2})
        shades.dividers[position - 1] = selected && (position == *selected || position == *selected + 1) ? 0 : 1;
    for (int i = 0; i < 3; ++i)
        shades.glyphs[i] = selected == i ? 1 : 0;
    return shades;
}

qreal PaneTabs::dividerOpacity(int position) const
{
    const int i = std::clamp(position, 1, 2) - 1;
    return m_from.dividers[i] + (m_to.dividers[i] - m_from.dividers[i]) * m_faded;
}

qreal PaneTabs::glyphInk(int index) const
{
    const int i = std::clamp(index, 0, 2);
    return m_from.glyphs[i] + (m_to.glyphs[i] - m_from.glyphs[i]) * m_faded;
}

QSize PaneTabs::sizeHint() const
{
    return {m_theme.look().px(300), m_theme.look().px(36)};
}

void PaneTabs::follow()
{
    const PaneState::Section now = m_pane.section();
    const bool changed = now != m_section;
    m_section = now;
    const std::optional<int> index = selected();
    // A click toggles a checkable button by itself, so a press on the chosen tab unchecks it until
    // it is set again here.
    for (int i = 0; i < m_buttons.size(); ++i)
        m_buttons[i]->setChecked(index == i);
    if (changed && hasFocus())
        tellFocus();
    const qreal target = index.value_or(0);
    const Shades shades = shadesFor(index);
    if (!changed || m_theme.reduceMotion() || !isVisible()) {
        // Both animations stop before the end values are set, or a later tick would write m_pill
        // or m_faded again.
        m_slide->stop();
        m_fade->stop();
        m_pill = target;
        m_from = m_to = shades;
        m_faded = 1;
        update();
        for (QAbstractButton* button : std::as_const(m_buttons))
            button->update();
        return;
    }
    m_slide->stop();
    // The slide starts from where the pill stands, so a change halfway through a slide makes no
    // jump.
    m_slide->setStartValue(m_pill);
    m_slide->setEndValue(target);
    m_slide->start();
    // From where the fade stands now to the new selection's shades.
    Shades standing;
    // Read before m_from, m_to and m_faded change, as both functions work from them. A glyph
    // stopped at 0.4 on its way to 1 then fades from 0.4 back to 0.
    for (int i = 0; i < 2; ++i)
        standing.dividers[i] = dividerOpacity(i + 1);
    for (int i = 0; i < 3; ++i)
        standing.glyphs[i] = glyphInk(i);
    m_fade->stop();
    m_from = standing;
    m_to = shades;
    m_faded = 0;
    m_fade->start();
}

void PaneTabs::choose(int index)
{
    const QList<Tab> all = tabs();
    if (index < 0 || index >= all.size())
        return;
    m_pane.setSection(all[index].section);
    follow();
}

void PaneTabs::keyPressEvent(QKeyEvent* event)
{
    // The keypad modifier is left out of the test, since the arrow keys carry it on macOS.
    const bool plain =
        !(event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
    const int last = int(m_buttons.size()) - 1;
    // With no tab chosen (the channels show), either arrow goes to the first.
    const int now = selected().value_or(-1);
    std::optional<int> next;
    if (plain && event->key() == Qt::Key_Left)
        next = std::max(now - 1, 0);
    else if (plain && event->key() == Qt::Key_Right)
        next = std::min(now + 1, last);
    else if (plain && event->key() == Qt::Key_Home)
        next = 0;
    else if (plain && event->key() == Qt::Key_End)
        next = last;
    if (!next) {
        QWidget::keyPressEvent(event);
        return;
    }
    // Taken even at either end, where no tab changes, so that the key does not pass on to the
    // parent.
    event->accept();
    if (*next != now)
        choose(*next);
}

void PaneTabs::focusInEvent(QFocusEvent* event)
{
    QWidget::focusInEvent(event);
    update();
    AccessibleList::tellOnceFocused(this, [this] { tellFocus(); });
}

void PaneTabs::focusOutEvent(QFocusEvent* event)
{
    QWidget::focusOutEvent(event);
    update();
}

void PaneTabs::tellFocus()
{
    // focusKey falls back to the first tab, so there is a value to read even while the channels
    // show.
    AccessibleList::tellLit(this, *focusKey());
}

int PaneTabs::indexOf(const Key& key) const
{
    // An element is known by its tab's name alone, so a key with a part matches none and gives -1.
    if (!key.part.isEmpty())
        return -1;
    const QList<Tab> all = tabs();
    for (int i = 0; i < all.size(); ++i) {
        if (key.row == all[i].name)
            return i;
    }
    return -1;
}

AccessibleRows::Entry PaneTabs::accessibleEntry(qsizetype index) const
{
    return {tabs().value(index).name};
}

bool PaneTabs::holds(const Key& key) const
{
    return indexOf(key) >= 0;
}

QAccessible::Role PaneTabs::elementRole(const Key&) const
{
    return QAccessible::PageTab;
}

QString PaneTabs::elementText(const Key& key, QAccessible::Text kind) const
{
    const int index = indexOf(key);
    return kind == QAccessible::Name && index >= 0 ? tabs().value(index).name : QString();
}

QRect PaneTabs::elementRect(const Key& key) const
{
    const int index = indexOf(key);
    return index >= 0 ? m_buttons.value(index)->geometry() : QRect();
}

QAccessible::State PaneTabs::elementState(const Key& key) const
{
    QAccessible::State state;
    const bool chosen = indexOf(key) >= 0 && indexOf(key) == selected();
    state.focusable = true;
    state.selectable = true;
    state.selected = chosen;
    state.focused = chosen && hasFocus();
    return state;
}

void PaneTabs::doElementAction(const Key& key, const QString&)
{
    // An unknown key comes as -1, which choose turns away.
    choose(indexOf(key));
}

std::optional<AccessibleRows::Key> PaneTabs::focusKey() const
{
    return Key{tabs().value(selected().value_or(0)).name, {}};
}

void PaneTabs::resizeEvent(QResizeEvent*)
{
    const Look& look = m_theme.look();
    // The width is turned into points for tabWidth and each edge back into pixels. At scale 1 a
    // bar of 300 puts the tabs at 3, 101 and 199, and the last ends at 297.
    const qreal w = tabWidth(width() / look.scale);
    for (int i = 0; i < m_buttons.size(); ++i)
        m_buttons[i]->setGeometry(QRectF(look.pt(3 + w * i), look.pt(3), look.pt(w), look.pt(30)).toRect());
}

void PaneTabs::paintEvent(QPaintEvent*)
{
    const Look& look = m_theme.look();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bar(rect());
    QPainterPath track;
    Capsule::add(track, bar);
    painter.fillPath(track, PaneColours::tile(look));

    const qreal w = tabWidth(width() / look.scale);
    // m_pill is a place between tabs while it slides: at 0.5, with tabs 98 wide, the pill starts
    // at 52.
    const QRectF pill(look.pt(3 + w * m_pill), look.pt(3), look.pt(w), look.pt(30));
    QPainterPath pillPath;
    Capsule::add(pillPath, pill);
    // Two soft shadows under the pill.
    for (const auto& [offset, spread] : {std::pair{1.0, 1.0}, std::pair{2.0, 4.0}}) {
        QPainterPath shadow;
        const QRectF r = pill.translated(0, look.pt(offset)).adjusted(-spread / 4, -spread / 4, spread / 4, spread / 4);
        Capsule::add(shadow, r);
        painter.fillPath(shadow, Look::grey(0, 0.06));
    }
    painter.fillPath(pillPath, look.tabKnob());
    if (hasFocus()) {
        // The keyboard is on the bar: a ring round the chosen tab.
        painter.setPen(QPen(look.ink(0.45), look.pt(1.5)));
        painter.setBrush(Qt::NoBrush);
        Capsule::draw(painter, pill.adjusted(-look.pt(1), -look.pt(1), look.pt(1), look.pt(1)));
        painter.setPen(Qt::NoPen);
    }

    for (int position : {1, 2}) {
        const qreal shown = dividerOpacity(position);
        if (shown <= 0)
            continue;
        // Centred on the seam between two tabs: for position 1 and a width of 98 it runs from
        // 100.5 to 101.5, around the second tab's start at 101.
        const QRectF divider(look.pt(w * position + 3 - 0.5), bar.center().y() - look.pt(8), look.pt(1), look.pt(16));
        painter.setOpacity(shown);
        painter.fillRect(divider, look.tabDivider());
    }
    painter.setOpacity(1);
}

} // namespace pelmar

#include "private/moc_PaneTabs.cpp"
