// The settings rows and cards: fonts, greys, the divider, the line, the
// card and group, the switch and the link row.

#include "app/kit/SettingsBlocks.h"

#include "app/ui/Controls.h"
#include "app/ui/Icons.h"
#include "app/ui/Look.h"
#include "app/ui/Theme.h"

#include <QBoxLayout>
#include <QEnterEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>

namespace pelmar {

namespace SettingsFont {
QFont heading(const Look& look)
{
    return look.font(17, QFont::Medium);
}
QFont sectionTitle(const Look& look)
{
    // Same 13-point size as body; only the medium weight sets it apart.
    return look.font(13, QFont::Medium);
}
QFont body(const Look& look)
{
    return look.font(13);
}
QFont caption(const Look& look)
{
    return look.font(12);
}
} // namespace SettingsFont

namespace SettingsColours {
QColor text(const Look& look, double opacity)
{
    return look.ink(opacity);
}
QColor cardFill(const Look& look)
{
    return look.plateFill();
}
QColor hoverFill(const Look& look)
{
    return look.hoverFill();
}
QColor faceFill(const Look& look)
{
    return look.rowHighlight();
}
} // namespace SettingsColours

namespace {

// A symbol drawn centred in a frame of its own, in a given colour.
class SettingsBlocksSymbol final : public QWidget {
public:
    // Lets presses and hover fall through to the row underneath, which handles clicks itself.
    SettingsBlocksSymbol(QWidget* parent) : QWidget(parent) { setAttribute(Qt::WA_TransparentForMouseEvents); }
    // Takes the side in pixels already scaled by the look. It does not resize the widget, so
    // callers set the frame's size themselves.
    void set(const QString& symbol, qreal side, const QColor& colour)
    {
        m_symbol = symbol;
        m_side = side;
        m_colour = colour;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The box is centred whatever the frame's shape: a side of 14 in a 20 by 28 frame starts
        // at (3, 7).
        const QRectF box(QRectF(rect()).center() - QPointF(m_side / 2, m_side / 2), QSizeF(m_side, m_side));
        Icons::paint(painter, box, m_symbol, m_colour);
    }

private:
    QString m_symbol;
    qreal m_side = 14;
    QColor m_colour;
};

void settingsBlocksSetColour(QLabel* label, const QColor& colour)
{
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    palette.setColor(QPalette::Text, colour);
    label->setPalette(palette);
}

} // namespace

// ---- Divider ----------------------------------------------------------------

SettingsDivider::SettingsDivider(Theme& theme, QWidget* parent) : QWidget(parent), m_theme(theme)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    followLook(theme, this, [this](const Look& look) {
        // Half a point can come to less than one whole pixel, and a height of 0 would make the
        // line vanish.
        setFixedHeight(std::max(1, look.px(0.5)));
        update();
    });
}

// Shared by the widget and by SettingsLine::paintEvent. The height of the row is not used: with
// one pixel to the point, a row 400 wide gets a line from 18 to 382 along its top.
void SettingsDivider::paint(QPainter& painter, const QRect& row, const Look& look)
{
    const qreal inset = look.pt(18);
    painter.fillRect(QRectF(row.left() + inset, row.top(), row.width() - 2 * inset, look.pt(0.5)),
                     SettingsColours::text(look, 0.1));
}

void SettingsDivider::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    paint(painter, rect(), m_theme.look());
}

// ---- Line -------------------------------------------------------------------

SettingsLine::SettingsLine(Theme& theme, QString label, QWidget* parent) : QWidget(parent), m_theme(theme)
{
    m_row = new QHBoxLayout(this);
    m_symbolView = new SettingsBlocksSymbol(this);
    m_symbolView->hide();
    m_row->addWidget(m_symbolView);
    auto* column = new QVBoxLayout;
    m_column = column;
    column->setSpacing(0);
    m_label = new QLabel(std::move(label), this);
    m_label->setTextFormat(Qt::PlainText);
    m_label->setWordWrap(true);
    m_detail = new QLabel(this);
    m_detail->setTextFormat(Qt::PlainText);
    m_detail->setWordWrap(true);
    // Hidden explicitly, because detailShown and widths read isHidden.
    m_detail->hide();
    column->addWidget(m_label);
    column->addWidget(m_detail);
    // The stretch gives the texts all spare width, which pushes the trailing content to the far
    // end.
    m_row->addLayout(column, 1);
    // The labels cover much of the line; without this they could take presses meant for a
    // clickable row.
    for (QLabel* text : {m_label, m_detail})
        text->setAttribute(Qt::WA_TransparentForMouseEvents);
    // Connected last, since restyle touches the layouts, the symbol and both labels.
    followLook(theme, this, [this](const Look&) { restyle(); });
}

