/*
 * Builds the connectors panel: a head with title and back button, a bar with search, category and
 * tab switch, and a body that holds either the list or a page. The widgets share the one model
 * inside PluginsState: input is written to the model, and its change signals bring labels,
 * visibility and focus up to date. The model's path decides what the body shows: empty means the
 * list with the bar, otherwise a page built for the last entry. The slots on pathChanged depend on
 * their order: the panel notes where the keyboard is, the head takes its new title, then the panel
 * swaps the body.
 */
#include "app/connectors/PluginsPanel.h"

#include "app/connectors/private/DetailPages.h"
#include "app/connectors/private/LineText.h"
#include "app/connectors/private/NoticeBars.h"
#include "app/connectors/private/PluginsList.h"
#include "app/state/PluginsState.h"
#include "app/ui/AccessibleList.h"
#include "app/ui/Announcer.h"
#include "app/ui/Capsule.h"
#include "app/ui/Controls.h"
#include "app/ui/FocusRing.h"
#include "app/ui/Icons.h"
#include "app/ui/MenuBlocks.h"
#include "app/ui/Theme.h"
#include "core/plugins/PluginLists.h"
#include "core/plugins/PluginSearch.h"

#include <QAccessibleActionInterface>
#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <cmath>

namespace pelmar {

namespace {

// The clear button of the search field.
class PluginsPanelClear final : public HandButton {
public:
    PluginsPanelClear(Theme& theme, QWidget* parent) : HandButton(parent), m_theme(theme)
    {
        setAccessibleName(QStringLiteral("Clear search"));
        // A click here must leave the keyboard in the field, so that typing can go on right after
        // clearing.
        setFocusPolicy(Qt::NoFocus);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }
    // The clickable square is 16 units wide while the symbol is painted at 12, which leaves a
    // margin of 2 on each side.
    QSize sizeHint() const override { return {m_theme.look().px(16), m_theme.look().px(16)}; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const qreal side = m_theme.look().pt(12);
        Icons::paint(painter, QRectF((width() - side) / 2, (height() - side) / 2, side, side), u"xmark.circle.fill",
                     m_theme.look().ink(0.4));
    }

private:
    Theme& m_theme;
};

void pluginsPanelCapsule(QPainter& painter, const QRectF& box, const QColor& fill, const QColor& line, qreal width)
{
    QPainterPath capsule;
    Capsule::add(capsule, box);
    painter.fillPath(capsule, fill);
    painter.setPen(QPen(line, width));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(box.adjusted(width / 2, width / 2, -width / 2, -width / 2), box.height() / 2 - width / 2,
                            box.height() / 2 - width / 2);
}

} // namespace

// --- PluginsSearch -------------------------------------------------------------------------------

PluginsSearch::PluginsSearch(Theme& theme, PluginsState& plugins, QWidget* parent)
    : QWidget(parent), m_theme(theme), m_plugins(plugins)
{
    PluginsModel& model = plugins.model();
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto* line = new QHBoxLayout(this);
    // The magnifier is painted in paintEvent and is no layout item, so this gap keeps the text
    // from running under it.
    line->addSpacing(theme.look().px(16));
    m_field = new QLineEdit(this);
    m_field->setObjectName(QStringLiteral("pluginsSearchField"));
    m_field->setFrame(false);
    m_field->setPlaceholderText(QStringLiteral("Search connectors"));
    m_field->setAccessibleName(QStringLiteral("Search connectors"));
    m_field->setAttribute(Qt::WA_TranslucentBackground);
    m_field->setText(model.query());
    // The capsule's outline depends on the field's focus but is painted by this widget, which gets
    // no focus events of the field except through the filter.
    m_field->installEventFilter(this);
    FocusRing::ringAround(m_field, this);
    m_clear = new PluginsPanelClear(theme, this);
    m_clear->setVisible(!model.query().isEmpty());
    line->addWidget(m_field, 1);
    line->addWidget(m_clear);
    // textEdited reports typing but not setText, so a query written back from the model does not
    // return to it as an edit.
    connect(m_field, &QLineEdit::textEdited, this, [this](const QString& text) { m_plugins.model().setQuery(text); });
    // The button does not touch the field: emptying the query brings queryChanged, which empties
    // the text and hides the button.
    connect(m_clear, &QAbstractButton::clicked, this, [this] { m_plugins.model().setQuery(QString()); });
    // While the user types, the field already holds the query and is left alone. Setting the same
    // text again would throw the caret to the end in the middle of an edit.
    connect(&model, &PluginsModel::queryChanged, this, [this] {
        const QString& query = m_plugins.model().query();
        if (m_field->text() != query)
            m_field->setText(query);
        m_clear->setVisible(!query.isEmpty());
    });
    connect(&plugins, &PluginsState::searchFocusChanged, this, &PluginsSearch::takeFocus);
    followLook(theme, this, [this, line](const Look& look) {
        line->setContentsMargins(look.px(12), 0, look.px(12), 0);
        line->setSpacing(look.px(6));
        setFixedHeight(look.px(32));
        m_field->setFont(look.font(13));
        QPalette palette = m_field->palette();
        palette.setColor(QPalette::Text, look.ink());
        palette.setColor(QPalette::PlaceholderText, look.ink(0.4));
        // The capsule lies under the field in this widget's own painting; an opaque base would
        // cover its fill.
        palette.setColor(QPalette::Base, Qt::transparent);
        m_field->setPalette(palette);
        update();
    });
}

// Moves the keyboard to the field with its text selected, so that the next key replaces the old
// query. A field that already has focus gets no FocusIn, hence the direct selection in that case.
void PluginsSearch::takeFocus()
{
    if (m_field->hasFocus()) {
        m_field->selectAll();
        return;
    }
    // Set before setFocus, because FocusIn can arrive inside that call. The event filter clears
    // the flag when it does, so a flag still set afterwards means that no focus came.
    m_selectsOnFocus = true;
    m_field->setFocus(Qt::OtherFocusReason);
    // Offscreen or in a window without focus, focus may not arrive: the
    // request still selects what is there.
    if (m_selectsOnFocus) {
        m_selectsOnFocus = false;
        m_field->selectAll();
    }
}

bool PluginsSearch::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_field && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)) {
        if (event->type() == QEvent::FocusIn && m_selectsOnFocus) {
            m_selectsOnFocus = false;
            // The filter runs before the field handles FocusIn itself. Selecting a turn of the
            // event loop later lets that handling finish first, and with the field as context the
            // call is dropped if the field is gone by then.
            QTimer::singleShot(0, m_field, [field = m_field] { field->selectAll(); });
        }
        update();
    }
    return QWidget::eventFilter(watched, event);
}

