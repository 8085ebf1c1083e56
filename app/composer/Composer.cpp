#include "app/composer/Composer.h"

#include "app/composer/AttachmentStrip.h"
#include "app/composer/private/Attachments.h"
#include "app/composer/private/ComposerButtons.h"
#include "app/composer/private/Dictation.h"
#include "app/composer/private/LocalAskDock.h"
#include "app/composer/PickList.h"
#include "app/composer/private/ReplyPill.h"
#include "app/state/AccountState.h"
#include "app/state/ChatControl.h"
#include "app/state/ChipDrafts.h"
#include "app/state/KeyHooks.h"
#include "app/state/NewChatState.h"
#include "app/state/OverlayFlags.h"
#include "app/state/PaneState.h"
#include "app/state/SearchState.h"
#include "app/state/SettingsState.h"
#include "app/state/SidebarLayout.h"
#include "app/ui/Announcer.h"
#include "app/ui/Controls.h"
#include "app/ui/Icons.h"
#include "app/ui/Spinner.h"
#include "app/ui/Theme.h"
#include "core/account/PhoneUpgrade.h"
#include "core/account/UsageLoad.h"
#include "core/agents/Agent.h"
#include "core/agents/Entry.h"
#include "core/transcript/TrayList.h"
#include "core/base/Clock.h"
#include "core/base/Detach.h"
#include "core/store/AppStore.h"
#include "core/transcript/ReplyPreview.h"
#include "desktop/DesktopLocalPermission.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QThreadPool>
#include <QUuid>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QTimeZone>

