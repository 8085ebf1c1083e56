#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>

namespace pelmar {

// The built-in page of a connector: who makes it, what the agents do with
// it, three example prompts and the vendor's links. The catalogue of these
// pages is constant data in the core's resources, read once; its English
// texts are the keys of their translations, looked up at every lookup.
struct ConnectorPage {
    QString maker; // never translated
    QString about;
    QStringList examples;
    std::optional<QUrl> website;
    std::optional<QUrl> privacy;
    std::optional<QUrl> terms;

    // The page of the catalogue row whose id is exactly `id` (no trimming,
    // no case folding); none for any other text.
    static std::optional<ConnectorPage> lookup(const QString& id);
    // The catalogue's ids, in its order.
    static const QStringList& ids();

    // "By <maker>".
    QString byline() const;
    // The information card's title and row labels.
    static QString informationTitle();
    static QString categoryLabel();
    static QString developerLabel();
    static QString websiteLabel();
    static QString privacyLabel();
    static QString termsLabel();
    // The text of a link row: the host as the address writes it, without a
    // leading "www."; the whole address when it has no host.
    static QString hostText(const QString& address);

    bool operator==(const ConnectorPage&) const = default;
};

} // namespace pelmar