// Reached for presses beside the field, such as on the magnifier, so that the whole capsule acts
// as the text field.
void PluginsSearch::mousePressEvent(QMouseEvent* event)
{
    m_field->setFocus(Qt::MouseFocusReason);
    event->accept();
}

void PluginsSearch::paintEvent(QPaintEvent*)
{
    const Look& look = m_theme.look();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    pluginsPanelCapsule(painter, QRectF(rect()), look.fieldFill(),
                        look.ink(m_field->hasFocus() ? 0.22 : 0.12), look.pt(1));
    const qreal symbol = look.pt(12);
    // The symbol is centred in a slot of 16 that starts at the left margin of 12: at 12 wide it
    // runs from 14 to 26.
    Icons::paint(painter, QRectF(look.pt(12) + (look.pt(16) - symbol) / 2, (height() - symbol) / 2, symbol, symbol),
                 u"magnifyingglass", look.ink(0.6));
}

// --- CategoryButton ------------------------------------------------------------------------------

QList<CategoryButton::Item> CategoryButton::items(const PluginsModel& model)
{
    // The first item stands for no category and carries nullopt as its key. Without a category no
    // section compares equal, so that item alone is checked; a category whose section has left the
    // catalog leaves every item unchecked.
    QList<Item> items;
    items.append({QStringLiteral("All Categories"), std::nullopt, !model.category().has_value()});
    for (const Plugins::Section& section : Plugins::sections(model.catalog()))
        items.append({section.title, section.key, model.category() == section.key});
    return items;
}

// The flag tells whether a section's title was found, not merely whether a category is set: a key
// that matches no section in the catalog gives "All Categories" and false. paintEvent dims the
// words on false.
std::pair<QString, bool> CategoryButton::label(const PluginsModel& model)
{
    if (model.category()) {
        for (const Plugins::Section& section : Plugins::sections(model.catalog())) {
            if (section.key == *model.category())
                return {section.title, true};
        }
    }
    return {QStringLiteral("All Categories"), false};
}