namespace pelmar {

namespace {

constexpr qreal composerSpacing = 6;
constexpr qreal composerNoticeHeight = 14;
constexpr qreal composerStripHeight = 54;
constexpr qreal composerLead = 48;
constexpr qreal composerBottom = 16;
constexpr qreal composerMaxField = 120;
constexpr qreal composerDockGap = 8;

// A clear area over the capsule that shows the text beam; clicks fall
// through to the composer, which gives the field the keyboard.
class ComposerCapsuleArea final : public QWidget {
public:
    explicit ComposerCapsuleArea(QWidget* parent) : QWidget(parent)
    {
        setCursor(Qt::IBeamCursor);
        setAttribute(Qt::WA_NoSystemBackground);
    }
};

} // namespace

Composer::Composer(ComposerParts parts, ChatControl& control, QString agentId, QWidget* parent)
    : QWidget(parent), m_parts(std::move(parts)), m_control(control), m_agentId(std::move(agentId))
{
    setObjectName(QStringLiteral("composer"));
    AppStore& store = m_parts.store;
    const Look& look = m_parts.basics.theme.look();
    m_picks = std::make_unique<ComposerPicks>(store, m_parts.settings);
    m_dictation = std::make_unique<Dictation>(m_parts.basics.clock, m_parts.basics.sleeper);
    if (m_agentId != newChatKey)
        m_threadRoot = store.openThread(m_agentId);
    // What became of the messages sent from here is told to a screen reader.
    connect(&store, &AppStore::outboxChanged, this, [this](const QString& chatId) {
        if (chatId == m_agentId)
            followSends();
    });
    if (const Agent* agent = store.agent(m_agentId))
        m_name = agent->name;
    if (const Agent* agent = store.agent(m_agentId))
        m_running = agent->isRunningTurn;

    m_capsule = new ComposerCapsuleArea(this);
    m_field = new MessageField(look, &store, this);
    m_handle.setView(m_field);
    m_strip = new AttachmentStrip(look, this);
    m_strip->hide();
    m_attach = new AttachButton(look, this);
    m_send = new SendButton(look, this);
    m_mic = new MicButton(look, this);
    // Tab goes as the row reads: the attach button, the field, then send
    // and the microphone.
    setTabOrder(m_attach, m_field);
    setTabOrder(m_field, m_send);
    setTabOrder(m_send, m_mic);
    m_recording = new RecordingChip(*m_dictation, look, this);
    m_spinner = new Spinner(this);
    m_spinner->setAccessibleName(tr("Transcribing voice input…"));
    m_dock = new QWidget(this);
    m_dock->hide();
    m_planCard = new PlanNoticeCard(m_dock);
    m_planCard->hide();

    m_field->onSend = [this] { submit(); };
    m_field->onEscape = [this] { return handleEscape(); };
    m_field->onTrigger = [this](const std::optional<PickRequest>& request) {
        m_picks->handleTrigger(request, m_agentId);
    };
    m_field->onListKey = [this](ListKey key) { return m_picks->handleListKey(key, m_agentId, pickTarget()); };
    m_field->onFiles = [this](const QList<IncomingFile>& files) { m_control.stage(files); };
    connect(m_field, &MessageField::edited, this, &Composer::onEdited);
    connect(m_field, &MessageField::heightChanged, this, [this](qreal h) {
        m_fieldHeight = h;
        relayout();
    });

    connect(m_strip, &AttachmentStrip::removeRequested, &m_control, &ChatControl::unstage);
    connect(m_attach, &QAbstractButton::clicked, this, [this] {
        QPointer<Composer> self(this);
        Attachments::showMenu(
            m_attach,
            [self] {
                if (!self)
                    return;
                // No system photo picker here: an open panel for pictures and
                // films, whose picks become "Photo n" files.
                auto* dialog = new QFileDialog(self->window(), tr("Photo or Video"), QDir::homePath());
                dialog->setAttribute(Qt::WA_DeleteOnClose);
                dialog->setFileMode(QFileDialog::ExistingFiles);
                dialog->setMimeTypeFilters({QStringLiteral("image/*"), QStringLiteral("video/*")});
                // Qt's own dialog tells only its files; the platform's both.
                QObject::connect(dialog, &QFileDialog::filesSelected, dialog, [self](const QStringList& paths) {
                    if (!self)
                        return;
                    QList<QUrl> urls;
                    for (const QString& path : paths)
                        urls.append(QUrl::fromLocalFile(path));
                    QPointer<ChatControl> control(&self->m_control);
                    QThreadPool::globalInstance()->start([control, urls] {
                        QList<IncomingFile> files = Attachments::readPhotos(urls);
                        QMetaObject::invokeMethod(
                            QCoreApplication::instance(),
                            [control, files = std::move(files)] {
                                if (control)
                                    control->stage(files);
                            },
                            Qt::QueuedConnection);
                    });
                });
                dialog->open();
            },
            [self] {
                if (self)
                    self->m_control.openFilePanel(self);
            });
    });
    connect(m_send, &QAbstractButton::clicked, this, &Composer::submit);
    connect(m_mic, &QAbstractButton::clicked, this, [this] { m_dictation->start(m_parts.store); });
    connect(m_recording, &QAbstractButton::clicked, this, [this] {
        runDetached(m_dictation->stop(m_parts.store));
    });
    connect(m_planCard, &PlanNoticeCard::actionClicked, this,
            [this] { m_parts.settingsState.open(SettingsState::Page::usage); });
    connect(m_planCard, &PlanNoticeCard::closeClicked, this, [this] {
        const std::optional<PlanNotice> notice = planNotice();
        if (!notice || !notice->key)
            return;
        m_parts.account.closeNearLimit(*notice->key);
        refreshDock();
    });

    connect(&control, &ChatControl::stagedChanged, this, &Composer::refresh);
    connect(&control, &ChatControl::attachNoticeChanged, this, &Composer::refresh);
    connect(&control, &ChatControl::replyChanged, this, &Composer::refresh);
    connect(&control, &ChatControl::focusCountChanged, m_field, &MessageField::takeFocusSoon);
    connect(m_dictation.get(), &Dictation::phaseChanged, this, &Composer::refresh);
    connect(m_dictation.get(), &Dictation::errorChanged, this, &Composer::refresh);
    connect(&store, &AppStore::composerNoticeChanged, this, &Composer::refresh);
    connect(&store, &AppStore::sendingPausedChanged, this, &Composer::refresh);
    connect(&store, &AppStore::usageChanged, this, &Composer::refreshDock);
    connect(&store, &AppStore::trayListChanged, this, &Composer::refreshDock);
    connect(&store, &AppStore::localAskChanged, this, [this](const QString& chatId) {
        if (chatId == m_agentId)
            refreshDock();
    });
    connect(&store, &AppStore::canceledDraftChanged, this, [this] {
        if (m_restored)
            takeCanceledDraft();
    });
    connect(&m_control, &ChatControl::chatThreadChanged, this, [this] {
        if (m_agentId == newChatKey)
            return;
        m_threadRoot = m_parts.store.openThread(m_agentId);
        m_field->takeFocusSoon();
        takeCanceledDraft();
    });
    connect(&m_control, &ChatControl::chatAgentChanged, this, [this] {
        const Agent* agent = m_parts.store.agent(m_agentId);
        if (agent && m_name != agent->name)
            setName(agent->name);
        // The usage figures follow each finished turn.
        const bool running = agent && agent->isRunningTurn;
        if (m_running && !running)
            runDetached(m_parts.store.refreshUsageIfStale(m_parts.basics.clock.now()));
        m_running = running;
    });
    connect(m_picks.get(), &ComposerPicks::requestChanged, this, &Composer::refreshPickList);
    connect(m_picks.get(), &ComposerPicks::selectedChanged, this, &Composer::refreshPickList);
    connect(m_picks.get(), &ComposerPicks::listsChanged, this, &Composer::refreshPickList);
    connect(m_picks.get(), &ComposerPicks::flagsChanged, this, &Composer::refreshPickList);
    connect(&m_parts.basics.theme, &Theme::lookChanged, this, &Composer::applyLook);

    // The window's key handling asks these of whichever field has the focus.
    KeyHooks& hooks = m_parts.keys;
    hooks.isComposerField = [](QWidget* focus) { return qobject_cast<MessageField*>(focus) != nullptr; };
    hooks.composerEditingKey = [](QWidget* field, QKeyEvent& event) {
        auto* view = qobject_cast<FieldTextView*>(field);
        return view && view->handleKeyEquivalent(event);
    };
    hooks.soleComposerField = [](QWidget* window) -> QWidget* { return FieldTextView::onlyField(window); };

    m_field->wantsFocus = m_takesKeys;
    refresh();
    refreshDock();
}

Composer::~Composer()
{
    if (m_pickList)
        delete m_pickList.data();
}

void Composer::setName(const QString& name)
{
    if (m_name == name)
        return;
    m_name = name;
    refresh();
}

void Composer::setTakesKeys(bool takes)
{
    m_takesKeys = takes;
    m_field->wantsFocus = takes;
}

// --- Derived values ---------------------------------------------------------

QList<Composer::NoticeLine> Composer::noticeLines() const
{
    QList<NoticeLine> lines;
    const std::optional<ComposerNotice>& notice = m_parts.store.composerNotice();
    if (notice && notice->agentId == m_agentId)
        lines.append({notice->text, true});
    if (m_dictation->error())
        lines.append({*m_dictation->error(), true});
    if (m_control.attachNotice())
        lines.append({*m_control.attachNotice(), false});
    // Two lines of the same text and kind are one.
    QList<NoticeLine> unique;
    for (const NoticeLine& line : lines) {
        if (std::none_of(unique.cbegin(), unique.cend(), [&](const NoticeLine& l) { return l.id() == line.id(); }))
            unique.append(line);
    }
    return unique;
}

QString Composer::placeholder() const
{
    switch (m_dictation->phase()) {
    case Dictation::Phase::Asking:
    case Dictation::Phase::Recording:
        return tr("Listening…");
    case Dictation::Phase::Transcribing:
        return tr("Transcribing…");
    case Dictation::Phase::Idle:
        break;
    }
    if (m_control.reply())
        return m_control.reply()->placeholder;
    if (!m_control.staged().isEmpty())
        return tr("Add a message, or hit send.");
    return tr("Message %1").arg(m_name);
}

std::optional<Composer::PlanNotice> Composer::planNotice() const
{
    const AppStore& store = m_parts.store;
    bool payment = false;
    for (const Tray& tray : store.trayList().errorTrays(m_agentId)) {
        if (PhoneUpgrade::isCreditsTray(tray)) {
            payment = true;
            break;
        }
    }
    const std::optional<UsageSummary>& summary = store.usage().summary();
    const double now = double(m_parts.basics.clock.now().toMSecsSinceEpoch());
    const QString zone = QString::fromUtf8(QTimeZone::systemTimeZoneId());
    if (const std::optional<PhoneUpgrade::Words> words = PhoneUpgrade::creditsNotice(summary, payment, now, zone))
        return PlanNotice{words->title, words->body, words->action, std::nullopt};
    if (const std::optional<PhoneUpgrade::Approaching> near = PhoneUpgrade::approaching(summary, now, zone)) {
        if (!m_parts.account.nearLimitClosed(near->key))
            return PlanNotice{near->words.title, near->words.body, near->words.action, near->key};
    }
    return std::nullopt;
}

bool Composer::hasDock() const
{
    if (planNotice())
        return true;
    return m_agentId != newChatKey && m_parts.store.localAsk(m_agentId).has_value();
}

bool Composer::canSend() const
{
    return !ComposerDocument::trimmed(m_text).isEmpty() || !m_control.staged().isEmpty();
}

qreal Composer::sidePadding() const
{
    const qreal room = width() / m_parts.basics.theme.look().scale;
    return std::max((room - maxContentWidth) * 0.5, 16.0);
}

qreal Composer::capsuleHeight() const
{
    return std::max<qreal>(40, std::min(m_fieldHeight, composerMaxField) + 20);
}

qreal Composer::stackHeight() const
{
    QList<qreal> items;
    for (qsizetype i = 0; i < noticeLines().size(); ++i)
        items.append(composerNoticeHeight);
    if (!m_control.staged().isEmpty())
        items.append(composerStripHeight);
    if (m_replyPill && m_control.reply())
        items.append(m_replyPill->sizeHint().height() / m_parts.basics.theme.look().scale);
    items.append(capsuleHeight());
    qreal total = 0;
    for (const qreal h : items)
        total += h;
    return total + composerSpacing * (items.size() - 1);
}

qreal Composer::reportedHeight() const
{
    qreal h = stackHeight();
    if (hasDock() && m_dock->isVisibleTo(this))
        h += m_dock->height() / m_parts.basics.theme.look().scale + composerDockGap;
    return h;
}

QSize Composer::sizeHint() const
{
    const Look& look = m_parts.basics.theme.look();
    const qreal stack = stackHeight();
    const qreal tall = std::max(reportedHeight() + composerBottom, std::min(stack, 160.0) + 28);
    return {look.px(400), look.px(tall)};
}

// --- Drafts and submit ------------------------------------------------------

void Composer::onEdited(const QString& text, const QList<ComposerChip>& chips)
{
    const bool textChanged = text != m_text;
    m_text = text;
    m_chips = chips;
    if (textChanged)
        m_parts.store.saveDraft(text, m_agentId);
    if (!chips.isEmpty())
        m_parts.chipDrafts.keep(m_agentId, text, chips);
    else
        m_parts.chipDrafts.forget(m_agentId);
    // What typing can change: the placeholder, send or microphone, and the
    // place of what they move. The field repaints its changed lines itself;
    // a repaint of the whole composer would paint the field again in full.
    m_field->setPlaceholder(placeholder());
    refreshTrailing();
    relayout();
}

void Composer::restoreDraft()
{
    m_restored = true;
    m_text = m_parts.store.draft(m_agentId);
    m_chips = m_parts.chipDrafts.chipsFor(m_agentId, m_text);
    m_field->setContent(m_text, m_chips);
    takeCanceledDraft();
    refresh();
}

void Composer::takeCanceledDraft()
{
    AppStore& store = m_parts.store;
    const std::optional<CanceledDraft> draft = store.canceledDraft();
    if (!draft)
        return;
    const QString scope = AppStore::composerScope(m_agentId, m_threadRoot);
    if (draft->scope != scope)
        return;
    store.clearCanceledDraft(draft->id);
    if (!m_text.isEmpty() || !m_control.staged().isEmpty())
        return;
    if (const std::optional<ComposerDocument::Content> parsed = ComposerDocument::parse(draft->richText)) {
        m_text = parsed->text;
        m_chips = parsed->chips;
    } else {
        m_text = draft->text;
        m_chips = {};
    }
    m_field->setContent(m_text, m_chips);
    store.saveDraft(m_text, m_agentId);
    if (!m_chips.isEmpty())
        m_parts.chipDrafts.keep(m_agentId, m_text, m_chips);
    QList<StagedFile> staged;
    for (const OutgoingFile& file : draft->files)
        staged.append(StagedFile{QUuid::createUuid().toString(QUuid::WithoutBraces), file.name, file.data});
    m_control.setStaged(staged);
    if (draft->replyTo) {
        const QList<Entry> entries = store.transcript(m_agentId);
        const Entry* entry = nullptr;
        for (const Entry& candidate : entries) {
            if (candidate.id == *draft->replyTo) {
                entry = &candidate;
                break;
            }
        }
        m_control.setReply(ChatControl::Reply{*draft->replyTo, Chat::replyLine(entry, 72), Chat::replyPlaceholder(entry)});
    }
    m_control.requestFocus();
    refresh();
}

void Composer::submit()
{
    AppStore& store = m_parts.store;
    if (store.sendingPaused())
        return;
    // What an input method is composing belongs to the message.
    m_field->finishComposing();
    const QString t = ComposerDocument::trimmed(m_text);
    const QList<StagedFile> staged = m_control.staged();
    if (t.isEmpty() && staged.isEmpty())
        return;
    if (onSubmit) {
        if (onSubmit(t, staged))
            resetAfterSend(t);
        return;
    }
    QList<OutgoingFile> files;
    for (const StagedFile& file : staged)
        files.append(OutgoingFile{file.name, file.data});
    const std::optional<QString> rich = m_chips.isEmpty() ? std::nullopt : ComposerDocument::richText(m_text, m_chips);
    const std::optional<QString> replyTo = m_control.reply() ? std::optional<QString>(m_control.reply()->id) : m_threadRoot;
    const bool thread = m_threadRoot.has_value();
    // Only a queued message resets the composer: without a backend nothing
    // was queued, and the text, chips, files and reply stay.
    // Followed from before it is queued: a refusal may come at once.
    const QString nonce = AppStore::newClientNonce();
    m_onTheirWay.insert(nonce);
    if (!store.sendMessage(t, m_agentId, files, replyTo, thread, rich, nonce)) {
        m_onTheirWay.remove(nonce);
        return;
    }
    m_control.setReply(std::nullopt);
    resetAfterSend(t);
    NewChatState& newChat = m_parts.newChat;
    if (newChat.isOpen() && newChat.draftAgentId(m_parts.basics.window) == m_agentId)
        newChat.close();
}

void Composer::followSends()
{
    if (m_onTheirWay.isEmpty())
        return;
    const QList<Outgoing> queue = m_parts.store.outbox(m_agentId);
    for (auto it = m_onTheirWay.begin(); it != m_onTheirWay.end();) {
        const auto found = std::find_if(queue.cbegin(), queue.cend(),
                                        [&](const Outgoing& message) { return message.id == *it; });
        // Taken back for editing, or gone without word: nothing to tell.
        if (found == queue.cend()) {
            it = m_onTheirWay.erase(it);
            continue;
        }
        switch (found->state) {
        case Outgoing::State::sent:
        case Outgoing::State::withServer:
            Announcer::say(this, tr("Message sent"));
            it = m_onTheirWay.erase(it);
            break;
        case Outgoing::State::failed:
            Announcer::say(this, tr("Message not sent"));
            it = m_onTheirWay.erase(it);
            break;
        case Outgoing::State::queued:
        case Outgoing::State::sending:
            ++it;
            break;
        }
    }
}

void Composer::resetAfterSend(const QString& sent)
{
    if (m_dictation->phase() != Dictation::Phase::Idle)
        m_dictation->cancel();
    m_text.clear();
    m_chips.clear();
    m_control.setStaged({});
    m_picks->reset();
    m_parts.store.saveDraft(QString(), m_agentId);
    m_parts.chipDrafts.forget(m_agentId);
    m_field->setContent(QString(), {});
    m_handle.clearAfterSend(sent, m_parts.basics.sleeper);
    refresh();
}

bool Composer::handleEscape()
{
    if (m_dictation->phase() != Dictation::Phase::Idle) {
        m_dictation->cancel();
        return true;
    }
    if (m_control.reply()) {
        m_control.setReply(std::nullopt);
        return true;
    }
    if (m_parts.newChat.isOpen()) {
        m_parts.newChat.close();
        return true;
    }
    if (m_parts.pane.isVisible()) {
        m_parts.pane.close(m_parts.layout);
        return true;
    }
    return false;
}

PickTarget Composer::pickTarget()
{
    QPointer<Composer> self(this);
    return PickTarget{[self](const ComposerChip::Node& node, PickRange range) {
                          if (self)
                              self->m_handle.insertChip(node, range);
                      },
                      [self](const QString& text, PickRange range) {
                          if (self)
                              self->m_handle.insertText(text, range);
                      },
                      [self](const QString& id) {
                          if (self)
                              self->m_parts.search.runCommand(id, self->m_parts.sidebar);
                      }};
}

// --- Showing ----------------------------------------------------------------

void Composer::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (event->spontaneous())
        return;
    m_dictation->onWords = [this](const QString& words) { m_handle.insertWords(words); };
    if (!m_restored)
        restoreDraft();
    startTasks();
}

