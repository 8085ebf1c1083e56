/*
 * Builds and runs the pane for one chat: the transcript fills it, and the header, banner,
 * composer, find bar and overlays lie on top as child widgets placed by hand. Shared state sits in
 * a ChatControl made first in the constructor and handed to the views. Changes in the control, the
 * store or the window arrive as signals, a refresh method creates, updates or drops the view
 * concerned, and arrange() then measures and stacks everything again. Revealing a searched message
 * is the one long job: it waits for history to load in a coroutine and checks afterwards that it
 * is still wanted.
 */
#include "app/chat/ChatPane.h"

#include "app/call/CallChatView.h"
#include "app/chat/private/ExchangeView.h"
#include "app/chat/private/FindBar.h"
#include "app/chat/private/RightClickMenu.h"
#include "app/chat/private/Threads.h"
#include "app/chat/TranscriptView.h"
#include "app/computer/ComputerPills.h"
#include "app/composer/AttachmentStrip.h"
#include "app/composer/Composer.h"
#include "app/kit/ChatHeader.h"
#include "app/state/ChatControl.h"
#include "app/state/ViewerKeys.h"
#include "app/state/Viewers.h"
#include "app/state/WindowState.h"
#include "app/ui/Controls.h"
#include "app/ui/FocusReturn.h"
#include "app/ui/Theme.h"
#include "core/base/Clock.h"
#include "core/base/Detach.h"
#include "core/search/Search.h"
#include "core/search/SearchCalls.h"
#include "core/store/AppStore.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>
#include <QShortcut>
#include <QTimer>

