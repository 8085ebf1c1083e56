/*
 * Draws the pick panel as a custom-painted column of rows, and turns mouse, wheel and
 * screen-reader requests into row indexes. setContent stores the rows, lays the panel out again
 * and then applies the selection; painting, hit testing and accessible rectangles all go through
 * the same row geometry, shifted by m_offset. Sizes are in points and pass through the Look before
 * they reach the screen. The mouse changes no selection here: it emits hovered or chosen, and the
 * selection moves when setSelected is called.
 */
#include "app/composer/PickList.h"

#include "app/composer/private/MentionIcon.h"
#include "app/ui/AccessibleList.h"
#include "app/ui/Announcer.h"
#include "app/ui/Icons.h"
#include "app/ui/Shadows.h"
#include "core/common/L10n.h"

#include <QAccessible>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace pelmar {

namespace {

constexpr qreal pickListEmojiWidth = 320;
constexpr qreal pickListWidth = 360;

QString pickListAccessibleName(PickRequest::Kind kind)
{
    // There is no default case, so a compiler that checks enum switches can point out a kind added
    // later without a name.
    switch (kind) {
    case PickRequest::Kind::Mention:
        return L10n::string("Mention");
    case PickRequest::Kind::Slash:
        return L10n::string("Reference a skill");
    case PickRequest::Kind::Pull:
        return L10n::string("Pull requests");
    case PickRequest::Kind::Emoji:
        return L10n::string("Emoji");
    }
    return {};
}

QColor pickListChosen(const Look& look)
{
    return look.washHover();
}

// One line of text, vertically centred in `rect`.
void pickListText(QPainter& painter, const QRectF& rect, const QString& text, const QFont& font, const QColor& colour,
                  bool elide)
{
    painter.setFont(font);
    painter.setPen(colour);
    const QFontMetricsF metrics(font);
    // Without eliding, text wider than `rect` runs past it, so callers that pass false measure the
    // width first or give a fixed one.
    const QString shown = elide ? metrics.elidedText(text, Qt::ElideRight, rect.width()) : text;
    painter.drawText(rect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shown);
}


} // namespace

// Lays out one row from both ends: icon at the left, tag at the right, title and subtitle sharing
// the room between. At one pixel a point, with 200 of room, a title 150 wide leaves the subtitle
// 42 after the gap of 8; a title 195 wide would start it at 203, so it is left out.
void PickLine::paint(QPainter& painter, const QRectF& rect, const Look& look,
                     const std::function<void(QPainter&, const QRectF&)>& icon) const
{
    painter.save();
    if (chosen) {
        QPainterPath path;
        path.addRoundedRect(rect, look.pt(radius), look.pt(radius));
        painter.fillPath(path, pickListChosen(look));
    }
    const QRectF inner = rect.adjusted(look.pt(8), look.pt(6), -look.pt(8), -look.pt(6));
    const QFont font = look.font(13);
    const QFontMetricsF metrics(font);

    const QRectF iconBox(inner.left(), inner.center().y() - look.pt(8), look.pt(16), look.pt(16));
    if (icon)
        icon(painter, iconBox);

    // The tag at its ideal size, then the title (which keeps its width
    // before the subtitle gets any), then whatever is left for the subtitle.
    const qreal tagWidth = std::ceil(metrics.horizontalAdvance(tag));
    const QRectF tagRect(inner.right() - tagWidth, inner.top(), tagWidth, inner.height());
    pickListText(painter, tagRect, tag, font, look.ink(0.4), false);

    const qreal textLeft = iconBox.right() + look.pt(6);
    // An empty tag has no width, and its gap is dropped too, so the text may run to the right
    // padding.
    const qreal textRight = tagRect.left() - (tag.isEmpty() ? 0 : look.pt(6));
    const qreal room = std::max<qreal>(0, textRight - textLeft);
    // Rounded up so that a title which fits isn't elided over a fraction of a pixel.
    const qreal titleWidth = std::min(room, std::ceil(metrics.horizontalAdvance(title)));
    pickListText(painter, QRectF(textLeft, inner.top(), titleWidth, inner.height()), title, font, look.ink(), true);
    if (subtitle && !subtitle->isEmpty()) {
        const qreal subtitleLeft = textLeft + titleWidth + look.pt(8);
        if (subtitleLeft < textRight) {
            pickListText(painter, QRectF(subtitleLeft, inner.top(), textRight - subtitleLeft, inner.height()),
                         *subtitle, font, look.ink(0.4), true);
        }
    }
    painter.restore();
}

