#include "desktop/AgentNotifications.h"

#include "core/agents/Agent.h"
#include "core/common/L10n.h"

namespace pelmar::AgentNotifications {

namespace {

// The whitespace of notification texts, by UTF-16 unit (U+0085 is not one).
bool agentNotificationsIsSpace(char16_t unit)
{
    if (unit >= 0x09 && unit <= 0x0D)
        return true;
    if (unit >= 0x2000 && unit <= 0x200A)
        return true;
    switch (unit) {
    case 0x20:
    case 0xA0:
    case 0x1680:
    case 0x2028:
    case 0x2029:
    case 0x202F:
    case 0x205F:
    case 0x3000:
    case 0xFEFF:
        return true;
    default:
        return false;
    }
}

constexpr qsizetype agentNotificationsLimit = 140;

} // namespace

QString rawValue(Kind kind)
{
    return kind == Kind::needsInput ? QStringLiteral("agent-needs-input") : QStringLiteral("agent-done");
}

std::optional<Kind> kindFromRawValue(const QString& raw)
{
    if (raw == u"agent-needs-input")
        return Kind::needsInput;
    if (raw == u"agent-done")
        return Kind::done;
    return std::nullopt;
}

Snapshot Snapshot::fromAgent(const Agent& agent)
{
    return Snapshot{agent.id,        agent.name,           agent.isRunning,    agent.waitingReason,
                    agent.notifyOnUpdates, agent.isHidden, agent.lastMessageId, agent.lastMessagePreview};
}

QList<Transition> transitions(const QHash<QString, Snapshot>& previous, const QList<Snapshot>& current)
{
    QList<Transition> out;
    for (const Snapshot& now : current) {
        const auto before = previous.constFind(now.id);
        if (before == previous.constEnd())
            continue;
        std::optional<Kind> kind;
        if (now.awaitingReason) {
            if (!before->awaitingReason)
                kind = Kind::needsInput;
        } else if (before->isRunning && !now.isRunning) {
            kind = Kind::done;
        }
        if (!kind)
            continue;
        out.append(Transition{now.id, now.name, *kind, *kind == Kind::needsInput ? now.awaitingReason : std::nullopt,
                              now.notifyEnabled, now.isHidden, now.lastMessageId, now.lastMessagePreview});
    }
    return out;
}

Content content(const Transition& transition)
{
    QString name = trimmed(transition.agentName);
    if (name.isEmpty())
        name = L10n::string("Your agent");
    if (transition.kind == Kind::needsInput) {
        const QString text = trimmed(transition.reason.value_or(QString()));
        return Content{L10n::string("%1 needs you").arg(name),
                       text.isEmpty() ? L10n::string("Waiting for your input.") : clip(text)};
    }
    const QString text = trimmed(transition.lastMessagePreview.value_or(QString()));
    return Content{name, text.isEmpty() ? L10n::string("Open Pelmar to see what it did.") : clip(text)};
}

QString trimmed(const QString& text)
{
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && agentNotificationsIsSpace(text.at(start).unicode()))
        ++start;
    while (end > start && agentNotificationsIsSpace(text.at(end - 1).unicode()))
        --end;
    return text.mid(start, end - start);
}

QString clip(const QString& text)
{
    QString folded;
    folded.reserve(text.size());
    bool inRun = false;
    for (const QChar unit : text) {
        if (agentNotificationsIsSpace(unit.unicode())) {
            if (!inRun)
                folded.append(u' ');
            inRun = true;
        } else {
            folded.append(unit);
            inRun = false;
        }
    }
    qsizetype start = 0;
    qsizetype end = folded.size();
    while (start < end && folded.at(start) == u' ')
        ++start;
    while (end > start && folded.at(end - 1) == u' ')
        --end;
    folded = folded.mid(start, end - start);
    if (folded.size() <= agentNotificationsLimit)
        return folded;
    QString cut = folded.left(agentNotificationsLimit - 1);
    while (!cut.isEmpty() && agentNotificationsIsSpace(cut.back().unicode()))
        cut.chop(1);
    if (!cut.isEmpty() && cut.back().isHighSurrogate())
        cut.chop(1);
    cut.append(QChar(0x2026));
    return cut;
}

bool shouldNotify(bool isHidden, bool notifyEnabled, bool suppressed, std::optional<double> lastNotifiedAtMs,
                  double nowMs, double windowMs)
{
    if (isHidden || !notifyEnabled || suppressed)
        return false;
    return !lastNotifiedAtMs || windowMs <= nowMs - *lastNotifiedAtMs;
}

} // namespace pelmar::AgentNotifications
