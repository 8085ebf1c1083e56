/*
 * Holds what the search palette shows and does: its query, tab, highlight and answers, the rows
 * made from them, and what a key or a chosen row sets off. `open` clears the state and loads the
 * flags, which decide whether `search` may run; `search` marks the answers as loading and leaves
 * the calls to a detached task; `listing` turns the current state into rows whenever asked. Late
 * answers are told from current ones by two numbers, the count of openings and the generation of
 * each answer. The tasks hold the state and the store through QPointers, as either may go while
 * they wait.
 */
#include "app/state/SearchState.h"


#include "app/state/OverlayFlags.h"
#include "app/state/PaneState.h"
#include "app/state/PluginsState.h"
#include "app/state/SettingsState.h"
#include "app/state/SidebarLayout.h"
#include "app/state/SidebarState.h"
#include "app/state/WindowState.h"
#include "app/ui/Links.h"
#include "app/ui/Theme.h"
#include "core/account/UsageLoad.h"
#include "core/base/Clock.h"
#include "core/base/Detach.h"
#include "core/computer/RebuildWords.h"
#include "core/search/SearchCalls.h"
#include "core/store/AppStore.h"

#include <QKeyEvent>
#include <QSettings>
#include <QUrl>

namespace pelmar {

// The flags, settings and sleeper are held by reference and must outlive this object. The other
// partners come through the setters below and may be missing: each use checks for null and skips
// its action.
SearchState::SearchState(OverlayFlags& flags, QSettings& settings, Sleeper& sleeper, QObject* parent)
    : QObject(parent), m_flags(flags), m_store(settings), m_sleeper(sleeper)
{
}

SearchState::~SearchState() = default;

void SearchState::setPane(PaneState* pane)
{
    m_pane = pane;
}

void SearchState::setWindow(WindowState* window)
{
    m_window = window;
}

void SearchState::setLayout(SidebarLayout* layout)
{
    m_layout = layout;
}

void SearchState::setSettings(SettingsState* settings)
{
    m_settings = settings;
}

void SearchState::setPlugins(PluginsState* plugins)
{
    m_plugins = plugins;
}

void SearchState::setTheme(Theme* theme)
{
    m_theme = theme;
}

// The shared flag is written before the comparison, so it is put right even when `m_open` already
// agrees, and before the signal, so a listener finds both in step.
void SearchState::setOpen(bool open)
{
    m_flags.paletteShown = open;
    if (m_open == open)
        return;
    m_open = open;
    Q_EMIT isOpenChanged();
}

// Only stores the text; the search for it starts in `queryChanged`, which reads `m_query` and so
// must be called after this.
void SearchState::setQuery(const QString& query)
{
    if (m_query == query)
        return;
    m_query = query;
    Q_EMIT queryTextChanged();
}

void SearchState::setTab(SearchTab tab)
{
    if (m_tab == tab)
        return;
    m_tab = tab;
    Q_EMIT tabChanged();
}

// Stored as given, with no check against the rows; `handleKey` clamps it when it is used.
void SearchState::setHighlight(int highlight)
{
    if (m_highlight == highlight)
        return;
    m_highlight = highlight;
    Q_EMIT highlightChanged();
}

void SearchState::setModifierHeld(bool held)
{
    if (m_modifierHeld == held)
        return;
    m_modifierHeld = held;
    Q_EMIT modifierHeldChanged();
}

void SearchState::setGlobalSearch(bool on)
{
    if (m_globalSearch == on)
        return;
    m_globalSearch = on;
    Q_EMIT globalSearchChanged();
}

void SearchState::setOrgChart(bool offered)
{
    if (m_orgChart == offered)
        return;
    m_orgChart = offered;
    Q_EMIT orgChartChanged();
}

void SearchState::setHasChannels(bool has)
{
    if (m_hasChannels == has)
        return;
    m_hasChannels = has;
    Q_EMIT hasChannelsChanged();
}

// Signals every time without comparing, unlike the setters of single values. A new generation or
// status with the same hits is a change too.
void SearchState::setMessages(MessageAnswer answer)
{
    m_messages = std::move(answer);
    Q_EMIT messagesChanged();
}

void SearchState::setFiles(FileAnswer answer)
{
    m_files = std::move(answer);
    Q_EMIT filesChanged();
}

void SearchState::setRoutines(const QList<RoutineHit>& routines)
{
    if (m_routines == routines)
        return;
    m_routines = routines;
    Q_EMIT routinesChanged();
}

void SearchState::setRoutinesStatus(Jump::Status status)
{
    if (m_routinesStatus == status)
        return;
    m_routinesStatus = status;
    Q_EMIT routinesStatusChanged();
}

// Tells of a key press even where the highlight stays put, as with Down on the last row, when
// `highlightChanged` isn't sent.
void SearchState::bumpKeyMoves()
{
    ++m_keyMoves;
    Q_EMIT keyMovesChanged();
}

// Everything is cleared before `setOpen` signals, so a listener never sees the last opening's
// query or tab. Opening an open palette starts it afresh.
void SearchState::open(AppStore& store, WindowState& window)
{
    setQuery(QString());
    setTab(SearchTab::All);
    setHighlight(0);
    setModifierHeld(false);
    // Makes every task of an earlier opening out of date; they compare the number they were given
    // with this one.
    ++m_opening;
    setOpen(true);
    // A count rather than a flag, so each opening is a change, even when the palette was open
    // already.
    ++m_focus;
    Q_EMIT focusChanged();
    runDetached(loadFlags(store, window.selected()));
}

// Comes first so that the flags are down when they are asked about overlays. The answers are
// dropped here, so the next opening starts without old hits.
void SearchState::close()
{
    setOpen(false);
    // The composer takes the keyboard back unless another overlay still
    // covers the window.
    if (!m_flags.coveringOverlayOpen() && m_window)
        Q_EMIT m_window->composerFocus();
    setModifierHeld(false);
    // The generation goes back to 0 while a search always hands out 1 or more, so a task still
    // under way no longer matches and drops its answer. Once the palette opens again and
    // generation 1 comes back, it is `m_opening` that tells them apart.
    setMessages(MessageAnswer{false, {}, {}, Jump::Status::Empty, 0});
    setFiles(FileAnswer{true, {}, {}, Jump::Status::Empty, 0});
    setRoutines({});
    setRoutinesStatus(Jump::Status::Empty);
}

void SearchState::toggle(AppStore& store, WindowState& window)
{
    if (m_open)
        close();
    else
        open(store, window);
}

// The rows are about to change, so the highlight returns to the first one before the new search
// starts.
void SearchState::queryChanged(AppStore& store)
{
    setHighlight(0);
    bumpKeyMoves();
    search(m_query, store);
}

void SearchState::chooseTab(SearchTab tab)
{
    setTab(tab);
    setHighlight(0);
    bumpKeyMoves();
}

// Acts on a key and tells whether it was used up. The listing is made anew here, so Enter and the
// digits open rows as they stand now. `takesKey` answers the same question without acting; a key
// added to one must be added to the other.
bool SearchState::handleKey(const QKeyEvent& event, AppStore& store, WindowState& window, SidebarState& sidebar)
{
    const Listing shown = listing(store, window);
    const qsizetype n = shown.rows.size();
    // The rows may have shrunk since the highlight was set: 7 with three rows left means the last,
    // 2. No rows is handled apart, as a clamp up to -1 has no valid range.
    const qsizetype h = n == 0 ? 0 : std::clamp<qsizetype>(m_highlight, 0, n - 1);
    // Other modifier bits are dropped, above all the one Qt sets for the numeric keypad, so Ctrl
    // with a keypad digit counts as plain Ctrl.
    const Qt::KeyboardModifiers mods =
        event.modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    // Command and Control are both Ctrl here: one meaning, no clash.
    const bool ctrlOnly = mods == Qt::ControlModifier;
    const int key = event.key();
    // Used up without doing anything, so Ctrl+F goes no further while the palette has the keys.
    if (ctrlOnly && key == Qt::Key_F)
        return true;

    const auto stepTab = [&](int step) {
        // The stored tab may not be among those offered now, for example after global search went
        // off; stepping then starts from All, which is also what `listing` shows.
        const SearchTab current = shown.tabs.contains(m_tab) ? m_tab : SearchTab::All;
        chooseTab(Jump::stepTab(current, step, shown.tabs));
    };
    switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // With no rows Enter does nothing, yet it still counts as used.
        if (n > 0)
            openRow(shown.rows[h], store, window, sidebar);
        return true;
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        // Going backwards can arrive as Backtab or as Tab with Shift held, so both are checked.
        stepTab(key == Qt::Key_Backtab || mods.testFlag(Qt::ShiftModifier) ? -1 : +1);
        return true;
    case Qt::Key_Escape:
        close();
        return true;
    case Qt::Key_Left:
    case Qt::Key_Right:
        // Only over an empty field: otherwise the field moves its cursor.
        if (m_query.isEmpty() && mods == Qt::NoModifier) {
            stepTab(key == Qt::Key_Left ? -1 : +1);
            return true;
        }
        break;
    case Qt::Key_Down:
    case Qt::Key_Up:
        if (n > 0) {
            // Stops at both ends instead of wrapping: with five rows, Down on index 4 stays at 4.
            const qsizetype next = std::clamp<qsizetype>(h + (key == Qt::Key_Down ? 1 : -1), 0, n - 1);
            setHighlight(int(next));
            bumpKeyMoves();
        }
        return true;
    default:
        break;
    }
    // Ctrl with a digit opens that row; Ctrl+Alt (and Ctrl+Shift) with a
    // digit is left to others.
    if (!ctrlOnly || key < Qt::Key_0 || key > Qt::Key_9)
        return false;
    // Digits count from 1: Ctrl+1 opens `rows[0]`, and Ctrl+0 is not taken.
    const int number = key - Qt::Key_0;
    if (number < 1)
        return false;
    // A digit beyond the last row, such as Ctrl+7 over five rows, opens nothing but is still used
    // up.
    if (n >= number)
        openRow(shown.rows[number - 1], store, window, sidebar);
    return true;
}

