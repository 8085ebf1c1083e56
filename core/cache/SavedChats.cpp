/*
 * Keeps decoded copies of the roster, the layout and each chat's lines in memory, in front of
 * their files. All work on them goes through one serial queue, so State needs no lock. Blocking
 * and awaited loads share the same read functions, which go to disk just for what memory doesn't
 * hold yet. Saves of these three update memory first and then the file, so a load queued after a
 * save gets the new value without reading. The catalogue has no copy in memory and is read from
 * its file on each load.
 */
#include "core/cache/SavedChats.h"

#include "core/cache/SavedChatsFormat.h"
#include "core/cache/SavedChatsStorage.h"
#include "core/base/SerialQueue.h"
#include "core/base/ThreadContext.h"

#include <QPointer>

#include <coroutine>
#include <functional>

#include <QDir>
#include <QStandardPaths>

namespace pelmar {

// Touch this from queued work and nowhere else. The nested optionals tell "not read yet" from
// "read, nothing there", so a missing file isn't looked for again on each load.
struct SavedChats::State {
    // Outer none: not read yet; inner none: read (or cleared) with nothing
    // valid.
    std::optional<std::optional<Roster>> roster;
    std::optional<std::optional<Layout>> layout;
    // A missing key means not read yet; a key holding none means nothing valid was found, or the
    // last save kept nothing.
    QHash<QString, std::optional<Lines>> chats;
};

SavedChats::SavedChats(const QString& directory)
    : m_directory(directory)
    , m_state(std::make_unique<State>())
    , m_queue(std::make_unique<SerialQueue>(QStringLiteral("pelmar.saved-chats")))
{
}

SavedChats::~SavedChats()
{
    // Queued work uses m_state and m_directory, so the worker has to end while both still exist.
    m_queue.reset(); // runs what is queued, then joins
}

std::unique_ptr<SavedChats> SavedChats::inApplicationSupport(const QString& appName)
{
    // GenericCacheLocation is shared by all applications and carries no application name, so the
    // name is added below.
    const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    if (base.isEmpty())
        return nullptr;
    const QString app = appName.isEmpty() ? QStringLiteral("Pelmar") : appName;
    return std::make_unique<SavedChats>(QDir(base).filePath(app + QStringLiteral("/saved-chats")));
}

QString SavedChats::chatPath(const QString& chatId) const
{
    return m_directory + QStringLiteral("/chats/") + SavedChatsFormat::chatFileName(chatId);
}

// Runs `work` on the cache's queue and resumes the awaiting coroutine on the
// thread it awaited from, with the result.
template <typename R>
class SavedChats::Later {
public:
    Later(SerialQueue& queue, std::function<R()> work) : m_queue(queue), m_work(std::move(work)) {}

