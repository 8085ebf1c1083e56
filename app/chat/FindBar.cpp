/*
 * Shows the find strip of a chat and turns typing, keys and clicks into changes on ChatControl,
 * which holds the query, the chosen match and the focus counter. Matches arrive through
 * setMatches(), and refresh() then works out the counter, the arrows and the place to announce
 * from them and the control. A step from a key or an arrow goes through step() to the control and
 * back into refresh(), while typed text goes to the control through the field's textChanged.
 * Announcements and focus changes wait for a zero timer, so several changes in one turn of the
 * event loop settle first.
 */
#include "app/chat/private/FindBar.h"

#include "app/render/MessageActions.h"
#include "app/state/ChatControl.h"
#include "app/ui/Announcer.h"
#include "app/ui/Controls.h"
#include "app/ui/Icons.h"
#include "app/ui/Theme.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>

namespace pelmar {

namespace {

constexpr double findBarHeight = 34;
constexpr double findBarRadius = 10;
constexpr double findFieldWidth = 136;
constexpr double findFieldHeight = 18;
constexpr double findButtonSide = 24;
constexpr double findButtonRadius = 6;

// The magnifying glass, 16 pt, 4 pt in from the leading edge.
class FindBarIcon final : public QWidget {
public:
    FindBarIcon(Theme& theme, QWidget* parent) : QWidget(parent), m_theme(theme)
    {
        // Clicks on the glass fall through to the bar under it.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    QSize sizeHint() const override
    {
        const Look& look = m_theme.look();
        // Has to agree with paintEvent(): 4 pt of lead plus the 16 pt frame make the 20.
        return {look.px(20), look.px(16)};
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const Look& look = m_theme.look();
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const qreal frame = look.pt(16);
        const qreal side = look.pt(10);
        const QRectF box(look.pt(4), (height() - frame) / 2, frame, frame);
        // The 10 pt glyph sits in the middle of its 16 pt frame: the frame starts at 4 pt, its
        // centre is at 12, so the glyph runs from 7 to 17.
        Icons::paint(painter, QRectF(box.center() - QPointF(side / 2, side / 2), QSizeF(side, side)),
                     u"magnifyingglass", look.ink(0.4));
    }

private:
    Theme& m_theme;
};

// The hairline between the counter and the arrows.
class FindBarDivider final : public QWidget {
public:
    FindBarDivider(Theme& theme, QWidget* parent) : QWidget(parent), m_theme(theme) {}
    QSize sizeHint() const override
    {
        const Look& look = m_theme.look();
        // The hairline with 2 pt of air on each side; paintEvent() starts the line after the same
        // left margin.
        return {look.px(1) + 2 * look.px(2), look.px(20)};
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const Look& look = m_theme.look();
        QPainter painter(this);
        painter.fillRect(QRectF(look.px(2), 0, look.pt(1), height()), look.ink(0.1));
    }

private:
    Theme& m_theme;
};

} // namespace

// --- Button -----------------------------------------------------------------

FindButton::FindButton(Theme& theme, QString symbol, QString label, QWidget* parent)
    : QAbstractButton(parent), m_theme(theme), m_symbol(std::move(symbol))
{
    setToolTip(label);
    setAccessibleName(label);
    // A Tab stop after the field; a click leaves the keyboard in the field.
    setFocusPolicy(Qt::TabFocus);
    setHandCursor(this);
}

void FindButton::keyPressEvent(QKeyEvent* event)
{
    // Return and Enter press the button here, so a keyboard user who tabs to an arrow needn't know
    // about Space. With a modifier held, the key is left to the base class.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && event->modifiers() == Qt::NoModifier) {
        // click() emits the same signal as the mouse does and does nothing on a disabled button,
        // so no separate check is needed.
        click();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

QSize FindButton::sizeHint() const
{
    const int side = m_theme.look().px(findButtonSide);
    return {side, side};
}

bool FindButton::hitButton(const QPoint& pos) const
{
    // Only the rounded shape that the hover fill paints takes clicks. Half a pixel is added to
    // test the middle of the pixel: at 1 px per pt, the corner pixel (0, 0) is tested at (0.5,
    // 0.5), about 7.8 from the corner's centre at (6, 6), so it lies outside the radius of 6.
    const Look& look = m_theme.look();
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), look.pt(findButtonRadius), look.pt(findButtonRadius));
    return path.contains(QPointF(pos) + QPointF(0.5, 0.5));
}

void FindButton::enterEvent(QEnterEvent*)
{
    m_hovered = true;
    update();
}

void FindButton::leaveEvent(QEvent*)
{
    m_hovered = false;
    update();
}

void FindButton::paintEvent(QPaintEvent*)
{
    const Look& look = m_theme.look();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The flag stays set while a disabled button is under the pointer, so the fill comes back by
    // itself if the arrow is enabled again there.
    if (m_hovered && isEnabled()) {
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), look.pt(findButtonRadius), look.pt(findButtonRadius));
        painter.fillPath(path, MessageActions::hoverFill(look));
    }
    const qreal side = look.pt(m_symbol == u"xmark" ? 11 : 12);
    Icons::paint(painter, QRectF(QRectF(rect()).center() - QPointF(side / 2, side / 2), QSizeF(side, side)),
                 m_symbol, look.ink(isEnabled() ? 0.6 : 0.3));
}