namespace pelmar {

namespace {

// Where the find bar and the banner sit under the header.
constexpr double paneBelowHeader = 124;
// The thread header's 44 points and a gap of 8.
constexpr double paneBelowThreadHeader = 52;
constexpr double paneThreadHeader = 44;

// A slot's height: its size hint, or its fixed height when it has no hint.
int paneSlotHeight(const QWidget* widget)
{
    // A plain widget without a layout hints a height of -1; the minimum height, 0 unless set, then
    // wins, so the result doesn't go negative.
    return std::max(widget->sizeHint().height(), widget->minimumHeight());
}

// Loads history until the wanted entry is there, then jumps to its row. The pane, the ids and the
// basics are taken by value because the caller's copies may be gone when the wait ends.
QCoro::Task<> chatPaneReveal(QPointer<ChatPane> pane, AppStore& store, ViewBasics basics, QString agentId,
                             WindowState::Reveal want, quint64 run)
{
    // The store comes by reference and may be destroyed during the wait, so its life is watched
    // separately.
    QPointer<AppStore> guard(&store);
    auto loading = SearchCalls::loadUntil(store, want.entryId, agentId, 20, 30, basics.clock, basics.sleeper);
    co_await std::move(loading);
    // The pane is tested before it is asked for its run. A differing run means startReveal() was
    // called again meanwhile, and that later call has taken over.
    if (!pane || !guard || pane->revealRun() != run)
        co_return;
    WindowState& window = basics.window;
    // The request was withdrawn or replaced: leave what is pending now untouched.
    if (window.pendingReveal() != want)
        co_return;
    // Cleared before the jump. Should this set off startReveal(), that finds nothing pending and
    // only raises the run, which is not compared again below, so this reveal still finishes.
    window.setPendingReveal(std::nullopt);
    ChatControl& control = pane->control();
    if (store.openThread(agentId)) {
        // The entry is in the thread now open: jump inside it and leave the thread as it is.
        if (const std::optional<QString> row = Search::rowId(want.entryId, store.threadRows(agentId))) {
            control.jumpTo(*row);
            co_return;
        }
        // The entry lies outside the open thread. The target is left with the control before the
        // thread closes, so it is already in place when the close is heard of. With no row found
        // for it, the entry's own id serves.
        control.setJumpAfterThread(Search::rowId(want.entryId, store.rows(agentId)).value_or(want.entryId));
        store.closeThread(agentId);
        co_return;
    }
    const QString row = Search::rowId(want.entryId, store.rows(agentId)).value_or(want.entryId);
    control.jumpTo(row);
    pane->landOn(row);
}

} // namespace

// The order matters: the control comes before the views that take it, and setBanner() and
// setComposer() run while the find bar and drop overlay don't exist yet, which arrange() allows
// for by returning early.
ChatPane::ChatPane(ChatPaneParts parts, const TranscriptRows& rows, QString agentId, bool underToLine,
                   QWidget* parent)
    : QWidget(parent), m_parts(std::move(parts)), m_agentId(std::move(agentId)), m_underToLine(underToLine)
{
    setObjectName(QStringLiteral("chatPane"));
    setAcceptDrops(true);
    AppStore& store = m_parts.store;
    WindowState& window = m_parts.basics.window;
    Theme& theme = m_parts.basics.theme;
    m_control = new ChatControl(m_parts.basics.sleeper, &m_parts.basics.flags, this);
    // The chat's views hear the store's news of this chat through its control.
    m_control->follow(store, m_agentId);
    m_transcript = new TranscriptView(m_parts.transcript, rows, *m_control, m_agentId, this);
    if (!underToLine)
        setBanner(new DiskBanner(store, theme, window, this));
    // Under the To line the composer is there, but does not take the keyboard.
    auto* composer = new Composer(m_parts.composer, *m_control, m_agentId, this);
    composer->setTakesKeys(!underToLine);
    setComposer(composer);
    m_findBar = new FindBar(theme, *m_control, this);
    m_findBar->litWords = [this](const ChatFind::Match& match) { return foundWords(match); };
    m_findBar->hide();
    new RightClickMenu(m_parts.rightClick, *m_control, m_agentId, this);
    auto* drop = new DropOverlay(theme.look(), theme.reduceMotion(), this);
    followLook(theme, drop, [drop](const Look& look) { drop->setLook(look); });
    m_dropOverlay = drop;

    connect(m_control, &ChatControl::chatAgentChanged, this, &ChatPane::refreshHeader);
    store.onAgentsChanged(this, [this] { refreshHeader(); });
    connect(m_control, &ChatControl::chatThreadChanged, this, &ChatPane::onThreadChanged);
    for (auto signal : {&ChatControl::chatTranscriptChanged, &ChatControl::chatOutboxChanged}) {
        connect(m_control, signal, this, [this] {
            // Only marked here. The searched text is rebuilt in refreshFind(), so a chat that
            // changes while find is closed costs nothing.
            m_searchedStale = true;
            if (m_control->findOpen())
                refreshFind();
        });
    }
    connect(m_control, &ChatControl::findOpenChanged, this, [this] {
        // Find closed from its own bar with a match the person stepped to:
        // the keyboard lands on the match's message, where the person reads
        // on (a browser's find leaves it on what it found). A match lit by
        // typing alone was no place the keys went: the keyboard goes back
        // to where it was, the composer.
        std::optional<QString> found;
        // Worked out before refreshFind(), which empties m_matches and hides the bar, and hiding
        // it takes the focus out of it.
        if (!m_control->findOpen() && m_findBar->stepped() && m_findBar->isAncestorOf(QApplication::focusWidget())) {
            if (const std::optional<qsizetype> at = m_control->findChoiceIndex(m_matches))
                found = Search::rowId(m_matches[*at].rowId, m_transcript->rows());
        }
        refreshFind();
        arrange();
        if (found)
            landOn(*found);
    });
    connect(m_control, &ChatControl::exchangePeerChanged, this, &ChatPane::refreshExchange);
    connect(m_control, &ChatControl::findQueryChanged, this, &ChatPane::refreshFind);
    connect(m_control, &ChatControl::callOpenChanged, this, [this] {
        // Not at once: the view may be closing itself.
        if (auto* old = findChild<CallChatView*>(QString(), Qt::FindDirectChildrenOnly)) {
            // Taken out of the pane at once, so that arrange() and the next change can't find the
            // old view among the children; only the deletion waits for the event loop.
            old->hide();
            old->setParent(nullptr);
            QTimer::singleShot(0, old, [old] { delete old; });
        }
        const Agent* agent = m_parts.store.agent(m_agentId);
        if (m_control->callOpen() && agent)
            (new CallChatView(m_parts.call, *m_control, *agent, *m_control->callOpen(), this))->show();
        arrange();
    });
    connect(m_control, &ChatControl::findChoiceChanged, this, &ChatPane::refreshFind);
    connect(&window, &WindowState::pendingRevealChanged, this, &ChatPane::startReveal);
    connect(&window, &WindowState::handoffFilesChanged, this, &ChatPane::takeHandoff);
    connect(&window, &WindowState::composerFocus, this, [this, &window] {
        // Not while a found message of this chat is being revealed: the
        // keyboard lands there.
        const std::optional<WindowState::Reveal>& reveal = window.pendingReveal();
        // The pending reveal covers the time until the message is loaded, and m_landing the short
        // time from then until the focus has moved.
        if (m_landing || (reveal && reveal->agentId == m_agentId))
            return;
        if (!m_underToLine && !m_control->overlayOpen())
            m_control->requestFocus();
    });
    connect(&theme, &Theme::lookChanged, this, [this] {
        arrange();
        update();
    });

    auto* find = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_F), this);
    // Works wherever the keyboard is in the window, not just inside this pane; findKey() still
    // decides whether the key is free.
    find->setContext(Qt::WindowShortcut);
    connect(find, &QShortcut::activated, this, [this] { findKey(Qt::Key_F, Qt::ControlModifier); });

    m_shownThread = store.openThread(m_agentId);
    refreshHeader();
    // A reveal asked for before this pane existed sent its signal too early to be heard here, so
    // it is looked up once.
    startReveal();
}

