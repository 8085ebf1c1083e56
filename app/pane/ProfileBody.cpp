/*
 * Builds the profile section of one agent: name, title, description and notifications. Each text
 * field keeps the stored text apart from the draft and commits the draft when it loses focus or is
 * hidden; the commit reaches ProfileBody::save, which hands it to AgentEditing. When the roster
 * reports a change of this agent, follow gives the fields their stored texts again through
 * setStored. Each field also remembers the text it last sent, which keeps one draft from being
 * sent twice before the roster answers.
 */
#include "app/pane/private/ProfileBody.h"

#include "app/kit/NotificationsCard.h"
#include "app/kit/PaneColours.h"
#include "app/kit/PaneTextArea.h"
#include "app/ui/Theme.h"
#include "core/agents/Agent.h"
#include "core/base/Detach.h"
#include "core/store/AgentEditing.h"
#include "core/store/AgentRoster.h"

#include <QHideEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>

namespace pelmar {

namespace {

// The prompt grey: the primary grey at 0.6.
QColor profilePrompt(const Look& look)
{
    return look.ink(0.6);
}

// Draws a field's underline at the bottom of `rect`.
void paintProfileUnderline(QPainter& painter, const QRect& rect, const Look& look, bool focused)
{
    const qreal h = look.pt(1);
    // QRect's bottom() is one less than the real edge: a row of 36 from 0 has bottom 35, so a line
    // of 1 starts at 35 and ends at 36.
    painter.fillRect(QRectF(rect.left(), rect.bottom() + 1 - h, rect.width(), h),
                     focused ? PaneColours::ink(look) : PaneColours::restingLine(look));
}

} // namespace

PaneLabel::PaneLabel(Theme& theme, const QString& text, bool first, QWidget* parent) : QLabel(text, parent)
{
    setTextFormat(Qt::PlainText);
    followLook(theme, this, [this, first](const Look& look) {
        setFont(look.font(13));
        setInk(this, PaneColours::caption(look));
        setContentsMargins(0, first ? 0 : look.px(14), 0, look.px(2));
        // At scale 1 this is 18 for the first label and 32 for the others, whose extra 14 sets
        // them off from the field above.
        setFixedHeight(look.px(16) + (first ? 0 : look.px(14)) + look.px(2));
    });
}

// --- The line field ---------------------------------------------------------------------

PaneLineField::PaneLineField(Theme& theme, Setup setup, QWidget* parent)
    : QWidget(parent), m_theme(theme), m_setup(std::move(setup))
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(new PaneLabel(theme, m_setup.label, m_setup.first, this));
    m_row = new QWidget(this);
    auto* rowLayout = new QVBoxLayout(m_row);
    rowLayout->setSpacing(0);
    // One of m_text and m_editor is made and the other stays null; later code tells a read-only
    // field by that.
    if (m_setup.readOnly) {
        m_text = new QLabel(m_row);
        m_text->setTextFormat(Qt::PlainText);
        m_text->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        rowLayout->addWidget(m_text);
    } else {
        m_editor = new QLineEdit(m_row);
        m_editor->setFrame(false);
        m_editor->setText(m_setup.stored);
        m_editor->setPlaceholderText(m_setup.placeholder);
        m_editor->setAttribute(Qt::WA_MacShowFocusRect, false);
        m_editor->installEventFilter(this);
        rowLayout->addWidget(m_editor);
        // Return just gives up the focus; the FocusOut that follows commits the draft, so both
        // ways of leaving share one path.
        connect(m_editor, &QLineEdit::returnPressed, m_editor, [this] { m_editor->clearFocus(); });
    }
    // The name goes on what the keyboard lands on: a name on the row
    // alone would leave the field itself read by its placeholder.
    QWidget* shown = m_editor ? static_cast<QWidget*>(m_editor) : m_text;
    shown->setAccessibleName(tr("Agent %1").arg(m_setup.label.toLower()));
    if (m_text) {
        // Read-only, yet a stop of its own, as a read-only entry is: Tab
        // reaches it and the arrows read it.
        m_text->setFocusPolicy(Qt::StrongFocus);
    }
    column->addWidget(m_row);
    followLook(theme, this, [this](const Look&) { restyle(); });
}