CategoryButton::CategoryButton(Theme& theme, PluginsState& plugins, QWidget* parent)
    : QAbstractButton(parent), m_theme(theme), m_plugins(plugins)
{
    setAttribute(Qt::WA_Hover);
    setAccessibleName(QStringLiteral("Category"));
    setHandCursor(this);
    // A stop for Tab (Space or Return opens the menu), not for the pointer.
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    PluginsModel& model = plugins.model();
    // The label depends on the chosen category and on the section titles in the catalog, the
    // visibility on the tab, so a change in any of the three runs follow.
    for (auto signal : {&PluginsModel::categoryChanged, &PluginsModel::catalogChanged, &PluginsModel::tabChanged})
        connect(&model, signal, this, &CategoryButton::follow);
    connect(this, &QAbstractButton::clicked, this, &CategoryButton::openMenu);
    followLook(theme, this, [this](const Look&) { follow(); });
}

// The text is set before updateGeometry, since sizeHint measures text(). The button shows on the
// marketplace tab only; when it hides, the search field takes its room in the bar.
void CategoryButton::follow()
{
    const PluginsModel& model = m_plugins.model();
    setText(label(model).first);
    setAccessibleDescription(text());
    setVisible(model.tab() == PluginsModel::Tab::marketplace);
    updateGeometry();
    update();
}

QSize CategoryButton::sizeHint() const
{
    const Look& look = m_theme.look();
    const qreal words = QFontMetricsF(look.font(13)).horizontalAdvance(text());
    // 28 is the margin of 14 on both sides, then come the words, a gap of 6 and the chevron of 9.
    // Words 60 wide give 103: paintEvent draws from 14 to 89 and leaves 14 at the right. Rounding
    // up keeps a fraction of a pixel from being lost. These numbers must change together with
    // those in paintEvent.
    return {int(std::ceil(look.pt(28) + words + look.pt(6) + look.pt(9))), look.px(32)};
}

bool CategoryButton::event(QEvent* event)
{
    if (event->type() == QEvent::HoverEnter || event->type() == QEvent::HoverLeave)
        update();
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // The keypad modifier is left out on purpose of the test, because Enter on the keypad
        // carries it and should still count as a plain key. Keys not taken here, Space among them,
        // go on to QAbstractButton, whose click also opens the menu.
        const bool plain = !(key->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
        if (plain && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter || key->key() == Qt::Key_Down)) {
            key->accept();
            openMenu();
            return true;
        }
    }
    return QAbstractButton::event(event);
}

void CategoryButton::paintEvent(QPaintEvent*)
{
    const Look& look = m_theme.look();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor fill = underMouse() ? look.plateFill()
                                     : look.fieldFill();
    pluginsPanelCapsule(painter, QRectF(rect()), fill, look.ink(0.12), look.pt(1));
    const bool chosen = label(m_plugins.model()).second;
    const QFont font = look.font(13);
    painter.setFont(font);
    painter.setPen(chosen ? look.ink() : look.ink(0.6));
    const qreal words = QFontMetricsF(font).horizontalAdvance(text());
    // The spare pixel keeps the last glyph whole if the text is drawn slightly wider than it was
    // measured.
    painter.drawText(QRectF(look.pt(14), 0, words + 1, height()), Qt::AlignLeft | Qt::AlignVCenter, text());
    const qreal chevron = look.pt(9);
    Icons::paint(painter, QRectF(look.pt(14) + words + look.pt(6), (height() - chevron) / 2, chevron, chevron),
                 u"chevron.down", look.ink(0.4));
}

