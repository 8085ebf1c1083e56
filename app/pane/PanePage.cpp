#include "app/pane/PanePage.h"

#include "app/flights/BookFlightButton.h"
#include "app/kit/PaneTopBar.h"
#include "app/pane/private/AgentPage.h"
#include "app/pane/private/FlightPage.h"
#include "app/pane/private/PaneTabs.h"
#include "app/pane/private/ProfileBody.h"
#include "app/routines/PaneRoutineEditor.h"
#include "app/routines/RoutineEditorPage.h"
#include "app/routines/RoutinesBody.h"
#include "app/state/WindowState.h"
#include "app/ui/Theme.h"
#include "core/store/AgentRoster.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace pelmar {

namespace {

// A transparent, frameless vertical scroller for the pane's pages.
QScrollArea* panePageScroller(QWidget* parent)
{
    auto* scroll = new QScrollArea(parent);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidgetResizable(true);
    scroll->setAutoFillBackground(false);
    scroll->viewport()->setAutoFillBackground(false);
    return scroll;
}

} // namespace

PanePage::PanePage(const PaneModels& models, QWidget* parent)
    : QWidget(parent), m_models(models),
      m_bar(new PaneTopBar(
          models.computer.theme, [&pane = models.pane, &layout = models.layout] { pane.close(layout); }, this))
{
    setObjectName(QStringLiteral("panePage"));
    connect(&models.computer.window, &WindowState::selectedChanged, this, &PanePage::refresh);
    connect(&models.pane, &PaneState::flightChanged, this, &PanePage::refresh);
    models.roster.onAgentsChanged(this, [this] { refresh(); });
    // Queued: the routine editor comes and goes from inside its own buttons.
    connect(&models.pane, &PaneState::editorsChanged, this, &PanePage::refresh, Qt::QueuedConnection);
    connect(&models.pane, &PaneState::sectionChanged, this, &PanePage::refresh, Qt::QueuedConnection);
    // Queued: the section's body is made, and shown, after the request.
    connect(&models.pane, &PaneState::keyboardWantedChanged, this, &PanePage::placeWantedKeyboard,
            Qt::QueuedConnection);
    connect(&models.pane, &PaneState::isVisibleChanged, this, &PanePage::placeWantedKeyboard, Qt::QueuedConnection);
    connect(&models.computer.theme, &Theme::lookChanged, this, [this] {
        m_shownKey.clear();
        refresh();
    });
    refresh();
}

std::optional<std::pair<QString, qsizetype>> PanePage::bookingTarget(const PaneState::OpenFlight& flight)
{
    if (flight.offer.offerId.isEmpty())
        return std::nullopt;
    QStringList pieces = flight.key.split(u':');
    const QString last = pieces.takeLast();
    if (last.isEmpty() || pieces.isEmpty())
        return std::nullopt;
    for (const QChar c : last) {
        if (c < u'0' || c > u'9')
            return std::nullopt;
    }
    bool ok = false;
    const qsizetype index = last.toLongLong(&ok);
    if (!ok)
        return std::nullopt;
    return std::pair{pieces.join(u':'), index};
}

