#include "app/state/ChatControl.h"

#include "app/state/ChatFeed.h"
#include "app/state/OverlayFlags.h"
#include "core/agents/Entry.h"
#include "core/base/Clock.h"
#include "core/base/Detach.h"
#include "core/transcript/ReplyPreview.h"

#include <QApplication>
#include <QWidget>

namespace pelmar {

namespace {

// Stores `value` and emits `signal` when it differs from what is held.
template <typename T, typename Signal>
void chatControlSet(ChatControl* control, T& member, const T& value, Signal signal)
{
    if (member == value)
        return;
    member = value;
    Q_EMIT(control->*signal)();
}

QCoro::Task<> chatControlClearLit(QPointer<ChatControl> control, Sleeper& sleeper, qint64 count)
{
    try {
        auto pause = sleeper.sleep(std::chrono::milliseconds(ChatControl::litHoldMs));
        co_await std::move(pause);
    } catch (...) {
        // A cut-short wait still goes on to the check.
    }
    if (!control || !control->jump() || control->jump()->count != count)
        co_return;
    control->setLit(std::nullopt);
}

} // namespace

ChatControl::ChatControl(Sleeper& sleeper, OverlayFlags* flags, QObject* parent)
    : QObject(parent), m_sleeper(sleeper), m_flags(flags)
{
}

ChatControl::~ChatControl() = default;

void ChatControl::follow(AppStore& store, const QString& chatId)
{
    if (m_feed && m_feed->store() == &store && m_feed->chatId() == chatId)
        return;
    // The earlier feed stays with the control for the views that took it,
    // but no longer speaks for it.
    if (m_feed)
        disconnect(m_feed, nullptr, this, nullptr);
    m_chatId = chatId;
    m_feed = new ChatFeed(store, chatId, this);
    connect(m_feed, &ChatFeed::agentChanged, this, &ChatControl::chatAgentChanged);
    connect(m_feed, &ChatFeed::memberChanged, this, &ChatControl::memberChanged);
    connect(m_feed, &ChatFeed::transcriptChanged, this, &ChatControl::chatTranscriptChanged);
    connect(m_feed, &ChatFeed::outboxChanged, this, &ChatControl::chatOutboxChanged);
    connect(m_feed, &ChatFeed::openThreadChanged, this, &ChatControl::chatThreadChanged);
}

const QStringList& ChatControl::memberIds() const
{
    static const QStringList none;
    return m_feed ? m_feed->memberIds() : none;
}

void ChatControl::setReply(const std::optional<Reply>& reply)
{
    chatControlSet(this, m_reply, reply, &ChatControl::replyChanged);
}

void ChatControl::setHovered(const std::optional<Bubble>& bubble)
{
    chatControlSet(this, m_hovered, bubble, &ChatControl::hoveredChanged);
}

void ChatControl::setMenuFor(const std::optional<QString>& id)
{
    chatControlSet(this, m_menuFor, id, &ChatControl::menuForChanged);
}

void ChatControl::setJump(const std::optional<Jump>& jump)
{
    chatControlSet(this, m_jump, jump, &ChatControl::jumpChanged);
}

void ChatControl::setLit(const std::optional<QString>& id)
{
    chatControlSet(this, m_lit, id, &ChatControl::litChanged);
}

void ChatControl::setJumpAfterThread(const std::optional<QString>& id)
{
    chatControlSet(this, m_jumpAfterThread, id, &ChatControl::jumpAfterThreadChanged);
}

void ChatControl::setReveal(const std::optional<Jump>& reveal)
{
    chatControlSet(this, m_reveal, reveal, &ChatControl::revealChanged);
}

void ChatControl::requestFocus()
{
    ++m_focusCount;
    Q_EMIT focusCountChanged();
}

void ChatControl::setComposerHeight(double height)
{
    chatControlSet(this, m_composerHeight, height, &ChatControl::composerHeightChanged);
}

void ChatControl::setPictureHovered(bool hovered)
{
    chatControlSet(this, m_pictureHovered, hovered, &ChatControl::pictureHoveredChanged);
}

void ChatControl::setBannerHeight(double height)
{
    chatControlSet(this, m_bannerHeight, height, &ChatControl::bannerHeightChanged);
}

void ChatControl::setPeek(double peek)
{
    chatControlSet(this, m_peek, peek, &ChatControl::peekChanged);
}

void ChatControl::setPeeking(bool peeking)
{
    chatControlSet(this, m_peeking, peeking, &ChatControl::peekingChanged);
}

void ChatControl::setStaged(const QList<StagedFile>& files)
{
    chatControlSet(this, m_staged, files, &ChatControl::stagedChanged);
}

void ChatControl::setAttachNotice(const std::optional<QString>& notice)
{
    chatControlSet(this, m_attachNotice, notice, &ChatControl::attachNoticeChanged);
}

void ChatControl::setNoticeCount(qint64 count)
{
    chatControlSet(this, m_noticeCount, count, &ChatControl::noticeCountChanged);
}

void ChatControl::setReading(int reading)
{
    chatControlSet(this, m_reading, reading, &ChatControl::readingChanged);
}

void ChatControl::setExchangePeer(const std::optional<Party>& peer)
{
    chatControlSet(this, m_exchangePeer, peer, &ChatControl::exchangePeerChanged);
    refreshOverlayShown();
}

void ChatControl::setCallOpen(const std::optional<CallOpen>& call)
{
    chatControlSet(this, m_callOpen, call, &ChatControl::callOpenChanged);
    refreshOverlayShown();
}

void ChatControl::setExchangeHovered(const std::optional<Hovered>& line)
{
    m_exchangeHovered = line;
    Q_EMIT exchangeHoveredChanged();
}

void ChatControl::setFindOpen(bool open)
{
    chatControlSet(this, m_findOpen, open, &ChatControl::findOpenChanged);
}

void ChatControl::setFindQuery(const QString& query)
{
    chatControlSet(this, m_findQuery, query, &ChatControl::findQueryChanged);
}

void ChatControl::requestFindFocus()
{
    ++m_findFocus;
    Q_EMIT findFocusChanged();
}

void ChatControl::setFindChoice(const std::optional<FindChoice>& choice)
{
    chatControlSet(this, m_findChoice, choice, &ChatControl::findChoiceChanged);
}

void ChatControl::refreshOverlayShown()
{
    if (m_flags)
        m_flags->chatOverlayShown = overlayOpen();
}

void ChatControl::openCall(const CallOpen& call)
{
    QWidget* before = QApplication::focusWidget();
    setCallOpen(call);
    setExchangeHovered(std::nullopt);
    // The call's view takes the keyboard as it shows; whatever still holds
    // it under the view (the composer) lets it go.
    if (QWidget* focus = QApplication::focusWidget(); focus && focus == before)
        focus->clearFocus();
}

void ChatControl::openFind()
{
    setFindOpen(true);
    requestFindFocus();
}

void ChatControl::jumpTo(const QString& rowId)
{
    const qint64 count = (m_jump ? m_jump->count : 0) + 1;
    setJump(Jump{rowId, count});
    setLit(rowId);
    runDetached(chatControlClearLit(QPointer<ChatControl>(this), m_sleeper, count));
}

std::optional<qsizetype> ChatControl::findChoiceIndex(const QList<ChatFind::Match>& matches) const
{
    if (matches.isEmpty())
        return std::nullopt;
    const qsizetype last = matches.size() - 1;
    if (m_findChoice && m_findChoice->query == m_findQuery) {
        const qsizetype at = matches.indexOf(m_findChoice->match);
        if (at >= 0)
            return at;
        return std::min(m_findChoice->index, last);
    }
    return last;
}

void ChatControl::stepFind(int step, const QList<ChatFind::Match>& matches)
{
    const std::optional<qsizetype> current = findChoiceIndex(matches);
    if (!current)
        return;
    const qsizetype n = matches.size();
    const qsizetype i = ((*current + step) % n + n) % n;
    setFindChoice(FindChoice{m_findQuery, matches[i], i});
    setReveal(Jump{matches[i].rowId, (m_reveal ? m_reveal->count : 0) + 1});
}

void ChatControl::startReply(const Bubble& bubble, const QList<Entry>& entries)
{
    const Entry* entry = nullptr;
    for (const Entry& candidate : entries) {
        if (candidate.id == bubble.id) {
            entry = &candidate;
            break;
        }
    }
    setReply(Reply{bubble.id, Chat::replyLine(entry, 72), Chat::replyPlaceholder(entry)});
    requestFocus();
}

void ChatControl::takeIncoming(const QList<IncomingFile>& files)
{
    if (files.isEmpty())
        return;
    if (incoming)
        incoming(files);
    else
        stage(files);
}

} // namespace pelmar

#include "moc_ChatControl.cpp"
