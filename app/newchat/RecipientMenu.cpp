#include "app/newchat/private/RecipientMenu.h"

#include "app/kit/AgentMark.h"
#include "app/state/NewChatState.h"
#include "app/state/SidebarState.h"
#include "app/ui/AccessibleList.h"
#include "app/ui/Announcer.h"
#include "app/ui/Icons.h"
#include "app/ui/Theme.h"
#include "core/store/AgentRoster.h"

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QTimer>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace pelmar {

namespace NewChatColours {

QColor page(const Look& look)
{
    return look.ground();
}

QColor softTint(const Look& look)
{
    return look.rowHighlight();
}

QColor strongTint(const Look& look)
{
    return look.washHover();
}

QColor card(const Look& look)
{
    return look.attachmentFill();
}

} // namespace NewChatColours

namespace {

QFont recipientMenuCapFont(const Look& look)
{
    QFont font = look.font(11);
    font.setLetterSpacing(QFont::AbsoluteSpacing, look.pt(11 * 0.055));
    return font;
}

// A plus on a soft-tinted circle: rows and chips with no agent mark.
void recipientMenuPlusDisc(QPainter& painter, const QRectF& disc, qreal glyph, const Look& look)
{
    painter.setPen(Qt::NoPen);
    painter.setBrush(NewChatColours::softTint(look));
    painter.drawEllipse(disc);
    const QRectF symbol(disc.center().x() - glyph / 2, disc.center().y() - glyph / 2, glyph, glyph);
    Icons::paint(painter, symbol, u"plus", look.ink(0.6));
}

} // namespace

namespace KeyCap {

QSizeF size(const QString& text, const Look& look)
{
    const QFontMetricsF metrics(recipientMenuCapFont(look));
    return {std::max(look.pt(16), metrics.horizontalAdvance(text) + look.pt(6)), look.pt(16)};
}

void paint(QPainter& painter, const QRectF& rect, const QString& text, const Look& look)
{
    QPainterPath shape;
    shape.addRoundedRect(rect, look.pt(4), look.pt(4));
    painter.fillPath(shape, NewChatColours::strongTint(look));
    painter.setPen(QPen(look.ink(0.05), look.pt(1)));
    painter.setBrush(Qt::NoBrush);
    const qreal inset = look.pt(0.5);
    painter.drawRoundedRect(rect.adjusted(inset, inset, -inset, -inset), look.pt(3.5), look.pt(3.5));
    painter.setFont(recipientMenuCapFont(look));
    painter.setPen(look.ink(0.4));
    painter.drawText(rect, Qt::AlignCenter, text);
}

} // namespace KeyCap

namespace KeyHint {

QSizeF size(const QString& cap, const QString& label, const Look& look)
{
    const QFontMetricsF metrics(recipientMenuCapFont(look));
    const QSizeF capSize = KeyCap::size(cap, look);
    return {capSize.width() + look.pt(4) + metrics.horizontalAdvance(label), capSize.height()};
}

void paint(QPainter& painter, const QPointF& topLeft, qreal height, const QString& cap, const QString& label,
           const Look& look)
{
    const QSizeF capSize = KeyCap::size(cap, look);
    const QRectF capRect(topLeft.x(), topLeft.y() + (height - capSize.height()) / 2, capSize.width(),
                         capSize.height());
    KeyCap::paint(painter, capRect, cap, look);
    painter.setFont(recipientMenuCapFont(look));
    painter.setPen(look.ink(0.4));
    painter.drawText(QRectF(capRect.right() + look.pt(4), topLeft.y(), look.pt(200), height),
                     Qt::AlignVCenter | Qt::AlignLeft, label);
}

} // namespace KeyHint

namespace MenuRow {

std::optional<int> shortcutFor(int index, bool shown)
{
    if (!shown || index < 0 || index >= NewChat::shortcutCount)
        return std::nullopt;
    return index + 1;
}

void paint(QPainter& painter, const QRectF& rect, const NewChat::Row& row, bool lit, std::optional<int> shortcut,
           const Agent* agent, const QList<Agent>& roster, const Look& look)
{
    if (lit) {
        QPainterPath shape;
        shape.addRoundedRect(rect, look.pt(8), look.pt(8));
        painter.fillPath(shape, NewChatColours::strongTint(look));
    }
    const QRectF inner = rect.adjusted(look.pt(8), look.pt(6), -look.pt(8), -look.pt(6));
    const QRectF markBox(inner.left(), inner.center().y() - look.pt(12), look.pt(24), look.pt(24));
    if (row.kind == NewChat::Row::Kind::Agent && agent) {
        const QRectF mark(markBox.center().x() - look.pt(11), markBox.center().y() - look.pt(11), look.pt(22),
                          look.pt(22));
        AgentMark::paint(painter, mark, *agent, roster, look);
    } else {
        recipientMenuPlusDisc(painter, markBox, look.pt(11), look);
    }
    qreal right = inner.right();
    if (shortcut) {
        const QString digit = QString::number(*shortcut);
        const QString ctrl = QStringLiteral("Ctrl");
        const QSizeF digitSize = KeyCap::size(digit, look);
        const QSizeF ctrlSize = KeyCap::size(ctrl, look);
        const qreal top = inner.center().y() - digitSize.height() / 2;
        const QRectF digitRect(right - digitSize.width(), top, digitSize.width(), digitSize.height());
        const QRectF ctrlRect(digitRect.left() - look.pt(2) - ctrlSize.width(), top, ctrlSize.width(),
                              ctrlSize.height());
        KeyCap::paint(painter, ctrlRect, ctrl, look);
        KeyCap::paint(painter, digitRect, digit, look);
        right = ctrlRect.left() - look.pt(8);
    }
    const QRectF title(markBox.right() + look.pt(8), inner.top(), std::max<qreal>(0, right - markBox.right() - look.pt(8)),
                       inner.height());
    const QFont font = look.font(13);
    painter.setFont(font);
    painter.setPen(look.ink());
    const QString text = QFontMetricsF(font).elidedText(row.title(), Qt::ElideRight, title.width());
    painter.drawText(title, Qt::AlignVCenter | Qt::AlignLeft, text);
}

} // namespace MenuRow

qreal RecipientMenu::listHeight(int rows, qreal maxHeight)
{
    return std::max<qreal>(0, std::min<qreal>(38.0 * rows + 10, maxHeight - 37));
}

RecipientMenu::RecipientMenu(NewChatModels models, QWidget* parent) : QWidget(parent), m_models(models)
{
    AccessibleList::install();
    setObjectName(QStringLiteral("recipientMenu"));
    setAccessibleName(tr("Recipients"));
    setMouseTracking(true);
    setAttribute(Qt::WA_TranslucentBackground);
    m_bar = new QScrollBar(Qt::Vertical, this);
    m_bar->setObjectName(QStringLiteral("recipientMenuBar"));
    m_bar->setFocusPolicy(Qt::NoFocus);
    m_bar->hide();
    connect(m_bar, &QScrollBar::valueChanged, this, qOverload<>(&QWidget::update));

    NewChatState& state = models.newChat;
    connect(&state, &NewChatState::queryChanged, this, &RecipientMenu::refresh);
    connect(&state, &NewChatState::recipientsChanged, this, &RecipientMenu::refresh);
    models.roster.onAgentsChanged(this, [this] { refresh(); });
    connect(&state, &NewChatState::highlightChanged, this, [this] {
        keepLitInView();
        update();
        tellLitSoon();
    });
    connect(&state, &NewChatState::shortcutsShownChanged, this, qOverload<>(&QWidget::update));
    connect(&models.theme, &Theme::lookChanged, this, &RecipientMenu::relayout);
    refresh();
}

void RecipientMenu::setBounds(qreal width, qreal maxHeight)
{
    if (width == m_width && maxHeight == m_maxHeight)
        return;
    m_width = width;
    m_maxHeight = maxHeight;
    relayout();
}

qreal RecipientMenu::cardHeight() const
{
    const Look& look = m_models.theme.look();
    qreal body = 0;
    if (m_rows.isEmpty())
        body = 20 + QFontMetricsF(look.font(13)).height() / look.scale;
    else
        body = listHeight(int(m_rows.size()), m_maxHeight);
    return body + 0.5 + footerHeight;
}

QRect RecipientMenu::cardRect() const
{
    const Look& look = m_models.theme.look();
    const int room = look.px(shadowRoom);
    return {room, room, look.px(m_width), look.px(cardHeight())};
}

QRectF RecipientMenu::rowRect(int index) const
{
    const Look& look = m_models.theme.look();
    const QRect card = cardRect();
    const qreal y = card.top() + look.pt(6 + index * (MenuRow::height + MenuRow::gap)) - m_bar->value();
    return {card.left() + look.pt(6), y, card.width() - look.pt(12), look.pt(MenuRow::height)};
}

int RecipientMenu::rowAt(const QPoint& point) const
{
    if (m_rows.isEmpty())
        return -1;
    const Look& look = m_models.theme.look();
    const QRect card = cardRect();
    const qreal listBottom = card.top() + look.pt(listHeight(int(m_rows.size()), m_maxHeight));
    if (point.y() < card.top() || point.y() >= listBottom)
        return -1;
    const qreal step = look.pt(MenuRow::height + MenuRow::gap);
    const int index = int(std::floor((point.y() - card.top() - look.pt(6) + m_bar->value()) / step));
    if (index < 0 || index >= m_rows.size())
        return -1;
    return rowRect(index).contains(point) ? index : -1;
}

void RecipientMenu::refresh()
{
    m_rows = m_models.newChat.rows(m_models.store);
    relayout();
    tellLitSoon();
}

QString RecipientMenu::keyOf(const NewChat::Row& row)
{
    switch (row.kind) {
    case NewChat::Row::Kind::Agent:
        return u"agent:" + row.id;
    case NewChat::Row::Kind::Create:
        // One element as the name typed grows.
        return QStringLiteral("create");
    case NewChat::Row::Kind::CreateNew:
        break;
    }
    return QStringLiteral("new");
}

qsizetype RecipientMenu::indexOf(const QString& key) const
{
    for (qsizetype i = 0; i < m_rows.size(); ++i) {
        if (keyOf(m_rows[i]) == key)
            return i;
    }
    return -1;
}

bool RecipientMenu::holds(const Key& key) const
{
    return key.part.isEmpty() && indexOf(key.row) >= 0;
}

QAccessible::Role RecipientMenu::elementRole(const Key&) const
{
    return QAccessible::ListItem;
}

QString RecipientMenu::elementText(const Key& key, QAccessible::Text kind) const
{
    return kind == QAccessible::Name ? m_rows[indexOf(key.row)].title() : QString();
}

QRect RecipientMenu::elementRect(const Key& key) const
{
    return rowRect(int(indexOf(key.row))).toAlignedRect();
}

QAccessible::State RecipientMenu::elementState(const Key& key) const
{
    QAccessible::State state;
    state.selectable = true;
    state.selected = m_models.newChat.litRow(m_rows) == indexOf(key.row);
    return state;
}

void RecipientMenu::tellLitSoon()
{
    // The query, the rows and the light change in one turn as a key is
    // typed: the row lit at its end is the one told.
    if (m_telling)
        return;
    m_telling = true;
    QTimer::singleShot(0, this, [this] {
        m_telling = false;
        tellLit();
    });
}

void RecipientMenu::tellLit()
{
    const int lit = m_models.newChat.litRow(m_rows);
    // A menu on its way out (a recipient picked, the menu closed) tells
    // nothing more: its light is on no row a person can choose.
    const NewChatState& state = m_models.newChat;
    if (!isVisible() || lit < 0 || !state.menuOpen() || !state.recipients().isEmpty())
        return;
    const QString key = keyOf(m_rows[lit]);
    const QString title = m_rows[lit].title();
    if (key + u'\n' + title == m_told)
        return;
    // An arrow moved the light over the same rows: the row is told as the
    // list's selection too. Rows that typing replaces are not: a reader
    // would still be asking about the one told as it goes.
    if (m_rows == m_toldRows)
        AccessibleList::tellSelection(this, {key, {}});
    m_told = key + u'\n' + title;
    m_toldRows = m_rows;
    Announcer::say(this, title);
}

void RecipientMenu::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    tellLitSoon();
}

