/*
 * Keeps the state behind a composer's pick list and turns it into rows, key handling and
 * insertions. A trigger comes in through handleTrigger and is stored by update; rows then builds
 * the list on demand from that request, the store, the loaded skills and routines, and the
 * recents. handleListKey moves the highlight or passes the highlighted row to choose, which calls
 * back into the PickTarget. The setters signal only a real change, so they can be called freely
 * with the same value. The coroutines may outlive the object and check for that after each wait.
 */
#include "app/composer/ComposerPicks.h"

#include "core/account/UsageLoad.h"
#include "core/agents/Agent.h"
#include "core/agents/EmojiCatalog.h"
#include "core/agents/Entry.h"
#include "core/search/SearchCalls.h"
#include "core/store/AppStore.h"
#include "core/store/ConnectedApp.h"

#include <QPointer>
#include <QSettings>

namespace pelmar {

namespace {

constexpr qsizetype composerPicksEmojiLimit = 12;

// A list of strings as the settings hold it; a single string is a list of
// one (the INI format can't tell them apart), anything else none.
QStringList composerPicksReadList(const QSettings& settings, const QString& key)
{
    const QVariant value = settings.value(key);
    if (value.typeId() == QMetaType::QStringList)
        return value.toStringList();
    // An INI file gives a list with one element back as a plain string, so without this case a
    // single recent would be lost on the next start.
    if (value.typeId() == QMetaType::QString)
        return {value.toString()};
    if (value.typeId() == QMetaType::QVariantList) {
        QStringList list;
        for (const QVariant& element : value.toList()) {
            // One element that isn't a string voids the whole list; a partial list is never
            // returned.
            if (element.typeId() != QMetaType::QString)
                return {};
            list.append(element.toString());
        }
        return list;
    }
    return {};
}

int composerPicksWrap(int value, int count)
{
    // The remainder of a negative number is negative in C++, hence the second step: for -1 of 5,
    // -1 % 5 is -1, plus 5 is 4, and 4 % 5 stays 4. The count must not be 0, which handleListKey
    // checks before calling.
    return ((value % count) + count) % count;
}

} // namespace

// The prefix keeps rows of different kinds apart even when their own ids are equal; pull request
// 12 gives "p:12".
QString PickRow::id() const
{
    if (const auto* mention = std::get_if<ComposerLists::MentionRow>(&value))
        return QStringLiteral("m:") + mention->key;
    if (const auto* slash = std::get_if<ComposerLists::SlashItem>(&value))
        return QStringLiteral("s:") + slash->id();
    if (const auto* pull = std::get_if<ComposerMenus::PullRequest>(&value))
        return QStringLiteral("p:") + QString::number(pull->number);
    // Emoji is the one alternative left here. A new alternative in the variant needs its own
    // branch above, or std::get throws.
    return QStringLiteral("e:") + std::get<Emoji>(value).id;
}

ComposerPicks::ComposerPicks(AppStore& store, QSettings& settings, QObject* parent)
    : QObject(parent),
      m_store(store),
      m_settings(settings),
      m_mentionRecents(composerPicksReadList(settings, mentionRecentsKey)),
      m_emojiRecents(composerPicksReadList(settings, emojiRecentsKey))
{
    // This only marks the cached list as stale; the transcript is walked again when
    // chatPullRequests is next called. A change in another chat leaves the cache alone.
    store.onTranscriptChanged(this, [this](const QString& chatId) {
        if (m_pulls.chatId == chatId)
            m_pulls.valid = false;
    });
}

void ComposerPicks::setRequest(const std::optional<PickRequest>& request)
{
    // The comparison covers the anchor too, so a list whose trigger merely moved on screen still
    // signals and can be placed anew.
    if (m_request == request)
        return;
    m_request = request;
    Q_EMIT requestChanged();
}

void ComposerPicks::setSelected(int selected)
{
    if (m_selected == selected)
        return;
    m_selected = selected;
    Q_EMIT selectedChanged();
}

void ComposerPicks::setSkills(const QList<ComposerMenus::Skill>& skills)
{
    if (m_skills == skills)
        return;
    m_skills = skills;
    Q_EMIT listsChanged();
}

void ComposerPicks::setRoutines(const QList<ComposerMenus::Skill>& routines)
{
    if (m_routines == routines)
        return;
    m_routines = routines;
    Q_EMIT listsChanged();
}

void ComposerPicks::setOrgChartOn(bool on)
{
    if (m_orgChartOn == on)
        return;
    m_orgChartOn = on;
    Q_EMIT flagsChanged();
}

void ComposerPicks::setChannelsOn(bool on)
{
    if (m_channelsOn == on)
        return;
    m_channelsOn = on;
    Q_EMIT flagsChanged();
}

// Decides whether a trigger opens, changes or closes the list, given the one the user dismissed. A
// dismissed trigger is known by its start position alone.
void ComposerPicks::update(const std::optional<PickRequest>& request)
{
    if (!request) {
        // Once the caret is at no trigger, the dismissal is forgotten, so a new trigger typed at
        // the same position opens a list again.
        m_dismissedAt.reset();
        setRequest(std::nullopt);
        return;
    }
    if (m_dismissedAt) {
        // Typing on after a dismissal keeps the list closed: "@al" closed at position 4 is still
        // at 4 when it becomes "@ali". A trigger at any other position clears the dismissal and
        // opens normally.
        if (*m_dismissedAt == request->range.location) {
            setRequest(std::nullopt);
            return;
        }
        m_dismissedAt.reset();
    }
    // A new kind, query or start position makes a different list, so the highlight returns to the
    // top. A change of only the length or the anchor keeps it. This comes before setRequest so
    // that listeners to requestChanged already see the new highlight.
    if (!m_request || m_request->kind != request->kind || m_request->query != request->query
        || m_request->range.location != request->range.location)
        setSelected(0);
    setRequest(request);
}

void ComposerPicks::dismiss()
{
    // The position has to be read before setRequest clears the request. With no list open, this
    // drops an earlier dismissal instead.
    m_dismissedAt = m_request ? std::optional<qsizetype>(m_request->range.location) : std::nullopt;
    setRequest(std::nullopt);
}

void ComposerPicks::reset()
{
    m_dismissedAt.reset();
    setRequest(std::nullopt);
}

// Const for its callers, but it refills the mutable cache, which holds one chat at a time. The
// reference points into that cache, so a later call for another chat changes what it refers to.
const QList<ComposerMenus::PullRequest>& ComposerPicks::chatPullRequests(const QString& agentId) const
{
    if (!m_pulls.valid || m_pulls.chatId != agentId) {
        m_pulls.chatId = agentId;
        m_pulls.pulls = ComposerLists::pullRequests(m_store.transcript(agentId));
        m_pulls.valid = true;
    }
    return m_pulls.pulls;
}

// Builds the rows afresh on every call and keeps none, so an index such as m_selected may lie past
// the end once the query narrows the list.
QList<PickRow> ComposerPicks::rows(const QString& agentId) const
{
    QList<PickRow> rows;
    if (!m_request)
        return rows;
    const QString& query = m_request->query;
    switch (m_request->kind) {
    case PickRequest::Kind::Mention: {
        // The agent may be unknown to the store, so the pointer is checked before isGroup is read.
        const Agent* agent = m_store.agent(agentId);
        const QList<ComposerLists::MentionRow> built = ComposerLists::mentionRows(
            ComposerLists::mentionableAgents(agent, m_store.agents()), agent && agent->isGroup, m_routines,
            ComposerLists::uniqueApps(m_store.apps()));
        for (ComposerLists::MentionRow& row : ComposerLists::rankMentions(built, query, m_mentionRecents))
            rows.append(PickRow{std::move(row)});
        break;
    }
    case PickRequest::Kind::Slash:
        for (ComposerLists::SlashItem& item : ComposerLists::slashItems(m_skills, slashActions(agentId), query))
            rows.append(PickRow{std::move(item)});
        break;
    case PickRequest::Kind::Pull:
        for (ComposerMenus::PullRequest& pull : ComposerLists::filterPullRequests(chatPullRequests(agentId), query))
            rows.append(PickRow{std::move(pull)});
        break;
    case PickRequest::Kind::Emoji:
        for (Emoji& emoji : EmojiCatalog::search(query, composerPicksEmojiLimit, m_emojiRecents))
            rows.append(PickRow{std::move(emoji)});
        break;
    }
    return rows;
}

std::optional<QString> ComposerPicks::emptyText(const QString& agentId) const
{
    if (!m_request)
        return std::nullopt;
    switch (m_request->kind) {
    case PickRequest::Kind::Mention:
        return ComposerLists::mentionEmptyText(m_request->query);
    case PickRequest::Kind::Slash:
        // The second argument says whether there is any skill or action at all, regardless of the
        // query.
        return ComposerLists::slashEmptyText(m_request->query,
                                             !m_skills.isEmpty() || !slashActions(agentId).isEmpty());
    // These two kinds have no text for an empty list, so without rows handleListKey leaves their
    // keys unused.
    case PickRequest::Kind::Pull:
    case PickRequest::Kind::Emoji:
        break;
    }
    return std::nullopt;
}

QList<ComposerLists::Action> ComposerPicks::slashActions(const QString& agentId) const
{
    const Agent* agent = m_store.agent(agentId);
    ComposerLists::ActionConditions conditions;
    conditions.teamGroup = agent && agent->isLocalGroup();
    conditions.hiddenAgents = m_store.hasHidden();
    conditions.channels = m_channelsOn;
    // The flag dates from the last refresh and the agents may have gone since, so they are checked
    // again here.
    conditions.orgChart = m_orgChartOn && !m_store.agents().isEmpty();
    conditions.usageShown = m_store.usage().showsUsage();
    conditions.computerUpdate = m_store.computerUpdateAvailability().has_value();
    return ComposerLists::actions(conditions);
}

// Takes the id by value because a reference parameter could dangle while the coroutine is
// suspended.
QCoro::Task<> ComposerPicks::refreshFlags(QString agentId, bool direct)
{
    QPointer<ComposerPicks> self(this);
    AppStore& store = m_store;
    auto network = SearchCalls::isAgentNetworkEnabled(store, direct);
    const bool networkOn = co_await std::move(network);
    // The object may be destroyed during the wait; the QPointer is then null and no member may be
    // touched. The second question is not sent in that case.
    if (!self)
        co_return;
    setOrgChartOn(networkOn && !store.agents().isEmpty());
    auto channels = SearchCalls::getAgentChannels(store, agentId, direct);
    const bool channelsOn = co_await std::move(channels);
    if (!self)
        co_return;
    setChannelsOn(channelsOn);
}

QCoro::Task<> ComposerPicks::loadWorkflows(QString agentId)
{
    // This key stands for a chat that has no agent yet, so there is nothing to ask for. The lists
    // and flags keep their values.
    if (agentId == newChatKey)
        co_return;
    QPointer<ComposerPicks> self(this);
    auto call = m_store.agentWorkflows(agentId, false);
    const JSON answer = co_await std::move(call);
    if (!self)
        co_return;
    // The one answer is read twice, once per kind. The lists are set before the flags are asked
    // for, so they don't wait for two more calls.
    setSkills(ComposerMenus::skills(answer, ComposerMenus::WorkflowKind::Skills));
    setRoutines(ComposerMenus::skills(answer, ComposerMenus::WorkflowKind::Routines));
    auto flags = refreshFlags(agentId, false);
    co_await std::move(flags);
}

void ComposerPicks::rememberMention(const QString& key)
{
    const QStringList next = ComposerLists::addRecent(key, m_mentionRecents);
    // Choosing the entry that already leads the recents may change nothing; then no signal goes
    // out, though the setting is still written.
    if (next != m_mentionRecents) {
        m_mentionRecents = next;
        Q_EMIT recentsChanged();
    }
    m_settings.setValue(mentionRecentsKey, m_mentionRecents);
}

void ComposerPicks::rememberEmoji(const QString& id)
{
    const QStringList next = EmojiCatalog::noteRecent(id, m_emojiRecents);
    if (next != m_emojiRecents) {
        m_emojiRecents = next;
        Q_EMIT recentsChanged();
    }
    m_settings.setValue(emojiRecentsKey, m_emojiRecents);
}

void ComposerPicks::handleTrigger(const std::optional<PickRequest>& request, const QString& agentId)
{
    // Must be read before update replaces m_request; it tells a slash list that has just opened
    // from one whose query is growing.
    const bool wasSlash = m_request && m_request->kind == PickRequest::Kind::Slash;
    update(request);
    // The returned task is dropped on purpose: a QCoro task starts at once and runs on without its
    // handle. The flags arrive later and signal flagsChanged.
    if (request && request->kind == PickRequest::Kind::Slash && !wasSlash && agentId != newChatKey)
        refreshFlags(agentId, true);
}

// Returning false leaves the key to the caller. A list with no rows but with a text takes only
// Close; one with neither counts as not shown and takes nothing.
bool ComposerPicks::handleListKey(ListKey key, const QString& agentId, const PickTarget& target)
{
    if (!m_request)
        return false;
    const QList<PickRow> list = rows(agentId);
    if (list.isEmpty() && !emptyText(agentId))
        return false;
    const int count = int(list.size());
    switch (key) {
    case ListKey::Close:
        dismiss();
        return true;
    case ListKey::Choose:
        if (count == 0)
            return false;
        // The highlight can be past the end of a list that shrank: 7 with 3 rows chooses row 2.
        choose(list[std::clamp(m_selected, 0, count - 1)], target);
        return true;
    case ListKey::Up:
    case ListKey::Down:
        if (count == 0)
            return false;
        // The highlight goes round at both ends: Up from row 0 of 5 lands on 4, and Down from 4 on
        // 0.
        setSelected(composerPicksWrap(m_selected + (key == ListKey::Up ? -1 : 1), count));
        return true;
    }
    return false;
}

// Carries out a choice but doesn't clear the request; the list closes through update, dismiss or
// reset.
void ComposerPicks::choose(const PickRow& row, const PickTarget& target)
{
    if (!m_request)
        return;
    // Copied first, since a callback that changes the field may lead to a new m_request while this
    // method still runs.
    const PickRange range = m_request->range;
    if (const auto* mention = std::get_if<ComposerLists::MentionRow>(&row.value)) {
        rememberMention(mention->key);
        ComposerChip::Node node;
        if (const auto* insert = std::get_if<ComposerLists::MentionRow::MentionInsert>(&mention->insert))
            node.content = ComposerChip::Mention{insert->id, insert->label};
        else {
            const auto& workflow = std::get<ComposerLists::MentionRow::WorkflowInsert>(mention->insert);
            node.content = ComposerChip::Workflow{workflow.id, workflow.label, workflow.iconId, workflow.iconUrl};
        }
        // Each callback of the target may be unset, and calling an empty std::function throws,
        // hence the checks here and below.
        if (target.insertChip)
            target.insertChip(node, range);
    } else if (const auto* slash = std::get_if<ComposerLists::SlashItem>(&row.value)) {
        if (const ComposerMenus::Skill* skill = slash->skill()) {
            if (target.insertChip)
                target.insertChip({ComposerChip::Workflow{skill->id, skill->name, skill->iconId, skill->iconUrl}}, range);
        } else {
            // An empty text over the range removes the typed slash and query before the command
            // runs, so they don't stay in the field.
            if (target.insertText)
                target.insertText(QString(), range);
            if (target.runCommand)
                target.runCommand(slash->action()->id);
        }
    } else if (const auto* pull = std::get_if<ComposerMenus::PullRequest>(&row.value)) {
        if (target.insertChip)
            target.insertChip({ComposerChip::PullRequest{pull->number, pull->title, pull->url}}, range);
    } else {
        const Emoji& emoji = std::get<Emoji>(row.value);
        rememberEmoji(emoji.id);
        if (target.insertText)
            target.insertText(emoji.character + u' ', range);
    }
}

} // namespace pelmar

#include "moc_ComposerPicks.cpp"
