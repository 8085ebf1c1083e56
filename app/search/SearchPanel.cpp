/*
 * Shows the search palette as a dimmed layer holding a card with a text field, a strip of filter
 * tabs and a result area. The layer follows the open flag of `SearchState`: it builds a card for
 * an opening, fades it in and out, and discards it after the exit. Input goes to the state first:
 * typing sets the query and a tab click chooses the tab. The state's signals then come back to the
 * card, which queues a single refresh, takes a fresh listing and hands it to the tabs and the
 * result pages. A moved highlight takes a shorter path that relights and announces the row without
 * a new listing. A change of look makes the tab strip and the card work out their sizes again.
 */
#include "app/search/SearchPanel.h"

#include "app/search/private/ResultList.h"
#include "app/search/private/ResultRow.h"
#include "app/search/private/SearchPlaceholders.h"
#include "app/state/WindowState.h"
#include "app/ui/Announcer.h"
#include "app/ui/Capsule.h"
#include "app/ui/DialogKeyboard.h"
#include "app/ui/Controls.h"
#include "app/ui/Icons.h"
#include "app/ui/OutsideClickCatcher.h"
#include "app/ui/Shadows.h"
#include "app/ui/Theme.h"
#include "core/base/Clock.h"
#include "core/base/Detach.h"
#include "core/store/ServiceLink.h"

#include <QGraphicsEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <QWheelEvent>

