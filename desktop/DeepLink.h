#pragma once

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>

namespace pelmar {

// A link into the application, from another program or a web page:
// pelmar://app/<route> or https://<web host>/tarn/link/<route>. Links come
// from outside, so the parser reads the raw text itself (never through a
// tolerant URL reader) and refuses the whole link when anything in it is
// unexpected. Pure.
struct DeepLink {
    struct Route {
        enum class Kind { info, pluginAdd, packAdd, open };
        Kind kind = Kind::open;
        // The topic of `info`, the id of `pluginAdd` and `packAdd`.
        QString value;

        static Route info(const QString& topic) { return {Kind::info, topic}; }
        static Route pluginAdd(const QString& id) { return {Kind::pluginAdd, id}; }
        static Route packAdd(const QString& id) { return {Kind::packAdd, id}; }
        static Route open() { return {Kind::open, {}}; }
        bool operator==(const Route&) const = default;
    };
    enum class Source { scheme, https };

    Route route;
    Source source = Source::scheme;
    bool operator==(const DeepLink&) const = default;

    static constexpr qsizetype maxLength = 2048;
    static QString appHost() { return QStringLiteral("app"); }
    // The web app's host, in lower case (a build setting).
    static QString webHost();
    static QString webPath() { return QStringLiteral("/tarn/link"); }

    using QueryItem = std::pair<QString, std::optional<QString>>;

    // The link's route and form; none for anything else.
    static std::optional<DeepLink> parse(const QString& link, const QStringList& schemes);
    // The canonical custom-scheme form of a route; the same for both forms
    // of one request.
    static QString link(const QString& scheme, const Route& route);

    // Anything outside "!" to "~".
    static bool hasForbiddenCharacter(const QString& text);
    // Every "%" followed by two hexadecimal digits.
    static bool escapesAreValid(const QString& text);
    // Before the "?": no "%" and no "." or ".." between slashes.
    static bool pathIsSafe(const QString& text);
    // 1 to 19 ASCII digits.
    static bool isDigitId(const QString& text);
    // Each item a known key, met once, with an allowed value; every key met.
    static bool queryMatches(const QList<QueryItem>& items, const QMap<QString, QStringList>& allowed);
};

} // namespace pelmar
