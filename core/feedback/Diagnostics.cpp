#include "core/feedback/Diagnostics.h"

#include "core/agents/Agent.h"
#include "core/computer/BoxStatus.h"
#include "core/diagnostics/RecentActivity.h"
#include "core/feedback/DeviceFacts.h"
#include "core/store/AgentRoster.h"
#include "core/store/ChatBook.h"
#include "core/store/ComputerStore.h"
#include "core/store/ServiceLink.h"

#include <QDir>
#include <QFile>

namespace pelmar::Diagnostics {

namespace {

bool diagnosticsIsBreak(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= 0x0A && u <= 0x0D) || u == 0x85 || u == 0x2028 || u == 0x2029;
}

} // namespace

QStringList lines(QStringView text)
{
    QStringList out;
    qsizetype start = 0;
    for (qsizetype i = 0; i <= text.size(); ++i) {
        if (i < text.size() && !diagnosticsIsBreak(text[i]))
            continue;
        if (i > start)
            out.append(text.mid(start, i - start).toString());
        start = i + 1;
    }
    return out;
}

QStringList storeLines(const ServiceLink& service, const AgentRoster& roster, const ComputerStore& computers,
                       const ChatBook& chats)
{
    QStringList out;
    out.append(QStringLiteral("Signed in: ") + (service.account() ? QStringLiteral("yes") : QStringLiteral("no")));
    qsizetype agents = 0;
    qsizetype groups = 0;
    for (const Agent& agent : roster.agents())
        ++(agent.isGroup ? groups : agents);
    out.append(QStringLiteral("Agents: %1, groups: %2").arg(agents).arg(groups));
    const std::optional<BoxStatus> status = computers.latestComputerStatus();
    QString computer = QStringLiteral("Computer: ") + (status ? status->state : QStringLiteral("unknown"))
        + QStringLiteral(", stream ") + (service.isLive() ? QStringLiteral("connected") : QStringLiteral("not connected"));
    if (service.isAsleep())
        computer += QStringLiteral(", asleep");
    out.append(computer);
    out.append(QStringLiteral("Open chat: ") + chats.openChat().value_or(QStringLiteral("none")));
    if (const std::optional<QString>& problem = service.problem())
        out.append(QStringLiteral("Last problem shown: ") + *problem);
    return out;
}

QList<LogTail> logTails(const QString& folder)
{
    QList<LogTail> tails;
    if (folder.isEmpty())
        return tails;
    const QDir dir(folder);
    for (const char* name : {"computer-stream.log", "voice-call.log"}) {
        QFile file(dir.filePath(QString::fromLatin1(name)));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const qint64 size = file.size();
        if (size > tailBytes && !file.seek(size - tailBytes))
            continue;
        // Cut at the byte: a character split there reads as U+FFFD.
        const QByteArray bytes = file.read(tailBytes);
        if (bytes.isEmpty())
            continue;
        tails.append({QString::fromLatin1(name), QString::fromUtf8(bytes)});
    }
    return tails;
}

QString text(const DeviceFacts& facts, const QStringList& storeLines, const QStringList& activity,
             const QList<LogTail>& tails)
{
    QStringList out;
    out.append(QStringLiteral("Pelmar ") + facts.platform + u' ' + facts.appVersion);
    out.append(QStringLiteral("Device: ") + facts.device + QStringLiteral(", ") + facts.osVersion);
    out.append(QStringLiteral("Language: ") + facts.language + QStringLiteral(", time zone: ") + facts.timeZone);
    for (const QString& line : storeLines)
        out.append(RecentActivity::redact(line));
    out.append(QString());
    out.append(QStringLiteral("Recent activity (oldest first):"));
    if (activity.isEmpty())
        out.append(QStringLiteral("Nothing yet."));
    else
        out.append(activity);
    for (const LogTail& tail : tails) {
        const QStringList all = lines(tail.second);
        const qsizetype from = std::max<qsizetype>(0, all.size() - tailLines);
        out.append(QString());
        out.append(QStringLiteral("%1 (last %2 lines):").arg(tail.first).arg(all.size() - from));
        for (qsizetype i = from; i < all.size(); ++i)
            out.append(RecentActivity::redact(all[i]));
    }
    return out.join(u'\n');
}

} // namespace pelmar::Diagnostics