void Composer::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    if (event->spontaneous())
        return;
    m_dictation->cancel();
    if (m_pickList)
        m_pickList->hide();
}

void Composer::startTasks()
{
    AppStore& store = m_parts.store;
    if (m_agentId != newChatKey)
        runDetached(m_picks->loadWorkflows(m_agentId));
    runDetached(store.refreshUsageIfStale(m_parts.basics.clock.now()));
}

void Composer::refresh()
{
    const Look& look = m_parts.basics.theme.look();
    m_field->setPlaceholder(placeholder());
    m_strip->setFiles(m_control.staged());
    m_strip->setVisible(!m_control.staged().isEmpty());
    m_attach->setFull(m_control.staged().size() > 5);
    m_send->setPaused(m_parts.store.sendingPaused());
    Q_UNUSED(look);
    refreshReply();
    refreshTrailing();
    relayout();
    update();
}

void Composer::refreshReply()
{
    const std::optional<ChatControl::Reply>& reply = m_control.reply();
    auto* pill = static_cast<ReplyPill*>(m_replyPill);
    if (!reply) {
        delete pill;
        m_replyPill = nullptr;
        return;
    }
    if (pill) {
        pill->setReply(*reply);
        return;
    }
    QPointer<ChatControl> control(&m_control);
    pill = new ReplyPill(m_parts.basics.theme, *reply, [control] {
        if (control)
            control->setReply(std::nullopt);
    }, this);
    m_replyPill = pill;
    pill->show();
}

