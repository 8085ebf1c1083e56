#include "app/state/NewChatState.h"

#include "app/state/ChatControl.h"
#include "app/state/ChipDrafts.h"
#include "app/state/SidebarState.h"
#include "core/base/Detach.h"
#include "core/store/AppStore.h"

#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>

#include <algorithm>

namespace pelmar {

// The creation tasks: they outlive the call that starts them, so they hold
// their objects weakly and look again after the await.
struct NewChatTasks {
    struct Outcome {
        std::optional<QString> id;
        std::exception_ptr failure;
    };

    static QCoro::Task<Outcome> create(QPointer<AppStore> store, QString name, bool kickstart, bool quiet)
    {
        Outcome outcome;
        if (!store) {
            outcome.failure = std::make_exception_ptr(AppStore::CreateFailure::other(QStringLiteral("Not connected")));
            co_return outcome;
        }
        try {
            QCoro::Task<QString> creation = store->createAgent(name, kickstart, quiet);
            outcome.id = co_await std::move(creation);
        } catch (...) {
            outcome.failure = std::current_exception();
        }
        co_return outcome;
    }

    static QCoro::Task<> createAndSend(QPointer<NewChatState> state, QPointer<AppStore> store,
                                       QPointer<WindowState> window, QString name, QString message)
    {
        QCoro::Task<Outcome> creation = create(store, name, message.isEmpty(), false);
        const Outcome outcome = co_await std::move(creation);
        if (!state)
            co_return;
        state->setCreating(std::nullopt);
        if (!outcome.id) {
            NewChatState::showLimitAlert(outcome.failure);
            co_return;
        }
        if (!store || !window)
            co_return;
        window->select(*outcome.id, *store);
        if (!message.isEmpty())
            store->sendMessage(message, *outcome.id);
    }