// Says beforehand whether `handleKey` would use the key, with no listing and no side effect. It
// therefore says yes to Enter, the arrows and Ctrl+1 to Ctrl+9 even when there is no row for them.
bool SearchState::takesKey(const QKeyEvent& event) const
{
    const Qt::KeyboardModifiers mods =
        event.modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    const bool ctrlOnly = mods == Qt::ControlModifier;
    switch (const int key = event.key()) {
    case Qt::Key_F:
        return ctrlOnly;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
    case Qt::Key_Escape:
    case Qt::Key_Down:
    case Qt::Key_Up:
        return true;
    case Qt::Key_Left:
    case Qt::Key_Right:
        return m_query.isEmpty() && mods == Qt::NoModifier;
    default:
        return ctrlOnly && key >= Qt::Key_1 && key <= Qt::Key_9;
    }
}

// Carries out a command by its id. An unknown id, or one whose partner was never set, does
// nothing, and the caller isn't told.
void SearchState::runCommand(const QString& id, SidebarState& sidebar)
{
    using Section = PaneState::Section;
    // Opening a section needs the layout as well as the pane, so one without the other is treated
    // as no pane.
    const auto openPane = [this](Section section) {
        if (m_pane && m_layout)
            m_pane->open(section, *m_layout);
    };
    if (id == u"view:org-chart" || id == u"org-chart") {
        if (m_window)
            m_window->setOrgChart(true);
    } else if (id == u"update:computer" || id == u"computer-update") {
        const ComputerAsk update{ComputerAsk::Kind::update, false};
        // An ask that is already up is not set again.
        if (m_window && m_window->computerAsk() != update)
            m_window->setComputerAsk(update);
    } else if (id == u"info:channels") {
        openPane(Section::channels);
    } else if (id == u"info:settings") {
        openPane(Section::profile);
    } else if (id == u"info:members") {
        openPane(Section::computer);
    } else if (id == u"settings:general") {
        if (m_settings)
            m_settings->open(SettingsState::Page::general);
    } else if (id == u"settings:usage") {
        if (m_settings)
            m_settings->open(SettingsState::Page::usage);
    } else if (id == u"overlay:plugins") {
        if (m_plugins)
            m_plugins->openMarketplace();
    } else if (id == u"theme:system" || id == u"theme:light" || id == u"theme:dark") {
        // Cuts off the six characters of "theme:", so "theme:dark" leaves "dark".
        const QString choice = id.mid(6);
        if (m_theme) {
            m_theme->setChoice(choice);
        } else {
            // With no theme object the choice still reaches the settings, under the key
            // `currentTheme` reads.
            m_store.setValue(Theme::themeKey, choice);
        }
    } else if (id == u"open-hidden-chats") {
        sidebar.setShowsHidden(true);
    }
}