void CategoryButton::openMenu()
{
    PluginsModel& model = m_plugins.model();
    // At most one menu hangs from the button. A menu deletes itself on closing, so m_menu has to
    // read as null after that, or this would delete it a second time.
    delete m_menu;
    auto* menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->setTitle(QStringLiteral("Category"));
    menu->setMinimumWidth(std::max(width(), m_theme.look().px(180)));
    // The checked item, which the popup helpers take to place the menu. It stays null when the
    // chosen category is not among the sections.
    QAction* positioned = nullptr;
    const QList<Item> list = items(model);
    for (qsizetype i = 0; i < list.size(); ++i) {
        const Item& item = list[i];
        QAction* action = menu->addAction(item.title);
        action->setCheckable(true);
        action->setChecked(item.checked);
        if (item.checked)
            positioned = action;
        // Copied for the lambda, which runs long after the local list is gone.
        const std::optional<QString> key = item.key;
        connect(action, &QAction::triggered, this, [this, key] { m_plugins.model().setCategory(key); });
        // The separator sets "All Categories", the first item, apart from the sections.
        if (i == 0)
            menu->addSeparator();
    }
    m_menu = menu;
    const QPoint at = Menus::popUpPoint(QRect(mapToGlobal(QPoint(0, 0)), size()), positioned != nullptr);
    Menus::popup(menu, at, positioned);
}

// --- GlassSegments -------------------------------------------------------------------------------

GlassSegments::GlassSegments(Theme& theme, PluginsState& plugins, QWidget* parent)
    : QWidget(parent), m_theme(theme), m_plugins(plugins), m_glide(new QVariantAnimation(this))
{
    AccessibleList::install();
    setAccessibleName(QStringLiteral("Show"));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_glide->setDuration(220);
    m_glide->setEasingCurve(QEasingCurve::OutBack);
    connect(m_glide, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        m_thumb = value.toDouble();
        update();
    });
    PluginsModel& model = plugins.model();
    // The knob's place as a fraction: 0 is the left segment, 1 the right one. The easing
    // overshoots, so during a glide the value can briefly pass its target. The first value is set
    // without a glide.
    m_thumb = model.tab() == PluginsModel::Tab::yours ? 1 : 0;
    connect(&model, &PluginsModel::tabChanged, this, [this] {
        const qreal target = m_plugins.model().tab() == PluginsModel::Tab::yours ? 1 : 0;
        // The focused element is derived from the tab, so a new tab moves it even though the
        // widget keeps its focus, and accessibility clients have to be told.
        if (hasFocus())
            tellFocus();
        m_glide->stop();
        // With reduced motion, or while nobody can see it, the knob jumps to its place at once.
        if (m_theme.reduceMotion() || !isVisible()) {
            m_thumb = target;
            update();
            return;
        }
        // Starts from where the knob is now: a switch back at 0.4 glides from 0.4 to 0 and does
        // not jump to 1 first.
        m_glide->setStartValue(m_thumb);
        m_glide->setEndValue(target);
        m_glide->start();
    });
    followLook(theme, this, [this](const Look& look) {
        setFixedHeight(look.px(34));
        update();
    });
}

QSize GlassSegments::sizeHint() const
{
    const Look& look = m_theme.look();
    return {look.px(220), look.px(34)};
}

// Splits at the same whole-number half as segmentRect. At a width of 221 the half is 110: x 109 is
// the left segment and x 110 the right, whose rectangle takes the odd pixel and is 111 wide.
int GlassSegments::segmentAt(const QPoint& point) const
{
    return point.x() < width() / 2 ? 0 : 1;
}

void GlassSegments::mouseReleaseEvent(QMouseEvent* event)
{
    // Dragging out of the switch before letting go cancels the click.
    if (!rect().contains(event->position().toPoint()))
        return;
    m_plugins.model().setTab(segmentAt(event->position().toPoint()) == 0 ? PluginsModel::Tab::marketplace
                                                                         : PluginsModel::Tab::yours);
}