// --- Field ------------------------------------------------------------------

FindField::FindField(Theme& theme, QWidget* parent) : QLineEdit(parent), m_theme(theme)
{
    setObjectName(QStringLiteral("findField"));
    setFrame(false);
    setAttribute(Qt::WA_MacShowFocusRect, false);
    setAccessibleName(tr("Find in chat"));
    setPlaceholderText(tr("Find in chat"));
    followLook(theme, this, [this](const Look& look) {
        setFont(look.font(13));
        // Starts from the palette in force, so the colour roles not named here keep their values.
        QPalette colours = palette();
        // A clear base lets the panel painted by the bar show through the field.
        colours.setColor(QPalette::Base, Qt::transparent);
        colours.setColor(QPalette::Text, look.ink());
        colours.setColor(QPalette::PlaceholderText, look.ink(0.3));
        setPalette(colours);
        setTextMargins(0, 0, 0, 0);
        updateGeometry();
    });
}

QSize FindField::sizeHint() const
{
    const Look& look = m_theme.look();
    return {look.px(findFieldWidth), look.px(findFieldHeight)};
}

void FindField::takeFocus()
{
    // Selecting everything afterwards means that the next key typed replaces the old query.
    setFocus(Qt::OtherFocusReason);
    selectAll();
}

void FindField::keyPressEvent(QKeyEvent* event)
{
    // Return goes to the next match and Shift+Return to the previous one. The event is accepted
    // and kept from QLineEdit, so neither a parent nor returnPressed acts on it as well.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        const auto& step = event->modifiers() & Qt::ShiftModifier ? previous : next;
        if (step)
            step();
        event->accept();
        return;
    }
    if (event->key() == Qt::Key_Escape) {
        // `close` is the callback set by the bar, not QWidget::close(), which it hides in this
        // class. Escape is accepted even when no callback is set.
        if (close)
            close();
        event->accept();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

// --- Bar --------------------------------------------------------------------

FindBar::FindBar(Theme& theme, ChatControl& control, QWidget* parent)
    : QWidget(parent), m_theme(theme), m_control(&control)
{
    setObjectName(QStringLiteral("findBar"));
    setAccessibleName(tr("Find in chat"));
    setAttribute(Qt::WA_TranslucentBackground);
    m_icon = new FindBarIcon(theme, this);
    m_field = new FindField(theme, this);
    // Set before textChanged is connected below, so taking over the control's query doesn't write
    // it back as if it had been typed.
    m_field->setText(control.findQuery());
    m_field->next = [this] { step(+1); };
    m_field->previous = [this] { step(-1); };
    m_field->close = [this] { close(); };
    m_counter = new QLabel(this);
    m_counter->setObjectName(QStringLiteral("findCounter"));
    m_counter->setTextFormat(Qt::PlainText);
    m_counter->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_divider = new FindBarDivider(theme, this);
    m_previous = new FindButton(theme, QStringLiteral("chevron.up"), tr("Previous match"), this);
    m_next = new FindButton(theme, QStringLiteral("chevron.down"), tr("Next match"), this);
    m_close = new FindButton(theme, QStringLiteral("xmark"), tr("Close find"), this);
    connect(m_previous, &QAbstractButton::clicked, this, [this] { step(-1); });
    connect(m_next, &QAbstractButton::clicked, this, [this] { step(+1); });
    connect(m_close, &QAbstractButton::clicked, this, &FindBar::close);

    auto* row = new QHBoxLayout(this);
    row->addWidget(m_icon);
    // The zero spacings are placeholders that the look callback sizes by their position in the
    // row: items 1, 3 and 5, with the icon at 0, the field at 2 and the counter at 4. Adding or
    // moving an item before them shifts those numbers, and spacerItem() is null for a widget.
    row->addSpacing(0);
    row->addWidget(m_field);
    row->addSpacing(0);
    row->addWidget(m_counter);
    row->addSpacing(0);
    row->addWidget(m_divider);
    row->addWidget(m_previous);
    row->addWidget(m_next);
    row->addWidget(m_close);
    // The callback uses the row, the counter and, through refresh(), the arrows, so it is
    // registered only after all of them exist.
    followLook(theme, this, [this, row](const Look& look) {
        row->setSpacing(look.px(2));
        row->setContentsMargins(look.px(6), 0, look.px(6), 0);
        // The field's 6 pt on each side and the counter's 4 pt trailing.
        row->itemAt(1)->spacerItem()->changeSize(look.px(6), 0);
        row->itemAt(3)->spacerItem()->changeSize(look.px(6), 0);
        row->itemAt(5)->spacerItem()->changeSize(look.px(4), 0);
        m_counter->setFont(look.font(12));
        // A least width keeps the field and the arrows from shifting as short counts change, say
        // from "1/9" to "10/12".
        m_counter->setMinimumWidth(look.px(36));
        // The counter's ink comes from the look, and refresh() is where it is set.
        refresh();
        // A layout doesn't notice changeSize() on a spacer by itself; without this the old gaps
        // could stay.
        row->invalidate();
        updateGeometry();
    });

    // The comparison ends the round trip: typed text reaches the control, and its signal finds the
    // field already equal. Setting the text again would also move the cursor to the end while
    // someone edits in the middle.
    connect(&control, &ChatControl::findQueryChanged, this, [this] {
        if (m_control && m_field->text() != m_control->findQuery())
            m_field->setText(m_control->findQuery());
    });
    // The flag is dropped before the control hears of the query, so a refresh set off by that call
    // already counts as typing and not as a step.
    connect(m_field, &QLineEdit::textChanged, this, [this](const QString& text) {
        m_stepped = false;
        if (m_control)
            m_control->setFindQuery(text);
    });
    // Every bump of the focus counter, and the first showing, takes the
    // keyboard and selects the query (after the update that asked).
    connect(&control, &ChatControl::findFocusChanged, this, &FindBar::takeFocusAsked);
    refresh();
}

void FindBar::takeFocusAsked()
{
    // Only a bar that shows takes the keyboard: the bar made hidden with
    // every chat pane would otherwise take it from wherever it was (the To
    // field of a new chat, the sidebar), and hold it where no key shows.
    // Its first showing acts on the counter it missed.
    if (!m_control || m_control->findFocus() == m_focused || !isVisible())
        return;
    // Noted before the timer runs, so a second call for the same request queues nothing.
    m_focused = m_control->findFocus();
    // Tied to the field, so the timer is dropped if the field is destroyed first. The bar can also
    // be hidden in between, which is why visibility is asked again.
    QTimer::singleShot(0, m_field, [field = m_field] {
        if (field->isVisible())
            field->takeFocus();
    });
}

void FindBar::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    takeFocusAsked();
}

