#pragma once

#include "core/transcript/Tray.h"
#include "core/wire/JSON.h"

#include <QList>

#include <optional>

namespace pelmar {

// The account's trays as the client mirrors them, filled by full reads and
// by "tray" events that may arrive while a read is open.
struct TrayList {
    QList<Tray> trays;
    // Set once a snapshot event or a successful read has filled the list.
    bool loaded = false;
    // Present exactly while a read is open: the events received since.
    std::optional<QList<JSON>> buffered;
    // The latest read opened; only its answer is taken.
    qint64 readSeq = 0;

    // One event ("snapshot", "pushed", "dismissed", "cleared") applied to
    // a tray list.
    static QList<Tray> applying(const JSON& event, const QList<Tray>& trays);

    void receive(const JSON& event);
    qint64 beginRead();
    // `answer` is the read's array of trays, or none when the read failed.
    void finishRead(qint64 seq, const std::optional<JSON>& answer);
    void dismiss(const QString& id);
    QList<Tray> errorTrays(const std::optional<QString>& agentId) const;

    bool operator==(const TrayList&) const = default;
};

} // namespace pelmar
