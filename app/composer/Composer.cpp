// The composer: its controls and what they are wired to, the values it
// derives from the chat and the store, and what it shows as they change.

#include "app/composer/Composer.h"

#include "app/composer/AttachmentStrip.h"
#include "app/composer/private/Attachments.h"
#include "app/composer/private/ComposerButtons.h"
#include "app/composer/private/ComposerMetrics.h"
#include "app/composer/private/Dictation.h"
#include "app/composer/private/LocalAskDock.h"
#include "app/composer/PickList.h"
#include "app/composer/private/ReplyPill.h"
#include "app/state/AccountState.h"
#include "app/state/ChatControl.h"
#include "app/state/KeyHooks.h"
#include "app/state/OverlayFlags.h"
#include "app/state/SettingsState.h"
#include "app/ui/FocusRing.h"
#include "app/ui/Spinner.h"
#include "app/ui/Theme.h"
#include "core/account/PhoneUpgrade.h"
#include "core/account/UsageLoad.h"
#include "core/agents/Agent.h"
#include "core/transcript/TrayList.h"
#include "core/base/Clock.h"
#include "core/base/Detach.h"
#include "core/store/AccountStore.h"
#include "core/store/AgentRoster.h"
#include "core/store/ChatBook.h"
#include "core/store/ServiceLink.h"
#include "core/store/SidebarStore.h"
#include "desktop/DesktopLocalPermission.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QHideEvent>
#include <QShowEvent>
#include <QThreadPool>
#include <QTimeZone>

#include <algorithm>