void Composer::refreshTrailing()
{
    const Dictation::Phase phase = m_dictation->phase();
    const bool recording = phase == Dictation::Phase::Asking || phase == Dictation::Phase::Recording;
    const bool transcribing = phase == Dictation::Phase::Transcribing;
    const bool idle = phase == Dictation::Phase::Idle;
    m_recording->setVisible(recording);
    m_spinner->setVisible(transcribing);
    m_send->setVisible(idle && canSend());
    m_mic->setVisible(idle && !canSend());
}

void Composer::refreshDock()
{
    const Look& look = m_parts.basics.theme.look();
    const std::optional<PlanNotice> notice = planNotice();
    if (notice) {
        m_planCard->setNotice(*notice, look);
        m_planCard->show();
    } else {
        m_planCard->hide();
    }
    std::optional<LocalAsk> ask;
    if (m_agentId != newChatKey)
        ask = m_parts.store.localAsk(m_agentId);
    if (m_askDock && (!ask || m_askDock->ask().entryId != ask->entryId)) {
        delete m_askDock;
        m_askDock = nullptr;
    }
    if (ask && !m_askDock) {
        m_askDock = new LocalAskDock(*ask, m_agentId, look.dark, look.danger(), m_parts.store,
                                     DesktopLocalPermission::shared(), m_dock);
        m_askDock->setShownCount(&m_parts.basics.flags.localAskDocks);
        connect(m_askDock, &LocalAskDock::composerFocusRequested, m_field, &MessageField::takeFocusSoon);
        QPointer<Composer> self(this);
        m_askDock->setEscapeTaken([self] { return self && self->m_parts.dockEscapeTaken(); });
        m_askDock->show();
    }
    m_dock->setVisible(notice.has_value() || m_askDock);
    relayout();
}

