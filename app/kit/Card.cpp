#include "app/kit/Card.h"

#include "app/state/ChatControl.h"
#include "app/ui/AccessibleQuiet.h"
#include "app/ui/Announcer.h"
#include "core/store/CardAnswers.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QLayout>
#include <QResizeEvent>
#include <QTimer>

namespace pelmar {

// --- CardViewState ------------------------------------------------------------

CardViewState::CardViewState(QObject* parent) : QObject(parent)
{
    setObjectName(QStringLiteral("cardViewState"));
}

CardViewState::~CardViewState()
{
    qDeleteAll(m_measurers);
}

CardViewState& CardViewState::of(ChatControl& control)
{
    if (auto* state = control.findChild<CardViewState*>(QString(), Qt::FindDirectChildrenOnly))
        return *state;
    return *new CardViewState(&control);
}

QWidget* CardViewState::measurer(const void* kind, const std::function<QWidget*()>& make)
{
    QWidget*& widget = m_measurers[kind];
    if (!widget) {
        widget = make();
        widget->setAttribute(Qt::WA_DontShowOnScreen);
        // Bound to row after row and never shown: nothing a reader could
        // ever reach, so nothing to tell one.
        AccessibleQuiet::silence(widget);
    }
    return widget;
}

// --- Card -------------------------------------------------------------------

namespace {

// A card to assistive technology: one group named by its kind and subject,
// described by its state, holding its controls; the focused element while
// the transcript's ring is on its row.
class CardAccessible final : public QAccessibleWidget {
public:
    explicit CardAccessible(Card* card) : QAccessibleWidget(card, QAccessible::Grouping) {}

    Card* card() const { return static_cast<Card*>(widget()); }

    QAccessible::Role role() const override
    {
        // A card that only holds another is no element of its own.
        return text(QAccessible::Name).isEmpty() ? QAccessible::Client : QAccessible::Grouping;
    }

    QString text(QAccessible::Text kind) const override
    {
        const Card::Spoken spoken = card()->spoken();
        if (kind == QAccessible::Name && !spoken.name.isEmpty())
            return spoken.name;
        if (kind == QAccessible::Description && !spoken.state.isEmpty())
            return spoken.state;
        return QAccessibleWidget::text(kind);
    }

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        if (card()->isRinged()) {
            state.focusable = true;
            state.focused = true;
        }
        return state;
    }
};

QAccessibleInterface* cardFactory(const QString&, QObject* object)
{
    if (auto* card = qobject_cast<Card*>(object))
        return new CardAccessible(card);
    return nullptr;
}

} // namespace

Card::Card(RowHost& host, QWidget* parent)
    : QWidget(parent), m_host(host), m_state(&CardViewState::of(host.control))
{
    static const bool accessible = [] {
        QAccessible::installFactory(cardFactory);
        return true;
    }();
    Q_UNUSED(accessible);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    auto mine = [this](const QString& entryId) {
        if (!m_entryId.isEmpty() && entryId == m_entryId) {
            refresh();
            spokenChanged();
        }
    };
    host.cards.onCardStateChanged(this, mine);
    connect(m_state, &CardViewState::changed, this, mine);
}

void Card::spokenChanged()
{
    if (m_measuring)
        return;
    const Spoken now = spoken();
    const bool sameRow = !m_spokenEntry.isEmpty() && m_spokenEntry == m_entryId;
    const Spoken before = std::exchange(m_spoken, now);
    m_spokenEntry = m_entryId;
    if (sameRow && before == now)
        return;
    if (QAccessible::isActive()) {
        if (before.name != now.name) {
            QAccessibleEvent named(this, QAccessible::NameChanged);
            QAccessible::updateAccessibility(&named);
        }
        if (before.state != now.state) {
            QAccessibleEvent described(this, QAccessible::DescriptionChanged);
            QAccessible::updateAccessibility(&described);
        }
    }
    // The user's answer, or the service's, while the card is in view.
    if (sameRow && before.state != now.state && !now.state.isEmpty() && isVisible())
        Announcer::say(this, now.state);
}

void Card::setFrame(int widthPx, int abovePx)
{
    if (widthPx == m_width && abovePx == m_above)
        return;
    m_width = widthPx;
    if (abovePx != m_above) {
        m_above = abovePx;
        setContentsMargins(0, abovePx, 0, 0);
    }
    updateGeometry();
}

bool Card::setRow(const QString& entryId, const QString& agentId, size_t version, const Look& look)
{
    const bool changed = entryId != m_entryId || agentId != m_agentId || version != m_version || !(look == m_look);
    m_entryId = entryId;
    m_agentId = agentId;
    m_version = version;
    m_look = look;
    m_layoutsStale = true;
    return changed;
}

int Card::heightForWidth(int width) const
{
    if (m_layoutsStale) {
        m_layoutsStale = false;
        // Each widget's item keeps its own size cache, which only its
        // widget's updateGeometry clears.
        const QList<QWidget*> widgets = findChildren<QWidget*>();
        for (QWidget* inner : widgets) {
            // A card that is only measured is never shown, so parts added to
            // its layouts stay hidden until told otherwise and would count
            // for nothing: they show as a shown card's would.
            if (m_measuring && inner->isHidden() && !inner->testAttribute(Qt::WA_WState_ExplicitShowHide))
                inner->setVisible(true);
            inner->updateGeometry();
        }
        const QList<QLayout*> layouts = findChildren<QLayout*>();
        for (QLayout* inner : layouts)
            inner->invalidate();
    }
    if (QLayout* column = layout()) {
        // A column of fixed-height rows has no height for a width.
        const int height = column->totalHeightForWidth(width);
        return height >= 0 ? height : column->totalSizeHint().height();
    }
    return contentsMargins().top();
}

QSize Card::sizeHint() const
{
    const int width = m_width > 0 ? m_width : 320;
    return {width, heightForWidth(width)};
}

void Card::contentChanged()
{
    m_layoutsStale = true;
    updateGeometry();
    if (m_measuring || m_remeasureDue)
        return;
    m_remeasureDue = true;
    QTimer::singleShot(0, this, [this] {
        m_remeasureDue = false;
        if (!m_entryId.isEmpty() && m_host.remeasure && isVisible())
            m_host.remeasure(m_entryId);
    });
}

void Card::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // At a new width the parts' sizes kept for the old one would place them
    // as they stood there (lines cut, room left below): they are laid out
    // anew.
    if (event->oldSize().width() != event->size().width())
        m_layoutsStale = true;
    // A row measured before its card's state changed (an answer recorded
    // while it was out of view) is measured again once it shows.
    if (!m_measuring && event->size().width() > 0 && heightForWidth(event->size().width()) != event->size().height())
        contentChanged();
}

} // namespace pelmar

#include "moc_Card.cpp"