namespace pelmar {

namespace {

// The card's background and the tab strip's edge fades both take their colour here. They must stay
// the same colour, or the fades would show as bands on the card.
QColor searchPanelFace(const Look& look)
{
    return look.panelFill();
}

QColor searchPanelTabFill(const Look& look)
{
    return look.rowHighlight();
}

// The magnifying glass at the head of the field.
class SearchGlyph final : public QWidget {
public:
    SearchGlyph(Theme& theme, QWidget* parent) : QWidget(parent), m_theme(theme) {}

protected:
    void paintEvent(QPaintEvent*) override
    {
        const Look& look = m_theme.look();
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const qreal side = look.pt(16);
        Icons::paint(painter, QRectF((width() - side) / 2, (height() - side) / 2, side, side),
                     u"magnifyingglass", look.ink(0.6));
    }

private:
    Theme& m_theme;
};

// Waits 30 ms, then gives the field the keyboard; a newer opening cancels
// the wait, and the focus is still given at once.
QCoro::Task<> searchPanelFocus(QPointer<QLineEdit> field, Sleeper* sleeper, CancelToken token)
{
    // Everything thrown by the wait is swallowed on purpose, so a cancelled wait goes on to the
    // focus step below instead of ending the coroutine.
    try {
        auto wait = sleeper->sleep(std::chrono::milliseconds(30), token);
        co_await std::move(wait);
    } catch (...) {
    }
    // The card can be deleted while the coroutine is suspended, so the field is held by QPointer
    // and tested only after the wait.
    if (field) {
        field->setFocusPolicy(Qt::ClickFocus);
        field->setFocus(Qt::OtherFocusReason);
    }
}

} // namespace

// --- TabButton -----------------------------------------------------------------

TabButton::TabButton(Theme& theme, const QString& title, QWidget* parent) : QAbstractButton(parent), m_theme(theme)
{
    setText(title);
    // A click on a tab must not take the keyboard from the search field.
    setFocusPolicy(Qt::NoFocus);
    setHandCursor(this);
    setAttribute(Qt::WA_Hover);
}

void TabButton::setChosen(bool chosen)
{
    // `TabRow::present` calls this for each button on every refresh, so an unchanged state returns
    // early and costs no repaint.
    if (m_chosen == chosen)
        return;
    m_chosen = chosen;
    // On screen the choice shows only as fill and ink strength, so assistive technology is told in
    // words.
    setAccessibleDescription(chosen ? tr("Selected") : QString());
    update();
}

QSize TabButton::sizeHint() const
{
    const Look& look = m_theme.look();
    const QFontMetricsF metrics(look.font(13));
    // Rounded up so that the label is never narrower than its text: an advance of 40.3 with 24 of
    // padding gives 64.3, hence 65.
    return {int(std::ceil(metrics.horizontalAdvance(text()) + look.pt(24))), look.px(30)};
}

void TabButton::enterEvent(QEnterEvent*)
{
    m_hovering = true;
    update();
}

void TabButton::leaveEvent(QEvent*)
{
    m_hovering = false;
    update();
}

void TabButton::paintEvent(QPaintEvent*)
{
    const Look& look = m_theme.look();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // A chosen tab keeps the full fill whether hovered or not. A hovered one scales the fill's own
    // alpha, so 0.10 becomes 0.06, and an idle one paints no capsule at all.
    QColor fill = searchPanelTabFill(look);
    if (!m_chosen)
        fill = m_hovering ? Look::withAlpha(fill, fill.alphaF() * 0.6) : QColor(Qt::transparent);
    const QRectF capsule = QRectF(rect());
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    Capsule::draw(painter, capsule);
    painter.setFont(look.font(13));
    painter.setPen(look.ink(m_chosen ? 1.0 : 0.6));
    painter.drawText(capsule, Qt::AlignCenter, text());
}

// --- TabRow --------------------------------------------------------------------

namespace {

// The strip's edge band: the card's ground fading in where tabs run on out
// of sight, solid under the arrow at the very edge, so that no tab shows
// cut mid-word without the arrow saying there is more.
qreal tabRowFadeSpan(const Look& look, qreal width)
{
    // The cap of a third keeps the two bands from meeting on a narrow strip: at a width of 90 each
    // band is 30, not 44, and 30 stay clear in the middle.
    return std::min<qreal>(look.pt(44), width / 3.0);
}

// A chevron at a faded edge; a click brings the tabs beyond it in. Tabs
// never take the keyboard (it picks them with Tab and the arrows), and
// nor does this.
class TabRowArrow final : public QAbstractButton {
public:
    TabRowArrow(Theme& theme, Qt::Edge edge, QWidget* parent) : QAbstractButton(parent), m_theme(theme), m_edge(edge)
    {
        setFocusPolicy(Qt::NoFocus);
        setHandCursor(this);
        setAccessibleName(edge == Qt::LeftEdge ? TabRow::tr("Earlier filters") : TabRow::tr("More filters"));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const Look& look = m_theme.look();
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const qreal side = look.pt(12);
        const QRectF glyph(QRectF(rect()).center() - QPointF(side / 2, side / 2), QSizeF(side, side));
        // The hover state is read from `underMouse()` at paint time, so the enter and leave
        // handlers need only ask for a repaint.
        Icons::paint(painter, glyph, m_edge == Qt::LeftEdge ? u"chevron.left" : u"chevron.right",
                     look.ink(underMouse() ? 1.0 : 0.6));
    }
    void enterEvent(QEnterEvent* event) override
    {
        QAbstractButton::enterEvent(event);
        update();
    }
    void leaveEvent(QEvent* event) override
    {
        QAbstractButton::leaveEvent(event);
        update();
    }

private:
    Theme& m_theme;
    Qt::Edge m_edge;
};

class TabRowFade final : public QWidget {
public:
    TabRowFade(Theme& theme, TabRow* row) : QWidget(row), m_theme(theme), m_row(row)
    {
        // This widget lies over the whole row, so without this attribute it would swallow the
        // clicks and wheel turns meant for the tabs beneath.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFocusPolicy(Qt::NoFocus);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        // The edges are asked for at each paint and not stored, so whoever changes the scroll
        // position or range has to update this widget; `placeArrows` does.
        const Qt::Edges edges = m_row->fadedEdges();
        if (!edges)
            return;
        const Look& look = m_theme.look();
        const QColor face = searchPanelFace(look);
        const qreal span = tabRowFadeSpan(look, width());
        QPainter painter(this);
        for (const Qt::Edge edge : {Qt::LeftEdge, Qt::RightEdge}) {
            if (!edges.testFlag(edge))
                continue;
            const bool left = edge == Qt::LeftEdge;
            const QRectF band = left ? QRectF(0, 0, span, height()) : QRectF(width() - span, 0, span, height());
            // The gradient runs from the inner side of the band to the outer edge, whichever side
            // it is on. With a span of 44 it turns solid after 19.8 and stays so for the last
            // 24.2, which covers the 24 wide arrow.
            QLinearGradient ramp(left ? band.topRight() : band.topLeft(), left ? band.topLeft() : band.topRight());
            ramp.setColorAt(0, Look::withAlpha(face, 0));
            ramp.setColorAt(0.45, face);
            ramp.setColorAt(1, face);
            painter.fillRect(band, ramp);
        }
    }

private:
    Theme& m_theme;
    TabRow* m_row;
};

} // namespace

TabRow::TabRow(Theme& theme, std::function<void(SearchTab)> choose, QWidget* parent)
    : QWidget(parent), m_theme(theme), m_choose(std::move(choose)), m_scroll(new QScrollArea(this)),
      m_strip(new QWidget), m_row(new QHBoxLayout(m_strip))
{
    setObjectName(QStringLiteral("searchTabs"));
    setAccessibleName(tr("Filter results"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(m_scroll);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Lets the strip grow to fill the viewport when the tabs are few, but not shrink below its
    // layout's minimum, which is what makes it scroll when they are many.
    m_scroll->setWidgetResizable(true);
    m_scroll->setFocusPolicy(Qt::NoFocus);
    m_scroll->viewport()->setAutoFillBackground(false);
    m_scroll->setWidget(m_strip);
    // setWidget turns the strip's own fill on, which would paint the
    // window colour over the card behind the tabs.
    m_strip->setAutoFillBackground(false);
    // The trailing stretch keeps the tabs together on the left. `present` relies on it being the
    // last item and inserts the buttons ahead of it.
    m_row->addStretch(1);
    // The fade and both arrows have to exist before the scroll bar is connected and `restyle`
    // runs, because `placeArrows` uses all three without a test.
    m_fade = new TabRowFade(theme, this);
    m_leftArrow = new TabRowArrow(theme, Qt::LeftEdge, this);
    m_rightArrow = new TabRowArrow(theme, Qt::RightEdge, this);
    connect(m_leftArrow, &QAbstractButton::clicked, this, [this] { scrollTowards(Qt::LeftEdge); });
    connect(m_rightArrow, &QAbstractButton::clicked, this, [this] { scrollTowards(Qt::RightEdge); });
    // A mouse wheel turns up and down only: here it moves the strip along.
    m_scroll->viewport()->installEventFilter(this);
    QScrollBar* along = m_scroll->horizontalScrollBar();
    connect(along, &QScrollBar::valueChanged, this, &TabRow::placeArrows);
    // A resize or a new set of tabs can change how much is hidden while the scroll value stays
    // put, so the range is watched as well as the value.
    connect(along, &QScrollBar::rangeChanged, this, &TabRow::placeArrows);
    connect(&theme, &Theme::lookChanged, this, &TabRow::restyle);
    restyle();
}

// Derived from the scroll bar alone. With a range of 0 to 300, value 0 gives only the right edge,
// 120 gives both and 300 only the left; when all tabs fit the range is empty and no edge is set.
Qt::Edges TabRow::fadedEdges() const
{
    const QScrollBar* along = m_scroll->horizontalScrollBar();
    Qt::Edges edges;
    if (along->value() > along->minimum())
        edges |= Qt::LeftEdge;
    if (along->value() < along->maximum())
        edges |= Qt::RightEdge;
    return edges;
}

QAbstractButton* TabRow::arrow(Qt::Edge edge) const
{
    return edge == Qt::LeftEdge ? m_leftArrow : m_rightArrow;
}

int TabRow::scrolled() const
{
    return m_scroll->horizontalScrollBar()->value();
}

void TabRow::scrollTowards(Qt::Edge edge)
{
    QScrollBar* along = m_scroll->horizontalScrollBar();
    // Leaving out both fades means a tab that was covered at one side lands in the clear part: a
    // viewport of 400 with fades of 44 moves by 312. The floor of 1 keeps a click from standing
    // still or going backwards on a tiny strip.
    const int step = std::max(1, m_scroll->viewport()->width() - 2 * int(tabRowFadeSpan(m_theme.look(), width())));
    // The scroll bar clamps the value to its range, so a step past either end stops at the end.
    along->setValue(along->value() + (edge == Qt::LeftEdge ? -step : step));
}

// Runs after each scroll, range change, resize and restyle, so the arrows and the fade agree with
// the strip's position.
void TabRow::placeArrows()
{
    const Qt::Edges edges = fadedEdges();
    const int side = m_theme.look().px(24);
    m_leftArrow->setGeometry(0, 0, side, height());
    m_rightArrow->setGeometry(width() - side, 0, side, height());
    m_leftArrow->setVisible(edges.testFlag(Qt::LeftEdge));
    m_rightArrow->setVisible(edges.testFlag(Qt::RightEdge));
    // The arrows go above the fade, which would otherwise paint its solid part over them.
    m_leftArrow->raise();
    m_rightArrow->raise();
    m_fade->update();
}

bool TabRow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_scroll->viewport() && event->type() == QEvent::Wheel) {
        const auto* wheel = static_cast<QWheelEvent*>(event);
        const QPoint turn = wheel->angleDelta();
        // Only purely vertical turns are redirected; an event with a horizontal part goes on to
        // the scroll area's own handling.
        if (turn.x() == 0 && turn.y() != 0) {
            QScrollBar* along = m_scroll->horizontalScrollBar();
            // One notch of a usual wheel is 120 units and moves the strip by `px(40)`. The sign is
            // turned round, so rolling down (-120) moves on towards the later tabs.
            along->setValue(along->value() - turn.y() * m_theme.look().px(40) / 120);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TabRow::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The fade is stretched over the row and raised first; `placeArrows` then lifts the arrows
    // above it, so this order matters.
    m_fade->setGeometry(rect());
    m_fade->raise();
    placeArrows();
}

void TabRow::present(const QList<SearchTab>& tabs, SearchTab current)
{
    // Buttons are rebuilt only when the list of tabs differs, so an ordinary refresh keeps the
    // existing ones along with their hover state.
    if (tabs != m_tabs) {
        // The buttons are deleted at once, which must not happen inside a button's own `clicked`
        // signal. A tab change reaches this method through the panel's queued refresh, after that
        // signal has returned.
        for (TabButton* button : m_buttons)
            delete button;
        m_buttons.clear();
        m_tabs = tabs;
        for (const SearchTab tab : tabs) {
            auto* button = new TabButton(m_theme, SearchTabs::title(tab), m_strip);
            button->setObjectName(QStringLiteral("searchTab.") + SearchTabs::raw(tab));
            connect(button, &QAbstractButton::clicked, this, [this, tab] { m_choose(tab); });
            // The number of buttons so far is the next free index before the stretch, so the tabs
            // keep the order of the list.
            m_row->insertWidget(int(m_buttons.size()), button);
            m_buttons.append(button);
        }
    }
    // `m_tabs` and `m_buttons` run in parallel: the same index means the same tab in both, here
    // and in `button`.
    for (qsizetype i = 0; i < m_tabs.size(); ++i)
        m_buttons[i]->setChosen(m_tabs[i] == current);
    // On a narrow card the strip runs past its edge; the chosen tab (picked
    // with Tab or the arrows, too) is scrolled into sight.
    if (TabButton* chosen = button(current)) {
        // Freshly inserted buttons have no position until the layout runs, so it is run now;
        // otherwise the scroll below would aim at stale geometry.
        m_row->activate();
        // The margin is the fade's width, so the chosen tab comes to rest clear of the fade and
        // not merely inside the viewport.
        m_scroll->ensureWidgetVisible(chosen, int(tabRowFadeSpan(m_theme.look(), width())), 0);
    }
}

TabButton* TabRow::button(SearchTab tab) const
{
    // A tab that is not in the strip gives null, and `present` then leaves the scroll position
    // alone.
    const qsizetype at = m_tabs.indexOf(tab);
    return at < 0 ? nullptr : m_buttons[at];
}

void TabRow::restyle()
{
    const Look& look = m_theme.look();
    m_row->setContentsMargins(look.px(14), look.px(12), look.px(14), look.px(10));
    m_row->setSpacing(look.px(6));
    // The sum of the top margin, the tab height from `TabButton::sizeHint` and the bottom margin.
    // A change to one of those has to be made here too.
    setFixedHeight(look.px(12 + 30 + 10));
    // The size hints depend on the look's font and scale, so the layout is told to ask for them
    // again.
    for (TabButton* button : m_buttons)
        button->updateGeometry();
    placeArrows();
}

// --- SearchPanel -----------------------------------------------------------------

SearchPanel::SearchPanel(const SearchParts& parts, QWidget* parent)
    : QWidget(parent), m_parts(parts), m_header(new QWidget(this)), m_note(new QLabel(m_header)),
      m_field(new QLineEdit(m_header)),
      m_tabs(new TabRow(parts.theme, [&search = parts.search](SearchTab tab) { search.chooseTab(tab); }, this)),
      m_area(new QStackedWidget(this)), m_results(new ResultList(parts, m_area)),
      m_skeleton(new Skeleton(parts.theme, parts.sleeper, m_area)), m_empty(new Empty(parts.theme, m_area))
{
    setObjectName(QStringLiteral("searchPanel"));
    setAccessibleName(tr("Search"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(m_header);
    column->addWidget(m_tabs);
    column->addWidget(m_area);
    // All three pages live as long as the card; `refresh` only switches between them.
    m_area->addWidget(m_results);
    m_area->addWidget(m_skeleton);
    m_area->addWidget(m_empty);

    auto* row = new QHBoxLayout(m_header);
    row->setSpacing(10);
    auto* glyph = new SearchGlyph(parts.theme, m_header);
    glyph->setObjectName(QStringLiteral("searchGlyph"));
    row->addWidget(glyph);
    row->addWidget(m_field, 1);
    row->addWidget(m_note);
    m_field->setObjectName(QStringLiteral("searchField"));
    m_field->setFrame(false);
    // The field takes the keyboard when the opening gives it, 30 ms after
    // the card shows, and from then on on a click; Tab belongs to the tabs.
    m_field->setFocusPolicy(Qt::NoFocus);
    m_field->setPlaceholderText(tr("Search"));
    m_field->setAccessibleName(tr("Search"));
    m_field->setAttribute(Qt::WA_MacShowFocusRect, false);
    m_note->setObjectName(QStringLiteral("searchNote"));
    m_note->setText(tr("Search unavailable"));
    m_note->setTextFormat(Qt::PlainText);
    m_note->hide();
    glyph->setFixedSize(22, 22);

    SearchState& search = parts.search;
    // Set before `textChanged` is connected, so copying the state's query into the field does not
    // send it back to the state.
    m_field->setText(search.query());
    // The field and the state's query are one text.
    connect(m_field, &QLineEdit::textChanged, this, [this](const QString& text) { m_parts.search.setQuery(text); });
    connect(&search, &SearchState::queryTextChanged, this, [this] {
        SearchState& state = m_parts.search;
        // This test ends the round trip. Typed text goes to the state and comes back equal, so the
        // field is left alone; calling `setText` anyway would throw the cursor to the end during
        // typing.
        if (m_field->text() != state.query())
            m_field->setText(state.query());
        state.queryChanged(m_parts.store);
    });
    for (auto signal : {&SearchState::tabChanged, &SearchState::globalSearchChanged, &SearchState::orgChartChanged,
                        &SearchState::hasChannelsChanged, &SearchState::messagesChanged, &SearchState::filesChanged,
                        &SearchState::routinesChanged, &SearchState::routinesStatusChanged})
        connect(&search, signal, this, &SearchPanel::schedule);
    connect(&search, &SearchState::keyMovesChanged, this, [this] {
        // Only a move by key asks for scrolling. Other refreshes, such as newly arrived results,
        // leave the list where the user scrolled it.
        m_scrollPending = true;
        schedule();
    });
    // The rows stay the same when only the highlight moves, so the current listing is kept and no
    // refresh is queued.
    connect(&search, &SearchState::highlightChanged, this, [this] {
        m_results->setLit(lit());
        tellLit();
    });
    connect(&search, &SearchState::modifierHeldChanged, this, [this] { m_results->viewport()->update(); });
    connect(&search, &SearchState::focusChanged, this, &SearchPanel::focusSoon);
    parts.service.onChanged(this, [this](StoreChanges) { schedule(); });
    connect(&parts.window, &WindowState::selectedChanged, this, &SearchPanel::schedule);
    connect(&LinkTitle::shared(), &LinkTitle::titlesChanged, m_results->viewport(), qOverload<>(&QWidget::update));
    connect(&LinkTitle::shared(), &LinkTitle::iconsChanged, m_results->viewport(), qOverload<>(&QWidget::update));
    connect(&parts.theme, &Theme::lookChanged, this, &SearchPanel::restyle);
    restyle();
    // Called directly and not queued, so the card already has its content when the layer first
    // shows it.
    refresh();
    // The opening that makes the card bumps the focus counter next, which
    // starts the focus wait.
}

SearchPanel::~SearchPanel()
{
    // The focus coroutine runs detached and is not owned by the card, so its wait is cut short
    // here.
    if (m_focusTask)
        m_focusTask->cancel();
}

qreal SearchPanel::cardWidth(qreal windowWidth)
{
    // Leaves 16 points free on each side up to the cap: a window of 500 gives 468, one of 800
    // gives 640, and one narrower than 32 gives 0 instead of a negative width.
    return std::min<qreal>(std::max<qreal>(windowWidth - 32, 0), 640);
}

qreal SearchPanel::listHeight(qreal windowHeight)
{
    // Keeps 180 points for the rest of the window, within limits: a window of 500 gives 320, one
    // of 400 is held at 240 and one of 900 at 420.
    return std::min<qreal>(std::max<qreal>(windowHeight - 180, 240), 420);
}

void SearchPanel::setGeometryFor(const QSize& window)
{
    const Look& look = m_parts.theme.look();
    // The limits are in points, so the window's size is divided by the scale first and `px` scales
    // the result back up.
    const int width = look.px(cardWidth(window.width() / look.scale));
    m_listHeight = listHeight(window.height() / look.scale);
    m_area->setFixedHeight(look.px(m_listHeight));
    setFixedWidth(width);
    // The size hint is right only once the result area's height and the card's width are fixed, so
    // it is read after both.
    const int height = layout()->sizeHint().height();
    // The fixed height has to be renewed before `setGeometry`, which would otherwise be held to
    // the height from the previous call.
    setFixedHeight(height);
    setGeometry((window.width() - width) / 2, (window.height() - height) / 2, width, height);
}

void SearchPanel::restyle()
{
    const Look& look = m_parts.theme.look();
    // The cast relies on the constructor having given the header a QHBoxLayout.
    auto* row = static_cast<QHBoxLayout*>(m_header->layout());
    row->setContentsMargins(look.px(20), look.px(16), look.px(20), look.px(16));
    row->setSpacing(look.px(10));
    m_header->setFixedHeight(look.px(24 + 32));
    // Found by its object name and used without a test, so the name has to match the one set in
    // the constructor.
    m_header->findChild<QWidget*>(QStringLiteral("searchGlyph"))->setFixedSize(look.px(22), look.px(22));
    m_field->setFont(look.font(17));
    QPalette palette = m_field->palette();
    // The field paints no ground of its own, so the face drawn by the card shows through.
    palette.setColor(QPalette::Base, Qt::transparent);
    palette.setColor(QPalette::Window, Qt::transparent);
    palette.setColor(QPalette::Text, look.ink());
    palette.setColor(QPalette::PlaceholderText, look.ink(0.4));
    palette.setColor(QPalette::Highlight, Look::withAlpha(look.accent(), 0.35));
    palette.setColor(QPalette::HighlightedText, look.ink());
    m_field->setPalette(palette);
    m_note->setFont(look.font(12));
    setInk(m_note, look.ink(0.4));
    // The header's height and the scale may have changed, so the card is measured and centred
    // again.
    if (parentWidget())
        setGeometryFor(parentWidget()->size());
    update();
}

void SearchPanel::schedule()
{
    // Signals that arrive in the same turn share one refresh: if the tab, the messages and the
    // files all change, only the first call queues anything.
    if (m_scheduled)
        return;
    m_scheduled = true;
    // Passing the card as context drops the queued call if the card is deleted first. The flag is
    // tested again inside because a direct `refresh()` in between has already done the work and
    // cleared it.
    QMetaObject::invokeMethod(this, [this] {
        if (m_scheduled)
            refresh();
    }, Qt::QueuedConnection);
}

int SearchPanel::lit() const
{
    // The state's highlight may lie outside the current rows: with 4 rows, 9 becomes 3 and -1
    // becomes 0. With no rows the result is 0, which is not a valid index, so callers check for
    // rows first.
    const qsizetype count = m_listing.rows.size();
    if (count == 0)
        return 0;
    return int(std::min<qsizetype>(count - 1, std::max(m_parts.search.highlight(), 0)));
}

void SearchPanel::refresh()
{
    // Cleared before the work starts, so a change signalled during the rebuild queues another
    // refresh instead of being lost.
    m_scheduled = false;
    SearchState& search = m_parts.search;
    m_listing = search.listing(m_parts.store, m_parts.window);
    m_tabs->present(m_listing.tabs, m_listing.tab);
    const bool unavailable = m_listing.settled == Jump::Settled::Unavailable;
    // The note is for rows that are still shown while the search is unavailable. Without rows the
    // empty page is given that flag instead.
    m_note->setVisible(unavailable && !m_listing.rows.isEmpty());
    if (!m_listing.rows.isEmpty()) {
        m_results->present(m_listing, lit());
        m_area->setCurrentWidget(m_results);
        if (m_scrollPending)
            m_results->scrollToLit();
    } else if (m_listing.settled == Jump::Settled::Pending) {
        // The hidden list gets the empty listing too, so it does not hold on to rows that
        // `m_listing` no longer has.
        m_results->present(m_listing, 0);
        m_area->setCurrentWidget(m_skeleton);
    } else {
        m_results->present(m_listing, 0);
        m_empty->present(m_listing, m_listing.tab, unavailable);
        m_area->setCurrentWidget(m_empty);
    }
    // Dropped even when there were no rows to scroll to, so an old key move cannot make the list
    // jump at a later refresh.
    m_scrollPending = false;
    tellLit();
}

void SearchPanel::tellLit()
{
    // The keyboard stays in the field while the arrows move the light: the
    // lit row is the field's description, and the list's chosen row.
    const QString lit = m_listing.rows.isEmpty() ? QString() : m_listing.rows.at(this->lit()).title();
    // Written only on a difference, because every refresh comes through here and assistive
    // technology need not be notified about the same text again.
    if (m_field->accessibleDescription() != lit)
        m_field->setAccessibleDescription(lit);
    // A screen reader follows the keyboard, which never moves: the lit row
    // is said by name and kind each time it changes ("Bookkeeper, Agent"),
    // so what Return will open is heard; a listing with no rows says why.
    // What lights as the palette opens is left for the field to be heard.
    QString spoken;
    if (!m_listing.rows.isEmpty()) {
        const Jump::Row& row = m_listing.rows.at(this->lit());
        spoken = tr("%1, %2").arg(row.title(), row.kindLabel());
    } else if (m_listing.settled != Jump::Settled::Pending) {
        spoken = Jump::emptyText(m_listing.tab, m_listing.settled == Jump::Settled::Unavailable).title;
    }
    // The row's id is part of the key, so moving between two rows with the same title and kind is
    // still spoken, while a refresh that keeps the row stays silent. A pending listing without
    // rows gives an empty key, so the same row is announced again once it returns.
    const QString told = m_listing.rows.isEmpty() ? spoken : m_listing.rows.at(this->lit()).id() + u'\n' + spoken;
    if (told == m_told)
        return;
    // Remembered before the focus test, so the row lit while the field still lacks the keyboard
    // counts as told and is not spoken later just because the focus arrives.
    m_told = told;
    if (m_field->hasFocus() && isVisible())
        Announcer::say(this, spoken);
}

QWidget* SearchPanel::area() const
{
    return m_area->currentWidget();
}

void SearchPanel::focusSoon()
{
    // An opening that follows within the 30 ms ends the earlier wait and starts its own, with a
    // fresh token since the old one stays cancelled.
    if (m_focusTask)
        m_focusTask->cancel();
    m_focusTask = CancelToken();
    runDetached(searchPanelFocus(QPointer<QLineEdit>(m_field), &m_parts.sleeper, *m_focusTask));
}

void SearchPanel::paintEvent(QPaintEvent*)
{
    const Look& look = m_parts.theme.look();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal radius = look.pt(24);
    const QRectF card = QRectF(rect());
    painter.setPen(Qt::NoPen);
    painter.setBrush(searchPanelFace(look));
    painter.drawRoundedRect(card, radius, radius);
    if (!look.dark) {
        const qreal stroke = look.pt(0.5);
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(look.ink(0.1), stroke));
        // A pen is centred on its path, so the outline is moved in by half its width; otherwise
        // its outer half would be clipped at the widget's edge.
        painter.drawRoundedRect(card.adjusted(stroke / 2, stroke / 2, -stroke / 2, -stroke / 2), radius, radius);
    }
    // The hairline under the field.
    const qreal hairline = look.pt(0.5);
    painter.fillRect(QRectF(0, m_header->geometry().bottom() + 1 - hairline, width(), hairline), look.ink(0.08));
}

void SearchPanel::mousePressEvent(QMouseEvent* event)
{
    // A click inside the card outside any control keeps the palette open.
    event->accept();
}

// --- SearchLayer -------------------------------------------------------------------

// The card's entrance and exit: it fades while growing from 0.98 of its size
// about its centre. Drawn from the card's own offscreen picture, so the card
// keeps its layout through the animation.
class SearchCardEffect final : public QGraphicsEffect {
public:
    using QGraphicsEffect::QGraphicsEffect;

    void setProgress(qreal shown)
    {
        m_shown = shown;
        update();
    }

protected:
    void draw(QPainter* painter) override
    {
        QPoint offset;
        const QPixmap picture = sourcePixmap(Qt::LogicalCoordinates, &offset);
        // The size is taken in logical units, because on a dense screen the pixmap has more pixels
        // than the widget and its raw size would put the centre in the wrong place.
        const QPointF centre = QRectF(offset, picture.deviceIndependentSize()).center();
        // Halfway through, the scale is 0.99. It never exceeds 1 for a progress from 0 to 1, so
        // the picture stays within the card's own bounds.
        const qreal scale = 0.98 + 0.02 * m_shown;
        painter->save();
        painter->setOpacity(painter->opacity() * m_shown);
        painter->setRenderHint(QPainter::SmoothPixmapTransform);
        // Moving the centre to the origin, scaling and moving back keeps the centre fixed while
        // the edges draw in.
        painter->translate(centre);
        painter->scale(scale, scale);
        painter->translate(-centre);
        painter->drawPixmap(offset, picture);
        painter->restore();
    }

private:
    qreal m_shown = 0;
};

SearchLayer::SearchLayer(const SearchParts& parts, QWidget* parent)
    : QWidget(parent), m_parts(parts), m_fade(new QVariantAnimation(this))
{
    setObjectName(QStringLiteral("searchLayer"));
    // The palette's field takes the keyboard as it opens; Tab steps its
    // tabs.
    auto* keys = new DialogKeyboard(this, tr("Search"));
    keys->setTakesKeyboardOnShow(false);
    keys->setKeepsTab(true);
    m_fade->setDuration(120);
    m_fade->setEasingCurve(QEasingCurve::OutCubic);
    connect(m_fade, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        m_shown = value.toReal();
        if (m_panel) {
            // The card has no effect when motion is reduced or after the entrance has ended, so
            // the cast may give null.
            if (auto* effect = dynamic_cast<SearchCardEffect*>(m_panel->graphicsEffect()))
                effect->setProgress(m_shown);
        }
        update();
    });
    connect(m_fade, &QVariantAnimation::finished, this, [this] {
        // The state decides what the end of a fade means, not the fade's direction. Stopping the
        // animation does not emit `finished`, so a fade broken off by `follow` does not get here.
        if (!m_parts.search.isOpen()) {
            discardPanel();
            QWidget::setVisible(false);
        } else if (m_panel) {
            // Once fully shown the card is painted directly again, without an offscreen picture
            // for each repaint. Qt deletes the effect with this call.
            m_panel->setGraphicsEffect(nullptr);
        }
    });
    connect(&parts.search, &SearchState::isOpenChanged, this, &SearchLayer::follow);
    connect(&parts.theme, &Theme::lookChanged, this, qOverload<>(&QWidget::update));
    // Brings the layer in line with a palette that is already open when it is built, and otherwise
    // hides it.
    follow();
}

SearchLayer::~SearchLayer() = default;

// A request from outside to show the layer, including `show()`, has effect only while the palette
// is open or a fade is running. `follow` and the end of the fade call the base method directly.
void SearchLayer::setVisible(bool visible)
{
    QWidget::setVisible(visible && (m_parts.search.isOpen() || m_fade->state() == QAbstractAnimation::Running));
}

void SearchLayer::follow()
{
    const bool open = m_parts.search.isOpen();
    const bool still = m_parts.theme.reduceMotion();
    // Stopping leaves `m_shown` where it was, and both directions start from there. A palette
    // reopened while its exit stands at 0.4 fades on from 0.4 to 1 without a jump.
    m_fade->stop();
    if (open) {
        setAttribute(Qt::WA_TransparentForMouseEvents, false);
        // A card still leaving belongs to the last opening.
        if (m_leaving)
            discardPanel();
        if (!m_panel) {
            m_panel = new SearchPanel(m_parts, this);
            m_panel->setGeometryFor(size());
            // A press of any button on the dim closes the palette.
            auto* outside = new OutsideClickCatcher(
                m_panel,
                [this] {
                    if (m_parts.search.isOpen())
                        m_parts.search.close();
                },
                true);
            outside->setBackdrop(this);
            outside->setButtons(Qt::AllButtons);
        }
        QWidget::setVisible(true);
        raise();
        m_panel->show();
        if (still) {
            m_shown = 1;
        } else {
            auto* effect = new SearchCardEffect(m_panel);
            // The effect starts at 0, so it is given the current progress before the first paint.
            effect->setProgress(m_shown);
            m_panel->setGraphicsEffect(effect);
            m_fade->setStartValue(m_shown);
            m_fade->setEndValue(1.0);
            m_fade->start();
        }
        update();
        return;
    }
    setAttribute(Qt::WA_TransparentForMouseEvents, true);
    // There is nothing to animate when motion is reduced, the layer is not visible or no card
    // exists, so the layer goes straight to its closed state.
    if (still || !isVisible() || !m_panel) {
        discardPanel();
        m_shown = 0;
        QWidget::setVisible(false);
        return;
    }
    // The card leaves with the dim; it takes no more input meanwhile.
    m_leaving = true;
    m_panel->setAttribute(Qt::WA_TransparentForMouseEvents, true);
    m_panel->clearFocus();
    auto* effect = dynamic_cast<SearchCardEffect*>(m_panel->graphicsEffect());
    // An entrance that was interrupted still has its effect, which is used again; a card that had
    // finished entering lost it and needs a new one.
    if (!effect) {
        effect = new SearchCardEffect(m_panel);
        m_panel->setGraphicsEffect(effect);
    }
    effect->setProgress(m_shown);
    m_fade->setStartValue(m_shown);
    m_fade->setEndValue(0.0);
    m_fade->start();
}

void SearchLayer::discardPanel()
{
    m_leaving = false;
    if (!m_panel)
        return;
    // Closing may come from a click inside the card.
    m_panel->hide();
    m_panel->deleteLater();
    // Cleared right away so that `follow` can build a new card while the old one still waits to be
    // deleted.
    m_panel = nullptr;
}

void SearchLayer::resizeEvent(QResizeEvent*)
{
    if (m_panel)
        m_panel->setGeometryFor(size());
}

void SearchLayer::paintEvent(QPaintEvent*)
{
    if (m_shown <= 0)
        return;
    const Look& look = m_parts.theme.look();
    QPainter painter(this);
    // The dim and the shadow use the same progress as the card's effect, so all of them fade
    // together.
    painter.setOpacity(m_shown);
    painter.fillRect(rect(), look.searchDim());
    if (m_panel && !look.dark) {
        const SoftShadow shadow{look.pt(24), look.pt(40), QPointF(0, look.pt(20)), Look::shadow(qRound(255 * 0.3))};
        painter.setOpacity(m_shown);
        // The shadow falls outside the card's rectangle, where the card itself cannot paint, so
        // the layer draws it underneath.
        Shadows::paintSoft(painter, QRectF(m_panel->geometry()), shadow);
    }
}

// The dim's presses go to the card's catcher; the layer only keeps them
// from the window below.
void SearchLayer::mousePressEvent(QMouseEvent* event)
{
    event->accept();
}

} // namespace pelmar

#include "moc_SearchPanel.cpp"