void PaneLineField::restyle()
{
    const Look& look = m_theme.look();
    m_row->layout()->setContentsMargins(0, look.px(4), 0, look.px(12));
    m_row->setFixedHeight(look.px(20 + 4 + 12));
    QWidget* shown = m_editor ? static_cast<QWidget*>(m_editor) : m_text;
    shown->setFont(look.font(15));
    shown->setFixedHeight(look.px(20));
    if (m_editor) {
        QPalette palette = m_editor->palette();
        palette.setColor(QPalette::Base, Qt::transparent);
        palette.setColor(QPalette::Text, PaneColours::ink(look));
        palette.setColor(QPalette::PlaceholderText, profilePrompt(look));
        m_editor->setPalette(palette);
        // A line edit keeps its text 2 px in from its sides, whatever the
        // style: taken back, so that typed text starts under its heading as
        // a read-only line's does.
        m_editor->setTextMargins(-2, 0, -2, 0);
        m_editor->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; border: none; padding: 0; }"));
    } else {
        const bool empty = m_setup.stored.isEmpty();
        // The label's text is set here and nowhere else, so setStored calls restyle to show a new
        // value.
        m_text->setText(empty ? m_setup.placeholder : m_setup.stored);
        setInk(m_text, empty ? profilePrompt(look) : PaneColours::ink(look));
    }
    update();
}

QString PaneLineField::draft() const
{
    return m_editor ? m_editor->text() : m_setup.stored;
}

void PaneLineField::setStored(const QString& stored)
{
    // Cleared even when the text is the same, so that the same draft can be sent again once the
    // roster has answered.
    m_sent.reset();
    if (stored == m_setup.stored)
        return;
    m_setup.stored = stored;
    // A field with the keyboard keeps what is being typed; the new stored text is then what the
    // draft is compared with.
    if (m_editor && !m_editor->hasFocus())
        m_editor->setText(stored);
    if (m_text)
        restyle();
}

void PaneLineField::commitDraft()
{
    if (!m_editor)
        return;
    const QString trimmed = m_editor->text().trimmed();
    // With "Scout" stored, " Scout " trims to the same text and nothing is sent; a required field
    // left empty also goes back to "Scout".
    if (trimmed == m_setup.stored || (m_setup.required && trimmed.isEmpty())) {
        m_editor->setText(m_setup.stored);
        return;
    }
    m_editor->setText(trimmed);
    if (m_sent == trimmed)
        return;
    // Noted before the call: a second commit during it stops at the check above, and a setStored
    // from within it can clear the note for good.
    m_sent = trimmed;
    if (m_setup.commit)
        m_setup.commit(trimmed);
}

bool PaneLineField::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != m_editor)
        return false;
    switch (event->type()) {
    case QEvent::FocusIn:
        m_editing = true;
        update();
        break;
    case QEvent::FocusOut:
        m_editing = false;
        update();
        commitDraft();
        break;
    case QEvent::KeyPress:
        if (static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
            // The stored text goes back before the focus goes, since losing focus commits whatever
            // the editor holds.
            m_editor->setText(m_setup.stored);
            m_editor->clearFocus();
            return true;
        }
        break;
    default:
        break;
    }
    // False lets the editor handle the event as well; it would otherwise get no focus change or
    // key.
    return false;
}

void PaneLineField::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    // Leaving the section or the pane commits what was typed.
    if (!event->spontaneous() && m_editing && m_editor) {
        // A spontaneous hide, as when the window is minimised, does not come here: the person may
        // go on typing.
        m_editing = false;
        commitDraft();
    }
}

void PaneLineField::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    paintProfileUnderline(painter, m_row->geometry(), m_theme.look(), m_editor && m_editor->hasFocus());
}

// --- The description --------------------------------------------------------------------