namespace pelmar {

namespace {

// A clear area over the capsule that shows the text beam; clicks fall
// through to the composer, which gives the field the keyboard.
class ComposerCapsuleArea final : public QWidget {
public:
    // QWidget's own mouse handlers ignore presses, so a click here travels on to the parent
    // widget. The area keeps no state and needs no handler of its own.
    explicit ComposerCapsuleArea(QWidget* parent) : QWidget(parent)
    {
        setCursor(Qt::IBeamCursor);
        setAttribute(Qt::WA_NoSystemBackground);
    }
};

} // namespace

// Builds the children, wires them, then fills them once. The picks and dictation objects come
// first because the lambdas, connections and first refresh below dereference them. After the
// initialiser list `parts` has been moved from, so the body reads m_parts. `control` is held by
// reference and has to outlive the composer.
Composer::Composer(ComposerParts parts, ChatControl& control, QString agentId, QWidget* parent)
    : QWidget(parent), m_parts(std::move(parts)), m_control(control), m_agentId(std::move(agentId))
{
    setObjectName(QStringLiteral("composer"));
    ChatBook& chats = m_parts.chats;
    const Look& look = m_parts.basics.theme.look();
    m_picks = std::make_unique<ComposerPicks>(m_parts.store, m_parts.settings);
    m_dictation = std::make_unique<Dictation>(m_parts.basics.clock, m_parts.basics.sleeper);
    // The new-chat pane has no chat behind it yet, so its thread root stays empty.
    if (m_agentId != newChatKey)
        m_threadRoot = chats.openThread(m_agentId);
    // What became of the messages sent from here is told to a screen reader.
    chats.onOutboxChanged(this, [this](const QString& chatId) {
        // The callback is told which chat's outbox changed, and other chats' changes are dropped
        // here.
        if (chatId == m_agentId)
            followSends();
    });
    if (const Agent* agent = m_parts.roster.agent(m_agentId))
        m_name = agent->name;
    // Seeded from the roster so that the first chatAgentChanged is compared with the real state.
    // Starting from false, a turn already running now could end without its end being noticed.
    if (const Agent* agent = m_parts.roster.agent(m_agentId))
        m_running = agent->isRunningTurn;

    // Created before the field and the buttons: Qt stacks later siblings on top, so they stay
    // above this area and get their own clicks.
    m_capsule = new ComposerCapsuleArea(this);
    m_field = new MessageField(look, &m_parts.roster, this);
    FocusRing::ringAround(m_field, m_capsule, 20);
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
    // The casts give the braced list one element type, which the loop needs to deduce it.
    for (ComposerRoundButton* button : {static_cast<ComposerRoundButton*>(m_attach),
                                        static_cast<ComposerRoundButton*>(m_send),
                                        static_cast<ComposerRoundButton*>(m_mic)})
        button->setTypingTarget(m_field);
    m_recording = new RecordingChip(*m_dictation, look, this);
    m_spinner = new Spinner(this);
    m_spinner->setAccessibleName(tr("Transcribing voice input…"));
    // The dock starts hidden, and refreshDock() decides whether it shows. The plan card is made
    // once and reused, while the local-ask dock is built per request.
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
    // The files are not shown from here. Staging them makes the control emit stagedChanged, and
    // refresh() then hands the new list to the strip.
    m_field->onFiles = [this](const QList<IncomingFile>& files) { m_control.stage(files); };
    connect(m_field, &MessageField::edited, this, &Composer::onEdited);
    // The height is kept because relayout() runs for many other reasons too and needs the last one
    // reported.
    connect(m_field, &MessageField::heightChanged, this, [this](qreal h) {
        m_fieldHeight = h;
        relayout();
    });

    connect(m_strip, &AttachmentStrip::removeRequested, &m_control, &ChatControl::unstage);
    connect(m_attach, &QAbstractButton::clicked, this, [this] {
        // The menu and the dialog answer long after this click, by which time the composer may be
        // gone. The callbacks hold this guarded pointer and test it before touching a member.
        QPointer<Composer> self(this);
        Attachments::showMenu(
            m_attach,
            [self] {
                if (!self)
                    return;
                // No system photo picker here: an open panel for pictures and
                // films, whose picks become "Photo n" files.
                auto* dialog = new QFileDialog(self->window(), tr("Photo or Video"), QDir::homePath());
                // The dialog's parent is the window, not the composer, so it can outlive the
                // composer. Without this attribute each closed dialog would stay in memory until
                // the window went.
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
                    // The control is tracked apart from the composer, so files still being read
                    // are staged even if the composer is destroyed meanwhile. The worker only
                    // carries the pointer; it is tested and used back on the main thread.
                    QPointer<ChatControl> control(&self->m_control);
                    QThreadPool::globalInstance()->start([control, urls] {
                        QList<IncomingFile> files = Attachments::readPhotos(urls);
                        // The application object lives in the main thread, so the queued call runs
                        // there. The control is a QObject whose signals update widgets, so stage()
                        // must not run on the pool thread.
                        QMetaObject::invokeMethod(
                            QCoreApplication::instance(),
                            [control, files = std::move(files)] {
                                if (control)
                                    control->stage(files);
                            },
                            Qt::QueuedConnection);
                    });
                });
                // open() returns at once and the answer comes by signal, so no nested event loop
                // runs inside the menu's callback.
                dialog->open();
            },
            [self] {
                if (self)
                    self->m_control.openFilePanel(self);
            },
            [self] {
                // Nothing picked: back to writing, where the menu was opened from.
                if (self && self->m_field->isVisible())
                    self->m_field->setFocus(Qt::OtherFocusReason);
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
        // Worked out afresh, since the notice may have changed after the card was drawn. A credits
        // notice has no key, so there is nothing to remember as closed.
        const std::optional<PlanNotice> notice = planNotice();
        if (!notice || !notice->key)
            return;
        m_parts.account.closeNearLimit(*notice->key);
        // With the key now recorded as closed, planNotice() passes over this warning and the card
        // is hidden.
        refreshDock();
    });

    // Whatever changed, refresh() rereads the whole state instead of applying a difference, so
    // these signals may arrive in any order or more than once.
    connect(&control, &ChatControl::stagedChanged, this, &Composer::refresh);
    connect(&control, &ChatControl::attachNoticeChanged, this, &Composer::refresh);
    connect(&control, &ChatControl::replyChanged, this, &Composer::refresh);
    connect(&control, &ChatControl::focusCountChanged, m_field, &MessageField::takeFocusSoon);
    connect(m_dictation.get(), &Dictation::phaseChanged, this, &Composer::refresh);
    connect(m_dictation.get(), &Dictation::errorChanged, this, &Composer::refresh);
    chats.onComposerNoticeChanged(this, [this] { refresh(); });
    m_parts.service.onSendingPausedChanged(this, [this] { refresh(); });
    // Usage and trays feed only the plan notice, so the dock alone is brought up to date.
    m_parts.accountStore.onUsageChanged(this, [this] { refreshDock(); });
    m_parts.sidebarStore.onTrayListChanged(this, [this] { refreshDock(); });
    chats.onLocalAskChanged(this, [this](const QString& chatId) {
        if (chatId == m_agentId)
            refreshDock();
    });
    chats.onCanceledDraftChanged(this, [this] {
        // Held back until the flag is set, the same one showEvent() tests before it calls
        // restoreDraft().
        if (m_restored)
            takeCanceledDraft();
    });
    connect(&m_control, &ChatControl::chatThreadChanged, this, [this] {
        if (m_agentId == newChatKey)
            return;
        // Must come before showPlaceholder(), because spokenName() reads the thread root to choose
        // what a screen reader hears.
        m_threadRoot = m_parts.chats.openThread(m_agentId);
        showPlaceholder();
        m_field->takeFocusSoon();
        takeCanceledDraft();
    });
    connect(&m_control, &ChatControl::chatAgentChanged, this, [this] {
        const Agent* agent = m_parts.roster.agent(m_agentId);
        if (agent && m_name != agent->name)
            setName(agent->name);
        // The usage figures follow each finished turn.
        const bool running = agent && agent->isRunningTurn;
        // Acts on the change from running to not running, not on each signal: true then false
        // refreshes, false then false does nothing. An agent missing from the roster counts as not
        // running.
        if (m_running && !running)
            runDetached(m_parts.accountStore.refreshUsageIfStale(m_parts.basics.clock.now()));
        m_running = running;
    });
    // These four signals share one slot, which rebuilds the list's content and position from the
    // current request.
    connect(m_picks.get(), &ComposerPicks::requestChanged, this, &Composer::refreshPickList);
    connect(m_picks.get(), &ComposerPicks::selectedChanged, this, &Composer::refreshPickList);
    connect(m_picks.get(), &ComposerPicks::listsChanged, this, &Composer::refreshPickList);
    connect(m_picks.get(), &ComposerPicks::flagsChanged, this, &Composer::refreshPickList);
    connect(&m_parts.basics.theme, &Theme::lookChanged, this, &Composer::applyLook);

    // The window's key handling asks these of whichever field has the focus.
    KeyHooks& hooks = m_parts.keys;
    // The hooks are shared by the window, and each new composer sets them again. They capture
    // nothing and work from the widget passed in, so they stay valid after the composer that set
    // them is destroyed. A null focus gives false.
    hooks.isComposerField = [](QWidget* focus) { return qobject_cast<MessageField*>(focus) != nullptr; };
    hooks.composerEditingKey = [](QWidget* field, QKeyEvent& event) {
        auto* view = qobject_cast<FieldTextView*>(field);
        return view && view->handleKeyEquivalent(event);
    };
    hooks.soleComposerField = [](QWidget* window) -> QWidget* { return FieldTextView::onlyField(window); };

    // True unless changed: a caller that does not want the field to take the keyboard calls
    // setTakesKeys(false) after construction.
    m_field->wantsFocus = m_takesKeys;
    // Signals report only later changes, so the present state is read once here. refresh() leaves
    // the dock alone, hence the second call.
    refresh();
    refreshDock();
}

// The pick list is a child of the window, so Qt does not delete it along with the composer. The
// guarded pointer is null if the window has already destroyed it.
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
    // The name appears in the default placeholder, which refresh() sets again.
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
    const std::optional<ComposerNotice>& notice = m_parts.chats.composerNotice();
    // The chat book holds one notice at a time for all chats, so it is shown only in the chat it
    // names.
    if (notice && notice->agentId == m_agentId)
        lines.append({notice->text, true});
    if (m_dictation->error())
        lines.append({*m_dictation->error(), true});
    if (m_control.attachNotice())
        lines.append({*m_control.attachNotice(), false});
    // Two lines of the same text and kind are one.
    QList<NoticeLine> unique;
    for (const NoticeLine& line : lines) {
        // The first of each pair is kept, so the order stands: chat notice, dictation error,
        // attachment notice. Two errors reading "Offline" become one line, but an error and a file
        // notice with that text both stay, as their ids begin "error:" and "files:".
        if (std::none_of(unique.cbegin(), unique.cend(), [&](const NoticeLine& l) { return l.id() == line.id(); }))
            unique.append(line);
    }
    return unique;
}

