#pragma once

#include "core/connectors/CatalogApp.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

namespace pelmar {

// The consent sheet shown before a connector is connected: what the agents
// will read and do there, that the user stays in charge, where the sign-in
// happens, what becomes of the data and, where it applies, a caution. All
// texts are finished and localized. Pure; any thread.
struct ConnectConsent {
    struct Point {
        QString symbol; // the symbol image beside the point
        QString title;
        QString body;

        bool operator==(const Point&) const = default;
    };

    // How the connection is signed in and run.
    struct Route {
        enum class Kind : quint8 {
            vendor,   // from the connector's own server at `host`
            composio, // through Composio, an outside sign-in partner
            unknown,
        };
        Kind kind = Kind::unknown;
        QString host; // only for `vendor`

        static Route vendor(const QString& host) { return {Kind::vendor, host}; }
        static Route composio() { return {Kind::composio, {}}; }
        static Route unknown() { return {}; }

        static Route forApp(const std::optional<CatalogApp>& app);
        // The default first line of the small print.
        static QString signInText(const Route& route, const QString& title);

        bool operator==(const Route&) const = default;
    };

    QString id;      // the connector key every table lookup uses
    QString title;   // the display name put into the sentences
    QString summary; // the catalogue's description, trimmed
    Route route;
    QList<Point> points;   // always three
    QStringList smallPrint; // always three lines
    std::optional<QString> note;

    // The sheet of a catalogue app, or of a display name without one.
    static ConnectConsent build(const std::optional<CatalogApp>& app, const QString& name);
    // A display name as a connector key: lower case, cut at every character
    // that is neither a letter nor a number, the pieces joined with "-"
    // ("Google Calendar" gives "google-calendar").
    static QString connectorKey(const QString& name);

    // The per-connector wording, read once from the core's resources and
    // localized then; keys are connector keys, compared exactly. "{App}"
    // in a sentence stands for the title.
    static const QHash<QString, QString>& accessSentences();
    static const QHash<QString, QString>& accessPhrases();
    static const QSet<QString>& readOnlyConnectors();
    static const QHash<QString, QString>& signInSentences();
    static const QHash<QString, QString>& cautions();
    static const QSet<QString>& moneyConnectors();

    bool operator==(const ConnectConsent&) const = default;
};

// Shared button words of the connect flow.
namespace ConnectWords {

const QString& connect();   // "Connect"
const QString& connected(); // "Connected"
const QString& retry();     // "Retry"

} // namespace ConnectWords

} // namespace pelmar
