#include "app/avatar/private/VoicePicker.h"

#include "app/avatar/AvatarEditorModel.h"
#include "app/avatar/private/EditorButtons.h"
#include "app/avatar/private/SamplePlayer.h"
#include "app/ui/Icons.h"
#include "app/ui/Look.h"
#include "app/ui/MenuBlocks.h"
#include "app/ui/Spinner.h"
#include "app/ui/Theme.h"
#include "core/agents/AgentVoices.h"
#include "core/agents/AvatarEditorWords.h"
#include "core/base/Detach.h"
#include "core/store/AgentEditing.h"
#include "core/store/AgentRoster.h"

#include <QActionGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

namespace pelmar {

namespace {

bool voicePickerHas(const QList<VoiceChoice>& voices, const QString& id)
{
    return std::any_of(voices.cbegin(), voices.cend(), [&id](const VoiceChoice& voice) { return voice.id == id; });
}

} // namespace

// --- VoiceMenu -------------------------------------------------------------------------

VoiceMenu::VoiceMenu(Theme& theme, QWidget* parent) : HandButton(parent), m_theme(theme)
{
    setFocusPolicy(Qt::NoFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(this, &QAbstractButton::clicked, this, [this] {
        QMenu* menu = makeMenu();
        menu->setAttribute(Qt::WA_DeleteOnClose);
        Menus::popup(menu, Menus::under(this));
    });
    followLook(theme, this, [this](const Look&) {
        updateGeometry();
        update();
    });
}

void VoiceMenu::setVoices(const QList<VoiceChoice>& voices, const std::optional<QString>& chosen)
{
    m_voices = voices;
    m_chosen = chosen;
    setAccessibleName(tr("Voice, %1").arg(shownName()));
    update();
}

QString VoiceMenu::shownName() const
{
    if (!m_chosen)
        return {};
    for (const VoiceChoice& voice : m_voices) {
        if (voice.id == *m_chosen)
            return voice.name;
    }
    return {};
}

QMenu* VoiceMenu::makeMenu()
{
    auto* menu = new QMenu(this);
    menu->setTitle(tr("Voice"));
    auto* group = new QActionGroup(menu);
    group->setExclusive(true);
    for (const VoiceChoice& voice : m_voices) {
        QAction* action = menu->addAction(voice.name);
        action->setCheckable(true);
        action->setChecked(m_chosen && *m_chosen == voice.id);
        action->setData(voice.id);
        group->addAction(action);
        const QString id = voice.id;
        connect(action, &QAction::triggered, this, [this, id] { Q_EMIT picked(id); });
    }
    return menu;
}

QSize VoiceMenu::sizeHint() const
{
    const Look& look = m_theme.look();
    return QSize(look.px(120), look.px(30));
}

void VoiceMenu::paintEvent(QPaintEvent*)
{
    const Look& look = m_theme.look();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(m_hovering ? look.washHover() : EditorColours::shade(look, 0.82));
    painter.drawRoundedRect(QRectF(rect()), look.pt(10), look.pt(10));
    const qreal chevron = look.pt(10);
    const QRectF text = QRectF(rect()).adjusted(look.pt(12), 0, -look.pt(12) - chevron - look.pt(6), 0);
    painter.setFont(look.font(13));
    painter.setPen(EditorColours::ink(look));
    painter.drawText(text, Qt::AlignLeft | Qt::AlignVCenter,
                     painter.fontMetrics().elidedText(shownName(), Qt::ElideRight, int(text.width())));
    Icons::paint(painter,
                 QRectF(width() - look.pt(12) - chevron, height() / 2.0 - chevron / 2, chevron, chevron),
                 u"chevron.up.chevron.down", EditorColours::ink(look, 0.6));
}

void VoiceMenu::enterEvent(QEnterEvent* event)
{
    m_hovering = true;
    update();
    HandButton::enterEvent(event);
}

void VoiceMenu::leaveEvent(QEvent* event)
{
    m_hovering = false;
    update();
    HandButton::leaveEvent(event);
}

// --- VoicePlayButton -------------------------------------------------------------------

VoicePlayButton::VoicePlayButton(Theme& theme, QWidget* parent) : HandButton(parent), m_theme(theme)
{
    setFocusPolicy(Qt::NoFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    followLook(theme, this, [this](const Look&) {
        updateGeometry();
        update();
    });
}

void VoicePlayButton::setPlaying(bool playing)
{
    if (m_playing == playing)
        return;
    m_playing = playing;
    update();
}

QString VoicePlayButton::symbol() const
{
    return m_playing ? QStringLiteral("stop.fill") : QStringLiteral("play.fill");
}

QSize VoicePlayButton::sizeHint() const
{
    const int side = m_theme.look().px(30);
    return QSize(side, side);
}

void VoicePlayButton::paintEvent(QPaintEvent*)
{
    const Look& look = m_theme.look();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(isEnabled() ? 1.0 : 0.4);
    painter.setPen(Qt::NoPen);
    painter.setBrush(EditorColours::shade(look, 0.82));
    painter.drawRoundedRect(QRectF(rect()), look.pt(10), look.pt(10));
    const qreal glyph = look.pt(11);
    Icons::paint(painter, QRectF(width() / 2.0 - glyph / 2, height() / 2.0 - glyph / 2, glyph, glyph), symbol(),
                 EditorColours::ink(look));
}

// --- VoicePicker -----------------------------------------------------------------------

struct VoicePickerTasks {
    static QCoro::Task<> load(QPointer<VoicePicker> self, AgentEditing* edits, const AgentRoster* roster, int serial,
                              Agent agent, std::shared_ptr<AvatarEditorModel> editor)
    {
        const QList<VoiceChoice> list = co_await edits->loadVoiceChoices();
        if (!self || self->m_loadSerial != serial)
            co_return;
        if (list.isEmpty()) {
            self->m_voices.clear();
        } else if (editor && editor->draft()) {
            const std::optional<QString> resolved = editor->draft()->resolvedVoiceId(roster->agents(), list);
            self->m_chosen = resolved ? *resolved : list.first().id;
            self->m_voices = list;
        } else {
            const QString firstGuess =
                AgentVoices::availableVoice(agent.voiceId, list).value_or(AgentEditing::defaultVoiceId);
            self->m_chosen = voicePickerHas(list, firstGuess) ? firstGuess : list.first().id;
            self->m_voices = list;
            self->refresh();
            const std::optional<QString> asked = co_await edits->agentVoice(agent.id);
            if (!self || self->m_loadSerial != serial)
                co_return;
            const QString storeVoice = asked.value_or(AgentEditing::defaultVoiceId);
            if (voicePickerHas(list, storeVoice))
                self->m_chosen = storeVoice;
        }
        self->m_loaded = true;
        self->refresh();
    }

    static QCoro::Task<> save(QPointer<VoicePicker> self, AgentEditing* edits, QString agentId, QString voiceId,
                              std::optional<QString> previous)
    {
        try {
            co_await edits->setAgentVoice(agentId, voiceId);
        } catch (...) {
            if (!self)
                co_return;
            self->m_chosen = previous;
            self->m_note = AvatarEditorWords::voiceSaveFailed();
            self->refresh();
        }
    }
};

VoicePicker::VoicePicker(Theme& theme, AgentEditing& edits, const AgentRoster& roster,
                         std::shared_ptr<AvatarEditorModel> editor, Agent agent, QWidget* parent)
    : QWidget(parent), m_theme(theme), m_edits(edits), m_roster(roster), m_editor(std::move(editor)),
      m_agent(std::move(agent)), m_player(std::make_unique<SamplePlayer>())
{
    setObjectName(QStringLiteral("voicePicker"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    m_title = new QLabel(tr("Voice"), this);
    m_noteLabel = new QLabel(this);
    m_noteLabel->setTextFormat(Qt::PlainText);
    m_noteLabel->setWordWrap(true);
    m_noteLabel->hide();
    column->addWidget(m_title);
    column->addWidget(m_noteLabel);

    m_row = new QWidget(this);
    auto* row = new QHBoxLayout(m_row);
    row->setContentsMargins(0, 0, 0, 0);
    m_menu = new VoiceMenu(theme, m_row);
    m_play = new VoicePlayButton(theme, m_row);
    row->addWidget(m_menu, 1);
    row->addWidget(m_play);
    column->addWidget(m_row);

    m_loading = new QWidget(this);
    m_loading->setAccessibleName(tr("Loading voices"));
    auto* loadingRow = new QHBoxLayout(m_loading);
    loadingRow->setContentsMargins(0, 0, 0, 0);
    m_spinner = new Spinner(m_loading);
    loadingRow->addWidget(m_spinner);
    loadingRow->addStretch(1);
    column->addWidget(m_loading);

    connect(m_menu, &VoiceMenu::picked, this, &VoicePicker::pick);
    connect(m_play, &QAbstractButton::clicked, this, &VoicePicker::pressPlay);
    connect(m_player.get(), &SamplePlayer::playingChanged, this, &VoicePicker::refresh);
    if (m_editor)
        connect(m_editor.get(), &AvatarEditorModel::draftChanged, this, &VoicePicker::refresh);
    followLook(theme, this, [this, column, row](const Look& look) {
        column->setSpacing(look.px(6));
        row->setSpacing(look.px(8));
        m_title->setFont(look.font(12, QFont::DemiBold));
        setInk(m_title, EditorColours::ink(look, 0.6));
        m_title->setContentsMargins(look.px(2), 0, look.px(2), 0);
        m_noteLabel->setFont(look.font(12));
        setInk(m_noteLabel, EditorColours::ink(look, 0.6));
        m_noteLabel->setContentsMargins(look.px(2), 0, look.px(2), 0);
        m_loading->setFixedHeight(look.px(30));
        m_spinner->setColour(EditorColours::ink(look, 0.6));
    });
    load();
    refresh();
}

VoicePicker::~VoicePicker()
{
    if (m_player)
        m_player->stop();
}

void VoicePicker::setAgent(const Agent& agent)
{
    const bool reload = agent.id != m_agent.id;
    m_agent = agent;
    if (reload)
        load();
    refresh();
}

void VoicePicker::setPlayer(std::unique_ptr<SamplePlayer> player)
{
    if (m_player)
        m_player->stop();
    m_player = std::move(player);
    connect(m_player.get(), &SamplePlayer::playingChanged, this, &VoicePicker::refresh);
    refresh();
}

void VoicePicker::load()
{
    // A newer load for another agent makes the running one stale.
    const int serial = ++m_loadSerial;
    runDetached(VoicePickerTasks::load(QPointer<VoicePicker>(this), &m_edits, &m_roster, serial, m_agent, m_editor));
}

std::optional<QString> VoicePicker::shownVoiceId() const
{
    if (m_editor && m_editor->draft() && !m_voices.isEmpty()) {
        if (std::optional<QString> resolved = m_editor->draft()->resolvedVoiceId(m_roster.agents(), m_voices))
            return resolved;
    }
    return m_chosen;
}

const VoiceChoice* VoicePicker::currentVoice() const
{
    const std::optional<QString> shown = shownVoiceId();
    if (!shown)
        return nullptr;
    for (const VoiceChoice& voice : m_voices) {
        if (voice.id == *shown)
            return &voice;
    }
    return nullptr;
}

std::optional<QUrl> VoicePicker::sampleURL() const
{
    const VoiceChoice* voice = currentVoice();
    if (!voice || !voice->sample || voice->sample->scheme() != u"https")
        return std::nullopt;
    return voice->sample;
}

void VoicePicker::pick(const QString& voiceId)
{
    if (m_editor && m_editor->draft()) {
        AgentDraft draft = *m_editor->draft();
        draft.voiceId = voiceId;
        m_editor->setDraft(draft);
        m_chosen = voiceId;
        refresh();
        return;
    }
    if (m_chosen == voiceId)
        return;
    const std::optional<QString> previous = m_chosen;
    m_chosen = voiceId;
    m_note.reset();
    refresh();
    runDetached(VoicePickerTasks::save(QPointer<VoicePicker>(this), &m_edits, m_agent.id, voiceId, previous));
}

void VoicePicker::pressPlay()
{
    const VoiceChoice* voice = currentVoice();
    const std::optional<QUrl> url = sampleURL();
    if (!voice || !url)
        return;
    if (m_player->playing() && *m_player->playing() == voice->id) {
        m_player->stop();
        return;
    }
    m_player->play(*url, voice->id);
}

void VoicePicker::hideEvent(QHideEvent* event)
{
    // Leaving the screen (the popover closing) stops the sample.
    if (m_player)
        m_player->stop();
    QWidget::hideEvent(event);
}

void VoicePicker::refresh()
{
    const bool gone = m_loaded && m_voices.isEmpty();
    setVisible(!gone);
    if (gone)
        return;
    m_noteLabel->setVisible(bool(m_note));
    m_noteLabel->setText(m_note.value_or(QString()));
    m_row->setVisible(!m_voices.isEmpty());
    m_loading->setVisible(m_voices.isEmpty());
    m_menu->setVoices(m_voices, shownVoiceId());
    const VoiceChoice* voice = currentVoice();
    const bool playing = voice && m_player->playing() && *m_player->playing() == voice->id;
    m_play->setPlaying(playing);
    m_play->setEnabled(bool(sampleURL()));
    if (!voice)
        m_play->setAccessibleName(tr("Play"));
    else
        m_play->setAccessibleName(playing ? tr("Stop %1").arg(voice->name) : tr("Play %1").arg(voice->name));
}

} // namespace pelmar

#include "private/moc_VoicePicker.cpp"
