#include "app/routines/private/TriggerCard.h"

#include "app/routines/private/Pills.h"
#include "app/routines/private/RoutineMenus.h"
#include "app/routines/private/ScheduleFields.h"
#include "app/routines/private/ServiceFields.h"
#include "app/routines/private/TriggerGlyph.h"
#include "app/ui/DialogKeyboard.h"
#include "app/ui/Icons.h"
#include "app/ui/OutsideClickCatcher.h"
#include "app/ui/Shadows.h"
#include "app/ui/Theme.h"
#include "core/routines/RoutineStore.h"
#include "core/routines/RoutineWords.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

namespace pelmar {

// --- TriggerRowView -----------------------------------------------------------------

TriggerRowView::TriggerRowView(Theme& theme, const TriggerRow& row, QWidget* parent)
    : HandButton(parent), m_theme(theme), m_row(row), m_remove(new HandButton(this))
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_remove->setText(QString());
    m_remove->installEventFilter(this);
    connect(m_remove, &QAbstractButton::clicked, this, &TriggerRowView::removeRequested);
    followLook(theme, this, [this](const Look& look) {
        setFixedHeight(look.px(30));
        m_remove->setFixedSize(look.px(20), look.px(20));
        updateGeometry();
        update();
    });
    setRow(row);
}

void TriggerRowView::setRow(const TriggerRow& row)
{
    m_row = row;
    const RoutineWords::LeadAndRest words = row.summary();
    setAccessibleName(summaryText());
    m_remove->setAccessibleName(tr("Remove trigger: ") + words.lead + u' ' + words.rest);
    update();
}

QString TriggerRowView::summaryText() const
{
    const RoutineWords::LeadAndRest words = m_row.summary();
    return words.lead + u' ' + words.rest;
}

QSize TriggerRowView::sizeHint() const
{
    return QSize(m_theme.look().px(200), m_theme.look().px(30));
}

void TriggerRowView::resizeEvent(QResizeEvent*)
{
    const Look& look = m_theme.look();
    m_remove->move(width() - look.px(6) - m_remove->width(), (height() - m_remove->height()) / 2);
}

bool TriggerRowView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_remove && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut))
        update();
    return HandButton::eventFilter(watched, event);
}

void TriggerRowView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const Look& look = m_theme.look();
    const bool showRemove = m_hovering || m_remove->hasFocus();
    if (m_hovering) {
        p.setPen(Qt::NoPen);
        p.setBrush(PillColours::wash(look));
        p.drawRoundedRect(QRectF(rect()), look.pt(10), look.pt(10));
    }
    const QString platform = m_row.sourceId();
    const qreal glyph = look.pt(TriggerGlyph::side(platform, 16));
    const qreal left = look.pt(8);
    TriggerGlyph::paint(p, QRectF(left, (height() - glyph) / 2, glyph, glyph), platform, look);
    const RoutineWords::LeadAndRest words = m_row.summary();
    const QFont font = look.font(13);
    const QFontMetricsF metrics(font);
    p.setFont(font);
    qreal x = left + glyph + look.pt(4);
    const qreal right = width() - look.pt(6) - (showRemove ? m_remove->width() + look.pt(4) : 0);
    const QString lead = metrics.elidedText(words.lead, Qt::ElideRight, std::max(0.0, right - x));
    p.setPen(look.ink());
    p.drawText(QRectF(x, 0, right - x, height()), Qt::AlignVCenter | Qt::AlignLeft, lead);
    x += metrics.horizontalAdvance(lead + u' ');
    if (lead == words.lead && x < right) {
        p.setPen(look.ink(0.6));
        p.drawText(QRectF(x, 0, right - x, height()), Qt::AlignVCenter | Qt::AlignLeft,
                   metrics.elidedText(words.rest, Qt::ElideRight, right - x));
    }
    if (showRemove) {
        const QRectF mark = QRectF(m_remove->geometry());
        if (m_remove->underMouse() || m_remove->hasFocus()) {
            p.setPen(Qt::NoPen);
            p.setBrush(PillColours::wash(look));
            p.drawRoundedRect(mark, look.pt(6), look.pt(6));
        }
        const qreal side = look.pt(9);
        Icons::paint(p, QRectF(mark.center().x() - side / 2, mark.center().y() - side / 2, side, side), u"xmark",
                     look.ink(0.6));
    }
}