// A query of nothing but blanks gives no text, which hides the counter. Indexes count from zero
// and the text from one: index 0 of 5 gives "1/5", no chosen match gives "0/5", and no matches
// give "0/0".
std::optional<QString> FindBar::counterText(const QString& query, std::optional<qsizetype> current, qsizetype count)
{
    if (query.trimmed().isEmpty())
        return std::nullopt;
    return QStringLiteral("%1/%2").arg(current ? *current + 1 : 0).arg(count);
}

void FindBar::setMatches(const QList<ChatFind::Match>& matches)
{
    // The indexes that refresh() asks the control for refer to this list, so the two must change
    // together.
    m_matches = matches;
    refresh();
}

void FindBar::refresh()
{
    // Can be run at any time and as often as wanted: it derives everything from the control, the
    // matches and the look, and speaks only when the place differs from the one last told.
    if (!m_control)
        return;
    const Look& look = m_theme.look();
    const std::optional<qsizetype> current = m_control->findChoiceIndex(m_matches);
    const std::optional<QString> words = counterText(m_control->findQuery(), current, m_matches.size());
    m_counter->setVisible(words.has_value());
    m_counter->setText(words.value_or(QString()));
    setInk(m_counter, m_matches.isEmpty() ? look.danger() : look.ink(0.4));
    const QString place = m_matches.isEmpty()
        ? tr("No matches")
        : tr("Match %1 of %2").arg(current ? *current + 1 : 0).arg(m_matches.size());
    m_counter->setAccessibleName(place);
    // The lit match told as it moves, once for each place it settles on
    // (the last of a turn: a pasted query is told once). A step tells the
    // message it lights as well: the keyboard stays in the field, and the
    // count alone doesn't say which message the light is on. Typing tells
    // the count only, as the query is still being written.
    QString lit;
    if (m_stepped && current && litWords)
        lit = litWords(m_matches[*current]);
    // A blank query makes the place empty. The timer then stores that silently, so finding "Match
    // 1 of 5" again later is told anew.
    m_place = words ? toldPlace(place, lit) : QString();
    // One timer at most is waiting, and it reads m_place when it runs. If the place goes from 1 of
    // 9 to 1 of 4 to 1 of 2 in one turn, only the last is spoken.
    if (m_place != m_told && !m_telling) {
        m_telling = true;
        QTimer::singleShot(0, this, [this] {
            m_telling = false;
            // The place may have changed and come back before the timer ran, and then there is
            // nothing new to tell.
            if (m_place == m_told)
                return;
            // Stored even when the bar is hidden, so a place settled on out of sight isn't spoken
            // at the next refresh after showing.
            m_told = m_place;
            if (!m_told.isEmpty() && isVisible())
                Announcer::say(this, m_told);
        });
    }
    m_previous->setEnabled(!m_matches.isEmpty());
    m_next->setEnabled(!m_matches.isEmpty());
    update();
}