QString Composer::placeholder() const
{
    // The first match wins: dictation, then a reply, then staged files, then the chat's name. With
    // a reply open and two files staged, the reply's placeholder shows.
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

QString Composer::spokenName(const QString& shown) const
{
    // Only the default wording is replaced. In a thread of Ada's chat "Message Ada" is spoken as
    // "Reply in thread", while "Listening…" is spoken as shown. Both sides use the same translated
    // string, so the test holds in any language.
    if (m_threadRoot && shown == tr("Message %1").arg(m_name))
        return tr("Reply in thread");
    return shown;
}

void Composer::showPlaceholder()
{
    // Looked up once: with each key, the translations are searched for it.
    const QString shown = placeholder();
    m_field->setPlaceholder(shown, spokenName(shown));
}

std::optional<Composer::PlanNotice> Composer::planNotice() const
{
    // One credits tray among the chat's error trays is enough, so the loop stops at the first.
    bool payment = false;
    for (const Tray& tray : m_parts.sidebarStore.trayList().errorTrays(m_agentId)) {
        if (PhoneUpgrade::isCreditsTray(tray)) {
            payment = true;
            break;
        }
    }
    const std::optional<UsageSummary>& summary = m_parts.accountStore.usage().summary();
    const double now = double(m_parts.basics.clock.now().toMSecsSinceEpoch());
    const QString zone = QString::fromUtf8(QTimeZone::systemTimeZoneId());
    // The credits notice outranks the near-limit warning. It is returned without a key, so closing
    // it has no effect.
    if (const std::optional<PhoneUpgrade::Words> words = PhoneUpgrade::creditsNotice(summary, payment, now, zone))
        return PlanNotice{words->title, words->body, words->action, std::nullopt};
    if (const std::optional<PhoneUpgrade::Approaching> near = PhoneUpgrade::approaching(summary, now, zone)) {
        // Closing is remembered per key, so a warning with a different key shows again.
        if (!m_parts.account.nearLimitClosed(near->key))
            return PlanNotice{near->words.title, near->words.body, near->words.action, near->key};
    }
    return std::nullopt;
}

bool Composer::hasDock() const
{
    // Answers from the data, not from which widgets are visible, so it does not depend on
    // refreshDock() having run.
    if (planNotice())
        return true;
    return m_agentId != newChatKey && m_parts.chats.localAsk(m_agentId).has_value();
}

bool Composer::canSend() const
{
    // Text that trims to nothing does not count: blanks alone give false, while blanks with one
    // staged file give true.
    return !ComposerDocument::trimmed(m_text).isEmpty() || !m_control.staged().isEmpty();
}

// --- Showing ----------------------------------------------------------------

void Composer::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Spontaneous events come from the window system, as when a minimised window is restored. The
    // composer was not reopened then, so nothing is restored or loaded.
    if (event->spontaneous())
        return;
    m_dictation->onWords = [this](const QString& words) { m_handle.insertWords(words); };
    // The draft is restored on the first show; a later show must not put it over what has been
    // typed since.
    if (!m_restored)
        restoreDraft();
    startTasks();
}

