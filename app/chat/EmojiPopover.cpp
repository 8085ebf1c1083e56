#include "app/chat/private/EmojiPopover.h"

#include "app/ui/AccessibleList.h"
#include "app/ui/AccessibleRoles.h"
#include "app/ui/Announcer.h"
#include "app/ui/EmojiImages.h"
#include "app/ui/FocusRing.h"
#include "app/ui/Icons.h"
#include "app/ui/Look.h"
#include "app/ui/Theme.h"
#include "core/agents/EmojiCatalog.h"

#include <QApplication>
#include <QTimer>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolTip>
#include <QVBoxLayout>

namespace pelmar {

namespace {

// The picker's own greys: ink 252 / 20 and a ground of 24 / 252.
QColor emojiPopoverInk(const Look& look, double opacity = 1.0)
{
    return look.ink(opacity);
}

QColor emojiPopoverGround(const Look& look)
{
    return look.panelFill();
}

// The search field: Return picks, the arrow keys leave the field alone.
class EmojiSearchField final : public QLineEdit {
public:
    using QLineEdit::QLineEdit;
    std::function<void()> submitted;
    // The keyboard coming into the field (true) or leaving it.
    std::function<void(bool)> focusMoved;
    QWidget* below = nullptr;

protected:
    void focusInEvent(QFocusEvent* event) override
    {
        QLineEdit::focusInEvent(event);
        if (focusMoved)
            focusMoved(true);
    }
    void focusOutEvent(QFocusEvent* event) override
    {
        QLineEdit::focusOutEvent(event);
        if (focusMoved)
            focusMoved(false);
    }
    void keyPressEvent(QKeyEvent* event) override
    {
        if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && submitted) {
            event->accept();
            submitted();
            return;
        }
        // Down goes on into the grid.
        if (event->key() == Qt::Key_Down && event->modifiers() == Qt::NoModifier && below) {
            event->accept();
            below->setFocus(Qt::TabFocusReason);
            return;
        }
        QLineEdit::keyPressEvent(event);
    }
};

} // namespace

// --- EmojiPicker ------------------------------------------------------------

EmojiPicker::EmojiPicker(Theme& theme, QSet<QString> mine, std::function<void(const QString&)> pick, QWidget* parent)
    : QWidget(parent), m_theme(theme), m_pick(std::move(pick))
{
    setObjectName(QStringLiteral("emojiPicker"));
    setAccessibleName(tr("Choose an emoji"));
    auto* field = new EmojiSearchField(this);
    m_field = field;
    m_field->setObjectName(QStringLiteral("emojiSearch"));
    m_field->setPlaceholderText(tr("Search emoji"));
    m_field->setAccessibleName(tr("Search emoji"));
    m_field->setFrame(false);
    m_field->setClearButtonEnabled(false);
    field->submitted = [this] { submit(); };

    m_scroll = new QScrollArea(this);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setWidgetResizable(true);
    m_scroll->viewport()->setAutoFillBackground(false);
    // The grid is the stop after the field, not the area around it.
    m_scroll->setFocusPolicy(Qt::NoFocus);
    m_grid = new EmojiGrid(theme, std::move(mine));
    m_grid->picked = [this](const QString& character) {
        if (m_pick)
            m_pick(character);
    };
    m_scroll->setWidget(m_grid);
    field->below = m_grid;

    connect(m_field, &QLineEdit::textChanged, this, [this](const QString& query) {
        m_grid->setSections(sectionsFor(query));
        m_scroll->verticalScrollBar()->setValue(0);
        lightFirst();
    });
    field->focusMoved = [this](bool in) {
        if (in)
            lightFirst();
        else
            m_grid->setFieldLeads(false);
    };
    m_grid->setSections(sectionsFor(QString()));
    followLook(theme, this, [this](const Look&) { restyle(); });
    setFocusProxy(m_field);
}

EmojiPicker::~EmojiPicker() = default;

QList<EmojiPicker::Section> EmojiPicker::sectionsFor(const QString& query)
{
    QList<Section> sections;
    if (query.trimmed().isEmpty()) {
        for (const EmojiCategory& category : EmojiCatalog::categories())
            sections.append(Section{category.id, category.label, category.emojis});
        return sections;
    }
    QList<Emoji> results = EmojiCatalog::search(query, resultLimit, {});
    if (!results.isEmpty())
        sections.append(Section{QStringLiteral("results"), tr("Results"), std::move(results)});
    return sections;
}