void RecipientMenu::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    m_told.clear();
    m_toldRows.clear();
}

void RecipientMenu::relayout()
{
    const Look& look = m_models.theme.look();
    const int room = look.px(shadowRoom);
    const QRect card = cardRect();
    resize(card.width() + 2 * room, card.height() + 2 * room);
    const qreal content = m_rows.isEmpty() ? 0 : 38.0 * m_rows.size() + 10;
    const qreal shown = m_rows.isEmpty() ? 0 : listHeight(int(m_rows.size()), m_maxHeight);
    const int range = std::max(0, look.px(content) - look.px(shown));
    m_bar->setRange(0, range);
    m_bar->setPageStep(look.px(shown));
    m_bar->setSingleStep(look.px(MenuRow::height + MenuRow::gap));
    const int barWidth = look.px(8);
    m_bar->setGeometry(card.right() - barWidth - look.px(2), card.top() + look.px(4), barWidth,
                       std::max(0, look.px(shown) - look.px(8)));
    m_bar->setVisible(range > 0);
    keepLitInView();
    update();
}

void RecipientMenu::keepLitInView()
{
    const int lit = m_models.newChat.litRow(m_rows);
    if (lit < 0 || m_bar->maximum() == 0)
        return;
    const Look& look = m_models.theme.look();
    const qreal top = look.pt(6 + lit * (MenuRow::height + MenuRow::gap));
    const qreal bottom = top + look.pt(MenuRow::height);
    const qreal shown = look.pt(listHeight(int(m_rows.size()), m_maxHeight));
    if (top - look.pt(6) < m_bar->value())
        m_bar->setValue(int(std::floor(top - look.pt(6))));
    else if (bottom + look.pt(6) > m_bar->value() + shown)
        m_bar->setValue(int(std::ceil(bottom + look.pt(6) - shown)));
}