void Composer::refreshPickList()
{
    const std::optional<PickRequest>& request = m_picks->request();
    const Look& look = m_parts.basics.theme.look();
    QList<PickRow> rows;
    std::optional<QString> empty;
    if (request) {
        rows = m_picks->rows(m_agentId);
        if (rows.isEmpty())
            empty = m_picks->emptyText(m_agentId);
    }
    if (!request || (rows.isEmpty() && !empty) || !isVisible()) {
        if (m_pickList)
            m_pickList->hide();
        return;
    }
    QWidget* host = window();
    if (!m_pickList || m_pickList->parentWidget() != host) {
        delete m_pickList.data();
        m_pickList = new PickList(look, &m_parts.store, host);
        connect(m_pickList, &PickList::hovered, m_picks.get(), &ComposerPicks::hover);
        connect(m_pickList, &PickList::chosen, this,
                [this](const PickRow& row) { m_picks->choose(row, pickTarget()); });
    }
    m_pickList->setLook(look);
    m_pickList->setContent(request->kind, rows, empty, m_picks->selected());
    m_pickList->resize(m_pickList->sizeHint());
    // Its left edge follows the trigger but stays within the composer; its
    // bottom sits 4 points above the trigger's line.
    const qreal scale = look.scale;
    const qreal pad = sidePadding();
    const qreal contentWidth = width() / scale - 2 * pad;
    const QRectF anchor(request->anchor.x() / scale, request->anchor.y() / scale, request->anchor.width() / scale,
                        request->anchor.height() / scale);
    const QPointF origin = pickListOrigin(anchor, contentWidth, request->kind);
    const qreal rowTop = (height() / scale) - composerBottom - capsuleHeight();
    const QPoint bottomLeft = mapTo(host, QPoint(look.px(pad + origin.x()), look.px(rowTop + origin.y())));
    m_pickList->move(bottomLeft.x(), bottomLeft.y() - m_pickList->height());
    m_pickList->show();
    m_pickList->raise();
}

