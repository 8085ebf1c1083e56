#pragma once

#include "core/cache/SavedChatsValues.h"

#include <QByteArray>

#include <optional>

namespace pelmar {

// The exact JSON of the saved-chats files. Pure functions: nothing here
// touches the disk. Every file is one object carrying "version" 1; a reader
// answers none for missing bytes, text that is not JSON, another version or
// a missing required member, and never a half-filled value. A writer
// answers none when the value can't be written (a non-finite number).
namespace SavedChatsFormat {

inline constexpr int fileVersion = 1;

std::optional<QByteArray> encodeRoster(const SavedChatsOwner& owner, const QList<Agent>& agents);
std::optional<SavedChatsRoster> decodeRoster(const std::optional<QByteArray>& data);

std::optional<QByteArray> encodeLayout(const SavedChatsLayout& layout);
std::optional<SavedChatsLayout> decodeLayout(const std::optional<QByteArray>& data);

std::optional<QByteArray> encodeLines(const QString& chatId, const SavedChatsLines& lines);
// Rejects a file written for another chat.
std::optional<SavedChatsLines> decodeLines(const std::optional<QByteArray>& data, const QString& chatId);

std::optional<QByteArray> encodeCatalog(const JSON& catalog, const QString& language);
// The catalogue when the file was saved for exactly `language`.
std::optional<JSON> decodeCatalog(const std::optional<QByteArray>& data, const QString& language);

// An agent as saved: shown idle when read back (running and typing false,
// no activity).
JSON agentJSON(const Agent& agent);

// "<first 16 bytes of SHA-256 of the id, in hex>.json": 37 characters, safe
// as a file name whatever the id holds.
QString chatFileName(const QString& chatId);

} // namespace SavedChatsFormat

} // namespace pelmar
