/*
 * Reads a cloud agent's state from JSON, words it for the card and decides when to ask again.
 * Missing or unrecognised fields fall back to defaults instead of failing the read, and the
 * resulting status drives both the wording and the polling.
 */
#include "core/transcript/CloudAgentInfo.h"

#include "core/wire/JSONRead.h"
#include "core/common/L10n.h"

#include <QHashFunctions>

namespace pelmar {

std::optional<CloudAgentInfo::Status> CloudAgentInfo::statusFromRaw(QStringView raw)
{
    // Matched exactly, case included: "running" is found, "Running" is not.
    static const std::pair<QStringView, Status> table[] = {
        {u"creating", Status::Creating}, {u"running", Status::Running}, {u"finished", Status::Finished},
        {u"error", Status::Error},       {u"expired", Status::Expired}, {u"unknown", Status::Unknown},
    };
    for (const auto& [word, status] : table)
        if (word == raw)
            return status;
    return std::nullopt;
}

bool CloudAgentInfo::isLiveStatus(Status status)
{
    // An unknown status counts as live, so a status word missing from the table keeps the card
    // polling instead of freezing it.
    return status == Status::Creating || status == Status::Running || status == Status::Unknown;
}

std::optional<CloudAgentInfo> CloudAgentInfo::fromJSON(const JSON& value)
{
    if (!value.objectPtr())
        return std::nullopt;
    using namespace JSONRead;
    auto trimmedText = [&](QStringView key) { return trimmed(value, key).value_or(QString()); };
    CloudAgentInfo info;
    info.name = trimmedText(u"name");
    info.prompt = trimmedText(u"prompt");
    info.status = statusFromRaw(trimmedText(u"status")).value_or(Status::Unknown);
    info.branch = trimmedText(u"branchName");
    // The card opens this address; anything but https stays unshown.
    const QString pullRequest = trimmedText(u"prUrl");
    if (pullRequest.startsWith(u"https://", Qt::CaseInsensitive) && QUrl(pullRequest).isValid())
        info.pullRequestURL = pullRequest;
    info.pullRequestState = trimmedText(u"prState");
    // Zero and negative numbers are dropped, leaving the optional empty.
    if (const auto n = whole(value, u"prNumber"); n && *n > 0)
        info.pullRequestNumber = n;
    info.filesChanged = whole(value, u"filesChanged").value_or(0);
    info.linesAdded = whole(value, u"linesAdded").value_or(0);
    info.linesRemoved = whole(value, u"linesRemoved").value_or(0);
    return info;
}

const CloudAgentInfo& CloudAgentInfo::placeholder()
{
    // An empty object passes the object check in `fromJSON`, so the result can be dereferenced;
    // its status is Unknown, which counts as live.
    static const CloudAgentInfo info = *fromJSON(JSON::object({}));
    return info;
}

QString CloudAgentInfo::statusText() const
{
    switch (status) {
    case Status::Creating:
        return L10n::string("Creating");
    case Status::Running:
        return L10n::string("Running");
    case Status::Finished:
        return L10n::string("Done");
    case Status::Error:
        return L10n::string("Error");
    case Status::Expired:
        return L10n::string("Expired");
    case Status::Unknown:
        break;
    }
    return L10n::string("Status unavailable");
}

std::optional<QString> CloudAgentInfo::filesChangedText() const
{
    if (filesChanged < 1)
        return std::nullopt;
    if (filesChanged == 1)
        return L10n::string("1 file changed");
    return L10n::string("%1 files changed").arg(filesChanged);
}

QString CloudAgentInfo::pullRequestWord() const
{
    // A given state wins even without an address; only when it is empty does the address choose
    // between "none" and "unknown".
    if (!pullRequestState.isEmpty())
        return pullRequestState;
    return pullRequestURL.isEmpty() ? QStringLiteral("none") : QStringLiteral("unknown");
}

// A successful read decides by its own status: five seconds while live, otherwise stop. An empty
// answer stops the polling whatever was known before. A failed read falls back on the last known
// info: a minute when there is none, five seconds if that was live, and no more asking if it had
// ended.
std::optional<double> CloudAgentInfo::pollDelay(const Read& read, const std::optional<CloudAgentInfo>& lastInfo)
{
    if (const auto* info = std::get_if<CloudAgentInfo>(&read))
        return info->isLive() ? std::optional(5.0) : std::nullopt;
    if (std::holds_alternative<Empty>(read))
        return std::nullopt;
    if (!lastInfo)
        return 60.0;
    return lastInfo->isLive() ? std::optional(5.0) : std::nullopt;
}

QString CloudAgentInfo::defaultWebAppBase()
{
    return QStringLiteral("https://app.pelmar.ai/");
}

std::optional<QUrl> CloudAgentInfo::agentPageURL(const QString& id, const QString& webAppBase)
{
    // Every character a path may not hold is escaped, and "/" too, so an id
    // never adds a path segment.
    const QString escaped = QString::fromLatin1(QUrl::toPercentEncoding(id, "!$&'()*+,;=:@"));
    // The base must end in a slash, since "agents/" is appended directly. An id of "a/b" ends the
    // address as "agents/a%2Fb". A base without a scheme gives no page.
    QUrl url(webAppBase + QStringLiteral("agents/") + escaped, QUrl::StrictMode);
    if (!url.isValid() || url.scheme().isEmpty())
        return std::nullopt;
    return url;
}

size_t qHash(const CloudAgentInfo& info, size_t seed)
{
    // Fields left out here, such as the prompt and the line counts, still count for equality;
    // infos differing only in them share a hash.
    return qHashMulti(seed, info.name, int(info.status), info.branch, info.pullRequestURL, info.filesChanged);
}

} // namespace pelmar
