#pragma once

#include <QString>
#include <QStringList>

#include <utility>

namespace pelmar {

class AgentRoster;
class ChatBook;
class ComputerStore;
struct DeviceFacts;
class ServiceLink;

// The diagnostics text a report carries when the user agrees: device
// facts, a few lines about the store, the recent activity and the tails of
// two logs. Every line that could hold a secret goes through
// `RecentActivity::redact`.
namespace Diagnostics {

// A log's file name and the text of its tail.
using LogTail = std::pair<QString, QString>;

inline constexpr qsizetype tailBytes = 262'144;
inline constexpr qsizetype tailLines = 300;

// Four or five lines about the store's state. GUI thread.
QStringList storeLines(const ServiceLink& service, const AgentRoster& roster, const ComputerStore& computers,
                       const ChatBook& chats);
// The last 256 KiB of "computer-stream.log" and "voice-call.log" in
// `folder`, those that can be read and are not empty. Reads the disk: run
// it off the GUI thread.
QList<LogTail> logTails(const QString& folder);
QString text(const DeviceFacts& facts, const QStringList& storeLines, const QStringList& activity,
             const QList<LogTail>& tails);

// The text cut into lines at any line break, empty lines dropped.
QStringList lines(QStringView text);

} // namespace Diagnostics

} // namespace pelmar
