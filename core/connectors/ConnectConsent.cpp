/*
 * Builds the finished consent sheet for a catalogue app or for a bare display name. The key and
 * title are settled first, because the table lookups go by the key and the sentences carry the
 * title. Wording specific to a connector comes from the shared tables, and a key without a row
 * falls back to general sentences. The route is worked out from the app alone and supplies the
 * sign-in line when the tables have none.
 */
#include "core/connectors/ConnectConsent.h"

#include "core/common/L10n.h"
#include "core/plugins/PluginWords.h"

#include <QUrl>

namespace pelmar {

namespace {

const QString appMark = QStringLiteral("{App}");
const QString composioPathMark = QStringLiteral("/desktop/api/apps/mcp/");

// Goes from the most specific wording to the most general: a whole sentence, then a phrase set
// into a stock sentence, then a sentence that needs only the title. A key with a whole sentence
// never reaches the read-only check, so that sentence must state the right access itself.
QString accessSentence(const QString& id, const QString& title)
{
    if (const auto sentence = ConnectConsent::accessSentences().constFind(id);
        sentence != ConnectConsent::accessSentences().cend()) {
        // A copy, because replace works in place and the table is shared by every sheet.
        QString text = *sentence;
        return text.replace(appMark, title);
    }
    if (const auto phrase = ConnectConsent::accessPhrases().constFind(id);
        phrase != ConnectConsent::accessPhrases().cend()) {
        // Both values go in with a single arg call, so a "%2" inside the phrase is not mistaken
        // for the title's place.
        if (ConnectConsent::readOnlyConnectors().contains(id))
            return L10n::string("Your agents can read %1 in %2.").arg(*phrase, title);
        return L10n::string("Your agents can read and use %1 in %2.").arg(*phrase, title);
    }
    return L10n::string("Your agents can read and use what's in your %1 account.").arg(title);
}

std::optional<QString> noteFor(const QString& id, const QString& title)
{
    // A connector's own caution wins over the general money note; a key found in both tables shows
    // only the caution.
    if (const auto caution = ConnectConsent::cautions().constFind(id); caution != ConnectConsent::cautions().cend())
        return *caution;
    if (ConnectConsent::moneyConnectors().contains(id))
        return L10n::string("Anything that moves money in %1 is real. Ask your agents to check with you before they "
                            "move any.")
            .arg(title);
    return std::nullopt;
}

} // namespace

QString ConnectConsent::connectorKey(const QString& name)
{
    // Lowered before the walk, so the indexes and widths below refer to the lowered text, whose
    // length may differ from the name's.
    const QString lowered = name.toLower();
    QString key;
    key.reserve(lowered.size());
    // Remembers a separator without writing it. "Notion (Beta)" gives "notion-beta": the space and
    // the bracket together make one "-", and the closing bracket makes none because no letter
    // follows.
    bool cut = false;
    for (qsizetype i = 0; i < lowered.size();) {
        const QChar c = lowered.at(i);
        // A letter outside the basic plane takes two units and must be judged and copied as one. A
        // lone surrogate is no letter, so it cuts like punctuation.
        const bool pair = c.isHighSurrogate() && i + 1 < lowered.size() && lowered.at(i + 1).isLowSurrogate();
        const char32_t point = pair ? QChar::surrogateToUcs4(c, lowered.at(i + 1)) : c.unicode();
        const qsizetype width = pair ? 2 : 1;
        if (QChar::isLetterOrNumber(point)) {
            // The empty check keeps a name that starts with punctuation from starting its key with
            // "-". A name without letters or numbers gives an empty key.
            if (cut && !key.isEmpty())
                key.append(u'-');
            cut = false;
            key.append(QStringView(lowered).mid(i, width));
        } else {
            cut = true;
        }
        i += width;
    }
    return key;
}

// The order decides: the toolkit mark wins over any server address, and the path mark wins over
// the address's host. Only an address that passes both counts as the vendor's own.
ConnectConsent::Route ConnectConsent::Route::forApp(const std::optional<CatalogApp>& app)
{
    if (!app)
        return unknown();
    if (app->composioToolkit)
        return composio();
    if (!app->serverURL)
        return unknown();
    if (app->serverURL->contains(composioPathMark))
        return composio();
    const QUrl url(*app->serverURL, QUrl::StrictMode);
    // An address without a scheme, such as "notes.example/mcp", is a valid relative URL but has no
    // host, so the route stays unknown instead of naming an empty server.
    if (!url.isValid() || url.host().isEmpty())
        return unknown();
    return vendor(url.host());
}

QString ConnectConsent::Route::signInText(const Route& route, const QString& title)
{
    switch (route.kind) {
    case Kind::vendor:
        return L10n::string("You'll sign in on %1's own page, and %1 runs this connection from its own server (%2). "
                            "Pelmar never sees your password.")
            .arg(title, route.host);
    case Kind::composio:
        return L10n::string("Pelmar connects %1 through a secure sign-in partner, who keeps its access for your "
                            "agents. %1's page may show the partner's name. Pelmar never sees your password.")
            .arg(title);
    case Kind::unknown:
        // Leaves the switch for the general text, which makes no claim about who runs the
        // connection.
        break;
    }
    return L10n::string("You'll sign in on %1's own page. Pelmar never sees your password.").arg(title);
}

ConnectConsent ConnectConsent::build(const std::optional<CatalogApp>& app, const QString& name)
{
    ConnectConsent sheet;
    // With a catalogue app the passed name is ignored. Without one the key is derived from the
    // name and the summary stays empty.
    if (app) {
        sheet.id = app->id;
        sheet.title = app->title;
        sheet.summary = app->summary.trimmed();
    } else {
        sheet.id = connectorKey(name);
        sheet.title = name;
    }
    sheet.route = Route::forApp(app);
    // Refers into the sheet itself, so the title must be final by this point.
    const QString& title = sheet.title;

    sheet.points = {
        {QStringLiteral("square.stack.3d.up"), L10n::string("Put %1 to work").arg(title),
         accessSentence(sheet.id, title)},
        {QStringLiteral("hand.raised"), L10n::string("You stay in charge"),
         L10n::string("Auto-review asks for your OK before steps it judges risky. Turn off any of %1's tools, or "
                      "remove it, in Settings → Connect apps.")
             .arg(title)},
        {QStringLiteral("checkmark.circle"), L10n::string("Check their work"),
         L10n::string("Agents can misread a request or take a step you didn't expect. Look over what they do in %1, "
                      "especially at first.")
             .arg(title)},
    };

    QString signIn;
    // A connector's own sentence replaces only the text; the sheet still keeps the route worked
    // out above.
    if (const auto sentence = signInSentences().constFind(sheet.id); sentence != signInSentences().cend())
        signIn = QString(*sentence).replace(appMark, title);
    else
        signIn = Route::signInText(sheet.route, title);
    sheet.smallPrint = {
        signIn,
        L10n::string("What your agents read in %1 becomes part of your chats with them and is sent to the AI models "
                     "that do the work.")
            .arg(title),
        L10n::string("%1's own terms and privacy policy apply to the information it shares with Pelmar.").arg(title),
    };
    sheet.note = noteFor(sheet.id, title);
    return sheet;
}

namespace ConnectWords {

const QString& connect()
{
    return Plugins::connectWord();
}

const QString& connected()
{
    // Localized at the first call and then kept, so the returned reference stays valid.
    static const QString word = L10n::string("Connected");
    return word;
}

const QString& retry()
{
    static const QString word = L10n::string("Retry");
    return word;
}

} // namespace ConnectWords

} // namespace pelmar