QPointF Composer::pickListOrigin(const QRectF& anchor, qreal contentWidth, PickRequest::Kind kind)
{
    const qreal listWidth = kind == PickRequest::Kind::Emoji ? 320 : 360;
    return {64 + std::max(0.0, std::min(anchor.left(), contentWidth + 16 - 64 - listWidth)), anchor.top() + 10 - 4};
}

void Composer::applyLook()
{
    const Look& look = m_parts.basics.theme.look();
    m_field->setLook(look);
    m_strip->setLook(look);
    m_attach->setLook(look);
    m_send->setLook(look);
    m_mic->setLook(look);
    m_recording->setLook(look);
    if (m_pickList)
        m_pickList->setLook(look);
    refreshDock();
    refresh();
}

void Composer::relayout()
{
    const Look& look = m_parts.basics.theme.look();
    const qreal scale = look.scale;
    const qreal pad = sidePadding();
    const qreal contentWidth = std::max<qreal>(0, width() / scale - 2 * pad);
    const qreal stack = stackHeight();
    const qreal bottom = height() / scale - composerBottom;
    const qreal top = bottom - stack;
    const auto px = [&](qreal points) { return look.px(points); };

    qreal y = top + noticeLines().size() * (composerNoticeHeight + composerSpacing);
    if (!m_control.staged().isEmpty()) {
        m_strip->setGeometry(px(pad + composerLead), px(y), px(contentWidth - composerLead), px(composerStripHeight));
        y += composerStripHeight + composerSpacing;
    }
    if (m_replyPill && m_control.reply()) {
        const qreal h = m_replyPill->sizeHint().height() / scale;
        m_replyPill->setGeometry(px(pad + composerLead), px(y), px(contentWidth - composerLead), px(h));
        y += h + composerSpacing;
    }
    const qreal capsule = capsuleHeight();
    const QRectF capsuleRect(pad + composerLead, bottom - capsule, contentWidth - composerLead, capsule);
    m_attach->move(px(pad), px(bottom - 40));
    m_capsule->setGeometry(px(capsuleRect.x()), px(capsuleRect.y()), px(capsuleRect.width()), px(capsule));
    // Lowering repaints the whole capsule, field and all: only when
    // something went under it.
    if (children().constFirst() != m_capsule)
        m_capsule->lower();

    // The trailing control, 2 points in from the capsule's right and bottom.
    QWidget* trailing = m_recording->isVisibleTo(this) ? static_cast<QWidget*>(m_recording)
                      : m_spinner->isVisibleTo(this)   ? static_cast<QWidget*>(m_spinner)
                      : m_send->isVisibleTo(this)      ? static_cast<QWidget*>(m_send)
                                                        : static_cast<QWidget*>(m_mic);
    const qreal right = capsuleRect.right() - 2;
    const qreal lower = capsuleRect.bottom() - 2;
    qreal trailingWidth = 36;
    for (QWidget* control : {static_cast<QWidget*>(m_send), static_cast<QWidget*>(m_mic)})
        control->move(px(right - 36), px(lower - 36));
    m_spinner->setGeometry(px(right - 36 + 10), px(lower - 36 + 10), px(16), px(16));
    const qreal chipWidth = m_recording->width() / scale;
    m_recording->move(px(right - 2 - chipWidth), px(lower - 4 - 28));
    if (trailing == m_recording)
        trailingWidth = chipWidth + 2;
    const qreal fieldHeight = std::min(m_fieldHeight, composerMaxField);
    m_field->setGeometry(px(capsuleRect.x() + 16), px(capsuleRect.y() + 10),
                         px(std::max<qreal>(0, capsuleRect.width() - 16 - 4 - trailingWidth - 2)), px(fieldHeight));

    if (m_dock->isVisibleTo(this)) {
        const int w = px(contentWidth);
        int dockHeight = 0;
        QList<QWidget*> parts;
        if (m_planCard->isVisibleTo(m_dock))
            parts.append(m_planCard);
        if (m_askDock)
            parts.append(m_askDock);
        for (QWidget* part : parts) {
            const int h = part->hasHeightForWidth() ? part->heightForWidth(w) : part->sizeHint().height();
            part->setGeometry(0, dockHeight, w, h);
            dockHeight += h + px(composerDockGap);
        }
        dockHeight = std::max(0, dockHeight - px(composerDockGap));
        m_dock->setGeometry(px(pad), px(top - composerDockGap) - dockHeight, w, dockHeight);
    }

    const qreal reported = reportedHeight();
    if (std::abs(reported - m_lastReported) > 0.01) {
        m_lastReported = reported;
        Q_EMIT reportedHeightChanged();
    }
    if (sizeHint().height() != height()) {
        updateGeometry();
        // The chat pane watches its composer for this to lay it out again.
        QCoreApplication::postEvent(this, new QEvent(QEvent::LayoutRequest));
    }
    if (m_pickList && m_pickList->isVisible())
        refreshPickList();
}