const QList<EmojiPicker::Section>& EmojiPicker::sections() const
{
    return m_grid->sections();
}

bool EmojiPicker::showsNoResults() const
{
    return m_grid->showsNoResults();
}

void EmojiPicker::lightFirst()
{
    const bool results = !m_field->text().trimmed().isEmpty() && !m_grid->showsNoResults();
    m_grid->setFieldLeads(results && m_field->hasFocus());
    if (!results) {
        m_grid->forgetTold();
        return;
    }
    m_grid->setCurrent(std::pair<qsizetype, qsizetype>{0, 0});
    if (m_field->hasFocus())
        m_grid->tellLit();
}

void EmojiPicker::submit()
{
    if (m_field->text().trimmed().isEmpty())
        return;
    const QList<Section>& shown = m_grid->sections();
    if (shown.isEmpty() || shown.first().emojis.isEmpty())
        return;
    if (m_pick)
        m_pick(shown.first().emojis.first().character);
}

QSize EmojiPicker::sizeHint() const
{
    const Look& look = m_theme.look();
    return {look.px(pickerWidth), look.px(pickerHeight)};
}

void EmojiPicker::restyle()
{
    const Look& look = m_theme.look();
    setFixedSize(sizeHint());
    delete layout();
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* search = new QHBoxLayout;
    // The search row: 8 leading and 4 trailing inside, 32 high, then 4 all
    // round; the glass is painted.
    search->setContentsMargins(look.px(4 + 8 + 14 + 4), look.px(4), look.px(4 + 4), look.px(4));
    search->addWidget(m_field);
    m_field->setFixedHeight(look.px(32));
    m_field->setFont(look.font(13));
    QPalette palette = m_field->palette();
    palette.setColor(QPalette::Text, emojiPopoverInk(look));
    palette.setColor(QPalette::PlaceholderText, emojiPopoverInk(look, 0.4));
    palette.setColor(QPalette::Base, Qt::transparent);
    palette.setColor(QPalette::Window, Qt::transparent);
    m_field->setPalette(palette);
    m_field->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; border: none; }"));
    column->addLayout(search);
    // The hairline is painted under the search row.
    column->addSpacing(look.px(1));
    column->addWidget(m_scroll, 1);
    m_grid->update();
    update();
}

void EmojiPicker::paintEvent(QPaintEvent*)
{
    const Look& look = m_theme.look();
    QPainter painter(this);
    painter.fillRect(rect(), emojiPopoverGround(look));
    const qreal rowBottom = look.pt(4 + 32 + 4);
    const qreal glass = look.pt(14);
    Icons::paint(painter, QRectF(look.pt(4 + 8), look.pt(4) + (look.pt(32) - glass) / 2, glass, glass),
                 u"magnifyingglass", emojiPopoverInk(look, 0.4));
    painter.fillRect(QRectF(0, rowBottom, width(), look.pt(1)), emojiPopoverInk(look, 0.1));
}

// --- EmojiGrid --------------------------------------------------------------

EmojiGrid::EmojiGrid(Theme& theme, QSet<QString> mine, QWidget* parent)
    : QWidget(parent), m_theme(theme), m_mine(std::move(mine))
{
    AccessibleList::install();
    setObjectName(QStringLiteral("emojiGrid"));
    setFocusPolicy(Qt::StrongFocus);
    FocusRing::drawOwnRing(this);
    setMouseTracking(true);
    setAutoFillBackground(false);
    followLook(theme, this, [this](const Look&) {
        relayout();
        update();
    });
}

QString EmojiGrid::cellLabel(const Emoji& emoji)
{
    return tr("React with %1").arg(emoji.name);
}

void EmojiGrid::setSections(QList<EmojiPicker::Section> sections)
{
    m_sections = std::move(sections);
    m_hover.reset();
    m_current.reset();
    relayout();
    update();
    // The cells of the sections replaced are told gone now: a reader that
    // read one (the first result lit as the query was typed) would ask
    // after it otherwise.
    accessibleEntriesChanged();
}

