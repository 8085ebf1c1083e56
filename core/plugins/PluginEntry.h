#pragma once

#include <QList>
#include <QString>

#include <optional>

namespace pelmar {

class JSON;

// One plugin of the catalogue: what it contributes (skills, connectors), where
// it is listed, who published it and the setup values it asks for.
struct PluginEntry {
    struct Skill {
        QString name;
        QString description;
        // The address of the skill's source; matched against the sourceRef of
        // an agent's skills to find the skills a plugin brought.
        std::optional<QString> sourceUrl;

        bool operator==(const Skill&) const = default;
    };

    struct Connector {
        QString name;
        QString description;

        bool operator==(const Connector&) const = default;
    };

    struct Marketplace {
        QString name;
        QString displayName;
        // "team" marks a marketplace of the user's team.
        std::optional<QString> ownership;

        bool operator==(const Marketplace&) const = default;
        // None unless `value` is an object.
        static std::optional<Marketplace> decode(const JSON& value);
    };

    struct Publisher {
        QString name;
        QString displayName;
        bool isUserOwned = false;

        bool operator==(const Publisher&) const = default;
        static std::optional<Publisher> decode(const JSON& value);
    };

    // One setup value the plugin asks for, identified by its key.
    struct Field {
        QString key;
        QString label;
        bool isRequired = false;
        bool isSecret = false;
        std::optional<QString> placeholder;
        std::optional<QString> hint;
        std::optional<QString> defaultValue;

        bool operator==(const Field&) const = default;
    };

    QString id;
    QString name;
    QString displayName;
    QString description;
    QString category;
    std::optional<QString> iconUrl;
    std::optional<QString> homepage;
    // An absent list and an empty list differ: an entry without a connectors
    // list counts as its own single connector.
    std::optional<QList<Skill>> skills;
    std::optional<QList<Connector>> connectors;
    std::optional<Marketplace> marketplace;
    std::optional<Publisher> publisher;
    std::optional<QList<Field>> fields;

    bool operator==(const PluginEntry&) const = default;

    // None unless `value` is an object with a non-empty "id" or "pluginId";
    // every other member falls back to a default.
    static std::optional<PluginEntry> decode(const JSON& value);

    // The connectors, or the entry itself as one connector when it lists none.
    QList<Connector> connectorList() const;
    bool hasSetupFields() const;
    // "2 connectors · 1 skill", "1 connector", "no supported contributions".
    QString contributionLine() const;
};

namespace Plugins {

// The line that sums up what a plugin brings; a skill count of none means
// the plugin gives no skill list.
QString contributionLine(qint64 connectorCount, std::optional<qint64> skillCount);
// "1 connector", "3 skills"; other units are counted without localising.
QString countText(qint64 count, const QString& unit);

} // namespace Plugins

} // namespace pelmar