const QPixmap& RecipientMenu::background()
{
    const Look& look = m_models.theme.look();
    const qreal ratio = devicePixelRatioF();
    const QSize pixels = (QSizeF(size()) * ratio).toSize();
    if (m_background.size() == pixels && m_backgroundLook == look.generation)
        return m_background;
    m_backgroundLook = look.generation;
    m_background = QPixmap(pixels);
    m_background.setDevicePixelRatio(ratio);
    m_background.fill(Qt::transparent);
    QPainter painter(&m_background);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF card = cardRect();
    const qreal radius = look.pt(14);
    // Two soft shadows under the card: a wide faint one and a close one.
    for (int i = 6; i >= 1; --i) {
        QPainterPath halo;
        const qreal grow = look.pt(i * 1.6);
        halo.addRoundedRect(card.adjusted(-grow / 2, -grow / 4 + look.pt(4), grow / 2, grow), radius + grow / 2,
                            radius + grow / 2);
        painter.fillPath(halo, Look::shadow(int(255 * 0.08 / 6)));
    }
    QPainterPath near;
    near.addRoundedRect(card.adjusted(-look.pt(1), look.pt(1), look.pt(1), look.pt(2)), radius, radius);
    painter.fillPath(near, Look::shadow(int(255 * 0.05)));
    QPainterPath shape;
    shape.addRoundedRect(card, radius, radius);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.fillPath(shape, NewChatColours::card(look));
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter.setPen(QPen(look.ink(0.15), look.pt(1)));
    painter.setBrush(Qt::NoBrush);
    const qreal inset = look.pt(0.5);
    painter.drawRoundedRect(card.adjusted(inset, inset, -inset, -inset), radius - inset, radius - inset);
    return m_background;
}