void EmojiGrid::relayout()
{
    const Look& look = m_theme.look();
    m_titleTops.clear();
    m_gridTops.clear();
    double y = 0;
    const double rowStep = look.pt(EmojiPicker::cell + EmojiPicker::gap);
    for (qsizetype i = 0; i < m_sections.size(); ++i) {
        if (i > 0)
            y += look.pt(2);
        // The title: 8 above, 16 high, 6 below; 2 to the grid.
        m_titleTops.append(y + look.pt(8));
        y += look.pt(8 + 16 + 6 + 2);
        m_gridTops.append(y);
        const qsizetype rows = (m_sections[i].emojis.size() + EmojiPicker::columns - 1) / EmojiPicker::columns;
        if (rows > 0)
            y += rows * rowStep - look.pt(EmojiPicker::gap);
    }
    if (m_sections.isEmpty())
        y = look.pt(8 + 16);
    y += look.pt(8);
    m_height = int(std::ceil(y));
    setMinimumHeight(m_height);
    updateGeometry();
}

QSize EmojiGrid::sizeHint() const
{
    return {m_theme.look().px(EmojiPicker::pickerWidth), m_height};
}

QRectF EmojiGrid::titleRect(qsizetype section) const
{
    const Look& look = m_theme.look();
    return {look.pt(EmojiPicker::padding), m_titleTops.value(section), width() - 2 * look.pt(EmojiPicker::padding),
            look.pt(16)};
}

QRectF EmojiGrid::cellRect(qsizetype section, qsizetype index) const
{
    const Look& look = m_theme.look();
    const qsizetype row = index / EmojiPicker::columns;
    const qsizetype column = index % EmojiPicker::columns;
    const double step = look.pt(EmojiPicker::cell + EmojiPicker::gap);
    return {look.pt(EmojiPicker::padding) + column * step, m_gridTops.value(section) + row * step,
            look.pt(EmojiPicker::cell), look.pt(EmojiPicker::cell)};
}

std::optional<std::pair<qsizetype, qsizetype>> EmojiGrid::cellAt(QPointF point) const
{
    const Look& look = m_theme.look();
    const double step = look.pt(EmojiPicker::cell + EmojiPicker::gap);
    const double x = point.x() - look.pt(EmojiPicker::padding);
    if (x < 0)
        return std::nullopt;
    const qsizetype column = qsizetype(x / step);
    if (column >= EmojiPicker::columns || x - column * step > look.pt(EmojiPicker::cell))
        return std::nullopt;
    for (qsizetype s = m_sections.size() - 1; s >= 0; --s) {
        const double top = m_gridTops[s];
        if (point.y() < top)
            continue;
        const qsizetype row = qsizetype((point.y() - top) / step);
        if (point.y() - top - row * step > look.pt(EmojiPicker::cell))
            return std::nullopt;
        const qsizetype index = row * EmojiPicker::columns + column;
        if (index >= m_sections[s].emojis.size())
            return std::nullopt;
        return std::pair{s, index};
    }
    return std::nullopt;
}

bool EmojiGrid::isFilled(qsizetype section, qsizetype index) const
{
    if (m_hover && m_hover->first == section && m_hover->second == index)
        return true;
    return m_mine.contains(m_sections.value(section).emojis.value(index).character);
}