// Applies all that depends on the look, the tint or the symbol. It reads only stored state, so
// setters change a member and call it again.
void SettingsLine::restyle()
{
    const Look& look = m_theme.look();
    m_row->setContentsMargins(look.px(18), look.px(14), look.px(18), look.px(14));
    m_row->setSpacing(look.px(12));
    m_column->setSpacing(look.px(2));
    setMinimumHeight(look.px(56));
    // A fixed width also sets the minimum width, which widths() reads for the symbol's share.
    m_symbolView->setFixedWidth(look.px(20));
    static_cast<SettingsBlocksSymbol*>(m_symbolView)
        ->set(m_symbol.value_or(QString()), look.pt(14), SettingsColours::text(look));
    m_label->setFont(SettingsFont::body(look));
    settingsBlocksSetColour(m_label, m_labelTint.value_or(SettingsColours::text(look)));
    m_detail->setFont(SettingsFont::caption(look));
    settingsBlocksSetColour(m_detail, SettingsColours::text(look, 0.6));
    // The divider and hover fill are painted by the line itself, so new child styles alone would
    // not refresh them.
    update();
}

QString SettingsLine::label() const
{
    return m_label->text();
}

void SettingsLine::setLabel(const QString& label)
{
    // A line read under its label keeps being read so.
    if (!accessibleName().isEmpty() && accessibleName() == m_label->text())
        setAccessibleName(label);
    // Changed only after the comparison above, which needs the old text. An accessible name that
    // differs from the label is left alone.
    m_label->setText(label);
}

void SettingsLine::setDetail(const std::optional<QString>& detail)
{
    m_detail->setText(detail.value_or(QString()));
    // Absent and empty details are both hidden, so neither takes a line or its spacing in the
    // column.
    m_detail->setVisible(detail && !detail->isEmpty());
}

QString SettingsLine::detail() const
{
    return m_detail->text();
}

bool SettingsLine::detailShown() const
{
    // Asks whether the label itself was hidden, not whether it is on screen, so the answer also
    // holds before the page is shown.
    return !m_detail->isHidden();
}

void SettingsLine::setDivided(bool divided)
{
    m_divided = divided;
    update();
}

// No tint brings back the plain text colour, through the fallback in restyle.
void SettingsLine::setLabelTint(const std::optional<QColor>& tint)
{
    m_labelTint = tint;
    restyle();
}

void SettingsLine::setSymbol(const std::optional<QString>& symbol)
{
    m_symbol = symbol;
    // Goes by presence, not content: an empty name still keeps the symbol's width free.
    m_symbolView->setVisible(symbol.has_value());
    restyle();
}

void SettingsLine::setTrailing(QWidget* trailing)
{
    // Setting the same widget again must stop here, or the code below would delete the very widget
    // it is about to install.
    if (m_trailing == trailing)
        return;
    if (m_trailing) {
        // The old content may stand in either layout, depending on m_stacked; removing it from the
        // one that does not hold it does nothing.
        m_row->removeWidget(m_trailing);
        m_column->removeWidget(m_trailing);
        // Deletion waits for the event loop, so content can be replaced from a slot that it
        // triggered itself.
        m_trailing->deleteLater();
    }
    m_trailing = trailing;
    // Matches the placement in the row below. placeTrailing moves the content only when this flag
    // changes, so the two must agree.
    m_stacked = false;
    if (trailing) {
        trailing->setParent(this);
        // Holds the content at its size hint. A caller that wants it to give way must set another
        // policy after this call; widths() then counts its minimum instead.
        trailing->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        m_row->addWidget(trailing, 0, Qt::AlignVCenter);
        // Changing the parent hides a widget, so it has to be shown again.
        trailing->show();
        placeTrailing();
    }
}

