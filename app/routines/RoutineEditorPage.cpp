#include "app/routines/RoutineEditorPage.h"

#include "app/kit/NotificationsCard.h"
#include "app/kit/PaneTextArea.h"
#include "app/kit/PaneTopBar.h"
#include "app/routines/PaneRoutineEditor.h"
#include "app/routines/private/RoutineMarks.h"
#include "app/routines/private/TriggerCard.h"
#include "app/state/PaneState.h"
#include "app/ui/AccessibleList.h"
#include "app/ui/Theme.h"
#include "app/ui/WindowDragArea.h"
#include "core/base/Clock.h"
#include "core/common/ChatCalendar.h"
#include "core/routines/RoutineStore.h"
#include "core/routines/RoutineTestRuns.h"
#include "core/routines/RoutineWords.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPropertyAnimation>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextCursor>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace pelmar {

// --- RoutineTopBar -----------------------------------------------------------------------

RoutineTopBar::RoutineTopBar(Theme& theme, QWidget* parent)
    : QWidget(parent), m_theme(theme),
      m_back(new PaneIconButton(theme, QStringLiteral("chevron.left"), tr("Back to Routines"), tr("Back to Routines"),
                                this)),
      m_close(new PaneIconButton(theme, QStringLiteral("xmark"), tr("Close details"), tr("Close"), this))
{
    auto* drag = new WindowDragArea(this);
    drag->setObjectName(QStringLiteral("routineDrag"));
    drag->lower();
    connect(m_back, &QAbstractButton::clicked, this, &RoutineTopBar::back);
    connect(m_close, &QAbstractButton::clicked, this, &RoutineTopBar::close);
    followLook(theme, this, [this](const Look& look) {
        setFixedHeight(look.px(44));
        resizeEvent(nullptr);
        update();
    });
}

void RoutineTopBar::resizeEvent(QResizeEvent*)
{
    const Look& look = m_theme.look();
    if (auto* drag = findChild<QWidget*>(QStringLiteral("routineDrag")))
        drag->setGeometry(rect());
    const QSize button = m_back->sizeHint();
    m_back->setGeometry(look.px(12), (height() - button.height()) / 2, button.width(), button.height());
    m_close->setGeometry(width() - look.px(12) - button.width(), (height() - button.height()) / 2, button.width(),
                         button.height());
}

void RoutineTopBar::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const Look& look = m_theme.look();
    p.setFont(look.font(13, QFont::Medium));
    p.setPen(look.ink());
    p.drawText(rect(), Qt::AlignCenter, tr("Routine"));
}

// --- RoutineControlBar ---------------------------------------------------------------------

RoutineControlBar::RoutineControlBar(Theme& theme, RoutineStore& store, PaneState& pane, RoutineEditing& model,
                                     QWidget* parent)
    : QWidget(parent), m_theme(theme), m_store(store), m_pane(pane), m_model(&model)
{
    const Look& look = theme.look();
    setFixedHeight(look.px(44));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(look.px(16), 0, look.px(12), 0);
    row->setSpacing(look.px(8));
    m_switch = new PaneSwitch(theme, this);
    m_switch->setAccessibleName(tr("Active"));
    m_active = new QLabel(tr("Active"), this);
    m_active->setFont(look.font(13));
    setInk(m_active, look.ink());
    auto* active = new QHBoxLayout;
    active->setSpacing(look.px(6));
    active->addWidget(m_switch);
    active->addWidget(m_active);
    row->addLayout(active);
    row->addStretch(1);
    m_delete = new RoutineButton(theme, tr("Delete"), false, this);
    m_run = new RoutineButton(theme, tr("Test run"), true, this);
    row->addWidget(m_delete);
    row->addWidget(m_run);

    connect(m_switch, &PaneSwitch::flip, this, [this](bool wanted) {
        if (m_model)
            m_model->setEnabled(wanted, m_store);
    });
    connect(m_delete, &QAbstractButton::clicked, this, &RoutineControlBar::deleteRequested);
    connect(m_run, &QAbstractButton::clicked, this, [this] {
        if (m_model)
            m_model->testRun(m_store, m_pane.runBlocks());
    });
    connect(&model, &RoutineEditing::togglingChanged, this, &RoutineControlBar::follow);
    connect(&model, &RoutineEditing::testingChanged, this, &RoutineControlBar::follow);
    connect(&model, &RoutineEditing::routineIdChanged, this, &RoutineControlBar::follow);
    connect(&model, &RoutineEditing::activeDraftChanged, this, &RoutineControlBar::follow);
    connect(&pane.runBlocks(), &RoutineTestRuns::blockedChanged, this, &RoutineControlBar::follow);
    store.onRoutinesChanged(this, [this](const QString& agentId) {
        if (m_model && (agentId.isEmpty() || agentId == m_model->agentId()))
            follow();
    });
    follow();
}