void Composer::resizeEvent(QResizeEvent*)
{
    relayout();
}

void Composer::mousePressEvent(QMouseEvent* event)
{
    if (m_capsule->geometry().contains(event->position().toPoint())) {
        m_field->setFocus(Qt::MouseFocusReason);
        event->accept();
        return;
    }
    event->ignore();
}

void Composer::paintEvent(QPaintEvent*)
{
    const Look& look = m_parts.basics.theme.look();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal scale = look.scale;
    const qreal stack = stackHeight();
    // The transcript fades out behind the composer.
    const qreal fade = look.pt(std::min(stack, 160.0) + 28);
    const QRectF band(0, height() - fade, width(), fade);
    QLinearGradient gradient(band.topLeft(), band.bottomLeft());
    const QColor ground = look.ground();
    gradient.setColorAt(0, Look::withAlpha(ground, 0));
    gradient.setColorAt(0.6, Look::withAlpha(ground, 0.85));
    gradient.setColorAt(1, ground);
    painter.fillRect(band, gradient);

    const qreal pad = sidePadding();
    const qreal bottom = height() / scale - composerBottom;
    const qreal top = bottom - stack;
    // The notice lines, lined up with the field's text.
    qreal y = top;
    const QFont font = look.font(11);
    painter.setFont(font);
    const qreal lineWidth = width() / scale - 2 * pad - 64;
    for (const NoticeLine& line : noticeLines()) {
        painter.setPen(line.isError ? look.danger() : look.ink(0.4));
        const QRectF rect(look.pt(pad + 64), look.pt(y), look.pt(lineWidth), look.pt(composerNoticeHeight));
        painter.drawText(rect, Qt::AlignLeft | Qt::AlignVCenter,
                         QFontMetricsF(font).elidedText(line.text, Qt::ElideRight, rect.width()));
        y += composerNoticeHeight + composerSpacing;
    }
    // The field's capsule.
    const QRectF capsule(m_capsule->geometry());
    QPainterPath shape;
    shape.addRoundedRect(capsule.adjusted(0.5, 0.5, -0.5, -0.5), look.pt(20), look.pt(20));
    paintGlassSurface(painter, shape, look);
}