void Composer::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    if (event->spontaneous())
        return;
    // Reached when the composer itself is hidden, not when its window is minimised, so minimising
    // does not cut a recording short.
    m_dictation->cancel();
    // The list belongs to the window and would otherwise stay on screen after the composer has
    // gone.
    if (m_pickList)
        m_pickList->hide();
}

void Composer::startTasks()
{
    // Workflows are loaded for an existing chat; the new-chat key names no agent to ask about.
    if (m_agentId != newChatKey)
        runDetached(m_picks->loadWorkflows(m_agentId));
    runDetached(m_parts.accountStore.refreshUsageIfStale(m_parts.basics.clock.now()));
}

// Brings everything but the dock and the pick list in line with the current state. Visibility is
// settled before relayout(), which then places what is showing.
void Composer::refresh()
{
    const Look& look = m_parts.basics.theme.look();
    showPlaceholder();
    m_strip->setFiles(m_control.staged());
    m_strip->setVisible(!m_control.staged().isEmpty());
    // Full from the sixth file on: five staged gives false, six gives true.
    m_attach->setFull(m_control.staged().size() > 5);
    m_send->setPaused(m_parts.service.sendingPaused());
    Q_UNUSED(look);
    refreshReply();
    refreshTrailing();
    relayout();
    update();
}

void Composer::refreshReply()
{
    const std::optional<ChatControl::Reply>& reply = m_control.reply();
    // The member is a plain QWidget pointer, and this method stores nothing but a ReplyPill in it,
    // which makes the cast valid. A null pointer stays null.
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
        // The pill does not remove itself. Clearing the reply emits replyChanged, and refresh()
        // then comes back here and deletes it.
        if (control)
            control->setReply(std::nullopt);
    }, this);
    m_replyPill = pill;
    // Qt does not show a child added to a parent that is already visible, so this has to be
    // explicit.
    pill->show();
}