// Shuts the overlays that would hide the chat a row leads to. `openRow` doesn't call it for
// commands: "settings:general" has just opened the very overlay this would close.
void SearchState::closeCovering()
{
    if (m_settings && m_settings->isOpen()) {
        PluginsState::endEditing();
        m_settings->close();
    }
    if (m_plugins && m_plugins->isOpen())
        m_plugins->close();
}

// Does what the row stands for, by its kind, and then closes the palette in every case, even when
// the row could do nothing. Agents and routines are counted as opened; messages and files go
// through `reveal` and are not counted here.
void SearchState::openRow(const Jump::Row& row, AppStore& store, WindowState& window, SidebarState& sidebar)
{
    if (const auto* agentRow = std::get_if<Jump::AgentRow>(&row.value)) {
        const QString id = agentRow->agent().id;
        SidebarSelection selection = sidebar.selection();
        selection.reset(id);
        sidebar.setSelection(selection);
        window.select(id, store);
        window.countOpened();
        closeCovering();
    } else if (const Jump::Command* command = row.asCommand()) {
        // Picked before the palette closes, so a command that opens an
        // overlay keeps the keyboard away from the composer.
        const QString id = command->id;
        runCommand(id, sidebar);
    } else if (const MessageHit* message = row.asMessage()) {
        window.reveal(message->entryId, message->agentId, store);
        closeCovering();
    } else if (const FileHit* file = row.asFile()) {
        window.reveal(file->entryId, file->agentId, store);
        closeCovering();
    } else if (const auto* link = std::get_if<Jump::LinkRow>(&row.value)) {
        // Opened as every link of the window is (the shell's schemes);
        // anything else (another scheme, an invalid text) only closes the
        // palette.
        const QUrl url(link->link, QUrl::StrictMode);
        if (url.isValid() && !url.host().isEmpty() && Links::allowed(url))
            Links::open(url);
    } else if (const auto* routineRow = std::get_if<Jump::RoutineRow>(&row.value)) {
        // A copy, so the steps below don't depend on the row while they change the pane and the
        // window.
        const RoutineHit hit = routineRow->hit();
        if (m_pane && m_layout) {
            const bool selected = window.selected() == hit.agentId;
            // The old editor is cleared and the wanted routine set before the pane opens, so the
            // pane already has the new request when it does.
            m_pane->setRoutineEditor(nullptr);
            m_pane->setRoutineRequest(hit.routine.id);
            // Chosen from the palette, the routine is edited next: its
            // editor takes the keyboard the palette gives up.
            m_pane->wantKeyboard(PaneState::Section::routines);
            if (selected) {
                m_pane->open(PaneState::Section::routines, *m_layout);
            } else {
                // The routine's chat isn't the selected one, so the request names the agent along
                // with the section. It is in place before `select` changes the chat.
                m_pane->setRequest(PaneState::Request{hit.agentId, PaneState::Section::routines});
                m_pane->open(PaneState::Section::routines, *m_layout);
                window.select(hit.agentId, store);
            }
        } else {
            window.select(hit.agentId, store);
        }
        window.countOpened();
        closeCovering();
    }
    // Last on purpose: `close` gives the composer the keyboard only when nothing covers the
    // window, so settings and plugins must have been closed by then.
    close();
}