void TriggerRowView::enterEvent(QEnterEvent* event)
{
    m_hovering = true;
    update();
    HandButton::enterEvent(event);
}

void TriggerRowView::leaveEvent(QEvent* event)
{
    m_hovering = false;
    update();
    HandButton::leaveEvent(event);
}

// --- AddTriggerButton -----------------------------------------------------------------

AddTriggerButton::AddTriggerButton(Theme& theme, QString label, QWidget* parent) : HandButton(parent), m_theme(theme)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_spot.setView(this);
    setLabel(label);
    followLook(theme, this, [this](const Look&) {
        updateGeometry();
        update();
    });
}

void AddTriggerButton::setLabel(const QString& label)
{
    setText(label);
    setAccessibleName(label);
    updateGeometry();
    update();
}

QSize AddTriggerButton::sizeHint() const
{
    const Look& look = m_theme.look();
    return QSize(int(std::ceil(SmallTextButton::rowWidth(look, text()) + look.pt(12))), look.px(24));
}

void AddTriggerButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const Look& look = m_theme.look();
    if (m_hovering) {
        p.setPen(Qt::NoPen);
        p.setBrush(PillColours::wash(look));
        p.drawRoundedRect(QRectF(rect()), look.pt(6), look.pt(6));
    }
    SmallTextButton::paintRow(p, QRectF(rect()).adjusted(look.pt(6), 0, -look.pt(6), 0), look, text(), look.ink(0.6));
}

void AddTriggerButton::enterEvent(QEnterEvent* event)
{
    m_hovering = true;
    update();
    HandButton::enterEvent(event);
}

void AddTriggerButton::leaveEvent(QEvent* event)
{
    m_hovering = false;
    update();
    HandButton::leaveEvent(event);
}

// --- TriggerPopover -------------------------------------------------------------------

TriggerPopover::TriggerPopover(Theme& theme, RowEdit edit, qreal width, QWidget* parent)
    : QWidget(parent), m_theme(theme), m_edit(std::move(edit)), m_column(new QVBoxLayout(this))
{
    setAccessibleName(tr("Trigger fields"));
    setAttribute(Qt::WA_StyledBackground, false);
    const Look& look = theme.look();
    m_column->setContentsMargins(look.px(8), look.px(8), look.px(8), look.px(8));
    m_column->setSpacing(look.px(8));
    setFixedWidth(int(std::max(width, 0.0)));
    // A soft shadow lifts it off the page in the light scheme only.
    followLook(theme, this, [this](const Look& look) {
        if (look.dark) {
            setGraphicsEffect(nullptr);
            return;
        }
        Shadows::attach(this, look.pt(16), QPointF(0, look.pt(10)), Look::shadow(26));
    });
    RoutineEditing* model = m_edit.model;
    RoutineStore* store = m_edit.store;
    QPointer<RoutineEditing> guard(model);
    m_catcher = new OutsideClickCatcher(
        this,
        [guard, store] {
            if (guard && store)
                guard->closeRow(*store);
        },
        true, this);
    m_keyboard = new DialogKeyboard(this, tr("Trigger fields"));
    if (model)
        connect(model, &RoutineEditing::rowsChanged, this, &TriggerPopover::follow);
    follow();
}

void TriggerPopover::setFallback(std::function<QWidget*()> fallback)
{
    m_keyboard->setFallback(std::move(fallback));
}