PickList::PickList(const Look& look, const AgentRoster* store, QWidget* parent)
    : QWidget(parent), m_look(look), m_store(store)
{
    AccessibleList::install();
    // The keyboard stays with the message field when a row is clicked; the field passes list keys
    // on from there.
    setFocusPolicy(Qt::NoFocus);
    // Without tracking, move events would arrive only while a button is held, and hovering would
    // go unnoticed.
    setMouseTracking(true);
    // The corners outside the rounded panel are left unpainted, so the widget must not claim to
    // fill its whole rectangle.
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    relayout();
}

qreal PickList::panelWidth(PickRequest::Kind kind)
{
    return kind == PickRequest::Kind::Emoji ? pickListEmojiWidth : pickListWidth;
}

qreal PickList::maxColumnHeight(PickRequest::Kind kind)
{
    // In points. Content taller than this scrolls inside the panel.
    return kind == PickRequest::Kind::Emoji ? 260 : 320;
}

void PickList::setLook(const Look& look)
{
    // Skips the new shadow, resize and repaint when nothing differs.
    if (m_look == look)
        return;
    m_look = look;
    relayout();
}

// The order matters: the comparison needs the old rows before they are replaced, and setSelected
// needs the new rows and the new height, since scrollTo measures against height().
void PickList::setContent(PickRequest::Kind kind, QList<PickRow> rows, std::optional<QString> empty, int selected)
{
    const bool sameList = kind == m_kind && rows == m_rows;
    m_kind = kind;
    m_rows = std::move(rows);
    m_empty = std::move(empty);
    // A different list forgets the hovered row, so the next mouse move reports the row under the
    // pointer even if its index is the same. An unchanged list keeps it, and a move within that
    // row emits nothing.
    if (!sameList)
        m_hoverRow = -1;
    setAccessibleName(pickListAccessibleName(kind));
    relayout();
    setSelected(selected);
}

// An index outside the rows, such as -1, is kept and leaves no row highlighted. It neither scrolls
// nor reaches the screen reader.
void PickList::setSelected(int selected)
{
    if (m_selected == selected)
        return;
    m_selected = selected;
    // Only a change of the selection scrolls, and only to a row that exists.
    if (selected >= 0 && selected < m_rows.size())
        scrollTo(selected);
    update();
    // A list that is filled while hidden announces nothing.
    if (selected >= 0 && selected < m_rows.size() && isVisible() && QAccessible::isActive()) {
        AccessibleList::tellSelection(this, {m_rows[selected].id(), {}});
        Announcer::say(this, spokenRow(m_rows[selected]));
    }
}

// The words a screen reader gets for a row, also used as its accessible name. Pull request 12
// titled "Fix crash" reads "#12, Fix crash"; without a second part the comma goes too.
QString PickList::spokenRow(const PickRow& row)
{
    if (const auto* emoji = std::get_if<Emoji>(&row.value))
        return emoji->character + u' ' + emoji->name;
    auto joined = [](const QString& title, const auto& more) {
        QString after;
        // The second part is either a plain QString or a type with value_or(); `if constexpr`
        // compiles just the branch that fits, as QString has no value_or().
        if constexpr (std::is_same_v<std::decay_t<decltype(more)>, QString>)
            after = more;
        else
            after = more.value_or(QString());
        return after.isEmpty() ? title : QString(title + u", " + after);
    };
    if (const auto* mention = std::get_if<ComposerLists::MentionRow>(&row.value))
        return joined(mention->label, mention->subtitle);
    if (const auto* slash = std::get_if<ComposerLists::SlashItem>(&row.value)) {
        if (const ComposerMenus::Skill* skill = slash->skill())
            return joined(skill->name, skill->summary);
        if (const auto* action = slash->action())
            return joined(action->label, action->detail.value_or(QString()));
        return {};
    }
    if (const auto* pull = std::get_if<ComposerMenus::PullRequest>(&row.value))
        return joined(QString(u'#' + QString::number(pull->number)), pull->title);
    return {};
}

qreal PickList::padding() const
{
    return m_look.pt(m_kind == PickRequest::Kind::Emoji ? 4 : 6);
}

qreal PickList::spacing() const
{
    return m_look.pt(m_kind == PickRequest::Kind::Emoji ? 1 : 2);
}

qreal PickList::contentHeight() const
{
    // Without this check the sum for no rows would still give two paddings less one spacing: 2 * 6
    // - 2 = 10 points outside the emoji list.
    if (m_rows.isEmpty())
        return 0;
    const qreal n = qreal(m_rows.size());
    return 2 * padding() + n * m_look.pt(PickLine::height) + (n - 1) * spacing();
}

