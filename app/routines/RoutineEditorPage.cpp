#include "app/routines/RoutineEditorPage.h"

#include "app/kit/NotificationsCard.h"
#include "app/kit/PaneTextArea.h"
#include "app/kit/PaneTopBar.h"
#include "app/routines/PaneRoutineEditor.h"
#include "app/routines/private/RoutineMarks.h"
#include "app/routines/private/TriggerCard.h"
#include "app/state/PaneState.h"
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
#include <QTimer>
#include <QVBoxLayout>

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
    connect(&store, &RoutineStore::routinesChanged, this, [this](const QString& agentId) {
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
    m_switch->setEnabled(!m_model->toggling());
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
    connect(&store, &RoutineStore::routinesChanged, this, [this](const QString& agentId) {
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
    connect(&parts.store, &RoutineStore::routinesChanged, this, &RoutineEditorPage::followStore);
    model.absorb(model.routine(parts.store));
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