void TriggerPopover::follow()
{
    const std::optional<TriggerRow> row = m_edit.row();
    const QString kind = row ? row->sourceId() : QString();
    if (m_fields && kind == m_kind) {
        if (auto* schedule = qobject_cast<ScheduleFields*>(m_fields))
            schedule->setText(std::get<TriggerRow::Schedule>(row->value).expression);
        else if (auto* sentence = qobject_cast<SentenceFields*>(m_fields))
            sentence->follow(*row);
        return;
    }
    if (m_fields) {
        m_column->removeWidget(m_fields);
        m_fields->hide();
        m_fields->deleteLater();
        m_fields = nullptr;
    }
    m_kind = kind;
    if (!row)
        return;
    const qreal line = std::max(0, width() - m_theme.look().px(16));
    std::visit(
        [&](const auto& value) {
            using T = std::decay_t<decltype(value)>;
            if constexpr (std::is_same_v<T, TriggerRow::Schedule>)
                m_fields = new ScheduleFields(m_theme, m_edit, value.expression, line, this);
            else if constexpr (std::is_same_v<T, TriggerRow::Slack>)
                m_fields = new SlackFields(m_theme, m_edit, value, line, this);
            else if constexpr (std::is_same_v<T, TriggerRow::GitHub>)
                m_fields = new GitFields(m_theme, m_edit, value, line, this);
            else if constexpr (std::is_same_v<T, TriggerRow::Teams>)
                m_fields = new TeamsFields(m_theme, m_edit, value, line, this);
            else if constexpr (std::is_same_v<T, TriggerRow::Linear>)
                m_fields = new LinearFields(m_theme, m_edit, value, line, this);
            else
                m_fields = new EventIdsFields(m_theme, m_edit, *row, line, this);
        },
        row->value);
    m_column->addWidget(m_fields);
    fitHeight();
}

void TriggerPopover::fitHeight()
{
    const int height = m_column->hasHeightForWidth() ? m_column->totalHeightForWidth(width())
                                                     : m_column->totalSizeHint().height();
    if (height != this->height()) {
        setFixedHeight(height);
        Q_EMIT heightChanged();
    }
}

bool TriggerPopover::event(QEvent* event)
{
    // Escape closes the popover as a click outside it does; claimed ahead
    // of the window's own shortcuts while the keyboard is inside.
    if (event->type() == QEvent::ShortcutOverride || event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Escape && !(key->modifiers() & ~Qt::KeypadModifier)) {
            event->accept();
            if (event->type() == QEvent::KeyPress && m_edit.model && m_edit.store)
                m_edit.model->closeRow(*m_edit.store);
            return true;
        }
    }
    const bool handled = QWidget::event(event);
    if (event->type() == QEvent::LayoutRequest)
        fitHeight();
    return handled;
}

void TriggerPopover::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const Look& look = m_theme.look();
    const qreal line = look.pt(0.5);
    const QRectF box = QRectF(rect()).adjusted(line / 2, line / 2, -line / 2, -line / 2);
    p.setBrush(look.panelFill());
    p.setPen(QPen(look.ink(0.15), line));
    p.drawRoundedRect(box, look.pt(12), look.pt(12));
}

// --- TriggerCard ----------------------------------------------------------------------

TriggerCard::TriggerCard(Theme& theme, RoutineEditing& model, RoutineStore& store, QWidget* parent)
    : QWidget(parent), m_theme(theme), m_model(&model), m_store(store), m_column(new QVBoxLayout(this))
{
    setAccessibleName(tr("Triggers"));
    const Look& look = theme.look();
    m_column->setContentsMargins(look.px(6), look.px(6), look.px(6), look.px(6));
    m_column->setSpacing(look.px(2));
    m_add = new AddTriggerButton(theme, RoutineWords::addTriggerLabel(0), this);
    m_column->addWidget(m_add, 0, Qt::AlignLeft);
    connect(m_add, &QAbstractButton::clicked, this, &TriggerCard::openAddMenu);
    connect(&model, &RoutineEditing::rowsChanged, this, &TriggerCard::followRows);
    connect(&model, &RoutineEditing::openRowChanged, this, &TriggerCard::followPopover);
    connect(&model, &RoutineEditing::addMenuRequested, this, [this] {
        QTimer::singleShot(50, this, &TriggerCard::openAddMenu);
    });
    followRows();
    followPopover();
}

TriggerCard::~TriggerCard()
{
    delete m_popover;
}

void TriggerCard::openAddMenu()
{
    if (!m_model || m_model->openRow())
        return;
    const QRect rect = m_add->isVisible() ? m_add->spot().rectInWindow() : QRect();
    RoutineMenus::addTrigger(*m_model, m_store, m_theme.look().dark, rect);
}