qreal PickList::columnHeight() const
{
    return std::min(contentHeight(), m_look.pt(maxColumnHeight(m_kind)));
}

QSize PickList::sizeHint() const
{
    const int width = m_look.px(panelWidth(m_kind));
    // The height of the message panel must match what paintEmpty draws: 8 above, 17 for each line,
    // 2 of gap, 14 for the closing hint, 8 below. One line makes 49 points, two make 66.
    if (m_rows.isEmpty() && m_empty) {
        const QFontMetricsF metrics(m_look.font(13));
        const QRectF text = metrics.boundingRect(QRectF(0, 0, width - m_look.pt(24), 10000),
                                                 Qt::TextWordWrap, *m_empty);
        // The font's own spacing serves to count the wrapped lines, which then take 17 points
        // apiece. A measured height of 32 at a spacing of 16 is two lines; an empty message still
        // counts as one.
        const int lines = std::max(1, int(std::round(text.height() / metrics.lineSpacing())));
        return QSize(width, int(std::ceil(m_look.pt(8 + 17 * lines + 2 + 14 + 8))));
    }
    return QSize(width, int(std::ceil(columnHeight())));
}

// Run after any change of look, kind or rows, since shadow, size and scroll range depend on them.
void PickList::relayout()
{
    if (m_kind == PickRequest::Kind::Emoji)
        Shadows::attach(this, m_look.pt(24), QPointF(0, m_look.pt(8)), Look::grey(20, 0.18));
    else
        Shadows::attach(this, m_look.pt(16), QPointF(0, m_look.pt(10)),
                        Look::shadow(m_look.dark ? 0 : qRound(0.1 * 255)));
    resize(sizeHint());
    updateGeometry();
    // Clamps the old offset to the new content: a list scrolled by 80 goes back to 0 when its new
    // rows all fit.
    setOffset(m_offset);
    update();
}

// In widget coordinates with scrolling taken off, so a row scrolled away has a rectangle above or
// below the panel. With padding 6, rows of 30, spacing 2 and an offset of 10, row 2 starts at 6 +
// 2 * 32 - 10 = 60.
QRectF PickList::rowRect(int index) const
{
    const qreal top = padding() + index * (m_look.pt(PickLine::height) + spacing()) - m_offset;
    return QRectF(padding(), top, width() - 2 * padding(), m_look.pt(PickLine::height));
}

// The inverse of rowRect; -1 for the padding, the gaps between rows and anything past the last
// row.
int PickList::rowAt(QPointF point) const
{
    if (m_rows.isEmpty())
        return -1;
    const qreal step = m_look.pt(PickLine::height) + spacing();
    const qreal y = point.y() + m_offset - padding();
    if (y < 0 || point.x() < padding() || point.x() > width() - padding())
        return -1;
    const int index = int(y / step);
    // What remains after whole steps is the position within the row and its gap. With rows of 30
    // and spacing 2, a y of 31 gives index 0 and remainder 31, which lies in the gap.
    if (index >= m_rows.size() || y - index * step > m_look.pt(PickLine::height))
        return -1;
    return index;
}

void PickList::setOffset(int offset)
{
    // The furthest offset puts the end of the content at the bottom of the column: content of 400
    // in a column of 320 allows 0 to 80.
    const int most = std::max(0, int(std::ceil(contentHeight() - columnHeight())));
    const int clamped = std::clamp(offset, 0, most);
    if (clamped == m_offset)
        return;
    m_offset = clamped;
    update();
}

void PickList::scrollTo(int index)
{
    // The least scrolling that brings the row into view.
    const QRectF row = rowRect(index).translated(0, m_offset);
    // The padding is counted with the row, so going to the first row scrolls fully to the top and
    // going to the last one shows the bottom padding.
    const qreal top = row.top() - padding();
    const qreal bottom = row.bottom() + padding();
    if (top < m_offset)
        setOffset(int(std::floor(top)));
    else if (bottom > m_offset + height())
        setOffset(int(std::ceil(bottom - height())));
}

