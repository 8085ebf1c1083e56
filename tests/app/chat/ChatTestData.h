/*
 * Builds raw transcript entries for tests and puts them into a store as one chat. The entry makers
 * return an entry without adding it, while addAgent() also appends; store() then hands over the
 * collected list under agentId. Times follow from the number of entries collected so far.
 */
#pragma once

#include "core/agents/Entry.h"
#include "core/wire/JSON.h"

#include <QList>
#include <QString>

namespace pelmar::test {

// Transcript entries of a made-up chat, a minute apart from `baseMs`.
struct ChatLines {
    // Set this before making entries: it goes into the author of agent lines and names the chat
    // that store() writes to.
    QString agentId = QStringLiteral("agent-test");
    // One hour before 1,700,000,000,000 ms, so sixty lines a minute apart end before that moment.
    double baseMs = 1'700'000'000'000.0 - 3'600'000.0;
    QList<Entry> entries;

    Entry agent(const QString& id, const QString& text)
    {
        // Counts the entries already in the list: with two there, the new one is 120,000 ms after
        // the base. Two entries made without appending the first would share a time.
        const double ms = baseMs + double(entries.size()) * 60'000;
        JSON raw = JSON::object({{"id", id},
                                 {"kind", "send-message"},
                                 {"timestampMs", ms},
                                 {"author", JSON::object({{"id", agentId}, {"name", "Ana"}})},
                                 {"message", JSON::object({{"type", "text"}, {"content", text}})}});
        return Entry{id, QStringLiteral("send-message"), raw};
    }
    Entry mine(const QString& id, const QString& text)
    {
        const double ms = baseMs + double(entries.size()) * 60'000;
        JSON raw = JSON::object(
            {{"id", id}, {"kind", "message"}, {"timestampMs", ms}, {"role", "user"}, {"content", text}});
        return Entry{id, QStringLiteral("message"), raw};
    }
    // A file the person sent alone, with no words.
    Entry myFile(const QString& id, const QString& path)
    {
        const double ms = baseMs + double(entries.size()) * 60'000;
        JSON raw = JSON::object({{"id", id}, {"kind", "user-attachment"}, {"timestampMs", ms}, {"file_path", path}});
        return Entry{id, QStringLiteral("user-attachment"), raw};
    }
    Entry notice(const QString& id, const QString& text)
    {
        const double ms = baseMs + double(entries.size()) * 60'000;
        JSON raw = JSON::object({{"id", id}, {"kind", "notice"}, {"timestampMs", ms}, {"text", text}});
        return Entry{id, QStringLiteral("notice"), raw};
    }

    void addAgent(int count, const QString& text = QStringLiteral("A line from the agent."))
    {
        // Read once before the loop, because the list grows inside it. Numbering goes on from
        // there: after 60 lines, the next call begins at m60.
        const qsizetype start = entries.size();
        for (int i = 0; i < count; ++i)
            entries.append(agent(QStringLiteral("m%1").arg(start + i), text));
    }
    // Puts the lines in the store as the chat's transcript.
    template <typename Store>
    void store(Store& store) const
    {
        store.setTranscript(agentId, entries, false);
    }
};

} // namespace pelmar::test