void EmojiGrid::paintEvent(QPaintEvent* event)
{
    const Look& look = m_theme.look();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF visible = event->rect();
    const QColor ink = emojiPopoverInk(look, 0.6);
    if (m_sections.isEmpty()) {
        painter.setFont(look.font(12));
        painter.setPen(ink);
        painter.drawText(QRectF(look.pt(EmojiPicker::padding), look.pt(8), width(), look.pt(16)),
                         Qt::AlignLeft | Qt::AlignVCenter, tr("No emoji found"));
        return;
    }
    const QFont titleFont = look.font(12);
    const QFont emojiFont = EmojiImages::colourFace(look.font(20));
    const QColor fill = look.rowHighlight();
    // The lit cell in the accent, apart from the grey of hover and of the
    // user's own reactions.
    const QColor litFill = Look::withAlpha(look.accent(), look.dark ? 0.35 : 0.22);
    // The lit cell as a section and an index, (-1, -1) for none.
    const std::pair<qsizetype, qsizetype> lit =
        showsLit() && m_current ? *m_current : std::pair<qsizetype, qsizetype>(-1, -1);
    const double step = look.pt(EmojiPicker::cell + EmojiPicker::gap);
    const qreal radius = look.pt(6);
    for (qsizetype s = 0; s < m_sections.size(); ++s) {
        const QRectF title = titleRect(s);
        const qsizetype rows = (m_sections[s].emojis.size() + EmojiPicker::columns - 1) / EmojiPicker::columns;
        const double bottom = m_gridTops[s] + rows * step;
        if (bottom < visible.top() || title.top() > visible.bottom())
            continue;
        if (title.intersects(visible)) {
            painter.setFont(titleFont);
            painter.setPen(ink);
            painter.drawText(title, Qt::AlignLeft | Qt::AlignVCenter, m_sections[s].title);
        }
        // Only the rows in view.
        const qsizetype firstRow = std::max<qsizetype>(0, qsizetype((visible.top() - m_gridTops[s]) / step));
        const qsizetype lastRow = std::min<qsizetype>(rows - 1, qsizetype((visible.bottom() - m_gridTops[s]) / step));
        painter.setFont(emojiFont);
        painter.setPen(emojiPopoverInk(look));
        const QList<Emoji>& emojis = m_sections[s].emojis;
        for (qsizetype row = firstRow; row <= lastRow; ++row) {
            for (qsizetype column = 0; column < EmojiPicker::columns; ++column) {
                const qsizetype index = row * EmojiPicker::columns + column;
                if (index >= emojis.size())
                    break;
                const QRectF cell = cellRect(s, index);
                const bool isLit = lit.first == s && lit.second == index;
                if (isLit || isFilled(s, index)) {
                    QPainterPath shape;
                    shape.addRoundedRect(cell, radius, radius);
                    painter.fillPath(shape, isLit ? litFill : fill);
                }
                painter.drawText(cell, Qt::AlignCenter, EmojiImages::forColourFace(emojis[index].character));
            }
        }
    }
    if (m_current && FocusRing::showsFor(this)) {
        const QRectF cell = cellRect(m_current->first, m_current->second);
        look.paintFocusRing(painter, cell, radius);
    }
}

void EmojiGrid::setCurrent(std::optional<std::pair<qsizetype, qsizetype>> cell)
{
    if (cell && (cell->first < 0 || cell->first >= m_sections.size() || cell->second < 0
                 || cell->second >= m_sections[cell->first].emojis.size()))
        cell.reset();
    if (m_current)
        update(cellRect(m_current->first, m_current->second).toAlignedRect().adjusted(-4, -4, 4, 4));
    m_current = cell;
    if (!m_current)
        return;
    const QRect rect = cellRect(m_current->first, m_current->second).toAlignedRect();
    update(rect.adjusted(-4, -4, 4, 4));
    // The cell comes into view in the picker's scroll area.
    for (QWidget* up = parentWidget(); up; up = up->parentWidget()) {
        if (auto* area = qobject_cast<QScrollArea*>(up)) {
            area->ensureVisible(rect.center().x(), rect.center().y(), rect.width(), rect.height());
            break;
        }
    }
    if (hasFocus())
        tellFocus();
}

void EmojiGrid::setFieldLeads(bool leads)
{
    if (m_fieldLeads == leads)
        return;
    m_fieldLeads = leads;
    if (m_current)
        update(cellRect(m_current->first, m_current->second).toAlignedRect().adjusted(-4, -4, 4, 4));
}

void EmojiGrid::tellLit()
{
    // Once the typing of this turn is in: the light a quick typist passes
    // over on the way is not said.
    if (m_tellPending)
        return;
    m_tellPending = true;
    QTimer::singleShot(0, this, [this] {
        m_tellPending = false;
        if (m_fieldLeads)
            tellLitNow();
    });
}