// Works out the narrowest widths from the margins and spacing set by restyle. For example, margins
// of 18 and 18 with a symbol of 20 and spacing of 12 make edges 68; with text 90 and trailing 120,
// the line needs 68 + 90 + 12 + 120 = 290 side by side, but 68 + 120 = 188 stacked.
SettingsLine::Widths SettingsLine::widths() const
{
    Widths widths;
    const QMargins margins = m_row->contentsMargins();
    widths.edges = margins.left() + margins.right();
    if (!m_symbolView->isHidden())
        widths.edges += m_symbolView->minimumWidth() + m_row->spacing();
    widths.text = m_label->minimumSizeHint().width();
    if (!m_detail->isHidden())
        widths.text = std::max(widths.text, m_detail->minimumSizeHint().width());
    if (m_trailing && !m_trailing->isHidden()) {
        // A Fixed policy has no shrink flag, so the full size hint counts; a Preferred one has it,
        // so the minimum hint does.
        const bool shrinks = m_trailing->sizePolicy().horizontalPolicy() & QSizePolicy::ShrinkFlag;
        widths.trailing = (shrinks ? m_trailing->minimumSizeHint() : m_trailing->sizeHint()).width();
    }
    return widths;
}

QSize SettingsLine::minimumSizeHint() const
{
    // The layout's own minimum describes the present arrangement. Side by side, that width would
    // keep the line from ever getting narrow enough to stack, so the smaller of the two
    // arrangements replaces it: 188 rather than 290 in the example at widths(). The height stays
    // the layout's.
    QSize least = QWidget::minimumSizeHint();
    if (m_trailing && !m_trailing->isHidden()) {
        const Widths parts = widths();
        least.setWidth(std::min(parts.beside(m_row->spacing()), parts.stacked()));
    }
    return least;
}

void SettingsLine::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    placeTrailing();
}

bool SettingsLine::event(QEvent* event)
{
    const bool handled = QWidget::event(event);
    // Content that changed its size in place (a status that turned long, a
    // control shown or hidden) asks the line to lay out again, with no
    // resize of the line itself.
    if (event->type() == QEvent::LayoutRequest)
        placeTrailing();
    return handled;
}

// Side by side while the line has room for both; under the label, at its
// start, in a column too narrow, rather than cut or run past the card.
void SettingsLine::placeTrailing()
{
    if (!m_trailing)
        return;
    // Hidden content never stacks. The widths do not depend on where the content stands now, so
    // moving it does not reverse the decision: with a need of 290, a width of 280 stacks and 290
    // does not.
    const bool stack = !m_trailing->isHidden() && width() < widths().beside(m_row->spacing());
    // Also ends the cycle in which updateGeometry below leads to another layout request: the
    // second pass finds nothing to change.
    if (stack == m_stacked)
        return;
    m_stacked = stack;
    m_row->removeWidget(m_trailing);
    m_column->removeWidget(m_trailing);
    if (stack)
        m_column->addWidget(m_trailing, 0, Qt::AlignLeading);
    else
        m_row->addWidget(m_trailing, 0, Qt::AlignVCenter);
    // Stacking changes the line's height, so the layout around it has to ask for its size again.
    updateGeometry();
}

void SettingsLine::paintEvent(QPaintEvent*)
{
    const Look& look = m_theme.look();
    QPainter painter(this);
    // The fill comes first so that the divider stays visible on top of it.
    if (showsHoverFill()) {
        painter.setRenderHint(QPainter::Antialiasing);
        if (const SettingsCard* card = SettingsCard::of(this))
            painter.setClipPath(card->shapeIn(this));
        // Within a card the clip cuts the fill to the rounded corners, which matters for the first
        // and last rows. Outside a card there is no clip and the whole rectangle is filled.
        painter.fillRect(rect(), SettingsColours::hoverFill(look));
        painter.setClipping(false);
    }
    if (m_divided)
        SettingsDivider::paint(painter, rect(), look);
}