    static QCoro::Task<> createForDraft(QPointer<NewChatState> state, QPointer<AppStore> store,
                                        QPointer<WindowState> window, QString name)
    {
        QCoro::Task<Outcome> creation = create(store, name, false, true);
        const Outcome outcome = co_await std::move(creation);
        if (!state)
            co_return;
        state->setCreating(std::nullopt);
        if (!outcome.id) {
            NewChatState::showLimitAlert(outcome.failure);
            // The draft stays where it was: it moves only once the agent exists.
            state->setRecipients({});
            state->setQuery(QString());
            state->setOpen(true);
            state->bumpFocus();
            co_return;
        }
        if (!store || !window)
            co_return;
        state->handDraftOver(*outcome.id, *store, *window);
        window->select(*outcome.id, *store);
    }
};

NewChatState::NewChatState(Sleeper& sleeper, ChipDrafts& chipDrafts, QObject* parent)
    : QObject(parent), m_draftControl(new ChatControl(sleeper, nullptr, this)), m_chipDrafts(chipDrafts)
{
}

NewChatState::~NewChatState() = default;

void NewChatState::setOpen(bool open)
{
    if (m_open == open)
        return;
    m_open = open;
    Q_EMIT isOpenChanged();
}

void NewChatState::setRecipients(const QList<NewChat::Recipient>& recipients)
{
    if (m_recipients == recipients)
        return;
    m_recipients = recipients;
    Q_EMIT recipientsChanged();
}

void NewChatState::setQuery(const QString& query)
{
    if (m_query == query)
        return;
    m_query = query;
    Q_EMIT queryChanged();
}

void NewChatState::setHighlight(int highlight)
{
    if (m_highlight == highlight)
        return;
    m_highlight = highlight;
    Q_EMIT highlightChanged();
}

void NewChatState::setMenuOpen(bool open)
{
    if (m_menuOpen == open)
        return;
    m_menuOpen = open;
    Q_EMIT menuOpenChanged();
}

void NewChatState::setShortcutsShown(bool shown)
{
    if (m_shortcutsShown == shown)
        return;
    m_shortcutsShown = shown;
    Q_EMIT shortcutsShownChanged();
}

void NewChatState::setFocus(int focus)
{
    if (m_focus == focus)
        return;
    m_focus = focus;
    Q_EMIT focusChanged();
}

void NewChatState::setCreating(const std::optional<QString>& creating)
{
    if (m_creating == creating)
        return;
    m_creating = creating;
    Q_EMIT creatingChanged();
}

void NewChatState::setNewAgent(bool shown)
{
    if (m_newAgent == shown)
        return;
    m_newAgent = shown;
    Q_EMIT newAgentChanged();
}

void NewChatState::close()
{
    setOpen(false);
    setQuery(QString());
    setShortcutsShown(false);
}

void NewChatState::openNewAgent()
{
    if (m_open)
        close();
    setNewAgent(true);
}

std::optional<QString> NewChatState::draftAgentId(const WindowState& window) const
{
    if (m_recipients.size() != 1 || m_recipients.front().kind != NewChat::Recipient::Kind::Agent)
        return std::nullopt;
    const QString& id = m_recipients.front().id;
    if (window.selected() != id)
        return std::nullopt;
    return id;
}

namespace {

QList<NewChat::Row> newChatStateRows(const AppStore& store, const QList<NewChat::Recipient>& recipients,
                                     const QString& query)
{
    const QList<Agent>& agents = store.agents();
    QList<NewChat::Candidate> candidates;
    candidates.reserve(agents.size());
    for (const Agent& agent : agents)
        candidates.append(NewChat::Candidate::of(agent));
    return NewChat::rows(candidates, recipients, query);
}

} // namespace

QList<NewChat::Row> NewChatState::rows(const AppStore& store) const
{
    if (m_typedRows)
        return *m_typedRows;
    return newChatStateRows(store, m_recipients, m_query);
}

int NewChatState::litRow(const QList<NewChat::Row>& rows) const
{
    if (rows.isEmpty() || m_highlight < 0)
        return -1;
    return std::min(int(rows.size()) - 1, m_highlight);
}

void NewChatState::updateQuery(const QString& text, AppStore& store)
{
    // One ranking of the roster per keystroke: whoever reads the rows while
    // the new text is being applied gets these.
    const QList<NewChat::Row> typed = newChatStateRows(store, m_recipients, text);
    m_typedRows = &typed;
    setQuery(text);
    setMenuOpen(true);
    setHighlight(int(NewChat::defaultHighlight(typed, text)));
    m_typedRows = nullptr;
}

bool NewChatState::handleCommand(const Command& command, AppStore& store, WindowState& window, SidebarState& sidebar)
{
    using Kind = Command::Kind;
    // Backspace in text is the field's own: no rows are needed for it.
    if (command.kind == Kind::backspace) {
        if (m_query.isEmpty() && !m_recipients.isEmpty()) {
            removeRecipient(int(m_recipients.size()) - 1, store, window);
            return true;
        }
        return false;
    }
    const QList<NewChat::Row> list = rows(store);
    const int count = int(list.size());
    const int v = count == 0 ? 0 : std::min(m_highlight, count - 1);
    switch (command.kind) {
    case Kind::up:
        if (m_menuOpen)
            setHighlight(std::max(v - 1, 0));
        else
            setMenuOpen(true);
        return true;
    case Kind::down:
        if (m_menuOpen)
            setHighlight(count == 0 ? 0 : std::min(v + 1, count - 1));
        else
            setMenuOpen(true);
        return true;
    case Kind::tab:
        if (m_menuOpen && count > 0 && m_recipients.isEmpty() && v >= 0 && list[v].kind == NewChat::Row::Kind::Agent
            && !list[v].isGroup)
            pick(list[v], store, window);
        return true;
    case Kind::backspace:
        return false;
    case Kind::enter: {
        std::optional<NewChat::Row> row;
        if (m_recipients.isEmpty() && count > 0 && v >= 0)
            row = list[v];
        commit(NewChat::commit(m_recipients, m_query, row), store, window, sidebar);
        return true;
    }
    case Kind::escape:
        if (!m_query.isEmpty()) {
            setQuery(QString());
            setHighlight(int(NewChat::defaultHighlight(rows(store), QString())));
        } else if (m_menuOpen) {
            setMenuOpen(false);
        } else {
            close();
        }
        return true;
    case Kind::shortcut: {
        const int n = command.number;
        if (!m_menuOpen || !m_recipients.isEmpty() || n < 1 || n > 9 || n > count)
            return false;
        const NewChat::Row& row = list[n - 1];
        if (row.kind == NewChat::Row::Kind::Agent && !row.isGroup)
            pick(row, store, window);
        else
            commit(NewChat::Commit{NewChat::Commit::Kind::Single, {row.recipient()}}, store, window, sidebar);
        return true;
    }
    }
    return false;
}

bool NewChatState::pickShortcut(int n, AppStore& store, WindowState& window, SidebarState& sidebar)
{
    return handleCommand(Command::shortcut(n), store, window, sidebar);
}

void NewChatState::clickRow(int index, AppStore& store, WindowState& window, SidebarState& sidebar)
{
    const QList<NewChat::Row> list = rows(store);
    if (index < 0 || index >= list.size())
        return;
    const NewChat::Row& row = list[index];
    if (row.commitsAtOnce(!m_recipients.isEmpty()))
        commit(NewChat::Commit{NewChat::Commit::Kind::Single, {row.recipient()}}, store, window, sidebar);
    else
        pick(row, store, window);
}

void NewChatState::pick(const NewChat::Row& row, AppStore& store, WindowState& window)
{
    if (!m_recipients.isEmpty())
        return;
    const std::optional<QList<NewChat::Recipient>> list = NewChat::adding(row.recipient(), m_recipients);
    if (!list)
        return;
    setRecipients(*list);
    setQuery(QString());
    setMenuOpen(true);
    setHighlight(int(NewChat::defaultHighlight(rows(store), QString())));
    bumpFocus();
    previewSoleRecipient(store, window);
}

void NewChatState::removeRecipient(int index, AppStore& store, WindowState& window)
{
    if (index < 0 || index >= m_recipients.size())
        return;
    QList<NewChat::Recipient> list = m_recipients;
    list.removeAt(index);
    setRecipients(list);
    setHighlight(int(NewChat::defaultHighlight(rows(store), m_query)));
    bumpFocus();
    previewSoleRecipient(store, window);
}

void NewChatState::previewSoleRecipient(AppStore& store, WindowState& window)
{
    if (m_recipients.size() != 1 || m_recipients.front().kind != NewChat::Recipient::Kind::Agent)
        return;
    const QString& id = m_recipients.front().id;
    if (window.selected() != id)
        window.select(id, store);
}

void NewChatState::commit(const NewChat::Commit& commit, AppStore& store, WindowState& window, SidebarState& sidebar)
{
    if (commit.kind != NewChat::Commit::Kind::Single || commit.recipients.size() != 1)
        return;
    const bool hasDraftHere = !draftAgentId(window) && hasDraft(store);
    const NewChat::Recipient& recipient = commit.recipients.front();
    if (recipient.kind == NewChat::Recipient::Kind::Agent) {
        const QString id = recipient.id;
        close();
        if (hasDraftHere)
            handDraftOver(id, store, window);
        SidebarSelection selection = sidebar.selection();
        selection.reset(id);
        sidebar.setSelection(selection);
        window.select(id, store);
        return;
    }
    const QString name = recipient.name;
    close();
    setCreating(NewChat::cleanName(name));
    if (hasDraftHere) {
        createForDraft(store, name, window);
    } else {
        const QString message = NewChat::looksLikeMessage(name) ? name : QString();
        createAndSend(store, name, message, window);
    }
}

bool NewChatState::hasDraft(const AppStore& store) const
{
    return !store.draft(draftKey).trimmed().isEmpty() || !m_draftControl->staged().isEmpty();
}

void NewChatState::handDraftOver(const QString& agentId, AppStore& store, WindowState& window)
{
    m_chipDrafts.moveDraft(draftKey, agentId, store);
    const QList<StagedFile> staged = m_draftControl->staged();
    if (staged.isEmpty())
        return;
    QHash<QString, QList<StagedFile>> files = window.handoffFiles();
    files.insert(agentId, staged);
    window.setHandoffFiles(files);
    m_draftControl->setStaged({});
}

bool NewChatState::send(const QString& text, const QList<StagedFile>& files, AppStore& store, WindowState& window)
{
    if (m_recipients.isEmpty())
        return false;
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty() && files.isEmpty())
        return false;
    if (m_recipients.size() != 1 || m_recipients.front().kind != NewChat::Recipient::Kind::Agent)
        return false;
    const QString id = m_recipients.front().id;
    QList<OutgoingFile> outgoing;
    for (const StagedFile& file : files)
        outgoing.append(OutgoingFile{file.name, file.data});
    // Only a queued message empties the composer: with nothing queued (no
    // connection) the text and files stay where the person wrote them.
    if (!store.sendMessage(trimmed, id, outgoing))
        return false;
    close();
    window.select(id, store);
    return true;
}