void EmojiGrid::tellLitNow()
{
    if (!m_current || !isVisible())
        return;
    const EmojiPicker::Section& section = m_sections[m_current->first];
    const Emoji& emoji = section.emojis[m_current->second];
    const Key key{section.id, emoji.id};
    AccessibleList::tellSelection(this, key);
    if (m_told == key)
        return;
    m_told = key;
    Announcer::say(this, cellLabel(emoji));
}

std::optional<std::pair<qsizetype, qsizetype>> EmojiGrid::stepped(int step, int rows) const
{
    if (m_sections.isEmpty())
        return std::nullopt;
    if (!m_current)
        return std::pair<qsizetype, qsizetype>{0, 0};
    auto [section, index] = *m_current;
    const int columns = EmojiPicker::columns;
    if (rows != 0) {
        // A row up or down, into the next section at the same column.
        const qsizetype column = index % columns;
        index += qsizetype(rows) * columns;
        if (index < 0) {
            if (section == 0)
                return std::pair<qsizetype, qsizetype>{0, column};
            --section;
            const qsizetype count = m_sections[section].emojis.size();
            const qsizetype lastRow = (count - 1) / columns;
            index = std::min(count - 1, lastRow * columns + column);
        } else if (index >= m_sections[section].emojis.size()) {
            const qsizetype count = m_sections[section].emojis.size();
            if (index / columns == (count - 1) / columns)
                index = count - 1;
            else if (section + 1 < m_sections.size())
                return std::pair<qsizetype, qsizetype>{
                    section + 1, std::min<qsizetype>(m_sections[section + 1].emojis.size() - 1, column)};
            else
                index = count - 1;
        }
        return std::pair<qsizetype, qsizetype>{section, index};
    }
    index += step;
    while (index < 0 && section > 0)
        index += m_sections[--section].emojis.size();
    while (index >= m_sections[section].emojis.size() && section + 1 < m_sections.size())
        index -= m_sections[section++].emojis.size();
    index = std::clamp<qsizetype>(index, 0, m_sections[section].emojis.size() - 1);
    return std::pair<qsizetype, qsizetype>{section, index};
}

void EmojiGrid::keyPressEvent(QKeyEvent* event)
{
    if (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier) || m_sections.isEmpty()) {
        QWidget::keyPressEvent(event);
        return;
    }
    switch (event->key()) {
    case Qt::Key_Left:
        setCurrent(stepped(-1, 0));
        break;
    case Qt::Key_Right:
        setCurrent(stepped(1, 0));
        break;
    case Qt::Key_Up:
        setCurrent(stepped(0, -1));
        break;
    case Qt::Key_Down:
        setCurrent(stepped(0, 1));
        break;
    case Qt::Key_Home:
        setCurrent(std::pair<qsizetype, qsizetype>{0, 0});
        break;
    case Qt::Key_End:
        setCurrent(std::pair<qsizetype, qsizetype>{m_sections.size() - 1, m_sections.last().emojis.size() - 1});
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        if (m_current && picked)
            picked(m_sections[m_current->first].emojis[m_current->second].character);
        break;
    default:
        QWidget::keyPressEvent(event);
        return;
    }
    event->accept();
}

void EmojiGrid::focusInEvent(QFocusEvent* event)
{
    QWidget::focusInEvent(event);
    if (!m_current)
        setCurrent(stepped(0, 0));
    update();
    AccessibleList::tellOnceFocused(this, [this] { tellFocus(); });
}

void EmojiGrid::focusOutEvent(QFocusEvent* event)
{
    QWidget::focusOutEvent(event);
    update();
}