// ---- Card and group ---------------------------------------------------------

SettingsCard::SettingsCard(Theme& theme, QWidget* parent) : QWidget(parent), m_theme(theme)
{
    m_rows = new QVBoxLayout(this);
    m_rows->setContentsMargins(0, 0, 0, 0);
    m_rows->setSpacing(0);
    // The radius and fill are read from the look at each paint, so a repaint is enough.
    connect(&theme, &Theme::lookChanged, this, qOverload<>(&QWidget::update));
}

void SettingsCard::addRow(QWidget* row)
{
    m_rows->addWidget(row);
}

void SettingsCard::insertRow(int index, QWidget* row)
{
    // A negative index adds the row at the end, as QBoxLayout defines it.
    m_rows->insertWidget(index, row);
}

QPainterPath SettingsCard::shapeIn(const QWidget* widget) const
{
    const qreal radius = m_theme.look().pt(16);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), radius, radius);
    // The widget must be the card itself or lie inside it, as mapTo requires. For a row at (0, 56)
    // the path moves up by 56, so the row's top edge meets the card's shape at height 56.
    const QPoint offset = widget->mapTo(this, QPoint(0, 0));
    return shape.translated(-offset);
}

const SettingsCard* SettingsCard::of(const QWidget* row)
{
    // Starts at the parent and climbs, so a row may be nested at any depth and the nearest card
    // wins.
    for (const QWidget* up = row->parentWidget(); up; up = up->parentWidget()) {
        if (const auto* card = qobject_cast<const SettingsCard*>(up))
            return card;
    }
    return nullptr;
}

void SettingsCard::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(shapeIn(this), SettingsColours::cardFill(m_theme.look()));
}

SettingsGroup::SettingsGroup(Theme& theme, std::optional<QString> title, QWidget* parent)
    : QWidget(parent), m_theme(theme)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    m_title = new QLabel(title.value_or(QString()), this);
    m_title->setTextFormat(Qt::PlainText);
    m_title->setAccessibleDescription(QStringLiteral("heading"));
    // Goes by presence, not text, so that an empty title still holds its place while an absent one
    // takes none.
    m_title->setVisible(title.has_value());
    m_card = new SettingsCard(theme, this);
    m_footer = new QLabel(this);
    m_footer->setTextFormat(Qt::PlainText);
    m_footer->setWordWrap(true);
    m_footer->hide();
    column->addWidget(m_title);
    column->addWidget(m_card);
    column->addWidget(m_footer);
    // Connected once the title, card and footer exist, since restyle uses the labels and the
    // layout.
    followLook(theme, this, [this](const Look&) { restyle(); });
}

void SettingsGroup::restyle()
{
    const Look& look = m_theme.look();
    layout()->setSpacing(look.px(8));
    // Set before the minimum height, which is measured from this font.
    m_title->setFont(SettingsFont::sectionTitle(look));
    // An empty title still takes its line.
    m_title->setMinimumHeight(QFontMetrics(m_title->font()).height());
    settingsBlocksSetColour(m_title, SettingsColours::text(look, 0.6));
    m_footer->setFont(SettingsFont::caption(look));
    m_footer->setContentsMargins(look.px(8), 0, look.px(8), 0);
    settingsBlocksSetColour(m_footer, m_footerTint.value_or(SettingsColours::text(look, 0.6)));
}

void SettingsGroup::setFooter(const std::optional<QString>& footer, const std::optional<QColor>& tint)
{
    // Replaced on each call, so a footer set without a tint drops the earlier one and returns to
    // grey.
    m_footerTint = tint;
    m_footer->setText(footer.value_or(QString()));
    m_footer->setVisible(footer && !footer->isEmpty());
    restyle();
}

bool SettingsGroup::footerShown() const
{
    return !m_footer->isHidden();
}

// ---- Switch -----------------------------------------------------------------