void PickList::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal radius = m_look.pt(m_kind == PickRequest::Kind::Emoji ? 14 : 12);
    QPainterPath panel;
    panel.addRoundedRect(QRectF(rect()), radius, radius);
    painter.fillPath(panel, m_look.ground());
    // Keeps rows that are partly scrolled out from showing in the rounded corners.
    painter.setClipPath(panel);

    if (m_rows.isEmpty()) {
        if (m_empty)
            paintEmpty(painter);
    } else {
        const qreal step = m_look.pt(PickLine::height) + spacing();
        // Starts at the first row that can be in view. With padding 6, a step of 32 and an offset
        // of 70, that is (70 - 6) / 32 = 2; row 1 ends just above the panel.
        const int first = std::max(0, int((m_offset - padding()) / step));
        for (int i = first; i < m_rows.size(); ++i) {
            const QRectF row = rowRect(i);
            if (row.top() > height())
                break;
            paintRow(painter, i, row);
        }
    }

    painter.setClipping(false);
    // Moved in by half the pen's width, so the one-pixel line lies wholly inside the widget; the
    // radius shrinks by the same half to follow the panel's curve.
    const QRectF edge = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(QPen(m_look.ink(m_kind == PickRequest::Kind::Emoji ? 0.10 : 0.15), 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(edge, radius - 0.5, radius - 0.5);
}

void PickList::paintEmpty(QPainter& painter) const
{
    const QRectF area = QRectF(rect()).adjusted(m_look.pt(12), m_look.pt(8), -m_look.pt(12), -m_look.pt(8));
    const QFont font = m_look.font(13);
    const QFontMetricsF metrics(font);
    // Wraps at the same width as sizeHint, the panel less 12 points on either side, so both count
    // the same lines.
    const QRectF text = metrics.boundingRect(QRectF(area.left(), area.top(), area.width(), 10000),
                                             Qt::TextWordWrap | Qt::AlignLeft, *m_empty);
    const int lines = std::max(1, int(std::round(text.height() / metrics.lineSpacing())));
    const qreal textHeight = m_look.pt(17) * lines;
    painter.setFont(font);
    painter.setPen(m_look.ink());
    painter.drawText(QRectF(area.left(), area.top(), area.width(), textHeight),
                     Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap, *m_empty);
    pickListText(painter, QRectF(area.left(), area.top() + textHeight + m_look.pt(2), area.width(), m_look.pt(14)),
                 L10n::string("Press Esc to close"), m_look.font(11), m_look.ink(0.4), true);
}

// Emoji rows have a layout of their own and return early; the other kinds fill a PickLine and
// differ in their icon and texts.
void PickList::paintRow(QPainter& painter, int index, const QRectF& rect) const
{
    const PickRow& row = m_rows[index];
    const bool chosen = index == m_selected;
    const Look& look = m_look;

    if (const auto* emoji = std::get_if<Emoji>(&row.value)) {
        painter.save();
        if (chosen) {
            QPainterPath path;
            path.addRoundedRect(rect, look.pt(10), look.pt(10));
            painter.fillPath(path, look.ink(0.08));
        }
        const QRectF inner = rect.adjusted(look.pt(8), look.pt(6), -look.pt(8), -look.pt(6));
        const QFont font = look.font(13);
        pickListText(painter, QRectF(inner.left(), inner.top(), look.pt(20), inner.height()), emoji->character, font,
                     look.ink(), false);
        // The first shortcode stands for the emoji, or its id when it has none: "tada" is shown as
        // ":tada:".
        const QString code = u':' + (emoji->shortcodes.isEmpty() ? emoji->id : emoji->shortcodes.first()) + u':';
        const qreal codeLeft = inner.left() + look.pt(20 + 8);
        const qreal codeWidth = std::ceil(QFontMetricsF(font).horizontalAdvance(code));
        pickListText(painter, QRectF(codeLeft, inner.top(), codeWidth, inner.height()), code, font, look.ink(), false);
        const qreal nameLeft = codeLeft + codeWidth + look.pt(8);
        if (nameLeft < inner.right()) {
            pickListText(painter, QRectF(nameLeft, inner.top(), inner.right() - nameLeft, inner.height()), emoji->name,
                         look.font(11), look.ink(0.4), true);
        }
        painter.restore();
        return;
    }

    // Centres a symbol of the given size in the icon box: 11 points in a box of 16 leave 2.5 on
    // every side. The result refers to `look` and to the name's characters without copying them,
    // so it must not outlive either; here it is used up within the paint call.
    const auto symbol = [&look](QStringView name, qreal points, QColor colour) {
        return [name, points, colour, &look](QPainter& p, const QRectF& box) {
            const QRectF square(box.center().x() - look.pt(points) / 2, box.center().y() - look.pt(points) / 2,
                                look.pt(points), look.pt(points));
            Icons::paint(p, square, name, colour);
        };
    };
    if (const auto* mention = std::get_if<ComposerLists::MentionRow>(&row.value)) {
        PickLine{mention->label, mention->subtitle, mention->tag, chosen}.paint(
            painter, rect, look, [&](QPainter& p, const QRectF& box) { MentionIcon::paint(p, box, mention->icon, look, m_store); });
    } else if (const auto* slash = std::get_if<ComposerLists::SlashItem>(&row.value)) {
        if (const ComposerMenus::Skill* skill = slash->skill()) {
            PickLine{skill->name, skill->summary, slash->kindLabel(), chosen}.paint(
                painter, rect, look, symbol(u"sparkles", 11, look.ink(0.6)));
        } else {
            PickLine{slash->action()->label, slash->action()->detail.value_or(QString()), slash->kindLabel(), chosen}
                .paint(painter, rect, look, symbol(u"command", 11, Look::grey(119)));
        }
    } else if (const auto* pull = std::get_if<ComposerMenus::PullRequest>(&row.value)) {
        PickLine{u'#' + QString::number(pull->number), pull->title, QStringLiteral("Pull request"), chosen}.paint(
            painter, rect, look, symbol(u"arrow.triangle.pull", 11, look.ink(0.6)));
    }
}

// Repeats the symbol names that paintRow passes to its icons, so the two must change together.
// Empty for mentions, emoji and an index outside the rows.
QString PickList::iconSymbol(int index) const
{
    if (index < 0 || index >= m_rows.size())
        return {};
    const PickRow& row = m_rows[index];
    if (const auto* slash = std::get_if<ComposerLists::SlashItem>(&row.value))
        return slash->skill() ? QStringLiteral("sparkles") : QStringLiteral("command");
    if (std::holds_alternative<ComposerMenus::PullRequest>(row.value))
        return QStringLiteral("arrow.triangle.pull");
    return {};
}

void PickList::mouseMoveEvent(QMouseEvent* event)
{
    const int index = rowAt(event->position());
    setCursor(index >= 0 ? Qt::PointingHandCursor : Qt::ArrowCursor);
    // `hovered` goes out on entering a row, not on moves within it. Crossing a gap resets the
    // index, so coming back to the same row reports it again.
    if (index == m_hoverRow)
        return;
    m_hoverRow = index;
    if (index >= 0)
        Q_EMIT hovered(index);
}

void PickList::leaveEvent(QEvent*)
{
    // Lets the pointer report the same row again when it returns.
    m_hoverRow = -1;
}

void PickList::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    // The row under the pointer at release counts, wherever the button went down.
    const int index = rowAt(event->position());
    if (index >= 0)
        Q_EMIT chosen(m_rows[index]);
}