QMessageBox* NewChatState::showLimitAlert(const std::exception_ptr& error)
{
    if (!error)
        return nullptr;
    try {
        std::rethrow_exception(error);
    } catch (const AppStore::CreateFailure& failure) {
        if (failure.kind() != AppStore::CreateFailure::Kind::limit)
            return nullptr;
    } catch (...) {
        return nullptr;
    }
    QWidget* window = QApplication::activeWindow();
    auto* alert = new QMessageBox(QMessageBox::Warning, NewChat::limitTitle(), NewChat::limitTitle(),
                                  QMessageBox::NoButton, window);
    alert->setObjectName(QStringLiteral("agentLimitAlert"));
    alert->setInformativeText(NewChat::limitDetail());
    alert->addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
    alert->setAttribute(Qt::WA_DeleteOnClose);
    alert->setWindowModality(window ? Qt::WindowModal : Qt::ApplicationModal);
    alert->show();
    return alert;
}

void NewChatState::createAndSend(AppStore& store, const QString& name, const QString& message, WindowState& window)
{
    runDetached(NewChatTasks::createAndSend(this, &store, &window, name, message));
}

void NewChatState::createForDraft(AppStore& store, const QString& name, WindowState& window)
{
    runDetached(NewChatTasks::createForDraft(this, &store, &window, name));
}

} // namespace pelmar

#include "moc_NewChatState.cpp"