// The control is a child and is deleted only after this body, so its state can still be read and
// cleared here.
ChatPane::~ChatPane()
{
    WindowState& window = m_parts.basics.window;
    // Files staged under the To line are left with the window under the agent's id, for
    // takeHandoff() in a pane of the same chat that is not under the To line. Files already
    // waiting for that agent are replaced.
    if (m_underToLine && !m_control->staged().isEmpty()) {
        QHash<QString, QList<StagedFile>> files = window.handoffFiles();
        files.insert(m_agentId, m_control->staged());
        window.setHandoffFiles(files);
    }
    if (m_control->exchangePeer()) {
        m_control->setExchangePeer(std::nullopt);
        m_control->setExchangeHovered(std::nullopt);
    }
    if (m_control->callOpen()) {
        m_control->setCallOpen(std::nullopt);
        m_control->setExchangeHovered(std::nullopt);
    }
}

// Null empties the slot. The former composer is deleted later, since the call may come from one of
// its own events.
void ChatPane::setComposer(QWidget* composer)
{
    // Without this, setting the same widget again would schedule the composer in use for deletion.
    if (m_composer == composer)
        return;
    if (m_composer) {
        m_composer->removeEventFilter(this);
        m_composer->deleteLater();
    }
    m_composer = composer;
    if (m_composer) {
        // Changing the parent hides a widget, so show() has to come after it.
        m_composer->setParent(this);
        m_composer->installEventFilter(this);
        m_composer->show();
    }
    arrange();
}

// Follows the same steps as setComposer(). With null the slot is empty and measureBanner() reports
// a height of 0.
void ChatPane::setBanner(QWidget* banner)
{
    if (m_banner == banner)
        return;
    if (m_banner) {
        m_banner->removeEventFilter(this);
        m_banner->deleteLater();
    }
    m_banner = banner;
    if (m_banner) {
        m_banner->setParent(this);
        m_banner->installEventFilter(this);
        m_banner->show();
    }
    arrange();
}

// Watches the banner and composer for a changed size or visibility. The new layout is queued
// because arrange() moves, shows and hides these same widgets, which shouldn't happen while they
// are still handling the event. The event itself goes on to its receiver.
bool ChatPane::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::LayoutRequest || event->type() == QEvent::Show || event->type() == QEvent::Hide) {
        if (watched == m_banner || watched == m_composer)
            QMetaObject::invokeMethod(this, &ChatPane::arrange, Qt::QueuedConnection);
    }
    return QWidget::eventFilter(watched, event);
}