void RecipientMenu::paintEvent(QPaintEvent* event)
{
    const Look& look = m_models.theme.look();
    const NewChatState& state = m_models.newChat;
    const AgentRoster& roster = m_models.roster;
    QPainter painter(this);
    painter.drawPixmap(0, 0, background());
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF card = cardRect();

    qreal bodyBottom = card.top();
    if (m_rows.isEmpty()) {
        const qreal textHeight = QFontMetricsF(look.font(13)).height();
        const QRectF text(card.left() + look.pt(14), card.top() + look.pt(10), card.width() - look.pt(28), textHeight);
        painter.setFont(look.font(13));
        painter.setPen(look.ink(0.4));
        painter.drawText(text, Qt::AlignVCenter | Qt::AlignLeft, NewChat::emptyText(state.query()));
        bodyBottom = text.bottom() + look.pt(10);
    } else {
        const qreal list = look.pt(listHeight(int(m_rows.size()), m_maxHeight));
        bodyBottom = card.top() + list;
        const QRectF listRect(card.left() + look.pt(1), card.top() + look.pt(1), card.width() - look.pt(2),
                              list - look.pt(1));
        painter.save();
        painter.setClipRect(listRect);
        const int lit = state.litRow(m_rows);
        const QRectF dirty = QRectF(event->rect()).intersected(listRect);
        const qreal step = look.pt(MenuRow::height + MenuRow::gap);
        const int first = std::max(0, int(std::floor((dirty.top() - card.top() - look.pt(6) + m_bar->value()) / step)));
        const QList<Agent>& agents = roster.agents();
        for (int i = first; i < m_rows.size(); ++i) {
            const QRectF r = rowRect(i);
            if (r.top() > dirty.bottom())
                break;
            const NewChat::Row& row = m_rows[i];
            const Agent* agent = row.kind == NewChat::Row::Kind::Agent ? roster.agent(row.id) : nullptr;
            MenuRow::paint(painter, r, row, i == lit, MenuRow::shortcutFor(i, state.shortcutsShown()), agent, agents,
                           look);
        }
        painter.restore();
    }
    painter.fillRect(QRectF(card.left() + look.pt(1), bodyBottom, card.width() - look.pt(2), look.pt(0.5)),
                     look.ink(0.15));

    // The footer: the hints at the trailing end.
    const qreal footerTop = bodyBottom + look.pt(0.5);
    const QString tab = QStringLiteral("Tab");
    const QString enter = QString(QChar(0x23CE));
    const QString add = tr("add");
    const QString open = tr("open");
    const qreal openWidth = KeyHint::size(enter, open, look).width();
    const qreal addWidth = KeyHint::size(tab, add, look).width();
    const qreal x = card.right() - look.pt(12) - openWidth - look.pt(10) - addWidth;
    KeyHint::paint(painter, QPointF(x, footerTop), look.pt(footerHeight), tab, add, look);
    KeyHint::paint(painter, QPointF(card.right() - look.pt(12) - openWidth, footerTop), look.pt(footerHeight), enter,
                   open, look);
}

void RecipientMenu::mouseMoveEvent(QMouseEvent* event)
{
    const int index = rowAt(event->position().toPoint());
    setCursor(index >= 0 ? Qt::PointingHandCursor : Qt::ArrowCursor);
    if (index >= 0)
        m_models.newChat.setHighlight(index);
}

void RecipientMenu::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    const int index = rowAt(event->position().toPoint());
    if (index < 0)
        return;
    m_models.newChat.clickRow(index, m_models.store, m_models.window, m_models.sidebar);
}

void RecipientMenu::wheelEvent(QWheelEvent* event)
{
    if (m_bar->maximum() == 0) {
        event->ignore();
        return;
    }
    const QPoint pixels = event->pixelDelta();
    const int delta = !pixels.isNull() ? pixels.y() : event->angleDelta().y() / 120 * m_bar->singleStep();
    m_bar->setValue(m_bar->value() - delta);
}

void RecipientMenu::resizeEvent(QResizeEvent*)
{
    update();
}

void RecipientMenu::leaveEvent(QEvent*)
{
    unsetCursor();
}

} // namespace pelmar

#include "private/moc_RecipientMenu.cpp"