void EmojiGrid::setHover(std::optional<std::pair<qsizetype, qsizetype>> cell)
{
    if (cell == m_hover)
        return;
    if (m_hover)
        update(cellRect(m_hover->first, m_hover->second).toAlignedRect());
    m_hover = cell;
    if (m_hover)
        update(cellRect(m_hover->first, m_hover->second).toAlignedRect());
    setCursor(m_hover ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

void EmojiGrid::mouseMoveEvent(QMouseEvent* event)
{
    setHover(cellAt(event->position()));
}

void EmojiGrid::leaveEvent(QEvent*)
{
    setHover(std::nullopt);
}

void EmojiGrid::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    const auto cell = cellAt(event->position());
    if (!cell || !picked)
        return;
    const QString character = m_sections[cell->first].emojis[cell->second].character;
    picked(character);
}

QList<qsizetype> EmojiGrid::cellsInView(qsizetype section) const
{
    QList<qsizetype> cells;
    if (section < 0 || section >= m_sections.size())
        return cells;
    const QRectF shown = visibleRegion().boundingRect();
    for (qsizetype i = 0; i < m_sections[section].emojis.size(); ++i) {
        if (cellRect(section, i).intersects(shown))
            cells.append(i);
    }
    return cells;
}

std::optional<std::pair<qsizetype, qsizetype>> EmojiGrid::cellOf(const Key& key) const
{
    for (qsizetype s = 0; s < m_sections.size(); ++s) {
        if (m_sections[s].id != key.row)
            continue;
        if (key.part.isEmpty())
            return std::pair<qsizetype, qsizetype>{s, -1};
        const QList<Emoji>& emojis = m_sections[s].emojis;
        for (qsizetype i = 0; i < emojis.size(); ++i) {
            if (emojis[i].id == key.part)
                return std::pair<qsizetype, qsizetype>{s, i};
        }
        return std::nullopt;
    }
    return std::nullopt;
}

void EmojiGrid::tellFocus()
{
    if (!m_current)
        return;
    const Key key{m_sections[m_current->first].id, m_sections[m_current->first].emojis[m_current->second].id};
    AccessibleList::tellLit(this, key);
    // The field, when it takes the keyboard back, says its lit cell anew.
    m_told.reset();
}

qsizetype EmojiGrid::partCount(const QString& row) const
{
    const auto at = cellOf({row, {}});
    return at ? cellsInView(at->first).size() : 0;
}

QString EmojiGrid::partId(const QString& row, qsizetype index) const
{
    const auto at = cellOf({row, {}});
    const QList<qsizetype> cells = at ? cellsInView(at->first) : QList<qsizetype>();
    return index >= 0 && index < cells.size() ? m_sections[at->first].emojis[cells[index]].id : QString();
}

QAccessible::Role EmojiGrid::elementRole(const Key& key) const
{
    return key.part.isEmpty() ? QAccessible::Grouping : QAccessible::Button;
}

QString EmojiGrid::elementText(const Key& key, QAccessible::Text kind) const
{
    const auto at = cellOf(key);
    if (!at || kind != QAccessible::Name)
        return {};
    const EmojiPicker::Section& section = m_sections[at->first];
    return at->second < 0 ? section.title : cellLabel(section.emojis[at->second]);
}

QRect EmojiGrid::elementRect(const Key& key) const
{
    const auto at = cellOf(key);
    if (!at)
        return {};
    if (at->second >= 0)
        return cellRect(at->first, at->second).toAlignedRect();
    QRectF local = titleRect(at->first);
    const qsizetype count = m_sections[at->first].emojis.size();
    if (count > 0)
        local = local.united(cellRect(at->first, count - 1));
    return local.toAlignedRect();
}

QAccessible::State EmojiGrid::elementState(const Key& key) const
{
    QAccessible::State state;
    const auto at = cellOf(key);
    if (at && at->second >= 0) {
        state.checkable = true;
        state.checked = isFilled(at->first, at->second);
        state.focusable = true;
        state.focused = hasFocus() && m_current == at;
        state.selectable = true;
        state.selected = showsLit() && m_current == at;
    }
    return state;
}

QStringList EmojiGrid::elementActions(const Key& key) const
{
    return key.part.isEmpty() ? QStringList() : QStringList{QAccessibleActionInterface::pressAction()};
}

void EmojiGrid::doElementAction(const Key& key, const QString&)
{
    const auto at = cellOf(key);
    if (at && at->second >= 0 && picked)
        picked(m_sections[at->first].emojis[at->second].character);
}

bool EmojiGrid::event(QEvent* event)
{
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        if (const auto cell = cellAt(help->pos()))
            QToolTip::showText(help->globalPos(), m_sections[cell->first].emojis[cell->second].name, this,
                               cellRect(cell->first, cell->second).toAlignedRect());
        else
            QToolTip::hideText();
        return true;
    }
    return QWidget::event(event);
}

} // namespace pelmar

#include "private/moc_EmojiPopover.cpp"