qsizetype PickList::indexOf(const QString& rowId) const
{
    // Finds the first match, so row ids need to be unique for a later row to be reachable by its
    // key.
    for (qsizetype i = 0; i < m_rows.size(); ++i) {
        if (m_rows[i].id() == rowId)
            return i;
    }
    return -1;
}

bool PickList::holds(const Key& key) const
{
    // Rows have no parts, so a key that names one is refused. setSelected builds its keys the same
    // way, with the part left empty.
    return key.part.isEmpty() && indexOf(key.row) >= 0;
}

QAccessible::Role PickList::elementRole(const Key&) const
{
    return QAccessible::ListItem;
}

QString PickList::elementText(const Key& key, QAccessible::Text kind) const
{
    // Expects a key that holds() accepts: for an unknown row indexOf gives -1, which is no valid
    // index into m_rows.
    return kind == QAccessible::Name ? spokenRow(m_rows[indexOf(key.row)]) : QString();
}

QRect PickList::elementRect(const Key& key) const
{
    return rowRect(int(indexOf(key.row))).toAlignedRect();
}

QAccessible::State PickList::elementState(const Key& key) const
{
    QAccessible::State state;
    state.selectable = true;
    state.selected = m_selected == indexOf(key.row);
    return state;
}

void PickList::wheelEvent(QWheelEvent* event)
{
    const QPoint pixels = event->pixelDelta();
    // Pixel deltas are used as they come, when the device gives them. Otherwise a wheel notch, 120
    // units, scrolls by the height of three rows.
    const int delta = !pixels.isNull() ? pixels.y() : event->angleDelta().y() / 120 * int(m_look.pt(3 * PickLine::height));
    // Turning the wheel down gives a negative delta, so subtracting it moves further into the
    // list; setOffset stops at both ends.
    setOffset(m_offset - delta);
    // Accepted even at either end of the list, so the scroll doesn't pass to the widget behind.
    event->accept();
}

} // namespace pelmar

#include "moc_PickList.cpp"