void PanePage::refresh()
{
    const std::optional<QString>& selected = m_models.computer.window.selected();
    const std::optional<PaneState::OpenFlight>& flight = m_models.pane.flight();
    Kind kind = Kind::none;
    QString key;
    PaneRoutineEditor* routineEditor =
        selected && m_models.pane.section() == PaneState::Section::routines
            ? PaneRoutineEditor::of(m_models.pane, *selected)
            : nullptr;
    if (selected && flight && flight->agentId == *selected) {
        kind = Kind::flight;
        key = QStringLiteral("flight\u001f") + *selected + u'\u001f' + flight->key;
    } else if (routineEditor && m_models.roster.agent(*selected)) {
        kind = Kind::routine;
        key = QStringLiteral("routine\u001f") + QString::number(routineEditor->serial());
    } else if (selected && m_models.roster.agent(*selected)) {
        kind = Kind::agent;
        key = QStringLiteral("agent\u001f") + *selected;
    } else {
        key = QStringLiteral("none");
    }
    if (key == m_shownKey && m_content)
        return;
    // The keyboard on the page that goes follows the person to the next
    // one (see placeKeyboard); let go of it first, so the page's going
    // never hands it to some other part of the window on the way.
    QWidget* focused = QApplication::focusWidget();
    const bool keyboardHere = focused && isAncestorOf(focused);
    const Kind was = m_kind;
    QString leftRoutine;
    if (was == Kind::routine) {
        if (auto* page = qobject_cast<RoutineEditorPage*>(m_content); page && page->routineId())
            leftRoutine = *page->routineId();
    }
    if (keyboardHere)
        focused->clearFocus();
    m_shownKey = key;
    m_kind = kind;
    if (m_scroll)
        delete m_scroll;
    else
        delete m_content;
    m_scroll = nullptr;
    m_content = nullptr;

    const Look& look = m_models.computer.theme.look();
    if (kind == Kind::none) {
        auto* empty = new QLabel(tr("No agent selected."), this);
        empty->setTextFormat(Qt::PlainText);
        empty->setAlignment(Qt::AlignCenter);
        empty->setFont(look.font(13));
        setInk(empty, look.ink(0.4));
        empty->setContentsMargins(look.px(12), look.px(28), look.px(12), look.px(28));
        m_content = empty;
    } else if (kind == Kind::routine) {
        const ComputerModels& computer = m_models.computer;
        const RoutineParts parts{m_models.routines, computer.theme, computer.clock, m_models.pane, m_models.layout};
        m_content = new RoutineEditorPage(parts, *routineEditor, this);
    } else {
        m_scroll = panePageScroller(this);
        auto* inner = new QWidget;
        inner->setAutoFillBackground(false);
        auto* column = new QVBoxLayout(inner);
        column->setContentsMargins(look.px(20), look.px(6), look.px(20), look.px(40));
        if (kind == Kind::agent) {
            column->setSpacing(0);
            m_content = new AgentPage(m_models, *selected, inner);
            column->addWidget(m_content);
        } else {
            column->setSpacing(look.px(24));
            m_content = new FlightPage(m_models.computer.theme, m_models.logos, flight->offer, inner);
            column->addWidget(m_content);
            // The booking button stands under the page where an offer can be
            // booked (`bookingTarget`); a started booking closes the pane.
            if (const auto target = bookingTarget(*flight)) {
                column->addWidget(new BookFlightButton(
                    m_models.cards, m_models.computer.theme, flight->agentId, target->first, target->second,
                    [&pane = m_models.pane, &layout = m_models.layout] { pane.close(layout); }, inner));
            }
        }
        column->addStretch(1);
        m_scroll->setWidget(inner);
        // The scroller fills its page with the window grey; the column's
        // ground shows through instead.
        inner->setAutoFillBackground(false);
        m_scroll->show();
    }
    m_content->show();
    layoutContent();
    if (keyboardHere)
        placeKeyboard(was, leftRoutine);
    if (m_models.pane.keyboardWanted())
        QMetaObject::invokeMethod(this, &PanePage::placeWantedKeyboard, Qt::QueuedConnection);
}

void PanePage::placeWantedKeyboard()
{
    PaneState& pane = m_models.pane;
    const std::optional<PaneState::Section> wanted = pane.keyboardWanted();
    if (!wanted)
        return;
    QWidget* first = nullptr;
    Qt::FocusReason reason = Qt::OtherFocusReason;
    if (*wanted == PaneState::Section::routines) {
        // The routine is edited from its Name, as when opened from its row.
        if (auto* editor = qobject_cast<RoutineEditorPage*>(m_content))
            first = editor->firstField();
    } else if (*wanted == PaneState::Section::profile) {
        auto* agent = qobject_cast<AgentPage*>(m_content);
        auto* profile = agent ? qobject_cast<ProfileBody*>(agent->body()) : nullptr;
        first = profile && profile->nameField() ? profile->nameField()->editor() : nullptr;
        // As a key would bring it: the field's text selected, so typing
        // replaces it.
        reason = Qt::ShortcutFocusReason;
    }
    if (!first)
        return;
    if (!first->isVisible()) {
        // The pane is still coming onto the screen: placed once it shows.
        if (m_awaitedField != first) {
            m_awaitedField = first;
            first->installEventFilter(this);
        }
        return;
    }
    if (m_awaitedField)
        m_awaitedField->removeEventFilter(this);
    m_awaitedField = nullptr;
    pane.keyboardPlaced();
    first->setFocus(reason);
}

void PanePage::placeKeyboard(Kind was, const QString& leftRoutine)
{
    QWidget* target = nullptr;
    if (auto* page = qobject_cast<RoutineEditorPage*>(m_content)) {
        // A routine opened by keys is edited from its first field.
        target = page->firstField();
    } else if (auto* agent = qobject_cast<AgentPage*>(m_content)) {
        // Back from a routine: on its row of the list, else on the tabs.
        if (was == Kind::routine) {
            if (auto* routines = qobject_cast<RoutinesBody*>(agent->body())) {
                for (RoutineRow* row : routines->rows()) {
                    if (row->routine().id == leftRoutine)
                        target = row;
                }
            }
        }
        if (!target)
            target = agent->tabs();
    }
    if (target)
        target->setFocus(Qt::OtherFocusReason);
}

bool PanePage::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_awaitedField && event->type() == QEvent::Show)
        QMetaObject::invokeMethod(this, &PanePage::placeWantedKeyboard, Qt::QueuedConnection);
    return QWidget::eventFilter(watched, event);
}

void PanePage::layoutContent()
{
    // The routine editor brings its own bar.
    m_bar->setVisible(m_kind != Kind::routine);
    const int top = m_kind == Kind::routine ? 0 : m_bar->height();
    m_bar->setGeometry(0, 0, width(), m_bar->height());
    if (m_scroll)
        m_scroll->setGeometry(0, top, width(), height() - top);
    else if (m_content)
        m_content->setGeometry(0, top, width(), height() - top);
}

void PanePage::resizeEvent(QResizeEvent*)
{
    layoutContent();
}

} // namespace pelmar

#include "moc_PanePage.cpp"