    // Suspends even when the value is already in memory, because looking there is allowed on the
    // queue alone.
    bool await_ready() const { return false; }
    void await_suspend(std::coroutine_handle<> handle)
    {
        // Taken here, on the awaiting thread; inside the posted work the same call would give the
        // worker's own context.
        QPointer<QObject> context(currentThreadContext());
        // The result is shared between the awaiter and the work. It is filled before the resume is
        // posted, so await_resume reads it without a lock.
        m_queue.post([work = std::move(m_work), result = m_result, handle, context] {
            *result = work();
            postTo(context.data(), [handle] { handle.resume(); });
        });
    }
    R await_resume() { return std::move(*m_result); }

private:
    SerialQueue& m_queue;
    std::function<R()> m_work;
    std::shared_ptr<R> m_result = std::make_shared<R>();
};

// The reads, on the queue.

std::optional<SavedChats::Roster> SavedChats::readRoster()
{
    // A decode that gives none still fills the outer optional, which is what stops a second read.
    if (!m_state->roster)
        m_state->roster = SavedChatsFormat::decodeRoster(SavedChatsStorage::read(m_directory + u"/roster.json"));
    return *m_state->roster;
}

std::optional<SavedChats::Layout> SavedChats::readLayout()
{
    if (!m_state->layout)
        m_state->layout = SavedChatsFormat::decodeLayout(SavedChatsStorage::read(m_directory + u"/layout.json"));
    return *m_state->layout;
}

std::optional<SavedChats::Lines> SavedChats::readLines(const QString& chatId)
{
    auto found = m_state->chats.constFind(chatId);
    if (found != m_state->chats.constEnd())
        return *found;
    auto lines = SavedChatsFormat::decodeLines(SavedChatsStorage::read(chatPath(chatId)), chatId);
    m_state->chats.insert(chatId, lines);
    return lines;
}

std::optional<JSON> SavedChats::readCatalog(const QString& language)
{
    return SavedChatsFormat::decodeCatalog(SavedChatsStorage::read(m_directory + u"/catalog.json"), language);
}

std::optional<SavedChats::Roster> SavedChats::loadRoster()
{
    return m_queue->sync([this] { return readRoster(); });
}

std::optional<SavedChats::Layout> SavedChats::loadLayout()
{
    return m_queue->sync([this] { return readLayout(); });
}

std::optional<SavedChats::Lines> SavedChats::loadLines(const QString& chatId)
{
    // Capturing by reference is fine here: sync returns after the work has run, so chatId outlives
    // it.
    return m_queue->sync([this, &chatId] { return readLines(chatId); });
}

std::optional<JSON> SavedChats::loadCatalog(const QString& language)
{
    return m_queue->sync([this, &language] { return readCatalog(language); });
}

QCoro::Task<std::optional<SavedChats::Roster>> SavedChats::loadRosterLater()
{
    // QCoro tasks start when called, so the read is queued by the call itself: it sees saves made
    // before the call, not those made between the call and the co_await.
    Later<std::optional<Roster>> later(*m_queue, [this] { return readRoster(); });
    co_return co_await later;
}

QCoro::Task<std::optional<SavedChats::Layout>> SavedChats::loadLayoutLater()
{
    Later<std::optional<Layout>> later(*m_queue, [this] { return readLayout(); });
    co_return co_await later;
}

QCoro::Task<std::optional<SavedChats::Lines>> SavedChats::loadLinesLater(QString chatId)
{
    // The work holds its own copy of chatId, as it runs later on another thread.
    Later<std::optional<Lines>> later(*m_queue, [this, chatId] { return readLines(chatId); });
    co_return co_await later;
}

QCoro::Task<std::optional<JSON>> SavedChats::loadCatalogLater(QString language)
{
    Later<std::optional<JSON>> later(*m_queue, [this, language] { return readCatalog(language); });
    co_return co_await later;
}

void SavedChats::saveRoster(QList<Agent> agents, Owner owner)
{
    m_queue->post([this, agents = std::move(agents), owner = std::move(owner)] {
        m_state->roster = std::optional<Roster>(Roster{owner, agents});
        if (auto data = SavedChatsFormat::encodeRoster(owner, agents))
            SavedChatsStorage::write(*data, m_directory + u"/roster.json", m_directory);
    });
}

void SavedChats::saveLayout(QStringList pinnedIds, std::optional<QList<SidebarSection>> sections, Owner owner)
{
    m_queue->post([this, layout = Layout{std::move(owner), std::move(pinnedIds), std::move(sections)}] {
        // Skips the write when memory holds an equal layout. If the layout was neither read nor
        // saved yet, or was cleared, one of the first two tests fails and the file is written.
        if (m_state->layout && *m_state->layout && **m_state->layout == layout)
            return; // unchanged: nothing to write
        m_state->layout = std::optional<Layout>(layout);
        if (auto data = SavedChatsFormat::encodeLayout(layout))
            SavedChatsStorage::write(*data, m_directory + u"/layout.json", m_directory);
    });
}

void SavedChats::saveLines(QString chatId, QList<Entry> entries, bool hasOlder)
{
    m_queue->post([this, chatId = std::move(chatId), entries = std::move(entries), hasOlder] {
        // Trimming encodes the entries to measure them, so it is done on the worker and not in the
        // caller's thread.
        auto lines = trimLines(entries, hasOlder);
        m_state->chats.insert(chatId, lines);
        const QString path = chatPath(chatId);
        std::optional<QByteArray> data;
        if (lines)
            data = SavedChatsFormat::encodeLines(chatId, *lines);
        // With nothing to keep, the old file must go, or the next start would show lines that are
        // out of date.
        if (data)
            SavedChatsStorage::write(*data, path, m_directory);
        else
            QFile::remove(path);
    });
}

void SavedChats::saveCatalog(JSON catalog, QString language)
{
    m_queue->post([this, catalog = std::move(catalog), language = std::move(language)] {
        if (auto data = SavedChatsFormat::encodeCatalog(catalog, language))
            SavedChatsStorage::write(*data, m_directory + u"/catalog.json", m_directory);
    });
}

void SavedChats::keepChats(QSet<QString> chatIds)
{
    m_queue->post([this, chatIds = std::move(chatIds)] {
        // erase returns the next position, so the iterator is advanced by hand only for chats that
        // stay.
        for (auto it = m_state->chats.begin(); it != m_state->chats.end();) {
            if (chatIds.contains(it.key()))
                ++it;
            else
                it = m_state->chats.erase(it);
        }
        // File names are hashes and can't be turned back into ids, so the ids to keep are hashed
        // and compared by name.
        QSet<QString> keep;
        for (const QString& id : chatIds)
            keep.insert(SavedChatsFormat::chatFileName(id));
        const QDir folder(m_directory + QStringLiteral("/chats"));
        if (!folder.exists())
            return;
        const QStringList names = folder.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
        for (const QString& name : names) {
            if (!keep.contains(name))
                QFile::remove(folder.filePath(name));
        }
    });
}

void SavedChats::clearAll()
{
    // Being queued, this also deletes what earlier saves wrote, while later saves create the
    // folder's content anew.
    m_queue->post([this] {
        // Roster and layout become "read, nothing there", so later loads answer none without going
        // to disk.
        m_state->roster = std::optional<Roster>();
        m_state->layout = std::optional<Layout>();
        m_state->chats.clear();
        QDir(m_directory).removeRecursively();
    });
}

void SavedChats::waitForWrites()
{
    // Empty work is enough: sync returns once everything posted before it is done.
    m_queue->sync([] {});
}

std::optional<SavedChats::Lines> SavedChats::trimLines(const QList<Entry>& entries, bool hasOlder)
{
    if (entries.isEmpty())
        return std::nullopt;
    // With 350 entries the first pass starts at 50 and keeps 300; if those are too large, the
    // second starts at 250 and keeps 100. With 80 entries both passes start at 0, so a list too
    // large once is too large twice and gives none.
    for (const int limit : {maxLines, fallbackLines}) {
        const qsizetype first = std::max<qsizetype>(0, entries.size() - limit);
        Lines lines;
        lines.entries.reserve(entries.size() - first);
        JSON::Array raws;
        raws.reserve(entries.size() - first);
        for (qsizetype i = first; i < entries.size(); ++i) {
            Entry entry = entries.at(i);
            // An entry saved in the middle of streaming would come back as still streaming, so it
            // is rebuilt from its JSON without the flag. If the rebuild fails, the entry is kept
            // as it was.
            if (entry.isStreaming()) {
                JSON::Object cleaned = *entry.raw.objectPtr();
                cleaned.remove(u"isStreaming");
                if (auto clean = Entry::fromJSON(JSON(std::move(cleaned))))
                    entry = std::move(*clean);
            }
            raws.append(entry.raw);
            lines.entries.append(std::move(entry));
        }
        const auto encoded = JSON(std::move(raws)).tryEncodedData();
        // The limit applies to the array of entries alone; the object that encodeLines wraps
        // around it comes on top. A failed encoding counts as too large.
        if (encoded && encoded->size() <= maxBytes) {
            // Entries cut off here are older ones too, so hasOlder turns true even if the caller
            // passed false.
            lines.hasOlder = hasOlder || first > 0;
            return lines;
        }
    }
    return std::nullopt;
}

} // namespace pelmar