void TriggerCard::followRows()
{
    if (!m_model)
        return;
    const QList<TriggerRow> rows = m_model->rows();
    if (rows.size() != m_rows.size()) {
        for (TriggerRowView* view : std::as_const(m_rows)) {
            m_column->removeWidget(view);
            view->hide();
            view->deleteLater();
        }
        m_rows.clear();
        for (qsizetype i = 0; i < rows.size(); ++i) {
            auto* view = new TriggerRowView(m_theme, rows[i], this);
            const int index = int(i);
            connect(view, &QAbstractButton::clicked, this, [this, index] {
                if (m_model)
                    m_model->setOpenRow(index);
            });
            connect(view, &TriggerRowView::removeRequested, this, [this, index] {
                if (m_model)
                    m_model->removeRow(index, m_store);
            });
            m_column->insertWidget(int(i), view);
            m_rows.append(view);
        }
        Q_EMIT stopsChanged();
    } else {
        for (qsizetype i = 0; i < rows.size(); ++i)
            m_rows[i]->setRow(rows[i]);
    }
    m_add->setLabel(RoutineWords::addTriggerLabel(rows.size()));
    m_add->setVisible(rows.size() <= 7);
}

QList<QWidget*> TriggerCard::tabStops() const
{
    QList<QWidget*> stops;
    for (TriggerRowView* row : m_rows) {
        stops.append(row);
        stops.append(row->removeButton());
    }
    stops.append(m_add);
    return stops;
}

void TriggerCard::followPopover()
{
    const std::optional<int> open = m_model ? m_model->openRow() : std::nullopt;
    const bool inRange = open && *open >= 0 && *open < m_model->rows().size();
    if (m_popover && (!inRange || m_popover->index() != *open)) {
        m_popover->hide();
        m_popover->deleteLater();
        m_popover = nullptr;
    }
    if (inRange && !m_popover) {
        QWidget* host = m_host ? m_host.data() : this;
        const int width = std::max(0, this->width() - m_theme.look().px(12));
        m_popover = new TriggerPopover(m_theme, RowEdit{m_model, *open, &m_store}, width, host);
        connect(m_popover, &TriggerPopover::heightChanged, this, &TriggerCard::measure);
        // Closed with its row gone, the keyboard goes to the row now in its
        // place, else to the add button.
        const int index = *open;
        m_popover->setFallback([card = QPointer<TriggerCard>(this), index]() -> QWidget* {
            if (!card)
                return nullptr;
            if (!card->m_rows.isEmpty())
                return card->m_rows[std::min<qsizetype>(index, card->m_rows.size() - 1)];
            return card->m_add;
        });
        m_popover->show();
        m_popover->raise();
    }
    placePopover();
}

void TriggerCard::placePopover()
{
    if (m_popover) {
        const Look& look = m_theme.look();
        const int top = look.px(popoverTop(int(m_popover->index())));
        QPoint at(look.px(6), top);
        if (QWidget* host = m_popover->parentWidget(); host != this)
            at = mapTo(host, at);
        m_popover->move(at);
        m_popover->setFixedWidth(std::max(0, width() - look.px(12)));
        m_popover->raise();
    }
    measure();
}

void TriggerCard::measure()
{
    int overhang = 0;
    if (m_popover) {
        const int top = m_theme.look().px(popoverTop(int(m_popover->index())));
        overhang = std::max(top + m_popover->height() - height(), 0);
    }
    if (overhang == m_overhang)
        return;
    m_overhang = overhang;
    Q_EMIT overhangChanged(overhang);
}

void TriggerCard::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const Look& look = m_theme.look();
    const qreal line = look.pt(0.5);
    const QRectF box = QRectF(rect()).adjusted(line / 2, line / 2, -line / 2, -line / 2);
    p.setBrush(look.ground());
    p.setPen(QPen(look.ink(0.15), line));
    p.drawRoundedRect(box, look.pt(12), look.pt(12));
}

void TriggerCard::moveEvent(QMoveEvent*)
{
    placePopover();
}

void TriggerCard::resizeEvent(QResizeEvent*)
{
    placePopover();
}

} // namespace pelmar

#include "private/moc_TriggerCard.cpp"
