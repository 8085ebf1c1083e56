#include "core/feedback/FeedbackReport.h"

#include "core/account/PelmarAPIError.h"
#include "core/agents/Agent.h"
#include "core/backend/AgentBackend.h"
#include "core/base/Graphemes.h"
#include "core/common/L10n.h"
#include "core/feedback/DeviceFacts.h"
#include "core/store/ServiceLink.h"

namespace pelmar {

// --- FeedbackAgent -------------------------------------------------------------------------------

QList<FeedbackAgent> FeedbackAgent::choices(const QList<Agent>& agents)
{
    QList<FeedbackAgent> out;
    for (const Agent& agent : agents) {
        if (agent.isGroup || agent.isHidden || agent.purpose)
            continue;
        const QString title = agent.title.trimmed();
        out.append(FeedbackAgent{agent.id, agent.name, title.isEmpty() ? std::nullopt : std::optional(title)});
    }
    return out;
}

QString FeedbackAgent::label() const
{
    return title ? name + QStringLiteral(" \u00b7 ") + *title : name;
}

// --- FeedbackTopic -------------------------------------------------------------------------------

QString FeedbackTopic::title() const
{
    return L10n::string(id.toUtf8().constData());
}

const QList<FeedbackTopic>& FeedbackTopic::all()
{
    static const QList<FeedbackTopic> topics{
        {QStringLiteral("Account and sign-in"), QStringLiteral("person.crop.circle")},
        {QStringLiteral("Agents"), QStringLiteral("person.2")},
        {QStringLiteral("Chats"), QStringLiteral("bubble.left.and.bubble.right")},
        {QStringLiteral("Cloud computer"), QStringLiteral("desktopcomputer")},
        {QStringLiteral("Connectors"), QStringLiteral("link")},
        {QStringLiteral("Routines"), QStringLiteral("clock.arrow.circlepath")},
        {QStringLiteral("Voice calls"), QStringLiteral("waveform")},
        {QStringLiteral("Notifications"), QStringLiteral("bell")},
        {QStringLiteral("Plans and billing"), QStringLiteral("creditcard")},
        {QStringLiteral("Settings"), QStringLiteral("gearshape")},
        {QStringLiteral("Other"), QStringLiteral("ellipsis.circle")},
    };
    return topics;
}

// --- FeedbackReport ------------------------------------------------------------------------------

std::optional<FeedbackReport::Kind> FeedbackReport::kindFrom(QStringView raw)
{
    if (raw == u"feedback")
        return Kind::feedback;
    if (raw == u"issue")
        return Kind::issue;
    return std::nullopt;
}

QString FeedbackReport::rawKind(Kind kind)
{
    return kind == Kind::issue ? QStringLiteral("issue") : QStringLiteral("feedback");
}

bool FeedbackReport::isReady() const
{
    return !message.trimmed().isEmpty() && Graphemes::count(message) <= maxMessageLength;
}

qsizetype FeedbackReport::screenshotsLeft() const
{
    return std::max<qsizetype>(0, maxScreenshots - screenshots.size());
}

void FeedbackReport::toggleTopic(const QString& id)
{
    if (!topics.removeOne(id))
        topics.append(id);
}

JSON FeedbackReport::requestBody(const DeviceFacts& facts, const std::optional<QString>& diagnostics) const
{
    JSON::Object body{
        {QStringLiteral("kind"), rawKind(kind)},
        {QStringLiteral("message"), message.trimmed()},
        {QStringLiteral("platform"), facts.platform},
        {QStringLiteral("appVersion"), facts.appVersion},
        {QStringLiteral("device"), facts.device},
        {QStringLiteral("osVersion"), facts.osVersion},
        {QStringLiteral("language"), facts.language},
        {QStringLiteral("timeZone"), facts.timeZone},
    };
    if (agent) {
        body.insert(QStringLiteral("agent"), JSON::object({{QStringLiteral("id"), agent->id},
                                                           {QStringLiteral("name"), agent->name},
                                                           {QStringLiteral("title"), JSON(agent->title)}}));
    }
    if (!topics.isEmpty())
        body.insert(QStringLiteral("topics"), JSON::fromStrings(topics));
    if (!screenshots.isEmpty()) {
        JSON::Array shots;
        for (qsizetype i = 0; i < screenshots.size(); ++i) {
            shots.append(JSON::object(
                {{QStringLiteral("filename"), QStringLiteral("screenshot-%1.jpg").arg(i + 1)},
                 {QStringLiteral("data"), QString::fromLatin1(screenshots[i].toBase64())}}));
        }
        body.insert(QStringLiteral("screenshots"), JSON(std::move(shots)));
    }
    if (includesDiagnostics && diagnostics && !diagnostics->isEmpty())
        body.insert(QStringLiteral("diagnostics"), *diagnostics);
    return JSON(std::move(body));
}

QCoro::Task<> FeedbackReport::send(DeviceFacts facts, std::optional<QString> diagnostics, ServiceLink& store) const
{
    const std::shared_ptr<AgentBackend> backend = store.backend();
    if (!backend)
        throw PelmarAPIError(L10n::string("Sign in to Pelmar first."), 401);
    const JSON body = requestBody(facts, diagnostics);
    auto call = backend->callAPI(QStringLiteral("feedback"), QStringLiteral("POST"), body);
    co_await std::move(call);
}

} // namespace pelmar