// Read from the settings at each call, so a choice written by `runCommand` shows in the next
// listing. Nothing stored means "system".
QString SearchState::currentTheme() const
{
    const QVariant stored = m_store.value(Theme::themeKey);
    return stored.isValid() ? stored.toString() : QStringLiteral("system");
}

// Takes down the opening's number now, at the call, and passes guarded pointers, so the task
// itself doesn't rely on `this`.
QCoro::Task<> SearchState::loadFlags(AppStore& store, std::optional<QString> selectedAgent)
{
    return loadFlagsTask(QPointer<SearchState>(this), QPointer<AppStore>(&store), std::move(selectedAgent), m_opening);
}

// Asks for the flags one after another and stores them together at the end, so a palette closed
// halfway keeps none of them. Routines are fetched only when global search is on.
QCoro::Task<> SearchState::loadFlagsTask(QPointer<SearchState> self, QPointer<AppStore> store,
                                         std::optional<QString> selectedAgent, qint64 opening)
{
    if (!store)
        co_return;
    auto globalCall = SearchCalls::isGlobalSearchEnabled(*store);
    const bool global = co_await std::move(globalCall);
    if (!store)
        co_return;
    auto networkCall = SearchCalls::isAgentNetworkEnabled(*store, true);
    const bool network = co_await std::move(networkCall);
    bool channels = false;
    // Without a selected chat there are no channels to ask about, and the flag stays false.
    if (selectedAgent && store) {
        auto channelsCall = SearchCalls::getAgentChannels(*store, *selectedAgent, true);
        channels = co_await std::move(channelsCall);
    }
    // Closed meanwhile (or opened again): nothing is stored.
    if (!self || !store || !self->m_open || self->m_opening != opening)
        co_return;
    self->setGlobalSearch(global);
    // Needs a roster as well: an empty one has no chart to show.
    self->setOrgChart(network && !store->agents().isEmpty());
    self->setHasChannels(channels);
    if (!global)
        co_return;
    // Must come after `setGlobalSearch`, since `search` returns at once while that is off. It uses
    // the query as it is now, so text typed while the flags loaded is searched too.
    self->search(self->m_query, *store);
    self->setRoutinesStatus(Jump::Status::Loading);
    auto routinesCall = SearchCalls::listAllAutomations(*store);
    const QList<RoutineHit> routines = co_await std::move(routinesCall);
    // The palette may have closed or opened anew during this last call. The store is no longer
    // needed, so it isn't checked.
    if (!self || !self->m_open || self->m_opening != opening)
        co_return;
    self->setRoutines(routines);
    self->setRoutinesStatus(Jump::Status::Ready);
}

