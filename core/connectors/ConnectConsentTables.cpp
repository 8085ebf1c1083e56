#include "core/connectors/ConnectConsent.h"

#include "core/common/AppLanguage.h"
#include "core/common/CoreBundle.h"
#include "core/wire/JSON.h"
#include "core/wire/JSONRead.h"

namespace pelmar {

namespace {

// The wording lives in the core's resources, one file of [key, text] rows
// (and sets of keys). A row may carry a host of an outside party as a third
// value: it takes the place of "{host}" once the text is localized, so the
// host is never translated. A file that doesn't read gives empty tables.
struct Tables {
    QHash<QString, QString> accessSentences;
    QHash<QString, QString> accessPhrases;
    QSet<QString> readOnlyConnectors;
    QHash<QString, QString> signInSentences;
    QHash<QString, QString> cautions;
    QSet<QString> moneyConnectors;
};

QHash<QString, QString> consentTexts(const JSON& file, QStringView name)
{
    QHash<QString, QString> table;
    if (const JSON::Array* rows = JSONRead::array(file, name)) {
        for (const JSON& row : *rows) {
            const JSON::Array* cells = row.arrayPtr();
            if (!cells || cells->size() < 2 || !cells->at(0).stringPtr() || !cells->at(1).stringPtr())
                continue;
            QString text = localizedCoreString(*cells->at(1).stringPtr());
            if (cells->size() > 2 && cells->at(2).stringPtr())
                text.replace(QStringLiteral("{host}"), *cells->at(2).stringPtr());
            table.insert(*cells->at(0).stringPtr(), text);
        }
    }
    return table;
}

QSet<QString> keys(const JSON& file, QStringView name)
{
    const QStringList list = JSONRead::strings(file, name);
    return QSet<QString>(list.begin(), list.end());
}

const Tables& tables()
{
    static const Tables loaded = [] {
        Tables t;
        const auto data = CoreBundle::shared().data(QStringLiteral("connectors/consent.json"));
        const auto file = data ? JSON::tryParse(*data) : std::nullopt;
        if (!file || !file->objectPtr())
            return t;
        t.accessSentences = consentTexts(*file, u"accessSentences");
        t.accessPhrases = consentTexts(*file, u"accessPhrases");
        t.readOnlyConnectors = keys(*file, u"readOnlyConnectors");
        t.signInSentences = consentTexts(*file, u"signInSentences");
        t.cautions = consentTexts(*file, u"cautions");
        t.moneyConnectors = keys(*file, u"moneyConnectors");
        return t;
    }();
    return loaded;
}

} // namespace

const QHash<QString, QString>& ConnectConsent::accessSentences()
{
    return tables().accessSentences;
}

const QHash<QString, QString>& ConnectConsent::accessPhrases()
{
    return tables().accessPhrases;
}

const QSet<QString>& ConnectConsent::readOnlyConnectors()
{
    return tables().readOnlyConnectors;
}

const QHash<QString, QString>& ConnectConsent::signInSentences()
{
    return tables().signInSentences;
}

const QHash<QString, QString>& ConnectConsent::cautions()
{
    return tables().cautions;
}

const QSet<QString>& ConnectConsent::moneyConnectors()
{
    return tables().moneyConnectors;
}

} // namespace pelmar