QString FindBar::toldPlace(const QString& place, const QString& words)
{
    // With words, the result reads like "Match 2 of 5, " followed by them.
    return words.isEmpty() ? place : tr("%1, %2").arg(place, words);
}

void FindBar::step(int step)
{
    // Set before the control moves, so a refresh during that call already includes the message's
    // words. It stays set until the field's text changes.
    m_stepped = true;
    // Every step is told, even one that lands where the light was (the
    // only match).
    m_told.clear();
    if (m_control)
        m_control->stepFind(step, m_matches);
    refresh();
}

void FindBar::close()
{
    if (!m_control)
        return;
    // Changes only the control's state and hides no widget here. An emptied query comes back
    // through findQueryChanged and clears the field too.
    m_control->setFindOpen(false);
    m_control->setFindQuery(QString());
    m_control->setFindChoice(std::nullopt);
}

QSize FindBar::sizeHint() const
{
    const Look& look = m_theme.look();
    // The width follows the row, so it grows with a long count, while the height is fixed whatever
    // the children ask for.
    return {layout()->sizeHint().width(), look.px(findBarHeight)};
}

void FindBar::paintEvent(QPaintEvent*)
{
    const Look& look = m_theme.look();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Moved in by half of the 0.5 pt outline drawn below, because a pen is centred on its path and
    // its outer half would otherwise be cut off at the widget's edge.
    const QRectF box = QRectF(rect()).adjusted(look.pt(0.25), look.pt(0.25), -look.pt(0.25), -look.pt(0.25));
    QPainterPath shape;
    shape.addRoundedRect(box, look.pt(findBarRadius), look.pt(findBarRadius));
    if (!look.dark) {
        // Two soft shadows below, drawn inside the bar's own margin.
        for (int i = 3; i >= 1; --i) {
            QPainterPath ring;
            const qreal grow = look.pt(i);
            ring.addRoundedRect(box.adjusted(-grow, -grow + look.pt(2), grow, grow + look.pt(2)),
                                look.pt(findBarRadius) + grow, look.pt(findBarRadius) + grow);
            painter.fillPath(ring, Look::shadow(6));
        }
    }
    painter.fillPath(shape, look.panelFill());
    painter.setPen(QPen(look.ink(0.1), look.pt(0.5)));
    painter.drawPath(shape);
}

} // namespace pelmar

#include "private/moc_FindBar.cpp"