// Marks both answers as loading and starts a task for them. The old hits stay in place meanwhile,
// so the list doesn't blink empty between two letters; `listing` reports them as stale. A blank
// query empties the messages at once, but files are still asked for.
void SearchState::search(const QString& query, AppStore& store)
{
    if (!m_globalSearch)
        return;
    const QString trimmed = query.trimmed();
    MessageAnswer messages = m_messages;
    FileAnswer files = m_files;
    // A higher generation retires the tasks before it: typing "a" and then "ab" gives 1 and 2, and
    // the first task finds 2 after its pause and sends nothing.
    const qint64 messageGeneration = ++messages.generation;
    const qint64 fileGeneration = ++files.generation;
    if (trimmed.isEmpty()) {
        messages.answered.clear();
        messages.results = {};
        messages.status = Jump::Status::Empty;
    } else {
        messages.status = Jump::Status::Loading;
    }
    files.status = Jump::Status::Loading;
    setMessages(std::move(messages));
    setFiles(std::move(files));
    runDetached(searchTask(QPointer<SearchState>(this), QPointer<AppStore>(&store), trimmed, messageGeneration,
                           fileGeneration, m_opening));
}

// Waits briefly, then asks for messages and after that for files, checking before and after each
// call that its answer is still wanted. The two are caught apart, so failed messages don't keep
// the files from loading.
QCoro::Task<> SearchState::searchTask(QPointer<SearchState> self, QPointer<AppStore> store, QString trimmed,
                                      qint64 messageGeneration, qint64 fileGeneration, qint64 opening)
{
    // QCoro starts a task at once, so `self` is still the calling object here; after the wait it
    // may be gone. A pause that throws just ends early, and the check below decides whether to go
    // on.
    try {
        auto pause = self->m_sleeper.sleep(Search::queryPause);
        co_await std::move(pause);
    } catch (...) {
    }
    // True while the state and the store live, the palette hasn't been opened again and no newer
    // search or close has replaced the answer. It must be asked again after every wait.
    const auto current = [&](bool messages) {
        return self && store && self->m_opening == opening
            && (messages ? self->m_messages.generation == messageGeneration
                         : self->m_files.generation == fileGeneration);
    };
    if (!trimmed.isEmpty() && current(true)) {
        try {
            auto call = SearchCalls::searchAgents(*store, trimmed);
            QList<MessageHit> hits = co_await std::move(call);
            if (current(true)) {
                // Starts from the stored answer, not a blank one, so its generation carries over
                // and later checks still match.
                MessageAnswer answer = self->m_messages;
                answer.answered = trimmed;
                // Read before the hits are moved out on the next line, after which the list can't
                // be relied on.
                answer.status = hits.isEmpty() ? Jump::Status::Empty : Jump::Status::Ready;
                answer.results = Jump::MessageHits(std::move(hits));
                self->setMessages(std::move(answer));
            }
        } catch (...) {
            if (current(true)) {
                // Only the status changes: the earlier hits and the text they answered stay, so
                // they go on counting as stale for this query.
                MessageAnswer answer = self->m_messages;
                answer.status = Jump::Status::Failed;
                self->setMessages(std::move(answer));
            }
        }
    }
    // A newer query that came during the message call ends the task here, before a file call
    // nobody waits for.
    if (!current(false))
        co_return;
    try {
        auto call = SearchCalls::searchMedia(*store, trimmed);
        QList<FileHit> hits = co_await std::move(call);
        if (current(false)) {
            FileAnswer answer = self->m_files;
            answer.answered = trimmed;
            answer.status = hits.isEmpty() ? Jump::Status::Empty : Jump::Status::Ready;
            answer.results = std::move(hits);
            self->setFiles(std::move(answer));
        }
    } catch (...) {
        if (current(false)) {
            FileAnswer answer = self->m_files;
            answer.status = Jump::Status::Failed;
            self->setFiles(std::move(answer));
        }
    }
}

