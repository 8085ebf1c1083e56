#pragma once

#include "core/cache/SavedChatsValues.h"

#include <QHash>
#include <QSet>
#include <QString>

#include <memory>
#include <optional>

#include <qcorotask.h>

namespace pelmar {

class SerialQueue;

// The on-disk cache that lets the window show the roster, the sidebar
// layout, the plugin catalogue and the latest lines of each chat at once on
// start, before the service answers. Every file operation runs on one
// private worker thread: loads wait for it (and so see every earlier save),
// saves return at once. Nothing here reports an error: a failed read is
// nothing saved, a failed write is ignored and leaves the previous file
// whole (files are replaced atomically).
//
// Files: roster.json, layout.json, catalog.json and chats/<chatFileName>;
// folders are private to the user (0700), files too (0600).
class SavedChats {
public:
    using Owner = SavedChatsOwner;
    using Roster = SavedChatsRoster;
    using Layout = SavedChatsLayout;
    using Lines = SavedChatsLines;

    static constexpr int fileVersion = 1;
    static constexpr int maxLines = 300;
    static constexpr int fallbackLines = 100;
    static constexpr qint64 maxBytes = 2'000'000;

    explicit SavedChats(const QString& directory);
    ~SavedChats(); // finishes the queued writes
    SavedChats(const SavedChats&) = delete;
    SavedChats& operator=(const SavedChats&) = delete;

    // The cache in the user's cache folder: <cache>/<appName or "Pelmar">/
    // saved-chats. None when the system names no cache folder. Touches no
    // file.
    static std::unique_ptr<SavedChats> inApplicationSupport(const QString& appName = {});

    QString directory() const { return m_directory; }

    std::optional<Roster> loadRoster();
    std::optional<Layout> loadLayout();
    std::optional<Lines> loadLines(const QString& chatId);
    std::optional<JSON> loadCatalog(const QString& language);

    // The same loads without blocking the calling thread: the file is read
    // on the cache's worker, after every write queued before, and the
    // caller resumes on its own thread (a thread with an event loop). The
    // window's thread only ever awaits these.
    QCoro::Task<std::optional<Roster>> loadRosterLater();
    QCoro::Task<std::optional<Layout>> loadLayoutLater();
    QCoro::Task<std::optional<Lines>> loadLinesLater(QString chatId);
    QCoro::Task<std::optional<JSON>> loadCatalogLater(QString language);

    void saveRoster(QList<Agent> agents, Owner owner);
    void saveLayout(QStringList pinnedIds, std::optional<QList<SidebarSection>> sections, Owner owner);
    void saveLines(QString chatId, QList<Entry> entries, bool hasOlder);
    void saveCatalog(JSON catalog, QString language);
    // Forgets and deletes every chat file whose chat is not in `chatIds`.
    void keepChats(QSet<QString> chatIds);
    // Forgets everything and deletes the whole cache folder.
    void clearAll();
    // Returns once every operation queued before it has finished.
    void waitForWrites();

    // What is kept of a chat's lines: the last 300 entries (100 when 300
    // are over 2 MB of JSON), "isStreaming": true removed; none when even
    // 100 are too large or there are no entries.
    static std::optional<Lines> trimLines(const QList<Entry>& entries, bool hasOlder);

private:
    struct State;
    template <typename R>
    class Later;

    std::optional<Roster> readRoster();
    std::optional<Layout> readLayout();
    std::optional<Lines> readLines(const QString& chatId);
    std::optional<JSON> readCatalog(const QString& language);

    QString chatPath(const QString& chatId) const;

    QString m_directory;
    std::unique_ptr<State> m_state;     // touched only on m_queue
    std::unique_ptr<SerialQueue> m_queue;
};

} // namespace pelmar