// Keeps at most one header: the thread's while a thread is open, otherwise the chat's, and none
// under the To line or when the store doesn't know the agent. The chat header is updated in place.
void ChatPane::refreshHeader()
{
    const Agent* agent = m_parts.store.agent(m_agentId);
    const std::optional<QString> thread = m_parts.store.openThread(m_agentId);
    const bool wantChat = agent && !m_underToLine && !thread;
    const bool wantThread = agent && !m_underToLine && thread;
    if (wantChat) {
        if (!m_header)
            m_header = new ChatHeader(m_parts.header, *m_control, *agent, this);
        else
            m_header->setAgent(*agent);
        m_header->show();
    } else if (m_header) {
        delete m_header;
        m_header = nullptr;
    }
    // m_shownThread still holds the thread from the last call. Going straight from thread A to
    // thread B makes the two differ and rebuilds the header; an agent change within A keeps it.
    if (wantThread && (!m_threadHeader || m_shownThread != thread)) {
        delete m_threadHeader;
        AppStore& store = m_parts.store;
        const QString agentId = m_agentId;
        m_threadHeader =
            new ThreadHeader(m_parts.thread, *agent, store.threadTitle(*thread, m_agentId),
                             [&store, agentId] { store.closeThread(agentId); }, this);
        m_threadHeader->show();
    } else if (!wantThread && m_threadHeader) {
        delete m_threadHeader;
        m_threadHeader = nullptr;
    }
    // Only now, after the comparison above; arrange() also reads it to choose the offset below the
    // header.
    m_shownThread = thread;
    arrange();
}

// An open find bar stays open across the change but starts afresh, with no words, no chosen match
// and the keyboard asked back to it.
void ChatPane::onThreadChanged()
{
    refreshHeader();
    if (m_control->findOpen()) {
        m_control->setFindQuery(QString());
        m_control->setFindChoice(std::nullopt);
        m_control->requestFindFocus();
    }
    refreshFind();
}

// Brings the matches, the find bar and the transcript's highlights in line with the control.
// Closed find clears all three.
void ChatPane::refreshFind()
{
    if (!m_control->findOpen()) {
        m_matches.clear();
        m_findBar->hide();
        m_transcript->setFind(std::nullopt);
        return;
    }
    const QString query = m_control->findQuery();
    // While the chat is unchanged, each further letter typed searches the text gathered earlier
    // instead of reading every entry again.
    if (m_searchedStale) {
        m_searched.update(m_parts.store.entriesWithOutbox(m_agentId));
        m_searchedStale = false;
    }
    m_matches = m_searched.matches(query);
    m_findBar->setMatches(m_matches);
    m_findBar->show();
    m_findBar->raise();
    // A query of spaces alone counts as empty: the bar stays up, but nothing is lit in the
    // transcript.
    if (query.trimmed().isEmpty()) {
        m_transcript->setFind(std::nullopt);
        return;
    }
    FindOnScreen find{query.toLower(), std::nullopt};
    // No current match is set when the control's choice is not among the new matches; the query is
    // still passed on.
    if (const std::optional<qsizetype> at = m_control->findChoiceIndex(m_matches))
        find.current = m_matches[*at];
    m_transcript->setFind(find);
}

QString ChatPane::foundWords(const ChatFind::Match& match) const
{
    // The message as its row reads to a reader, with who wrote it; a card's
    // row has no words of its own to read: the text find searched in it.
    if (const std::optional<QString> row = Search::rowId(match.rowId, m_transcript->rows()))
        if (QString words = m_transcript->rowAccessibleText(*row); !words.isEmpty())
            return words;
    for (const Entry& entry : m_parts.store.entriesWithOutbox(m_agentId)) {
        if (entry.id != match.rowId)
            continue;
        // Its lines (an e-mail's subject, then its body) read as parts of one.
        QStringList lines = ChatFind::text(entry.kind, entry.raw).split(u'\n', Qt::SkipEmptyParts);
        for (QString& line : lines)
            line = line.simplified();
        // A line of spaces gets past SkipEmptyParts and is empty only once simplified. "Hello", a
        // line of two spaces and "See  you" come out as "Hello, See you".
        lines.removeAll(QString());
        return lines.join(QStringLiteral(", "));
    }
    return {};
}