// Keeps the links of one chat from one store, so the transcript isn't searched at each listing.
// The reference is to the cache itself and holds the links of another chat after a call for that
// one.
const QStringList& SearchState::linksOf(const AppStore& store, const QString& chatId) const
{
    if (m_linksFrom != &store) {
        // The old store's watch must go first, or its changes would still clear links that come
        // from the new store.
        disconnect(m_linksWatch);
        m_linksFrom = &store;
        m_linksChat.reset();
        // The watch belongs to the cache of links, this object's mutable
        // part, so a const read may set it up.
        m_linksWatch = store.onTranscriptChanged(const_cast<SearchState*>(this), [this](const QString& changed) {
            // Changes in other chats leave the cache alone. The links are made again only at the
            // next read, not here.
            if (m_linksChat == changed)
                m_linksChat.reset();
        });
    }
    if (m_linksChat != chatId) {
        m_links = Jump::links(store.transcript(chatId));
        m_linksChat = chatId;
    }
    return m_links;
}

// Leaves out hits whose agent is no longer in the roster. Of hits from agents A, X and B with X
// gone, indexes 0 and 2 are kept. When nothing is dropped the stored answer itself goes back, with
// whatever folding it already holds.
Jump::MessageHits SearchState::rosterMessages(const QHash<QString, Agent>& agentsById) const
{
    const QList<MessageHit>& hits = m_messages.results.list();
    QList<qsizetype> kept;
    bool all = true;
    for (qsizetype i = 0; i < hits.size(); ++i) {
        if (agentsById.contains(hits[i].agentId))
            kept.append(i);
        else
            all = false;
    }
    if (all)
        return m_messages.results;
    // Folding is kept per answer: the shortened answer is made again only
    // when another answer comes or the roster drops other hits.
    if (m_keptGeneration != m_messages.generation || m_keptOpening != m_opening || m_keptIndexes != kept) {
        QList<MessageHit> rest;
        rest.reserve(kept.size());
        for (const qsizetype i : kept)
            rest.append(hits[i]);
        m_kept = Jump::MessageHits(std::move(rest));
        // All three are compared because the generation alone can repeat: it starts over when the
        // palette closes, and the roster can change under the same answer.
        m_keptGeneration = m_messages.generation;
        m_keptOpening = m_opening;
        m_keptIndexes = kept;
    }
    return m_kept;
}