// --- PlanNoticeCard -----------------------------------------------------------

PlanNoticeCard::PlanNoticeCard(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("planNotice"));
    auto* action = new QPushButton(this);
    action->setCursor(Qt::PointingHandCursor);
    action->setFocusPolicy(Qt::NoFocus);
    m_actionButton = action;
    auto* close = new HandButton(this);
    close->setToolTip(tr("Close"));
    close->setAccessibleName(tr("Close"));
    close->setFocusPolicy(Qt::NoFocus);
    m_closeButton = close;
    connect(m_actionButton, &QAbstractButton::clicked, this, &PlanNoticeCard::actionClicked);
    connect(m_closeButton, &QAbstractButton::clicked, this, &PlanNoticeCard::closeClicked);
}

void PlanNoticeCard::setNotice(const Composer::PlanNotice& notice, const Look& look)
{
    m_notice = notice;
    m_look = look;
    m_actionButton->setText(notice.action.value_or(QString()));
    m_actionButton->setVisible(notice.action.has_value());
    m_actionButton->setFont(look.font(12, QFont::Medium));
    m_actionButton->setStyleSheet(QStringLiteral("QPushButton { color: white; background: %1; border: none;"
                                                 " border-radius: %2px; padding: %3px %4px; }")
                                      .arg(look.accentFill().name())
                                      .arg(look.px(7))
                                      .arg(look.px(4))
                                      .arg(look.px(10)));
    m_closeButton->setVisible(notice.key.has_value());
    m_closeButton->setFixedSize(look.px(20), look.px(20));
    place();
    updateGeometry();
    update();
}

int PlanNoticeCard::heightForWidth(int width) const
{
    const Look& look = m_look;
    const int pad = look.px(12);
    const int textWidth = std::max(1, width - 2 * pad - (m_notice.key ? look.px(24) : 0));
    const QFontMetrics title(look.font(13, QFont::DemiBold));
    const QFontMetrics body(look.font(12));
    int h = pad + title.height() + look.px(2)
        + body.boundingRect(QRect(0, 0, textWidth, 10000), Qt::TextWordWrap, m_notice.body).height();
    if (m_notice.action)
        h += look.px(8) + m_actionButton->sizeHint().height();
    return h + pad;
}

void PlanNoticeCard::resizeEvent(QResizeEvent*)
{
    place();
}

void PlanNoticeCard::place()
{
    const int pad = m_look.px(12);
    m_closeButton->move(width() - pad - m_closeButton->width() + m_look.px(4), pad - m_look.px(2));
    const QSize action = m_actionButton->sizeHint();
    m_actionButton->setGeometry(pad, height() - pad - action.height(), action.width(), action.height());
}

void PlanNoticeCard::paintEvent(QPaintEvent*)
{
    const Look& look = m_look;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), look.pt(14), look.pt(14));
    paintGlassSurface(painter, shape, look);
    const int pad = look.px(12);
    const int textWidth = std::max(1, width() - 2 * pad - (m_notice.key ? look.px(24) : 0));
    const QFont titleFont = look.font(13, QFont::DemiBold);
    painter.setFont(titleFont);
    painter.setPen(look.ink());
    const int titleHeight = QFontMetrics(titleFont).height();
    painter.drawText(QRect(pad, pad, textWidth, titleHeight), Qt::AlignLeft | Qt::AlignVCenter,
                     QFontMetrics(titleFont).elidedText(m_notice.title, Qt::ElideRight, textWidth));
    painter.setFont(look.font(12));
    painter.setPen(look.ink(0.7));
    painter.drawText(QRect(pad, pad + titleHeight + look.px(2), textWidth, height()), Qt::TextWordWrap | Qt::AlignTop,
                     m_notice.body);
    if (m_notice.key) {
        const QRectF mark(QRectF(m_closeButton->geometry()).adjusted(look.pt(5), look.pt(5), -look.pt(5), -look.pt(5)));
        Icons::paint(painter, mark, u"xmark", look.ink(0.5));
    }
}

} // namespace pelmar

#include "moc_Composer.cpp"