// True when the key was taken and find opened; on false nothing has changed.
bool ChatPane::findKey(int key, Qt::KeyboardModifiers modifiers)
{
    // Flags outside these four, such as the keypad's, are ignored. Ctrl+Shift+F leaves two of them
    // held and is refused.
    const Qt::KeyboardModifiers held = modifiers & (Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier
                                                    | Qt::MetaModifier);
    if (key != Qt::Key_F || held != Qt::ControlModifier)
        return false;
    // Under the window-wide layers and the dialogs' dim the key is theirs.
    if (ViewerKeys::locked(m_parts.locks))
        return false;
    // A viewer over the window keeps the key.
    if (m_parts.viewers.shown())
        return false;
    m_control->openFind();
    return true;
}

void ChatPane::startReveal()
{
    // Raised before the checks, so a request that was cleared or belongs to another chat also
    // retires a reveal still waiting in this pane.
    const quint64 run = ++m_revealRun;
    const std::optional<WindowState::Reveal> want = m_parts.basics.window.pendingReveal();
    if (!want || want->agentId != m_agentId)
        return;
    runDetached(chatPaneReveal(QPointer<ChatPane>(this), m_parts.store, m_parts.basics, m_agentId, *want, run));
}

void ChatPane::landOn(const QString& rowId)
{
    // After what this turn asked of the keyboard (the composer's own
    // request as the chat opened, the palette's closing): the found
    // message is where the person reads on, and a screen reader says it.
    m_landing = true;
    QTimer::singleShot(0, this, [this, rowId] {
        m_landing = false;
        // A transcript hidden by now gets no focus, and the keyboard stays where it is.
        if (!m_transcript->isVisible())
            return;
        // Chosen on purpose: the window's rule after a close leaves it here.
        FocusReturn::noteReturning(m_transcript);
        m_transcript->setFocus(Qt::OtherFocusReason);
        m_transcript->setFocusRow(rowId);
    });
}

// Collects the files that the destructor of a To line pane left for this chat. A hidden pane
// leaves them with the window until it is shown.
void ChatPane::takeHandoff()
{
    if (m_underToLine || !isVisible())
        return;
    WindowState& window = m_parts.basics.window;
    if (!window.handoffFiles().contains(m_agentId))
        return;
    QHash<QString, QList<StagedFile>> files = window.handoffFiles();
    // Taken out and written back before staging, so the files are handed over once. If writing
    // back calls this method again, it finds no entry for the agent and returns.
    const QList<StagedFile> mine = files.take(m_agentId);
    window.setHandoffFiles(files);
    m_control->setStaged(mine);
}

void ChatPane::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Picks up files that were left while the pane was hidden, when takeHandoff() turned back.
    takeHandoff();
}

// Reports the banner's height in unscaled points with a gap of 8. At a scale of 1.5, 60 pixels are
// 40 points and 48 is reported; no banner, or one of no height, gives 0 without the gap.
void ChatPane::measureBanner()
{
    const int height = m_banner ? paneSlotHeight(m_banner) : 0;
    const double points = height / m_parts.basics.theme.look().scale;
    m_control->setBannerHeight(points > 0 ? points + 8 : 0);
}

void ChatPane::measureComposer()
{
    // A Composer reports its own height, passed on as it is. Any other widget put in the slot is
    // measured in pixels and divided by the scale. Hidden counts as 0 in both cases.
    if (auto* composer = qobject_cast<Composer*>(m_composer)) {
        m_control->setComposerHeight(composer->isHidden() ? 0 : composer->reportedHeight());
        return;
    }
    const int height = m_composer && !m_composer->isHidden() ? paneSlotHeight(m_composer) : 0;
    m_control->setComposerHeight(height / m_parts.basics.theme.look().scale);
}