// Makes the rows and tabs from the state as it is now and changes nothing but the caches of links
// and kept messages.
SearchState::Listing SearchState::listing(const AppStore& store, const WindowState& window) const
{
    Listing out;
    const QList<Agent>& agents = store.agents();
    out.roster = agents;
    QList<Agent> visible;
    QList<Agent> hidden;
    visible.reserve(agents.size());
    out.agentsById.reserve(agents.size());
    for (const Agent& agent : agents) {
        (agent.isHidden ? hidden : visible).append(agent);
        // The first agent with an id wins if one comes twice.
        if (!out.agentsById.contains(agent.id))
            out.agentsById.insert(agent.id, agent);
    }

    Jump::CommandInputs inputs;
    // The roster is checked again here, as it may have emptied since the flag was loaded.
    inputs.orgChart = m_orgChart && !agents.isEmpty();
    inputs.hiddenCount = hidden.size();
    if (const std::optional<QString>& selected = window.selected()) {
        // A selected id the store doesn't know leaves the current chat unset.
        if (const Agent* agent = store.agent(*selected))
            inputs.currentChat = *agent;
    }
    inputs.hasChannels = m_hasChannels;
    inputs.showsUsage = store.usage().showsUsage();
    inputs.theme = currentTheme();
    inputs.updateAvailable = store.computerUpdateAvailability().has_value();

    out.tabs = Jump::tabs(m_globalSearch);
    // A tab that isn't offered shows as All without changing `m_tab`, so the choice is back once
    // the tab is offered again.
    out.tab = out.tabs.contains(m_tab) ? m_tab : SearchTab::All;
    // Trimmed as `search` does it, since it is compared with the text the answers were given for.
    const QString trimmed = m_query.trimmed();

    Jump::Sources sources;
    sources.agents = Jump::pinnedFirst(visible, store.pinnedIds());
    sources.hidden = hidden;
    sources.commands = Jump::commands(inputs);
    // Without global search these sources stay empty, and hits left from before can't reach the
    // rows.
    if (m_globalSearch) {
        sources.links = linksOf(store, window.selected().value_or(QString()));
        sources.messages = rosterMessages(out.agentsById);
        // File hits get the same roster check as messages, but have no folding to preserve and are
        // simply picked anew.
        for (const FileHit& hit : m_files.results) {
            if (out.agentsById.contains(hit.agentId))
                sources.files.append(hit);
        }
        // With "ab" typed and only the answer to "a" in, the hits are shown but marked stale.
        sources.messagesStale = m_messages.answered != trimmed;
        sources.filesStale = m_files.answered != trimmed;
        sources.routines = m_routines;
    }
    out.rows = Jump::rows(sources, out.tab, m_query);
    // A query with no tokens, such as a blank one, doesn't count as filtering.
    out.filtered = !Jump::tokens(m_query).isEmpty();
    out.settled = Jump::settled(out.tab, m_globalSearch, out.filtered, m_messages.status, m_files.status,
                                m_routinesStatus);
    return out;
}

} // namespace pelmar

#include "moc_SearchState.cpp"
