#pragma once

#include <QList>
#include <QString>

#include <optional>

namespace pelmar {

struct Entry;

// An agent's request to run something on the user's computer, waiting for
// (or past) the user's answer.
struct LocalAsk {
    QString entryId;
    QString requestId;
    QString action;
    QString target;
    // "pending" while unanswered; afterwards the state the service reports.
    QString status;

    // The ask a "local-tool-permission" post carries, or none.
    static std::optional<LocalAsk> fromEntry(const Entry& entry);
    // The first ask of a transcript whose status is exactly "pending".
    static std::optional<LocalAsk> firstPending(const QList<Entry>& entries);
    // The transcript line of an answered ask.
    static QString statusText(const QString& status);

    bool operator==(const LocalAsk&) const = default;
};

} // namespace pelmar