// The one place where the pane's children get their geometry. Each raise() puts a widget above
// those before it, so the order of the calls is the stacking: composer, find bar, call, drop
// overlay, and the exchange on top.
void ChatPane::arrange()
{
    // The pane is still being put together.
    if (!m_findBar || !m_dropOverlay)
        return;
    const Look& look = m_parts.basics.theme.look();
    measureBanner();
    measureComposer();
    // The transcript lies under the header, banner and composer rather than between them, which is
    // why the two heights are measured for the control first.
    m_transcript->setGeometry(rect());
    const bool thread = m_shownThread.has_value();
    if (m_header)
        m_header->setGeometry(0, 0, width(), look.px(ChatHeader::bandHeight));
    if (m_threadHeader)
        m_threadHeader->setGeometry(0, 0, width(), look.px(paneThreadHeader));
    const int below = look.px(thread ? paneBelowThreadHeader : paneBelowHeader);
    if (m_banner) {
        const int h = paneSlotHeight(m_banner);
        // 16 points are kept free on each side, so at one pixel per point a pane 400 wide gives a
        // banner of 368. In a pane narrower than the margins the width stops at 0.
        m_banner->setGeometry(look.px(16), below, std::max(0, width() - look.px(32)), h);
        m_banner->setVisible(h > 0);
    }
    if (m_composer) {
        const int h = paneSlotHeight(m_composer);
        m_composer->setGeometry(0, height() - h, width(), h);
        m_composer->raise();
    }
    const QSize bar = m_findBar->sizeHint();
    // The bar keeps its preferred width while it fits and is set against the right margin; in a
    // narrow pane it shrinks to what the margins leave.
    const int barWidth = std::min(bar.width(), std::max(0, width() - look.px(32)));
    m_findBar->setGeometry(width() - look.px(16) - barWidth, below, barWidth, bar.height());
    m_findBar->raise();
    if (auto* call = findChild<CallChatView*>(QString(), Qt::FindDirectChildrenOnly)) {
        call->setGeometry(rect());
        call->raise();
    }
    m_dropOverlay->setGeometry(rect());
    m_dropOverlay->raise();
    if (m_exchange) {
        m_exchange->setGeometry(rect());
        m_exchange->raise();
    }
}

void ChatPane::refreshExchange()
{
    const std::optional<Party>& peer = m_control->exchangePeer();
    // A different peer also drops the view. Clearing the pointer here lets the block below build
    // the new one in the same call.
    if (m_exchange && (!peer || m_exchange->peer() != *peer)) {
        // Its own button or key may be what closes it.
        m_exchange->hide();
        m_exchange->deleteLater();
        m_exchange = nullptr;
    }
    if (peer && !m_exchange) {
        m_exchange = new ExchangeView(m_parts.exchange, *m_control, m_agentId, *peer, this);
        m_exchange->show();
    }
    arrange();
}

void ChatPane::resizeEvent(QResizeEvent*)
{
    arrange();
}

void ChatPane::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), m_parts.basics.theme.look().ground());
}

// Raising the overlay here brings it above the exchange view too, which arrange() otherwise leaves
// on top.
void ChatPane::setDropping(bool dropping)
{
    if (m_dropping == dropping)
        return;
    m_dropping = dropping;
    m_dropOverlay->setVisible(dropping);
    m_dropOverlay->raise();
}

void ChatPane::dragEnterEvent(QDragEnterEvent* event)
{
    // An enter event that isn't accepted brings no move or drop events. Links of any kind pass
    // here; whether they are local files is settled in dropFiles().
    if (!event->mimeData()->hasUrls())
        return;
    event->acceptProposedAction();
    setDropping(true);
}

void ChatPane::dragMoveEvent(QDragMoveEvent* event)
{
    if (event->mimeData()->hasUrls())
        event->acceptProposedAction();
}

void ChatPane::dragLeaveEvent(QDragLeaveEvent*)
{
    setDropping(false);
}

void ChatPane::dropEvent(QDropEvent* event)
{
    // A drop ends the drag without a leave event, so the overlay has to be taken down here,
    // whether or not the files are accepted.
    setDropping(false);
    if (dropFiles(*event->mimeData()))
        event->acceptProposedAction();
    else
        event->ignore();
}

// Returns whether anything was taken. Links that aren't local files are passed over: two files
// dropped with one web link give two files, and the link alone gives false.
bool ChatPane::dropFiles(const QMimeData& data)
{
    if (m_control->overlayOpen())
        return false;
    QList<IncomingFile> files;
    for (const QUrl& url : data.urls()) {
        if (url.isLocalFile())
            files.append(IncomingFile{url, {}, {}});
    }
    if (files.isEmpty())
        return false;
    m_control->takeIncoming(files);
    return true;
}

} // namespace pelmar

#include "moc_ChatPane.cpp"