void RoutineControlBar::follow()
{
    if (!m_model)
        return;
    m_switch->setOn(m_model->isEnabled(m_store));
    // Held rather than disabled while the change is under way: the
    // keyboard stays on the switch instead of moving on to "Delete".
    m_switch->setHeld(m_model->toggling());
    const bool busy = m_model->isRunning(m_store, m_pane.runBlocks());
    m_run->setTitle(busy ? tr("Running…") : tr("Test run"));
    m_run->setEnabled(m_model->routineId().has_value() && !busy);
}

// --- Sections ---------------------------------------------------------------------------------

RoutineSection::RoutineSection(Theme& theme, const QString& title, QWidget* content, QWidget* parent)
    : QWidget(parent), m_title(title)
{
    const Look& look = theme.look();
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* label = new QLabel(title, this);
    label->setFont(look.font(12));
    label->setFixedHeight(look.px(16));
    label->setContentsMargins(look.px(8), 0, look.px(8), 0);
    setInk(label, look.ink(0.6));
    column->addSpacing(look.px(8));
    column->addWidget(label);
    column->addSpacing(look.px(6));
    content->setParent(this);
    column->addWidget(content);
}

RoutineFieldBox::RoutineFieldBox(Theme& theme, QWidget* parent) : QWidget(parent), m_theme(theme) {}

void RoutineFieldBox::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const Look& look = m_theme.look();
    p.setBrush(look.ground());
    p.setPen(QPen(look.ink(0.15), 1));
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), look.pt(10), look.pt(10));
}

// --- RunHistory --------------------------------------------------------------------------------