PaneDescriptionField::PaneDescriptionField(Theme& theme, QString stored, bool readOnly,
                                           std::function<void(const QString&)> commit, QWidget* parent)
    : QWidget(parent), m_theme(theme), m_stored(std::move(stored)), m_readOnly(readOnly),
      m_commit(std::move(commit)), m_area(new PaneTextArea(this)),
      m_placeholder(new QLabel(tr("What this agent is for"), this)),
      m_caption(new PaneLabel(theme, tr("Description"), false, this))
{
    // The name is the editor's, where the keyboard and a reader are: the
    // box around it is no element of its own.
    m_area->setAccessibleName(tr("Agent description"));
    m_placeholder->setTextFormat(Qt::PlainText);
    // The prompt shares the editor's top line, so a click on it has to pass through to reach the
    // text.
    m_placeholder->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_area->setEditable(!readOnly);
    m_area->setText(m_stored);
    connect(m_area, &PaneTextArea::textEdited, this, [this](const QString& text) {
        m_placeholder->setVisible(text.isEmpty());
    });
    connect(m_area, &PaneTextArea::heightChanged, this, &PaneDescriptionField::setBox);
    connect(m_area, &PaneTextArea::cancelled, this, [this] { m_area->setText(m_stored); });
    connect(m_area, &PaneTextArea::focusChangedTo, this, [this](bool focused) {
        m_focused = focused;
        update();
        if (!focused)
            commitDraft();
    });
    followLook(theme, this, [this](const Look&) { restyle(); });
}

void PaneDescriptionField::restyle()
{
    const Look& look = m_theme.look();
    m_area->setMetrics(look.font(15), look.pt(20), QSizeF(0, 0));
    m_area->setInk(PaneColours::ink(look));
    m_placeholder->setFont(look.font(15));
    setInk(m_placeholder, profilePrompt(look));
    m_placeholder->setVisible(m_area->text().isEmpty());
    // Until the area has reported a height, one line of 20 points stands in.
    setBox(m_area->reportedHeight() > 0 ? m_area->reportedHeight() : look.pt(20));
}

void PaneDescriptionField::setBox(double textHeight)
{
    const Look& look = m_theme.look();
    // The area reports pixels; the box is kept in points.
    const double points = textHeight / (look.scale > 0 ? look.scale : 1.0);
    // Kept in points so that a new scale applies to it directly: 60 pixels at a scale of 1.5 are
    // 40 points. The limits, in points too, hold the box however short or long the text is.
    m_box = std::clamp(points, minBox, maxBox);
    const int caption = m_caption->height();
    setFixedHeight(caption + look.px(4) + look.px(m_box) + look.px(12));
    // Run by hand, since a fixed height equal to the old one brings no resize event while the
    // parts inside may still have to move.
    resizeEvent(nullptr);
}

void PaneDescriptionField::resizeEvent(QResizeEvent*)
{
    const Look& look = m_theme.look();
    const int caption = m_caption->height();
    m_caption->setGeometry(0, 0, width(), caption);
    const QRect box(0, caption + look.px(4), width(), look.px(m_box));
    m_area->setGeometry(box);
    m_placeholder->setGeometry(box.left(), box.top(), box.width(), look.px(20));
}

void PaneDescriptionField::setStored(const QString& stored)
{
    m_sent.reset();
    if (stored == m_stored)
        return;
    m_stored = stored;
    if (!m_focused) {
        m_area->setText(stored);
        m_placeholder->setVisible(stored.isEmpty());
    }
}

void PaneDescriptionField::commitDraft()
{
    if (m_readOnly)
        return;
    const QString trimmed = m_area->text().trimmed();
    // Unlike a required line field, an empty draft counts here: clearing the description sends an
    // empty text.
    if (trimmed == m_stored) {
        m_area->setText(m_stored);
        return;
    }
    m_area->setText(trimmed);
    if (m_sent == trimmed)
        return;
    m_sent = trimmed;
    if (m_commit)
        m_commit(trimmed);
}

void PaneDescriptionField::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    if (!event->spontaneous() && m_focused) {
        // Cleared first, so that a setStored during the commit may put its text in the area.
        m_focused = false;
        commitDraft();
    }
}