SettingsToggle::SettingsToggle(Theme& theme, QWidget* parent) : QAbstractButton(parent), m_theme(theme)
{
    setCheckable(true);
    setHandCursor(this);
    // Tab reaches the toggle, while a click leaves the keyboard focus where it was.
    setFocusPolicy(Qt::TabFocus);
    connect(&theme, &Theme::lookChanged, this, [this] {
        // The size hint scales with the look, so the layout must ask for it again; a repaint alone
        // would keep the old size.
        updateGeometry();
        update();
    });
}

QSize SettingsToggle::sizeHint() const
{
    const Look& look = m_theme.look();
    return {look.px(32), look.px(18)};
}

void SettingsToggle::paintEvent(QPaintEvent*)
{
    const Look& look = m_theme.look();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Applies to the track and the knob alike.
    painter.setOpacity(isEnabled() ? 1.0 : 0.45);
    // At 32 by 18 with one pixel to the point, the track is 31 by 17 and the knob 17 - 3 = 14
    // across. It starts at x = 2 when off and at 31.5 - 1.5 - 14 = 16 when on.
    const QRectF track = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const qreal radius = track.height() / 2;
    painter.setPen(Qt::NoPen);
    painter.setBrush(isChecked() ? look.toggleTint() : SettingsColours::text(look, look.dark ? 0.18 : 0.12));
    painter.drawRoundedRect(track, radius, radius);
    const qreal inset = look.pt(1.5);
    const qreal knob = track.height() - 2 * inset;
    const qreal x = isChecked() ? track.right() - inset - knob : track.left() + inset;
    painter.setBrush(look.toggleKnob(isChecked()));
    painter.drawEllipse(QRectF(x, track.top() + inset, knob, knob));
}

SettingsSwitch::SettingsSwitch(Theme& theme, QString label, QWidget* parent)
    : SettingsLine(theme, label, parent)
{
    // Made without a parent; setTrailing gives it to the line, which then owns it.
    m_toggle = new SettingsToggle(theme);
    m_toggle->setAccessibleName(label);
    setTrailing(m_toggle);
    // Uses clicked rather than toggled, so setOn does not report a flip and cannot start a loop
    // with its caller. The toggle has already changed when the signal goes out; a caller that
    // refuses the change puts it back with setOn.
    connect(m_toggle, &QAbstractButton::clicked, this, &SettingsSwitch::flipped);
}

bool SettingsSwitch::isOn() const
{
    return m_toggle->isChecked();
}

void SettingsSwitch::setOn(bool on)
{
    m_toggle->setChecked(on);
}

void SettingsSwitch::setDisabled(bool disabled)
{
    // A toggle put out of use with the keyboard on it (busy with the change
    // it was flipped to) would hand the keyboard on to whatever comes next,
    // far from where the person is: its line holds it meanwhile, and gives
    // it back once the toggle is in use again.
    if (disabled && m_toggle->hasFocus())
        setFocus(Qt::OtherFocusReason);
    // Stands between the two focus moves on purpose: focus must leave before the toggle is
    // disabled, and a disabled widget cannot take it back. If the person has moved elsewhere
    // meanwhile, the line no longer has focus and nothing is pulled back.
    m_toggle->setEnabled(!disabled);
    if (!disabled && hasFocus())
        m_toggle->setFocus(Qt::OtherFocusReason);
}

bool SettingsSwitch::isDisabled() const
{
    // Also true while a parent widget is disabled, since Qt passes that state down.
    return !m_toggle->isEnabled();
}

// ---- Link row ---------------------------------------------------------------