RunHistory::RunHistory(Theme& theme, Clock& clock, QWidget* parent)
    : QWidget(parent), m_theme(theme), m_clock(clock), m_column(new QVBoxLayout(this)), m_timer(new QTimer(this))
{
    AccessibleList::install();
    setAccessibleName(tr("Run history"));
    setFocusPolicy(Qt::TabFocus);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(theme.look().px(2));
    m_timer->setInterval(30'000);
    connect(m_timer, &QTimer::timeout, this, &RunHistory::rebuild);
    rebuild();
}

void RunHistory::setRuns(const QList<RoutineRun>& runs)
{
    if (runs == m_runs && m_column->count() > 0)
        return;
    m_runs = runs;
    m_lit = std::clamp(m_lit, 0, std::max(int(m_runs.size()) - 1, 0));
    rebuild();
}

QStringList RunHistory::timeTexts() const
{
    QStringList texts;
    for (const QLabel* label : findChildren<QLabel*>(QStringLiteral("runTime")))
        texts.append(label->text());
    return texts;
}

void RunHistory::rebuild()
{
    while (QLayoutItem* item = m_column->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
    Theme& theme = m_theme;
    const Look& look = theme.look();
    if (m_runs.isEmpty()) {
        m_timer->stop();
        auto* none = new QLabel(tr("No runs yet"), this);
        none->setObjectName(QStringLiteral("noRuns"));
        none->setFont(look.font(13));
        none->setContentsMargins(look.px(8), look.px(6), look.px(8), look.px(6));
        setInk(none, look.ink(0.4));
        m_column->addWidget(none);
        return;
    }
    if (!m_timer->isActive())
        m_timer->start();
    const double now = m_clock.nowMs();
    for (const RoutineRun& run : m_runs) {
        auto* row = new QWidget(this);
        row->setFixedHeight(look.px(30));
        // The service's words, shown as they are (never as markup).
        const QString detail = run.detailText();
        if (!detail.isEmpty())
            row->setToolTip(QStringLiteral("<p style='white-space:pre-wrap'>") + detail.toHtmlEscaped() +
                            QStringLiteral("</p>"));
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(look.px(8), 0, look.px(8), 0);
        line->setSpacing(look.px(8));
        const QString when =
            run.at ? RoutineWords::relativeTimeCapitalized(ChatCalendar::current(), *run.at, now) : QString();
        auto* time = new QLabel(row);
        time->setObjectName(QStringLiteral("runTime"));
        time->setTextFormat(Qt::PlainText);
        time->setFont(look.font(13));
        time->setText(when);
        setInk(time, look.ink());
        time->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        line->addWidget(time, 1);
        line->addWidget(new RunStatusIcon(theme, run.status, row));
        m_column->addWidget(row);
    }
}

QString RunHistory::spokenRun(int index) const
{
    if (m_runs.isEmpty())
        return tr("No runs yet");
    const RoutineRun& run = m_runs.value(index);
    const QString status = RoutineWords::runStatus(run.status);
    if (!run.at)
        return status;
    const QString when = RoutineWords::relativeTimeCapitalized(ChatCalendar::current(), *run.at, m_clock.nowMs());
    return tr("%1, %2").arg(when, status);
}

void RunHistory::keyPressEvent(QKeyEvent* event)
{
    const bool plain =
        !(event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
    const int last = std::max(int(m_runs.size()) - 1, 0);
    std::optional<int> next;
    if (plain && event->key() == Qt::Key_Up)
        next = std::max(m_lit - 1, 0);
    else if (plain && event->key() == Qt::Key_Down)
        next = std::min(m_lit + 1, last);
    else if (plain && event->key() == Qt::Key_Home)
        next = 0;
    else if (plain && event->key() == Qt::Key_End)
        next = last;
    if (!next) {
        QWidget::keyPressEvent(event);
        return;
    }
    event->accept();
    if (*next == m_lit)
        return;
    m_lit = *next;
    update();
    tellLit();
}

void RunHistory::focusInEvent(QFocusEvent* event)
{
    QWidget::focusInEvent(event);
    update();
    AccessibleList::tellOnceFocused(this, [this] { tellLit(); });
}

void RunHistory::focusOutEvent(QFocusEvent* event)
{
    QWidget::focusOutEvent(event);
    update();
}

void RunHistory::tellLit()
{
    AccessibleList::tellLit(this, *focusKey());
}

void RunHistory::paintEvent(QPaintEvent*)
{
    if (!hasFocus())
        return;
    const QRect row = elementRect(*focusKey());
    if (row.isEmpty())
        return;
    // The lit run, marked while the keyboard is here.
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const Look& look = m_theme.look();
    p.setPen(QPen(look.ink(0.35), look.pt(1)));
    p.setBrush(look.ink(0.06));
    p.drawRoundedRect(QRectF(row).adjusted(0.5, 0.5, -0.5, -0.5), look.pt(8), look.pt(8));
}

qsizetype RunHistory::accessibleCount() const
{
    return std::max<qsizetype>(m_runs.size(), 1);
}

AccessibleRows::Entry RunHistory::accessibleEntry(qsizetype index) const
{
    return {m_runs.isEmpty() ? QStringLiteral("none") : QString::number(index)};
}

int RunHistory::indexOf(const Key& key) const
{
    if (!key.part.isEmpty())
        return -1;
    if (m_runs.isEmpty())
        return key.row == u"none" ? 0 : -1;
    bool ok = false;
    const int index = key.row.toInt(&ok);
    return ok && index >= 0 && index < m_runs.size() ? index : -1;
}

bool RunHistory::holds(const Key& key) const
{
    return indexOf(key) >= 0;
}

QAccessible::Role RunHistory::elementRole(const Key&) const
{
    return QAccessible::ListItem;
}

QString RunHistory::elementText(const Key& key, QAccessible::Text kind) const
{
    const int index = indexOf(key);
    if (index < 0)
        return {};
    if (kind == QAccessible::Name)
        return spokenRun(index);
    if (kind == QAccessible::Description && !m_runs.isEmpty())
        return m_runs.value(index).detailText();
    return {};
}

QRect RunHistory::elementRect(const Key& key) const
{
    const int index = indexOf(key);
    QLayoutItem* item = index >= 0 ? m_column->itemAt(index) : nullptr;
    return item && item->widget() ? item->widget()->geometry() : QRect();
}

QAccessible::State RunHistory::elementState(const Key& key) const
{
    QAccessible::State state;
    const bool lit = indexOf(key) == m_lit;
    state.focusable = true;
    state.selectable = !m_runs.isEmpty();
    state.selected = lit && !m_runs.isEmpty();
    state.focused = lit && hasFocus();
    return state;
}

std::optional<AccessibleRows::Key> RunHistory::focusKey() const
{
    return Key{m_runs.isEmpty() ? QStringLiteral("none") : QString::number(m_lit), {}};
}

// --- RoutineNameField ----------------------------------------------------------------------------

void RoutineNameField::focusInEvent(QFocusEvent* event)
{
    QLineEdit::focusInEvent(event);
    Q_EMIT focusChangedTo(true);
}

void RoutineNameField::focusOutEvent(QFocusEvent* event)
{
    QLineEdit::focusOutEvent(event);
    Q_EMIT focusChangedTo(false);
}

void RoutineNameField::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        Q_EMIT escaped();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

// --- RoutineEditorBody -----------------------------------------------------------------------------

qreal RoutineEditorBody::instructionHeight(qreal textHeight)
{
    return std::min(std::max(textHeight + 16, 80.0), 160.0);
}

RoutineEditorBody::RoutineEditorBody(const RoutineParts& parts, RoutineEditing& model, QWidget* parent)
    : QWidget(parent), m_parts(parts), m_model(&model), m_column(new QVBoxLayout(this))
{
    Theme& theme = parts.theme;
    const Look& look = theme.look();
    RoutineStore& store = parts.store;
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(look.px(12));

    m_failed = new QLabel(Routine::saveFailedText(), this);
    m_failed->setFont(look.font(13));
    m_failed->setFixedHeight(look.px(18));
    m_failed->setContentsMargins(look.px(8), 0, look.px(8), 0);
    setInk(m_failed, look.danger());
    m_failed->setVisible(model.saveFailed());
    m_column->addWidget(m_failed);

    auto* nameBox = new RoutineFieldBox(theme);
    nameBox->setFixedHeight(look.px(30));
    auto* nameRow = new QHBoxLayout(nameBox);
    nameRow->setContentsMargins(look.px(10), 0, look.px(10), 0);
    m_name = new RoutineNameField(nameBox);
    m_name->setFrame(false);
    m_name->setAccessibleName(tr("Name"));
    m_name->setPlaceholderText(tr("Name this routine"));
    m_name->setFont(look.font(13));
    QPalette namePalette = m_name->palette();
    namePalette.setColor(QPalette::Base, Qt::transparent);
    namePalette.setColor(QPalette::Text, look.ink());
    namePalette.setColor(QPalette::PlaceholderText, look.ink(0.4));
    m_name->setPalette(namePalette);
    m_name->setText(model.name());
    nameRow->addWidget(m_name);
    m_column->addWidget(new RoutineSection(theme, tr("Name"), nameBox, this));

    m_promptBox = new RoutineFieldBox(theme);
    auto* promptRow = new QVBoxLayout(m_promptBox);
    promptRow->setContentsMargins(0, 0, 0, 0);
    m_prompt = new PaneTextArea(m_promptBox);
    m_prompt->setAccessibleName(tr("Instruction"));
    m_prompt->setMetrics(look.font(14), look.pt(20), QSizeF(look.pt(10), look.pt(8)));
    m_prompt->setInk(look.ink());
    m_prompt->setPlaceholderText(tr("What should this routine do each time it runs?"));
    m_prompt->setText(model.prompt());
    // Reached by Tab, the instruction is read (and edited) from its start,
    // as a text box of a form is; the caret is there before the focus
    // comes, so that a screen reader reads the first line.
    m_prompt->moveCursor(QTextCursor::Start);
    m_prompt->installEventFilter(this);
    promptRow->addWidget(m_prompt);
    m_promptBox->setFixedHeight(look.px(instructionHeight(20)));
    m_column->addWidget(new RoutineSection(theme, tr("Instruction"), m_promptBox, this));

    m_card = new TriggerCard(theme, model, store);
    auto* cardSection = new RoutineSection(theme, tr("When to run"), m_card, this);
    m_column->addWidget(cardSection);

    m_history = new RunHistory(parts.theme, parts.clock);
    m_historySection = new RoutineSection(theme, tr("Run history"), m_history, this);
    m_historySection->setObjectName(QStringLiteral("routine-history"));
    m_column->addWidget(m_historySection);
    m_column->addStretch(1);
    // The popover floats over the sections after the card.
    m_card->setPopoverHost(this);

    connect(m_name, &QLineEdit::textEdited, this, [this](const QString& text) {
        if (m_model)
            m_model->setName(text);
    });
    connect(m_name, &RoutineNameField::focusChangedTo, this, [this](bool focused) {
        if (focused) {
            m_nameEditing = true;
            return;
        }
        if (!m_nameEditing)
            return;
        m_nameEditing = false;
        if (m_model)
            m_model->commitName(m_parts.store);
    });
    connect(m_name, &RoutineNameField::escaped, this, [this] {
        m_nameEditing = false;
        if (m_model)
            m_model->commitName(m_parts.store);
        m_parts.pane.close(m_parts.layout);
    });
    connect(m_prompt, &PaneTextArea::textEdited, this, [this](const QString& text) {
        if (m_model)
            m_model->setPrompt(text);
    });
    connect(m_prompt, &PaneTextArea::focusChangedTo, this, [this](bool focused) {
        if (focused) {
            m_promptFocused = true;
            return;
        }
        if (!m_promptFocused)
            return;
        m_promptFocused = false;
        if (m_model)
            m_model->commitPrompt(m_parts.store);
    });
    connect(m_prompt, &PaneTextArea::cancelled, this, [this] {
        m_promptFocused = false;
        if (m_model)
            m_model->commitPrompt(m_parts.store);
        m_parts.pane.close(m_parts.layout);
    });
    connect(m_prompt, &PaneTextArea::heightChanged, this, [this](qreal height) {
        const Look& look = m_parts.theme.look();
        m_promptBox->setFixedHeight(int(std::round(look.pt(instructionHeight(height / look.scale)))));
    });
    connect(&model, &RoutineEditing::nameChanged, this, [this] {
        if (m_model && m_name->text() != m_model->name())
            m_name->setText(m_model->name());
    });
    connect(&model, &RoutineEditing::promptChanged, this, [this] {
        if (m_model && m_prompt->text() != m_model->prompt())
            m_prompt->setText(m_model->prompt());
    });
    connect(&model, &RoutineEditing::saveFailedChanged, this, [this] {
        if (m_model)
            m_failed->setVisible(m_model->saveFailed());
    });
    connect(m_card, &TriggerCard::overhangChanged, this, &RoutineEditorBody::followRoom);
    // The card makes its rows after the fields and the history: Tab would
    // otherwise reach them last, and its add button before them.
    connect(m_card, &TriggerCard::stopsChanged, this, &RoutineEditorBody::orderTabs);
    orderTabs();
    store.onRoutinesChanged(this, [this](const QString& agentId) {
        if (m_model && (agentId.isEmpty() || agentId == m_model->agentId()))
            followRoutine();
    });
    followRoutine();

    if (model.isNew() && !model.routineId()) {
        QPointer<RoutineNameField> name(m_name);
        QTimer::singleShot(0, this, [name] {
            if (name)
                name->setFocus(Qt::OtherFocusReason);
        });
    }
}

QList<QWidget*> RoutineEditorBody::tabStops() const
{
    QList<QWidget*> stops{m_name, m_prompt};
    stops.append(m_card->tabStops());
    stops.append(m_history);
    return stops;
}

void RoutineEditorBody::orderTabs()
{
    const QList<QWidget*> stops = tabStops();
    for (qsizetype i = 1; i < stops.size(); ++i)
        QWidget::setTabOrder(stops[i - 1], stops[i]);
}

RoutineEditorBody::~RoutineEditorBody()
{
    commitOpenFields();
}

void RoutineEditorBody::commitOpenFields()
{
    if (!m_model)
        return;
    if (m_nameEditing) {
        m_nameEditing = false;
        m_model->commitName(m_parts.store);
    }
    if (m_promptFocused) {
        m_promptFocused = false;
        m_model->commitPrompt(m_parts.store);
    }
}

bool RoutineEditorBody::eventFilter(QObject* watched, QEvent* event)
{
    // Given the keyboard any other way the first time, the instruction is
    // added to at its end.
    if (watched == m_prompt && event->type() == QEvent::FocusIn && !m_promptVisited) {
        m_promptVisited = true;
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        if (reason != Qt::TabFocusReason && reason != Qt::BacktabFocusReason)
            m_prompt->moveCursor(QTextCursor::End);
    }
    return QWidget::eventFilter(watched, event);
}

bool RoutineEditorBody::event(QEvent* event)
{
    const bool handled = QWidget::event(event);
    if (m_card && (event->type() == QEvent::LayoutRequest || event->type() == QEvent::Resize))
        m_card->placePopover();
    return handled;
}

void RoutineEditorBody::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    commitOpenFields();
}

void RoutineEditorBody::followRoutine()
{
    if (!m_model)
        return;
    const std::optional<Routine> routine = m_model->routine(m_parts.store);
    m_history->setRuns(routine ? routine->runs : QList<RoutineRun>());
    followRoom();
}

void RoutineEditorBody::followRoom()
{
    if (!m_card || !m_historySection)
        return;
    const Look& look = m_parts.theme.look();
    const int history = m_historySection->height() > 0 ? m_historySection->height() : m_historySection->sizeHint().height();
    const int room = std::max(m_card->overhang() - history - look.px(12), 0);
    if (room == m_room)
        return;
    m_room = room;
    m_column->setContentsMargins(0, 0, 0, room);
}

// --- RoutineEditorPage ----------------------------------------------------------------------------

RoutineEditorPage::RoutineEditorPage(const RoutineParts& parts, PaneRoutineEditor& editor, QWidget* parent)
    : QWidget(parent), m_parts(parts), m_model(&editor.model())
{
    setObjectName(QStringLiteral("routineEditorPage"));
    RoutineEditing& model = editor.model();
    Theme& theme = parts.theme;
    const Look& look = theme.look();
    m_top = new RoutineTopBar(theme, this);
    m_controls = new RoutineControlBar(parts.theme, parts.store, parts.pane, model, this);
    m_scroll = new QScrollArea(this);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setWidgetResizable(true);
    m_scroll->setAutoFillBackground(false);
    m_scroll->viewport()->setAutoFillBackground(false);
    auto* inner = new QWidget;
    inner->setAutoFillBackground(false);
    auto* column = new QVBoxLayout(inner);
    column->setContentsMargins(look.px(12), look.px(4), look.px(12), look.px(16));
    m_body = new RoutineEditorBody(parts, model, inner);
    column->addWidget(m_body);
    m_scroll->setWidget(inner);
    inner->setAutoFillBackground(false);
    m_controls->raise();

    connect(m_top, &RoutineTopBar::back, this, [this] { m_parts.pane.setRoutineEditor(nullptr); });
    connect(m_top, &RoutineTopBar::close, this, [this] { m_parts.pane.close(m_parts.layout); });
    connect(m_controls, &RoutineControlBar::deleteRequested, this, [this] {
        if (m_model)
            m_model->deleteRoutine(m_parts.store);
        m_parts.pane.setRoutineEditor(nullptr);
    });
    connect(&model, &RoutineEditing::historyRequested, this, [this] {
        // After the layout has caught up with the run button's change.
        QTimer::singleShot(0, this, [this] {
            QScrollBar* bar = m_scroll->verticalScrollBar();
            const int from = bar->value();
            m_scroll->ensureWidgetVisible(m_body->historySection(), 0, 0);
            const int to = bar->value();
            if (from == to || m_parts.theme.reduceMotion())
                return;
            // The least scrolling that shows the history, eased over 0.25 s.
            bar->setValue(from);
            auto* glide = new QPropertyAnimation(bar, "value", this);
            glide->setDuration(250);
            glide->setEasingCurve(QEasingCurve::InOutQuad);
            glide->setStartValue(from);
            glide->setEndValue(to);
            glide->start(QAbstractAnimation::DeleteWhenStopped);
        });
    });
    connect(m_scroll->verticalScrollBar(), &QScrollBar::valueChanged, this,
            [this] { m_controls->setHairline(hairline()); });
    parts.store.onRoutinesChanged(this, [this](const QString& agentId) { followStore(agentId); });
    model.absorb(model.routine(parts.store));
}

QWidget* RoutineEditorPage::firstField() const
{
    return m_body->nameField();
}

std::optional<QString> RoutineEditorPage::routineId() const
{
    return m_model ? m_model->routineId() : std::nullopt;
}

qreal RoutineEditorPage::hairline() const
{
    const qreal scrolled = m_scroll->verticalScrollBar()->value() / m_parts.theme.look().scale;
    return std::min(std::max(scrolled / 16.0, 0.0), 1.0);
}

void RoutineEditorPage::followStore(const QString& agentId)
{
    if (!m_model || (!agentId.isEmpty() && agentId != m_model->agentId()))
        return;
    const std::optional<QString> id = m_model->routineId();
    if (!id)
        return;
    const std::optional<QList<Routine>> routines = m_parts.store.routines(m_model->agentId());
    if (!routines)
        return;
    for (const Routine& routine : *routines) {
        if (routine.id == *id) {
            m_model->absorb(routine);
            return;
        }
    }
    m_parts.pane.setRoutineEditor(nullptr);
}

void RoutineEditorPage::layoutParts()
{
    const int top = m_top->height();
    m_top->setGeometry(0, 0, width(), top);
    m_controls->setGeometry(0, top, width(), m_controls->height());
    const int scrollTop = top + m_controls->height();
    m_scroll->setGeometry(0, scrollTop, width(), std::max(0, height() - scrollTop));
}

void RoutineEditorPage::resizeEvent(QResizeEvent*)
{
    layoutParts();
}

void RoutineControlBar::setHairline(qreal strength)
{
    if (m_hairline == strength)
        return;
    m_hairline = strength;
    update();
}

void RoutineControlBar::paintEvent(QPaintEvent*)
{
    if (m_hairline <= 0)
        return;
    QPainter p(this);
    const Look& look = m_theme.look();
    p.fillRect(QRectF(0, height() - look.pt(0.5), width(), look.pt(0.5)), look.ink(0.1 * m_hairline));
}

} // namespace pelmar

#include "moc_RoutineEditorPage.cpp"