void Composer::refreshTrailing()
{
    const Dictation::Phase phase = m_dictation->phase();
    // Asking for the microphone already counts as recording, so the chip appears before any sound
    // is taken. In each phase one of the four controls shows: chip, spinner, or, when idle, send
    // if there is something to send and the microphone if not.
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
        ask = m_parts.chats.localAsk(m_agentId);
    // A request is recognised by its entry id. The same id keeps the existing widget and whatever
    // state it holds; a new id or no request removes it, and the next block builds the
    // replacement.
    if (m_askDock && (!ask || m_askDock->ask().entryId != ask->entryId)) {
        delete m_askDock;
        m_askDock = nullptr;
    }
    if (ask && !m_askDock) {
        m_askDock = new LocalAskDock(*ask, m_agentId, look.dark, look.danger(), m_parts.permissions,
                                     DesktopLocalPermission::shared(), m_dock);
        m_askDock->setShownCount(&m_parts.basics.flags.localAskDocks);
        connect(m_askDock, &LocalAskDock::composerFocusRequested, m_field, &MessageField::takeFocusSoon);
        QPointer<Composer> self(this);
        m_askDock->setEscapeTaken([self] { return self && self->m_parts.dockEscapeTaken(); });
        m_askDock->show();
    }
    // Tests the notice and the pointer, not the children's isVisible(), which is false for as long
    // as the dock itself is hidden.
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
        // The text for an empty list is asked for only when there are no rows. If there is none
        // either, the list is hidden below.
        if (rows.isEmpty())
            empty = m_picks->emptyText(m_agentId);
    }
    if (!request || (rows.isEmpty() && !empty) || !isVisible()) {
        if (m_pickList)
            m_pickList->hide();
        return;
    }
    // The list is a child of the window because a child is clipped to its parent, and this one
    // reaches above the composer.
    QWidget* host = window();
    // If the composer has moved to another window, the old list has the wrong parent and is built
    // again. Deleting a null pointer does nothing, so the first time needs no separate case.
    if (!m_pickList || m_pickList->parentWidget() != host) {
        delete m_pickList.data();
        m_pickList = new PickList(look, &m_parts.roster, host);
        connect(m_pickList, &PickList::hovered, m_picks.get(), &ComposerPicks::hover);
        connect(m_pickList, &PickList::chosen, this,
                [this](const PickRow& row) { m_picks->choose(row, pickTarget()); });
    }
    m_pickList->setLook(look);
    m_pickList->setContent(request->kind, rows, empty, m_picks->selected());
    // The size is taken after setContent(), and the height is needed below to place the list.
    m_pickList->resize(m_pickList->sizeHint());
    // Its left edge follows the trigger but stays within the composer; its
    // bottom sits 4 points above the trigger's line.
    const qreal scale = look.scale;
    // Positions are worked out in points, and widget sizes are divided by the scale first. At
    // scale 1.25 a width of 1300 pixels is 1040 points; the padding is (1040 − 960) / 2 = 40,
    // which leaves 960 for the content.
    const qreal pad = sidePadding();
    const qreal contentWidth = width() / scale - 2 * pad;
    const QRectF anchor(request->anchor.x() / scale, request->anchor.y() / scale, request->anchor.width() / scale,
                        request->anchor.height() / scale);
    const QPointF origin = pickListOrigin(anchor, contentWidth, request->kind);
    // The input row is measured up from the composer's bottom edge, so notices, strip and pill
    // stacked above it do not shift the result.
    const qreal rowTop = (height() / scale) - composerBottom - capsuleHeight();
    const QPoint bottomLeft = mapTo(host, QPoint(look.px(pad + origin.x()), look.px(rowTop + origin.y())));
    // move() sets the top-left corner, so the height is taken off: a bottom at 700 with a list 240
    // high puts the top at 460.
    m_pickList->move(bottomLeft.x(), bottomLeft.y() - m_pickList->height());
    m_pickList->show();
    // Other children of the window may have been created later and would cover the list.
    m_pickList->raise();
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
    // The dock is refreshed as well because the plan card gets its look through setNotice().
    // refresh() then lays everything out again at the new scale.
    refreshDock();
    refresh();
}

} // namespace pelmar

#include "moc_Composer.cpp"
