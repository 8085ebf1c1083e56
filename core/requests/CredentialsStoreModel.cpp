/*
 * Sends the list, read, create, change and delete calls through one injected function and keeps
 * the resulting entries for the page. Each coroutine that touches the model after its await first
 * checks that the model still exists. Saves and deletes update the held list at once and, while a
 * load is running, are also recorded so that the load can re-apply them to the older list it
 * brings. State changes go through setters that signal only a real change. Failures of load, save
 * and remove end up in `problem`, while password passes them to its caller.
 */
#include "core/requests/CredentialsStoreModel.h"

#include "core/account/PelmarAPIError.h"
#include "core/backend/AgentBackend.h"
#include "core/base/Error.h"
#include "core/common/L10n.h"
#include "core/wire/JSONRead.h"

#include <QPointer>
#include <QUrl>

namespace pelmar {

namespace {

const QString& didntWork()
{
    static const QString text = L10n::string("That didn't work.");
    return text;
}

// The parameters are taken by value so that the coroutine's frame owns them: it can be suspended
// long after the caller's variables are gone. The shared pointer also keeps the backend alive
// until the answer is in.
QCoro::Task<JSON> callThrough(std::shared_ptr<AgentBackend> backend, QString path, std::optional<QString> method,
                              std::optional<JSON> body)
{
    // Thrown inside a coroutine, this reaches the caller when it awaits the task, like any failure
    // of the call itself.
    if (!backend)
        throw PelmarAPIError::signInFirst();
    auto call = backend->callAPI(std::move(path), std::move(method), std::move(body));
    co_return co_await std::move(call);
}

} // namespace

CredentialsStoreModel::CredentialsStoreModel(Call call, QObject* parent) : QObject(parent), m_call(std::move(call)) {}

CredentialsStoreModel::~CredentialsStoreModel() = default;

std::unique_ptr<CredentialsStoreModel>
CredentialsStoreModel::forStore(std::function<std::shared_ptr<AgentBackend>()> backend, QObject* parent)
{
    return std::make_unique<CredentialsStoreModel>(
        [backend = std::move(backend)](QString path, std::optional<QString> method, std::optional<JSON> body) {
            // The lambda is not a coroutine itself and hands everything over by value, so a call
            // under way does not depend on the closure, which the model owns and may take with it.
            return callThrough(backend ? backend() : nullptr, std::move(path), std::move(method), std::move(body));
        },
        parent);
}

std::optional<QString> CredentialsStoreModel::entryPath(const QString& id)
{
    // QUrl turns "%2E" back into ".", so dot segments can't be escaped: an
    // id that is one never goes out.
    if (id.isEmpty() || id == u"." || id == u"..")
        return std::nullopt;
    // A slash in the id is escaped too, so "a/b" becomes "credentials/a%2Fb" and stays one
    // segment.
    return QStringLiteral("credentials/") + QString::fromLatin1(QUrl::toPercentEncoding(id));
}

QList<StoredCredential> CredentialsStoreModel::logins() const
{
    QList<StoredCredential> list;
    for (const StoredCredential& entry : m_entries)
        if (entry.kind == StoredCredential::Kind::Login)
            list.append(entry);
    return list;
}

QList<StoredCredential> CredentialsStoreModel::contacts() const
{
    QList<StoredCredential> list;
    for (const StoredCredential& entry : m_entries)
        if (entry.kind == StoredCredential::Kind::Contact)
            list.append(entry);
    return list;
}

QCoro::Task<> CredentialsStoreModel::load()
{
    if (m_loading)
        co_return;
    // Set before the first suspension: it turns away a second load and makes applySaved and
    // applyRemoved record their changes.
    setLoading(true);
    m_changesDuringLoad.clear();
    QPointer<CredentialsStoreModel> self(this);
    JSON answer;
    try {
        auto call = m_call(QStringLiteral("credentials"), std::nullopt, std::nullopt);
        answer = co_await std::move(call);
    } catch (const std::exception& error) {
        // The model may have been destroyed during the await, so no member is touched before this
        // check. On failure the earlier entries and `loaded` stay as they were.
        if (!self)
            co_return;
        m_changesDuringLoad.clear();
        setProblem(describeFailure(error));
        setLoading(false);
        co_return;
    }
    if (!self)
        co_return;
    QList<StoredCredential> entries;
    if (const JSON::Array* list = JSONRead::array(answer, u"entries"))
        for (const JSON& element : *list)
            if (auto entry = StoredCredential::fromJSON(element))
                entries.append(std::move(*entry));
    // What ended while the list was on its way is newer than the list, or
    // at least as new: it is put back on top.
    for (const Change& change : std::as_const(m_changesDuringLoad)) {
        // The changes are applied in the order they ended, so saving "a" and then removing it
        // leaves no "a". Taking the id out first keeps a saved entry from appearing twice.
        const QString& id = change.saved ? change.saved->id : change.removedId;
        entries.removeIf([&id](const StoredCredential& entry) { return entry.id == id; });
        if (change.saved)
            entries.append(*change.saved);
    }
    m_changesDuringLoad.clear();
    StoredCredential::sort(entries);
    // The entries are set before `loaded`, so a slot directly connected to loadedChanged already
    // finds the new list; `loading` is cleared last, when everything else is in place.
    setEntries(std::move(entries));
    setLoaded(true);
    setProblem(std::nullopt);
    setLoading(false);
}

// Sets no `problem` and stores nothing: the password goes straight to the caller. No member is
// used after the await, so there is no check that the model still exists.
QCoro::Task<QString> CredentialsStoreModel::password(QString id)
{
    const auto path = entryPath(id);
    if (!path)
        throw Error(didntWork());
    auto call = m_call(*path, std::nullopt, std::nullopt);
    const JSON answer = co_await std::move(call);
    co_return JSONRead::stringOr(JSONRead::at(answer, u"entry"), u"password");
}

// An invalid draft is stopped before any request. `existing` decides between creating and
// changing, and the entry put in the list is the one the service answers with, not the draft.
QCoro::Task<std::optional<StoredCredential>> CredentialsStoreModel::save(CredentialDraft draft,
                                                                         std::optional<StoredCredential> existing,
                                                                         std::optional<CredentialDraft> opened,
                                                                         bool passwordWasRead)
{
    if (auto message = draft.validate()) {
        setProblem(std::move(message));
        co_return std::nullopt;
    }
    QString path = QStringLiteral("credentials");
    QString method = QStringLiteral("POST");
    JSON body;
    if (existing) {
        const auto entry = entryPath(existing->id);
        if (!entry) {
            setProblem(didntWork());
            co_return std::nullopt;
        }
        path = *entry;
        method = QStringLiteral("PATCH");
        // Without `opened`, the draft is compared with the stored entry and an empty password.
        body = draft.changeBody(opened.value_or(CredentialDraft::fromEntry(*existing, QString())), passwordWasRead);
    } else {
        body = draft.newBody();
    }
    QPointer<CredentialsStoreModel> self(this);
    JSON answer;
    try {
        auto call = m_call(path, method, body);
        answer = co_await std::move(call);
    } catch (const std::exception& error) {
        if (self)
            setProblem(describeFailure(error));
        co_return std::nullopt;
    }
    if (!self)
        co_return std::nullopt;
    auto saved = StoredCredential::fromJSON(JSONRead::member(answer, u"entry"));
    // The call succeeded but its answer holds no readable entry, so the list stays as it was and
    // the user sees a message.
    if (!saved) {
        setProblem(didntWork());
        co_return std::nullopt;
    }
    applySaved(*saved);
    setProblem(std::nullopt);
    co_return saved;
}

// The id is taken by value because it is needed again after the await.
QCoro::Task<bool> CredentialsStoreModel::remove(QString id)
{
    const auto path = entryPath(id);
    if (!path) {
        setProblem(didntWork());
        co_return false;
    }
    QPointer<CredentialsStoreModel> self(this);
    try {
        auto call = m_call(*path, QStringLiteral("DELETE"), std::nullopt);
        co_await std::move(call);
    } catch (const std::exception& error) {
        if (self)
            setProblem(describeFailure(error));
        co_return false;
    }
    // The service has deleted the entry even though there is no list left to update, so the result
    // is still true.
    if (!self)
        co_return true;
    applyRemoved(id);
    setProblem(std::nullopt);
    co_return true;
}

void CredentialsStoreModel::applySaved(const StoredCredential& entry)
{
    // The change is recorded as well as applied below: the list on its way may predate it and will
    // replace the current one.
    if (m_loading)
        m_changesDuringLoad.append({entry, QString()});
    // Works on a copy, because setEntries compares the new list with m_entries to decide whether
    // to signal; an edit in place would look like no change.
    QList<StoredCredential> entries = m_entries;
    entries.removeIf([&entry](const StoredCredential& other) { return other.id == entry.id; });
    entries.append(entry);
    StoredCredential::sort(entries);
    setEntries(std::move(entries));
}

void CredentialsStoreModel::applyRemoved(const QString& id)
{
    if (m_loading)
        m_changesDuringLoad.append({std::nullopt, id});
    QList<StoredCredential> entries = m_entries;
    // Removal keeps the remaining order, so no sort is needed. An id that is not in the list
    // leaves it equal, and no signal goes out.
    entries.removeIf([&id](const StoredCredential& entry) { return entry.id == id; });
    setEntries(std::move(entries));
}

void CredentialsStoreModel::setEntries(QList<StoredCredential> entries)
{
    if (entries == m_entries)
        return;
    // The value is stored before the signal, so directly connected slots read the new one; the
    // other setters do the same.
    m_entries = std::move(entries);
    Q_EMIT entriesChanged();
}

void CredentialsStoreModel::setLoaded(bool loaded)
{
    if (loaded == m_loaded)
        return;
    m_loaded = loaded;
    Q_EMIT loadedChanged();
}

void CredentialsStoreModel::setLoading(bool loading)
{
    if (loading == m_loading)
        return;
    m_loading = loading;
    Q_EMIT loadingChanged();
}

void CredentialsStoreModel::setProblem(std::optional<QString> problem)
{
    if (problem == m_problem)
        return;
    m_problem = std::move(problem);
    Q_EMIT problemChanged();
}

} // namespace pelmar