void PaneDescriptionField::paintEvent(QPaintEvent*)
{
    const Look& look = m_theme.look();
    QPainter painter(this);
    const QRect row(0, m_caption->height(), width(), height() - m_caption->height());
    paintProfileUnderline(painter, row, look, m_focused);
}

// --- The section ------------------------------------------------------------------------

ProfileBody::ProfileBody(const AgentRoster& roster, AgentEditing& edits, Theme& theme, const QString& agentId,
                         QWidget* parent)
    : QWidget(parent), m_roster(roster), m_edits(edits), m_theme(theme), m_agentId(agentId)
{
    setObjectName(QStringLiteral("profileBody"));
    const Agent* found = roster.agent(agentId);
    // A copy, with a default agent when the roster has none under this id, so that the fields
    // below can be filled without a null check.
    const Agent agent = found ? *found : Agent();
    const bool chief = isChief();

    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    auto* fields = new QVBoxLayout;
    fields->setSpacing(0);
    stack->addLayout(fields);

    m_name = new PaneLineField(theme,
                               {tr("Name"), tr("Bob"), agent.name, true, false, true,
                                [this](const QString& name) { save(name, std::nullopt, std::nullopt); }},
                               this);
    fields->addWidget(m_name);
    // A group gets neither a title nor a notifications card, so m_title can be null and follow
    // checks for it.
    if (!agent.isGroup) {
        m_title = new PaneLineField(theme,
                                    {tr("Title"), tr("Describe what your agent does"),
                                     chief ? agent.displayTitle() : agent.title, false, chief, false,
                                     [this](const QString& title) { save(std::nullopt, std::nullopt, title); }},
                                    this);
        fields->addWidget(m_title);
    }
    // The chief of staff's description, like the title above, is shown in its display form and is
    // read-only; a group keeps its own editable one even if it holds that role.
    const bool chiefAgent = chief && !agent.isGroup;
    m_description = new PaneDescriptionField(
        theme, chiefAgent ? agent.displayDescription() : agent.description, chiefAgent,
        [this](const QString& description) { save(std::nullopt, description, std::nullopt); }, this);
    fields->addWidget(m_description);
    if (!agent.isGroup) {
        m_notifications = new NotificationsCard(roster, edits, theme, agentId, this);
        stack->addWidget(m_notifications);
    }
    followLook(theme, this, [stack](const Look& look) { stack->setSpacing(look.px(22)); });
    roster.onAgentChanged(this, [this](const QString& id) {
        if (id == m_agentId)
            follow();
    });
}

bool ProfileBody::isChief() const
{
    // Asked of the roster each time rather than kept, so the answer follows a change in the list
    // of agents.
    const std::optional<Agent> chief = Agent::chiefOfStaff(m_roster.agents());
    return chief && chief->id == m_agentId;
}

void ProfileBody::follow()
{
    const Agent* agent = m_roster.agent(m_agentId);
    // An agent gone from the roster leaves the fields as they are.
    if (!agent)
        return;
    const bool chief = isChief() && !agent->isGroup;
    // Handed on even when unchanged, because setStored also forgets what was sent.
    m_name->setStored(agent->name);
    if (m_title)
        m_title->setStored(chief ? agent->displayTitle() : agent->title);
    m_description->setStored(chief ? agent->displayDescription() : agent->description);
}

void ProfileBody::save(std::optional<QString> name, std::optional<QString> description, std::optional<QString> title)
{
    const Agent* agent = m_roster.agent(m_agentId);
    if (!agent)
        return;
    // The update takes a name and a description each time, so the one not edited is filled in from
    // the roster as it stands now: a new name goes with the stored description and no title. The
    // plain description is sent, not the chief's display form. Nothing here waits for the save;
    // the stored texts change when follow runs.
    runDetached(m_edits.updateAgentProfile(m_agentId, name ? *name : agent->name,
                                           description ? *description : agent->description, title));
}

} // namespace pelmar

#include "private/moc_ProfileBody.cpp"