SettingsLinkRow::SettingsLinkRow(Theme& theme, QString label, QWidget* parent)
    : SettingsLine(theme, std::move(label), parent)
{
    // One holder for the value and the mark, because a line takes a single trailing widget.
    auto* trailing = new QWidget;
    auto* stack = new QHBoxLayout(trailing);
    stack->setContentsMargins(0, 0, 0, 0);
    m_value = new QLabel(trailing);
    m_value->setTextFormat(Qt::PlainText);
    m_value->hide();
    m_mark = new SettingsBlocksSymbol(trailing);
    stack->addWidget(m_value);
    stack->addWidget(m_mark);
    // Covers the value and the mark inside it too, so a press on either reaches the row.
    trailing->setAttribute(Qt::WA_TransparentForMouseEvents);
    setTrailing(trailing);
    setHandCursor(this);
    setAttribute(Qt::WA_Hover);
    // Reached by Tab like any button; a click leaves the keyboard where it
    // was.
    setFocusPolicy(Qt::TabFocus);
    // Read back from the line, as the parameter has been moved from. Starting equal to the label
    // also lets setLabel keep the two in step.
    setAccessibleName(this->label());
    // Styles only what this class adds; the base line follows the look by itself. The layout,
    // value and mark belong to the trailing widget, so it must stay in place as long as the row
    // does.
    followLook(theme, this, [this, stack](const Look& look) {
        stack->setSpacing(look.px(6));
        m_value->setFont(SettingsFont::body(look));
        settingsBlocksSetColour(m_value, SettingsColours::text(look, 0.6));
        restyleMark();
    });
}

void SettingsLinkRow::restyleMark()
{
    const Look& look = theme().look();
    auto* mark = static_cast<SettingsBlocksSymbol*>(m_mark);
    // A given symbol is larger and stronger, 14 points at 60 %, than the built-in arrows, 10
    // points at 40 %.
    if (m_trailingSymbol) {
        mark->setFixedSize(look.px(16), look.px(16));
        mark->set(*m_trailingSymbol, look.pt(14), SettingsColours::text(look, 0.6));
    } else {
        mark->setFixedSize(look.px(12), look.px(12));
        mark->set(markSymbol(), look.pt(10), SettingsColours::text(look, 0.4));
    }
}

QString SettingsLinkRow::markSymbol() const
{
    if (m_trailingSymbol)
        return *m_trailingSymbol;
    return m_external ? QStringLiteral("arrow.up.right") : QStringLiteral("chevron.right");
}

void SettingsLinkRow::setValue(const std::optional<QString>& value)
{
    m_value->setText(value.value_or(QString()));
    m_value->setVisible(value && !value->isEmpty());
}

bool SettingsLinkRow::valueShown() const
{
    return !m_value->isHidden();
}

void SettingsLinkRow::setExternal(bool external)
{
    m_external = external;
    restyleMark();
}

void SettingsLinkRow::setTrailingSymbol(const std::optional<QString>& symbol)
{
    // Takes precedence over the external setting without clearing it, so removing the symbol
    // brings the matching arrow back.
    m_trailingSymbol = symbol;
    restyleMark();
}

void SettingsLinkRow::enterEvent(QEnterEvent* event)
{
    // Read by showsHoverFill when the base class paints, hence the repaint request.
    m_hovering = true;
    update();
    SettingsLine::enterEvent(event);
}

void SettingsLinkRow::leaveEvent(QEvent* event)
{
    m_hovering = false;
    // A press does not outlast the pointer's stay: a release after leaving is no click.
    m_pressed = false;
    update();
    SettingsLine::leaveEvent(event);
}

void SettingsLinkRow::mousePressEvent(QMouseEvent* event)
{
    // Assigned rather than only set, so pressing another button cancels a pending left click.
    m_pressed = event->button() == Qt::LeftButton;
    event->accept();
}

void SettingsLinkRow::mouseReleaseEvent(QMouseEvent* event)
{
    // A click needs the left button pressed and released on this row; dragging off before letting
    // go cancels it.
    const bool click = m_pressed && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
    // Reset before the signal goes out, so a slot finds no press pending.
    m_pressed = false;
    event->accept();
    if (click)
        Q_EMIT clicked();
}

void SettingsLinkRow::keyPressEvent(QKeyEvent* event)
{
    // Enter on the numeric keypad carries the keypad modifier, which is ignored here; Ctrl+Return
    // still does not count as plain. Repeats are refused below, so a held key clicks once.
    const bool plain = (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    if (plain && !event->isAutoRepeat()
        && (event->key() == Qt::Key_Space || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
        event->accept();
        Q_EMIT clicked();
        return;
    }
    // Other keys go to the base class, which leaves unused ones to the parent widgets.
    SettingsLine::keyPressEvent(event);
}

} // namespace pelmar

#include "moc_SettingsBlocks.cpp"
