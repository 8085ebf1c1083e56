/*
 * Answers requests to the account's services from constant sample data and the shared demo state.
 * pluginCall picks an answer by action name, answerAPI by path and method, and voiceCall by the
 * kind in its arguments; the helpers above them build the JSON. Connected apps, switched-off
 * tools, credentials and the voice outbox are read and written under the state lock, so a later
 * call sees what an earlier one changed. fileFinishedCalls is driven by the call engine instead:
 * it observes the call and writes an ended one into the agent's chat.
 */
#include "core/demo/DemoBackend.h"

#include "core/account/PelmarAPIError.h"
#include "core/base/Graphemes.h"
#include "core/demo/DemoData.h"
#include "core/demo/DemoState.h"
#include "core/gateway/GatewayError.h"
#include "core/requests/CredentialSite.h"
#include "core/voice/CallEngine.h"
#include "core/wire/JSONRead.h"

#include <QDateTime>
#include <QUuid>

#include <algorithm>

// The demo account's services: the connector catalogue behind
// "desktopMcp", the desktop account API (plan, profile, password,
// credentials, voice proxy) and the message channel of a demo voice call.

namespace pelmar {

namespace {

struct Connector {
    const char* id;
    const char* name;
    const char* description;
    const char* category;
};

// The connected set holds these ids, and getCatalog answers the entries in this order. An id in
// the set that matches no entry here yields no server.
constexpr Connector catalogue[] = {
    {"gmail", "Gmail", "Search, read, draft, and send email.", "Communication"},
    {"google-calendar", "Google Calendar", "See and plan your days.", "Productivity"},
    {"google-drive", "Google Drive", "Find and read your files.", "Productivity"},
    {"notion", "Notion", "Search, read, and write pages.", "Productivity"},
    {"linear", "Linear", "Read and update issues.", "Developer Tools"},
    {"slack", "Slack", "Read channels and post messages.", "Communication"},
    {"stripe", "Stripe", "Payments, customers and invoices.", "Finance"},
    {"hubspot", "HubSpot", "Contacts, deals and companies.", "Sales"},
};

struct Tool {
    const char* name;
    const char* title;
    const char* description;
};

// Each server lists these same tools; only which of them are switched off can differ.
constexpr Tool tools[] = {
    {"search", "Search", "Find what you ask for."},
    {"read", "Read", "Open one item."},
    {"create", "Create", "Make a new item."},
};

// The server's id is the catalogue id with "demo-" in front: "gmail" becomes "demo-gmail".
// removeServer strips that prefix again, so the two must change together.
JSON serverJSON(const QString& id, const QString& name)
{
    return JSON::object({
        {"id", QString(QStringLiteral("demo-") + id)},
        {"name", name},
        {"pluginId", id},
        {"accountKey", "default"},
        {"status", "connected"},
        {"toolCount", 12},
        {"isTeamServer", false},
        {"transport", "http"},
        {"customInstructions", ""},
    });
}

// A tool is disabled when the set holds its server id and name joined by a slash, such as
// "demo-gmail/search". toggleMcpToolDisabled builds the same key, so the two must stay alike. The
// server id isn't checked against the connected apps.
JSON toolsJSON(const QSet<QString>& disabled, const QString& serverId)
{
    JSON::Array list;
    for (const Tool& tool : tools) {
        list.append(JSON::object({
            {"name", tool.name},
            {"title", tool.title},
            {"description", tool.description},
            {"isDisabled", disabled.contains(serverId + u'/' + QLatin1StringView(tool.name))},
        }));
    }
    return JSON(list);
}

JSON stripeFields()
{
    return JSON::array({
        JSON::object({{"key", "secretKey"},
                      {"label", "Secret key"},
                      {"isRequired", true},
                      {"isSecret", true},
                      {"placeholder", "sk_live_…"},
                      {"hint", "In Stripe, under Developers → API keys."}}),
        JSON::object({{"key", "account"}, {"label", "Account"}, {"isRequired", true}, {"placeholder", "acct_…"}}),
        JSON::object({{"key", "nickname"}, {"label", "Nickname"}, {"placeholder", "Shop payments"}}),
    });
}

// The server a tool call names: the argument itself when it is a string,
// else its "serverId".
QString serverIdOf(const std::optional<JSON>& argument)
{
    if (!argument)
        return {};
    if (auto text = argument->nonEmptyString())
        return *text;
    return JSONRead::text(*argument, u"serverId").value_or(QString());
}

// --- Account API ---

QString website()
{
    return DemoData::Sample::website();
}

// Remaining credits are the fixed limit of 2000 less those used: 500 used leaves 1500.
JSON plan(double nowMs, double creditsUsed)
{
    // 777,600 seconds are nine days, so the period's end moves along with the given time.
    const QDateTime end = QDateTime::fromMSecsSinceEpoch(qint64(nowMs), Qt::UTC).addSecs(777'600);
    return JSON::object({
        {"planName", "Pro"},
        {"subscriptionStatus", "active"},
        {"creditsLimit", 2000},
        {"creditsUsed", creditsUsed},
        {"creditsRemaining", 2000 - creditsUsed},
        {"periodEnd", end.toString(Qt::ISODate)},
        {"tier", "pro"},
        {"upgradeUrl", QString(website() + QStringLiteral("/pricing"))},
    });
}

JSON starterPack()
{
    struct Row {
        const char* name;
        const char* title;
        const char* face;
        // Each row needs three names: the loop below reads all three, and a shorter list would
        // leave null pointers that turn into empty names.
        const char* apps[3];
        const char* summary;
    };
    const Row rows[] = {
        {"Rosa", "Stock", "clay-07", {"square", "veryfi", "google-sheets"},
         "Keeps the shelves full and gets the reorder ready before you run out."},
        {"Theo", "Shifts", "clay-06", {"7shifts", "whatsapp", "google-calendar"}, "Builds the rota and covers sick days."},
        {"Mina", "Socials", "clay-16", {"instagram", "tiktok", "canva"}, "Posts the specials."},
        {"Caleb", "Customers", "clay-24", {"google-maps", "yelp", "gmail"},
         "Answers everyone and takes the catering requests."},
        {"Priya", "Money", "clay-28", {"quickbooks", "paypal", "gusto"}, "Closes out the day and keeps the books tidy."},
    };
    JSON::Array agents;
    for (const Row& row : rows) {
        QStringList apps;
        for (const char* app : row.apps)
            apps.append(QString::fromLatin1(app));
        agents.append(JSON::object({
            {"name", row.name},
            {"title", row.title},
            {"face", row.face},
            {"apps", JSON::fromStrings(apps)},
            {"summary", row.summary},
            {"description", QString(QString::fromUtf8(row.summary) + QStringLiteral(" Starts by asking to connect its apps."))},
        }));
    }
    // appNames holds a label for each app id used in the rows, so an app added to a row needs an
    // entry here too.
    return JSON::object({
        {"id", "coffee-shop"},
        {"folder", "Coffee Shop Team"},
        {"title", "Pelmar for Coffee Shops"},
        {"summary", "Five agents for the back of the shop: stock, shifts, socials, customers and money."},
        {"appNames", JSON::object({
                         {"square", "Square"},
                         {"veryfi", "Veryfi"},
                         {"google-sheets", "Google Sheets"},
                         {"7shifts", "7shifts"},
                         {"whatsapp", "WhatsApp"},
                         {"google-calendar", "Google Calendar"},
                         {"instagram", "Instagram"},
                         {"tiktok", "TikTok"},
                         {"canva", "Canva"},
                         {"google-maps", "Google Maps"},
                         {"yelp", "Yelp"},
                         {"gmail", "Gmail"},
                         {"quickbooks", "QuickBooks"},
                         {"paypal", "PayPal"},
                         {"gusto", "Gusto"},
                     })},
        {"agents", JSON(agents)},
    });
}

JSON voices()
{
    return JSON::array({
        JSON::object({{"id", "dEmOvOiCe0Ava0000001"}, {"name", "Ava"}}),
        JSON::object({{"id", "dEmOvOiCe0Ben0000002"}, {"name", "Ben"}}),
        JSON::object({{"id", "dEmOvOiCe0Cleo000003"}, {"name", "Cleo"}}),
        JSON::object({{"id", "dEmOvOiCe0Dev0000004"}, {"name", "Dev"}}),
        JSON::object({{"id", "dEmOvOiCe0Esme000005"}, {"name", "Esme"}}),
        JSON::object({{"id", "dEmOvOiCe0Finn000006"}, {"name", "Finn"}}),
    });
}

// A stored credential as the service shows it: never its password, only
// whether a login has one.
JSON publicCredential(const JSON& stored)
{
    // A copy, so taking the password out leaves the stored entry whole. A value that is no object
    // becomes an empty one.
    JSON::Object object = stored.objectValue().value_or(JSON::Object());
    const std::optional<JSON> password = object.value(u"password");
    object.remove(u"password");
    // An empty password, or one that isn't text, counts as none. Other kinds lose a password
    // member without gaining the flag.
    if (JSONRead::hasText(stored, u"kind", u"login"))
        object.insert("hasPassword", password && password->nonEmptyString().has_value());
    return JSON(object);
}

// Derives "site" from "website" for a login; other kinds pass unchanged. It runs on both POST and
// PATCH, so the host follows an edited website.
JSON normalizedCredential(const JSON& credential)
{
    if (!JSONRead::hasText(credential, u"kind", u"login"))
        return credential;
    return credential.setting(QStringLiteral("site"), CredentialSite::host(JSONRead::stringOr(credential, u"website")));
}

// Works directly on the list in the demo's state, so the caller must hold the lock for the whole
// call, as answerAPI does. The path is "credentials" for the whole list, or "credentials/" and an
// id for one entry.
JSON credentialsCall(QList<JSON>& credentials, const QString& path, const QString& method,
                     const std::optional<JSON>& body)
{
    if (path == u"credentials") {
        if (method == u"POST") {
            // A missing body, or one that is no object, starts an empty entry. The id is set on
            // top of the body, so it replaces one that was sent.
            JSON entry = body && body->objectPtr() ? *body : JSON(JSON::Object());
            entry = normalizedCredential(
                entry.setting(QStringLiteral("id"), QUuid::createUuid().toString(QUuid::WithoutBraces).toLower()));
            credentials.append(entry);
            return JSON::object({{"entry", publicCredential(entry)}});
        }
        JSON::Array entries;
        for (const JSON& entry : credentials)
            entries.append(publicCredential(entry));
        return JSON::object({{"entries", JSON(entries)}});
    }

    // "credentials/" has 12 characters, so "credentials/ab1" gives "ab1".
    const QString id = path.mid(12);
    const auto found = std::find_if(credentials.begin(), credentials.end(), [&](const JSON& entry) {
        const QString* stored = JSONRead::string(entry, u"id");
        return stored && *stored == id;
    });
    // Checked before the method, so deleting the same entry twice fails with 404 the second time.
    if (found == credentials.end())
        throw PelmarAPIError(QStringLiteral("That entry isn't in your Credentials Store anymore."), 404);
    if (method == u"DELETE") {
        credentials.erase(found);
        return JSON::object({{"deleted", true}});
    }
    if (method == u"PATCH") {
        // Merges into a copy: members absent from the body keep their values, and id and kind
        // can't be changed. Of {"label": "Bank", "id": "x"} only the label is taken.
        JSON changed = *found;
        if (body && body->objectPtr()) {
            for (const auto& member : *body->objectPtr()) {
                if (member.key != u"id" && member.key != u"kind")
                    changed = changed.setting(member.key, member.value);
            }
        }
        *found = normalizedCredential(changed);
        return JSON::object({{"entry", publicCredential(*found)}});
    }
    // Other methods, GET among them, answer the whole stored entry rather than its public form.
    return JSON::object({{"entry", *found}});
}

} // namespace

JSON DemoBackend::pluginCall(const QString& action, const JSON::Array& args)
{
    const std::optional<JSON> argument = args.isEmpty() ? std::nullopt : std::optional<JSON>(args.first());
    // Takes the lock itself, so it is called only after the lock of a preceding change has been
    // released; its answer then includes that change.
    auto serversState = [this] {
        return d->locked([](const State& state) {
            // A QSet has no fixed order; sorting the ids keeps the list of servers the same from
            // call to call.
            QStringList ids(state.connected.cbegin(), state.connected.cend());
            std::sort(ids.begin(), ids.end());
            JSON::Array servers;
            for (const QString& id : ids) {
                for (const Connector& connector : catalogue) {
                    if (id == QLatin1StringView(connector.id))
                        servers.append(serverJSON(id, QString::fromLatin1(connector.name)));
                }
            }
            return JSON::object({{"servers", JSON(servers)}});
        });
    };

    if (action == u"getCatalog") {
        JSON::Array entries;
        for (const Connector& connector : catalogue) {
            JSON entry = JSON::object({{"id", connector.id},
                                       {"name", connector.name},
                                       {"displayName", connector.name},
                                       {"description", connector.description},
                                       {"category", connector.category}});
            // One app asks for its keys before it is added, so the demo
            // shows the setup form.
            if (QLatin1StringView(connector.id) == u"stripe")
                entry = entry.setting(QStringLiteral("fields"), stripeFields());
            entries.append(std::move(entry));
        }
        return JSON(entries);
    }
    if (action == u"installEntry") {
        // Without an "entryId" nothing is added, yet the event still goes out and the current
        // servers are answered. Adding an app twice has no further effect, as the ids form a set.
        if (auto id = argument ? JSONRead::text(*argument, u"entryId") : std::nullopt)
            d->locked([&](State& state) { state.connected.insert(*id); });
        // Sent after the insert and outside its lock, so a listener that asks for the servers
        // finds the new app.
        emit(BackendEvent::AppsChanged{});
        return serversState();
    }
    if (action == u"removeServer") {
        // The argument is the id string itself, not an object. "demo-gmail" becomes "gmail", and a
        // bare "gmail" works as well. Switched-off tools stay in their own set, so they are still
        // off if the app is added again.
        if (auto id = argument ? argument->nonEmptyString() : std::nullopt) {
            const QString catalogueId = QString(*id).remove(QStringLiteral("demo-"));
            d->locked([&](State& state) { state.connected.remove(catalogueId); });
        }
        return JSON::object({{"removed", true}, {"state", serversState()}});
    }
    if (action == u"vendorServerIdForPlugin")
        return JSON();
    if (action == u"listServerTools") {
        const QString serverId = serverIdOf(argument);
        return d->locked([&](const State& state) { return toolsJSON(state.disabledTools, serverId); });
    }
    if (action == u"toggleMcpToolDisabled") {
        const QString serverId = serverIdOf(argument);
        const std::optional<QString> tool = argument ? JSONRead::text(*argument, u"toolName") : std::nullopt;
        return d->locked([&](State& state) {
            if (tool) {
                const QString key = serverId + u'/' + *tool;
                // QSet::remove tells whether the key was there, so this flips it: a present key
                // goes out, an absent one goes in. Without a tool name nothing changes and the
                // list is answered as it stands.
                if (!state.disabledTools.remove(key))
                    state.disabledTools.insert(key);
            }
            return toolsJSON(state.disabledTools, serverId);
        });
    }
    // An action not handled above is answered with the current servers instead of an error.
    return serversState();
}

JSON DemoBackend::listenerIntegrations() const
{
    // Reads the same set as pluginCall, so adding or removing Slack there changes this answer;
    // GitHub is fixed as not connected.
    const bool slack = d->locked([](const State& state) { return state.connected.contains(QStringLiteral("slack")); });
    return JSON::object({{"integrations", JSON::array({JSON::object({{"platform", "slack"}, {"isConnected", slack}}),
                                                       JSON::object({{"platform", "github"}, {"isConnected", false}})})}});
}

JSON DemoBackend::answerAPI(const QString& path, const std::optional<QString>& givenMethod,
                            const std::optional<JSON>& body)
{
    // Without a method a call goes out as POST with a body and GET without
    // one, so that is what the demo answers.
    const QString method = givenMethod.value_or(body ? QStringLiteral("POST") : QStringLiteral("GET"));

    if (path == u"user/quota")
        return plan(nowMs(), m_creditsUsed);
    if (path == u"proxy/v1/voice/calls") {
        return JSON::object(
            {{"token", "demo-call-token-not-real"}, {"conversation_id", "conv_demo"}, {"agent_id", "agent_demo"}});
    }
    // Whatever stands between the two parts is accepted, so the call's id isn't checked. Only the
    // seconds come from the body, 0 if it has none; the summary and the transcript's lines are
    // fixed.
    if (path.startsWith(u"proxy/v1/voice/calls/") && path.endsWith(u"/end")) {
        const std::optional<JSON> seconds = body ? body->value(u"seconds") : std::nullopt;
        return JSON::object({
            {"seconds", seconds.value_or(JSON(0))},
            {"summary", "You asked to move the launch review to Friday, and it's done."},
            {"transcript",
             JSON::array({JSON::object({{"speaker", "agent"},
                                        {"text", QStringLiteral("Hi %1!").arg(DemoData::Sample::firstName())}}),
                          JSON::object({{"speaker", "user"}, {"text", "Move the review to Friday."}})})},
        });
    }
    if (path == u"billing/portal")
        return JSON::object({{"portalUrl", QString(website() + QStringLiteral("/billing"))}});
    if (path == u"packs/coffee-shop")
        return starterPack();
    if (path == u"user/name") {
        // The name is echoed but not stored, so user/profile still answers null for preferredName.
        const std::optional<JSON> name = body ? body->value(u"name") : std::nullopt;
        return JSON::object({{"preferredName", name.value_or(JSON())}});
    }
    if (path == u"user/profile") {
        // A change goes on to the reading below, so POST and GET answer in the same form, the new
        // language included. Until a language is stored, the member is left out.
        if (method == u"POST" && body) {
            if (const QString* language = JSONRead::string(*body, u"language"))
                d->locked([&](State& state) { state.profileLanguage = *language; });
        }
        const std::optional<QString> language = d->locked([](const State& state) { return state.profileLanguage; });
        JSON profile = JSON::object({{"email", DemoData::Sample::email()},
                                     {"preferredName", nullptr},
                                     {"suggestedName", DemoData::Sample::firstName()}});
        return language ? profile.setting(QStringLiteral("language"), *language) : profile;
    }
    if (path == u"account/password") {
        if (method != u"PUT")
            return JSON::object({{"set", d->locked([](const State& state) { return state.passwordSet; })}});
        const QString password = body ? JSONRead::stringOr(*body, u"password") : QString();
        // Counts characters as a reader sees them, not UTF-16 units, so an emoji made of several
        // units counts once. Seven are refused and eight pass; a missing password reads as empty
        // and is refused too. Only the fact that one is set is kept, not the password.
        if (Graphemes::count(password) <= 7)
            throw PelmarAPIError(QStringLiteral("Use at least %1 characters.").arg(8), 400);
        d->locked([](State& state) { state.passwordSet = true; });
        return JSON::object({{"set", true}});
    }
    if (path == u"credentials" || path.startsWith(u"credentials/"))
        return d->locked([&](State& state) { return credentialsCall(state.credentials, path, method, body); });
    if (path == u"proxy/v1/voice/voices")
        return voices();
    // A report sent from the demo is taken and kept nowhere.
    if (path == u"feedback" && method == u"POST")
        return JSON::object({{"ok", true}});
    // Reached by an unknown path, and also by feedback with a method other than POST.
    throw GatewayError(QStringLiteral("The demo has no %1.").arg(path), true);
}

JSON DemoBackend::voiceCall(const JSON& args)
{
    const QString kind = JSONRead::stringOr(args, u"kind");
    return d->locked([&](State& state) {
        if (kind == u"request") {
            const QString request = JSONRead::text(args, u"request").value_or(QStringLiteral("it"));
            // Numbers start at 1 and follow the length of the list, so they stay unique only while
            // messages are appended and not removed. Holding the lock keeps two requests from
            // getting the same one.
            state.voiceOutbox.append(JSON::object(
                {{"seq", state.voiceOutbox.size() + 1}, {"text", QString(QStringLiteral("Done: ") + request)}}));
            return JSON::object({{"ok", true}});
        }
        if (kind == u"outbox") {
            // Lets a caller fetch just what is new: with messages 1 to 3 and after at 2, only 3 is
            // answered. A missing after means 0, hence all numbered messages. One without a seq
            // shows only for a negative after.
            const double after = JSONRead::number(args, u"after").value_or(0);
            JSON::Array messages;
            for (const JSON& item : state.voiceOutbox) {
                const std::optional<double> seq = JSONRead::number(item, u"seq");
                if (seq ? *seq > after : after < 0)
                    messages.append(item);
            }
            return JSON::object({{"messages", JSON(messages)}});
        }
        if (kind == u"ended") {
            // A call without a record still stores an empty one. exchange is the number of
            // transcript lines, 0 if there is no such array.
            const JSON record = args.value(u"record").value_or(JSON(JSON::Object()));
            state.voiceRecords.append(record);
            const JSON::Array* lines = JSONRead::array(record, u"transcript");
            return JSON::object({{"exchange", lines ? lines->size() : 0}});
        }
        return JSON::object({{"ok", true}});
    });
}

// Does nothing without a call engine. The demo must already be owned by a shared_ptr, else
// weak_from_this gives an empty pointer and no call is filed.
void DemoBackend::fileFinishedCalls()
{
    if (!m_call)
        return;
    // Held weakly so that the observer doesn't keep the demo alive and can tell when it is gone.
    const std::weak_ptr<DemoBackend> weak = weak_from_this();
    // The end of the call last filed: an ended call is told more than once.
    auto filed = std::make_shared<std::optional<QDateTime>>();
    m_call->observe([weak, filed](const std::optional<CallState>& state, quint64) {
        // Files a call only if it was connected, has ended and has lines. The end time tells calls
        // apart: the same end reported twice is filed once, while a later call with a new end
        // passes.
        if (!state || state->phase != CallState::Phase::ended || !state->connectedAt || !state->endedAt
            || state->lines.isEmpty() || *filed == state->endedAt)
            return;
        *filed = state->endedAt;
        const std::shared_ptr<DemoBackend> demo = weak.lock();
        if (!demo)
            return;
        QList<DemoData::CallLine> lines;
        for (const CallLine& line : state->lines)
            lines.append(DemoData::CallLine{line.fromPerson, line.text});
        // Made anew for each filed call; the entry ids are built from it, so those of two calls
        // don't clash.
        const QString callId = QStringLiteral("call-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
        const QList<JSON> entries = DemoData::voiceCallEntries(callId + u'-', callId, state->seconds(*state->endedAt),
                                                               lines, 0, demo->nowMs());
        for (const JSON& entry : entries)
            demo->appendEntry(state->agentId, entry);
    });
}

} // namespace pelmar
