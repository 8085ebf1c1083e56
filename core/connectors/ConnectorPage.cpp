#include "core/connectors/ConnectorPage.h"

#include "core/common/AppLanguage.h"
#include "core/common/CoreBundle.h"
#include "core/common/L10n.h"
#include "core/wire/JSON.h"
#include "core/wire/JSONRead.h"

#include <QHash>

namespace pelmar {

namespace {

struct Row {
    QString maker;
    QString about;
    QStringList examples;
    QString website;
    QString privacy;
    QString terms;
};

struct Catalogue {
    QStringList ids;
    QHash<QString, Row> rows;
};

// Rows are [id, maker, about, [three prompts], website, privacy, terms]. A
// row of another shape is left out; a file that doesn't read gives an empty
// catalogue.
const Catalogue& connectorCatalogue()
{
    static const Catalogue loaded = [] {
        Catalogue c;
        const auto data = CoreBundle::shared().data(QStringLiteral("connectors/catalogue.json"));
        const auto file = data ? JSON::tryParse(*data) : std::nullopt;
        const JSON::Array* rows = file ? JSONRead::array(*file, u"rows") : nullptr;
        if (!rows)
            return c;
        for (const JSON& row : *rows) {
            const JSON::Array* cells = row.arrayPtr();
            if (!cells || cells->size() != 7)
                continue;
            const QString* id = cells->at(0).stringPtr();
            const QString* maker = cells->at(1).stringPtr();
            const QString* about = cells->at(2).stringPtr();
            const QString* website = cells->at(4).stringPtr();
            const QString* privacy = cells->at(5).stringPtr();
            const QString* terms = cells->at(6).stringPtr();
            if (!id || id->isEmpty() || !maker || !about || !website || !privacy || !terms || c.rows.contains(*id))
                continue;
            c.ids.append(*id);
            c.rows.insert(*id, Row{*maker, *about, JSONRead::texts(cells->at(3)), *website, *privacy, *terms});
        }
        return c;
    }();
    return loaded;
}

std::optional<QUrl> link(const QString& text)
{
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid() || url.isEmpty())
        return std::nullopt;
    return url;
}

} // namespace

std::optional<ConnectorPage> ConnectorPage::lookup(const QString& id)
{
    const Catalogue& c = connectorCatalogue();
    const auto found = c.rows.constFind(id);
    if (found == c.rows.cend())
        return std::nullopt;
    ConnectorPage page;
    page.maker = found->maker;
    page.about = localizedCoreString(found->about);
    for (const QString& example : found->examples)
        page.examples.append(localizedCoreString(example));
    page.website = link(found->website);
    page.privacy = link(found->privacy);
    page.terms = link(found->terms);
    return page;
}

const QStringList& ConnectorPage::ids()
{
    return connectorCatalogue().ids;
}

QString ConnectorPage::byline() const
{
    return L10n::string("By %1").arg(maker);
}

QString ConnectorPage::informationTitle()
{
    return L10n::string("Information");
}

QString ConnectorPage::categoryLabel()
{
    return L10n::string("Category");
}

QString ConnectorPage::developerLabel()
{
    return L10n::string("Developer");
}

QString ConnectorPage::websiteLabel()
{
    return L10n::string("Website");
}

QString ConnectorPage::privacyLabel()
{
    return L10n::string("Privacy Policy");
}

QString ConnectorPage::termsLabel()
{
    return L10n::string("Terms of Service");
}

QString ConnectorPage::hostText(const QString& address)
{
    // The host as written: QUrl would lower-case it.
    QString host;
    const qsizetype colon = address.indexOf(u':');
    if (colon > 0 && address.mid(colon + 1, 2) == u"//") {
        QString authority = address.mid(colon + 3);
        for (qsizetype i = 0; i < authority.size(); ++i) {
            const QChar c = authority.at(i);
            if (c == u'/' || c == u'?' || c == u'#') {
                authority.truncate(i);
                break;
            }
        }
        authority = authority.mid(authority.lastIndexOf(u'@') + 1);
        if (authority.startsWith(u'[')) {
            const qsizetype close = authority.indexOf(u']');
            host = close > 0 ? authority.mid(1, close - 1) : QString();
        } else {
            const qsizetype port = authority.indexOf(u':');
            host = port < 0 ? authority : authority.left(port);
        }
    }
    QString text = host.isEmpty() ? address : host;
    if (text.startsWith(u"www."))
        text.remove(0, 4);
    return text;
}

} // namespace pelmar