void GlassSegments::keyPressEvent(QKeyEvent* event)
{
    const bool plain = !(event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
    std::optional<PluginsModel::Tab> tab;
    if (plain && (event->key() == Qt::Key_Left || event->key() == Qt::Key_Home))
        tab = PluginsModel::Tab::marketplace;
    else if (plain && (event->key() == Qt::Key_Right || event->key() == Qt::Key_End))
        tab = PluginsModel::Tab::yours;
    // Keys without a meaning here go to the base class, which leaves them to the parent widget.
    if (!tab) {
        QWidget::keyPressEvent(event);
        return;
    }
    // Accepted even when that tab is already chosen, so that Left on the first segment does not
    // wander off to the parent.
    event->accept();
    if (m_plugins.model().tab() != *tab)
        m_plugins.model().setTab(*tab);
}

void GlassSegments::focusInEvent(QFocusEvent* event)
{
    QWidget::focusInEvent(event);
    AccessibleList::tellOnceFocused(this, [this] { tellFocus(); });
}

void GlassSegments::tellFocus()
{
    // Dereferenced without a check because focusKey returns one of its two keys in every case.
    AccessibleList::tellLit(this, *focusKey());
}

QRect GlassSegments::segmentRect(int segment) const
{
    const int half = width() / 2;
    return segment == 0 ? QRect(0, 0, half, height()) : QRect(half, 0, width() - half, height());
}

AccessibleRows::Entry GlassSegments::accessibleEntry(qsizetype index) const
{
    return {index == 0 ? QStringLiteral("marketplace") : QStringLiteral("yours")};
}

// The two segments are whole rows with no parts inside them, so a key that names a part is
// refused.
bool GlassSegments::holds(const Key& key) const
{
    return key.part.isEmpty() && (key.row == u"marketplace" || key.row == u"yours");
}

QAccessible::Role GlassSegments::elementRole(const Key&) const
{
    return QAccessible::PageTab;
}

QString GlassSegments::elementText(const Key& key, QAccessible::Text kind) const
{
    if (kind != QAccessible::Name)
        return {};
    // The row's key is "marketplace", but its spoken name matches the painted word "Available".
    return key.row == u"yours" ? QStringLiteral("Yours") : QStringLiteral("Available");
}

QRect GlassSegments::elementRect(const Key& key) const
{
    return segmentRect(key.row == u"yours" ? 1 : 0);
}

// The chosen tab is the selected element whether or not the switch has the keyboard; it counts as
// focused only while the widget does.
QAccessible::State GlassSegments::elementState(const Key& key) const
{
    QAccessible::State state;
    const bool chosen = *focusKey() == key;
    state.focusable = true;
    state.selectable = true;
    state.selected = chosen;
    state.focused = chosen && hasFocus();
    return state;
}

// The action's name is not looked at: whatever is asked of a segment chooses its tab.
void GlassSegments::doElementAction(const Key& key, const QString&)
{
    m_plugins.model().setTab(key.row == u"yours" ? PluginsModel::Tab::yours : PluginsModel::Tab::marketplace);
}

// There is no separate focus position. The chosen tab is the focused segment, so arrow keys move
// both at once.
std::optional<AccessibleRows::Key> GlassSegments::focusKey() const
{
    return Key{m_plugins.model().tab() == PluginsModel::Tab::yours ? QStringLiteral("yours")
                                                                    : QStringLiteral("marketplace"),
               {}};
}

void GlassSegments::paintEvent(QPaintEvent*)
{
    const Look& look = m_theme.look();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF track = QRectF(rect()).adjusted(0, look.pt(1), 0, -look.pt(1));
    QPainterPath capsule;
    Capsule::add(capsule, track);
    painter.fillPath(capsule, look.segmentTrack());
    const qreal half = track.width() / 2;
    // The knob fills one half less a margin of 2 all round. On a track 220 wide the half is 110:
    // at 0 the knob runs from 2 to 108, at 1 from 112 to 218.
    const QRectF thumb(track.left() + m_thumb * half + look.pt(2), track.top() + look.pt(2), half - look.pt(4),
                       track.height() - look.pt(4));
    QPainterPath knob;
    Capsule::add(knob, thumb);
    // A light look needs a shadow, and below an outline, to lift the knob off the track; the dark
    // look gets neither. The shadow goes first so that the knob covers all but its lower edge.
    if (!look.dark)
        painter.fillPath(knob.translated(0, look.pt(0.5)), Look::shadow(10));
    painter.fillPath(knob, look.segmentKnob());
    if (!look.dark) {
        painter.setPen(QPen(look.ink(0.1), look.pt(0.5)));
        Capsule::draw(painter, thumb);
    }
    // The words change ink as soon as the tab does, while the knob may still be gliding.
    const bool yours = m_plugins.model().tab() == PluginsModel::Tab::yours;
    painter.setFont(look.font(13));
    painter.setPen(yours ? look.ink(0.4) : look.ink());
    painter.drawText(QRectF(track.left(), track.top(), half, track.height()), Qt::AlignCenter,
                     QStringLiteral("Available"));
    painter.setPen(yours ? look.ink() : look.ink(0.4));
    painter.drawText(QRectF(track.left() + half, track.top(), half, track.height()), Qt::AlignCenter,
                     QStringLiteral("Yours"));
}

// --- PanelHead -----------------------------------------------------------------------------------

QString PanelHead::title(const PluginsModel::Page& page, const PluginsModel& model)
{
    using Kind = PluginsModel::Page::Kind;
    // Looks the page's id up in the model's list for its kind. An id that is no longer there, or
    // not there yet, gives an empty title; follow asks again when one of those lists changes.
    switch (page.kind) {
    case Kind::plugin:
    case Kind::setup:
        for (const PluginEntry& entry : model.catalog()) {
            if (entry.id == page.id)
                return entry.displayName;
        }
        return {};
    case Kind::installed:
        for (const PluginServer& row : Plugins::uniqueServers(model.servers())) {
            if (row.id != page.id)
                continue;
            // The catalog's display name goes before the server's own name, so an installed
            // connector is titled as in its catalog entry. A server without an entry keeps its own
            // name.
            if (const std::optional<PluginEntry> entry = Plugins::catalogEntry(row, model.catalog()))
                return entry->displayName;
            return row.name;
        }
        return {};
    case Kind::skill:
        for (const AgentSkill& skill : model.skills()) {
            if (skill.id == page.id)
                return skill.name;
        }
        return {};
    case Kind::category:
        for (const Plugins::Section& section : Plugins::sections(model.catalog())) {
            if (section.key == page.id)
                return section.title;
        }
        return {};
    }
    return {};
}

PanelHead::PanelHead(Theme& theme, PluginsState& plugins, QWidget* parent)
    : QWidget(parent), m_theme(theme), m_plugins(plugins)
{
    auto* line = new QHBoxLayout(this);
    m_back = new GlassDiscButton(theme, QStringLiteral("chevron.left"), QStringLiteral("Back"), 32, false, this);
    m_title = new LineText(theme, 17, QFont::Medium, this);
    m_close = new GlassDiscButton(theme, QStringLiteral("xmark"), QStringLiteral("Close"), 32, false, this);
    line->addWidget(m_back);
    line->addWidget(m_title, 1);
    line->addSpacing(theme.look().px(12));
    line->addWidget(m_close);
    connect(m_back, &QAbstractButton::clicked, this, [this] {
        PluginsModel& model = m_plugins.model();
        // The path is changed as a copy and handed back whole. From a category page with a plugin
        // page above it, this returns to the category; from a single page it leaves an empty path,
        // which shows the list.
        QList<PluginsModel::Page> path = model.path();
        if (path.isEmpty())
            return;
        path.removeLast();
        model.setPath(path);
    });
    connect(m_close, &QAbstractButton::clicked, this, [this] { m_plugins.close(); });
    PluginsModel& model = plugins.model();
    // A title can come from the catalog, the servers or the skills, so news of any of them may
    // rename the open page without the path moving.
    for (auto signal : {&PluginsModel::pathChanged, &PluginsModel::catalogChanged, &PluginsModel::serversChanged,
                        &PluginsModel::skillsChanged})
        connect(&model, signal, this, &PanelHead::follow);
    followLook(theme, this, [line](const Look& look) {
        line->setContentsMargins(look.px(24), look.px(18), look.px(18), 0);
        line->setSpacing(look.px(10));
    });
    // The signals report later changes only, so the first title and the back button's visibility
    // are set here.
    follow();
}

void PanelHead::follow()
{
    const PluginsModel& model = m_plugins.model();
    const bool onPage = !model.path().isEmpty();
    m_back->setVisible(onPage);
    m_title->setText(onPage ? title(model.path().constLast(), model) : QStringLiteral("Connectors"));
}

// --- PluginsBar ----------------------------------------------------------------------------------

PluginsBar::PluginsBar(Theme& theme, PluginsState& plugins, QWidget* parent) : QWidget(parent)
{
    auto* column = new QVBoxLayout(this);
    auto* line = new QHBoxLayout;
    m_search = new PluginsSearch(theme, plugins, this);
    m_category = new CategoryButton(theme, plugins, this);
    m_segments = new GlassSegments(theme, plugins, this);
    // The stretch gives the search field all the width that the category button does not need.
    line->addWidget(m_search, 1);
    line->addWidget(m_category);
    column->addLayout(line);
    column->addWidget(m_segments);
    followLook(theme, this, [column, line](const Look& look) {
        column->setContentsMargins(look.px(24), look.px(14), look.px(24), look.px(4));
        column->setSpacing(look.px(14));
        line->setSpacing(look.px(8));
    });
}

// --- PluginsPanel --------------------------------------------------------------------------------

PluginsPanel::PluginsPanel(const PluginsParts& parts, QWidget* parent) : QWidget(parent), m_parts(parts)
{
    setAccessibleName(QStringLiteral("Connectors"));
    // Whether the path moves by keys, seen before the head hides its back
    // button (the keyboard's, when it was pressed): the keyboard was on
    // what the path changes (the list, the bar, a page, the back button);
    // a click leaves the keyboard be.
    connect(&parts.plugins.model(), &PluginsModel::pathChanged, this, [this] {
        QWidget* focus = QApplication::focusWidget();
        m_pathByKeys = focus
            && (m_body->isAncestorOf(focus) || m_bar->isAncestorOf(focus) || focus == m_head->backButton());
    });
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_head = new PanelHead(parts.theme, parts.plugins, this);
    m_bar = new PluginsBar(parts.theme, parts.plugins, this);
    m_body = new QWidget(this);
    auto* body = new QVBoxLayout(m_body);
    body->setContentsMargins(0, 0, 0, 0);
    m_list = new PluginsList(parts.theme, parts.store, parts.service, parts.plugins, parts.window,
                             PluginsList::Source::tabs, QString(), m_body);
    body->addWidget(m_list);
    column->addWidget(m_head);
    column->addWidget(m_bar);
    column->addWidget(m_body, 1);
    // Not added to the column: it floats over the bottom of the panel, and layoutNotice places it
    // by hand.
    m_notice = new NoticeBar(parts.theme, parts.plugins, this);
    // Connected after the head's own slot, so that titleText already holds the new page's title
    // when takeKeyboardForPath reads it aloud.
    connect(&parts.plugins.model(), &PluginsModel::pathChanged, this, &PluginsPanel::followPath);
    // The tools card makes its rows on the same news, and they show a turn
    // of the event loop after that: the keyboard follows them then.
    connect(
        &parts.plugins.model(), &PluginsModel::toolsChanged, this,
        [this] { QTimer::singleShot(0, this, &PluginsPanel::keepLandingFirst); }, Qt::QueuedConnection);
    connect(&parts.plugins.model(), &PluginsModel::noticeChanged, this, &PluginsPanel::layoutNotice);
    followLook(parts.theme, this, [this](const Look&) { update(); });
    m_list->rebuild();
    // Tab goes round in reading order: the close button, the search (where
    // the window opens), the category, the tab switch, the list (the back
    // button, shown on a page, stays before them).
    const QList<QWidget*> order{m_head->closeButton(), m_bar->search()->field(), m_bar->category(),
                                m_bar->segments(), m_list};
    // Each call links one neighbouring pair, so the pairs must be set from first to last for the
    // chain to hold.
    for (qsizetype i = 1; i < order.size(); ++i)
        QWidget::setTabOrder(order[i - 1], order[i]);
    // Return in the search does what a click on the first result does.
    connect(m_bar->search()->field(), &QLineEdit::returnPressed, m_list, [this] { m_list->activateFirst(); });
    // The model may already have a path when the panel is built, and no signal will come for it.
    followPath();
}

void PluginsPanel::followPath()
{
    const QList<PluginsModel::Page>& path = m_parts.plugins.model().path();
    const std::optional<PluginsModel::Page> page =
        path.isEmpty() ? std::nullopt : std::optional<PluginsModel::Page>(path.constLast());
    // Read and cleared in one step, so that the answer counts for this path change alone.
    const bool byKeys = std::exchange(m_pathByKeys, false);
    // Shown before the keyboard moves there, hidden after it left: it never
    // falls on the window's next control on its way (heard in passing).
    if (!page) {
        m_bar->setVisible(true);
        m_list->setVisible(true);
        m_list->setEnabled(true);
    }
    // A path that changes below its last entry keeps the page widget and its state. The second
    // test covers a widget that is missing although a page is wanted, or the reverse.
    const bool changes = page != m_page || (m_pages != nullptr) != page.has_value();
    PluginPages* gone = nullptr;
    if (changes) {
        m_page = page;
        // The old page lives on until the end of this method: deleting it while it holds the
        // keyboard would let Qt pick the next focus before takeKeyboardForPath has chosen one.
        gone = std::exchange(m_pages, nullptr);
        if (page) {
            m_pages = new PluginPages(m_parts, *page, m_body);
            m_body->layout()->addWidget(m_pages);
            m_pages->show();
        }
        if (byKeys)
            takeKeyboardForPath();
        if (gone)
            gone->hide();
    }
    if (page) {
        m_bar->setVisible(false);
        // The list stays under a page with its scroll, out of reach.
        m_list->setVisible(false);
        m_list->setEnabled(false);
    }
    // Null when no page was replaced, which delete ignores.
    delete gone;
    m_notice->raise();
}

// Runs after the new page is shown and before the old one is hidden. Back on the list, the list
// takes the keyboard; on a page it goes to the first control, or to the back button if the page
// has none yet.
void PluginsPanel::takeKeyboardForPath()
{
    if (!isVisible())
        return;
    if (!m_pages) {
        m_list->setFocus(Qt::OtherFocusReason);
        return;
    }
    // Focus will land on a control inside the page, which would not say by itself which page has
    // opened.
    Announcer::say(this, m_head->titleText()->text());
    if (QWidget* first = m_pages->orderControls()) {
        // Remembered so that keepLandingFirst can tell whether the keyboard is still where it was
        // put.
        m_landing = first;
        first->setFocus(Qt::TabFocusReason);
        return;
    }
    m_head->backButton()->setFocus(Qt::TabFocusReason);
}

// Rows that arrive late can put a new control before the one that took the keyboard. The keyboard
// then moves up to it, but only if the user has not gone elsewhere in the meantime.
void PluginsPanel::keepLandingFirst()
{
    if (!m_pages || !m_landing || !m_landing->hasFocus())
        return;
    QWidget* first = m_pages->orderControls();
    if (first && first != m_landing) {
        m_landing = first;
        first->setFocus(Qt::TabFocusReason);
    }
}

void PluginsPanel::layoutNotice()
{
    // The height follows from the width, since the text may wrap. In a panel 600 high a notice of
    // 48 starts at 552, flush with the bottom edge.
    const int height = m_notice->heightForWidth(width());
    m_notice->setGeometry(0, this->height() - height, width(), height);
    m_notice->raise();
}

QRegion PluginsPanel::cornerMask(QSize size, qreal radius)
{
    QPainterPath shape;
    shape.addRoundedRect(QRectF(QPointF(0, 0), QSizeF(size)), radius, radius);
    // The curve is flattened and rounded to whole pixels, because a region has no partly covered
    // ones; its edge is therefore stepped.
    return QRegion(shape.toFillPolygon().toPolygon());
}

void PluginsPanel::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The lists and pages scroll flush to the edges: a mask cuts their
    // corners with the panel's once per size, where a clip in every paint
    // would cost each scrolled frame. The layer under it draws the smooth
    // edge the mask leaves out.
    setMask(cornerMask(size(), m_parts.theme.look().pt(14)));
    // The notice is in no layout, so a new size has to place it again.
    layoutNotice();
}

void PluginsPanel::mousePressEvent(QMouseEvent* event)
{
    // A click on an empty part of the panel stays here.
    event->accept();
}

void PluginsPanel::paintEvent(QPaintEvent*)
{
    const Look& look = m_parts.theme.look();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal radius = look.pt(14);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), radius, radius);
    painter.fillPath(shape, look.sheetFill());
    if (!look.dark) {
        const qreal line = look.pt(1);
        painter.setPen(QPen(look.ink(0.15), line));
        // Inset by half the line, or the widget's edge would cut off the outer half of the stroke.
        painter.drawRoundedRect(QRectF(rect()).adjusted(line / 2, line / 2, -line / 2, -line / 2), radius, radius);
    }
}

} // namespace pelmar

#include "moc_PluginsPanel.cpp"
