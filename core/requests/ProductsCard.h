#pragma once

#include <QList>
#include <QSet>
#include <QString>
#include <QUrl>

#include <optional>

namespace pelmar {

class JSON;
struct Entry;

// The products an agent found for the user, from which the user may ask it
// to buy one, with the buying state the service recorded.
struct ProductsCard {
    enum class Status { Buying, Bought };

    struct Product {
        enum class Star { Full, Half, Empty };

        qint64 index = 0; // the position in the message, skipped products counted
        QString title;
        QUrl url; // https
        QString domain;
        std::optional<QString> price;
        std::optional<QString> seller;
        std::optional<QUrl> imageURL; // https
        std::optional<QString> detail;
        std::optional<QString> listPrice; // never equal to `price`
        std::optional<double> rating;     // above 0, at most 5
        std::optional<qint64> reviewCount; // 1 or more, only with a rating

        Product() = default;
        // Keeps the invariants: a list price equal to the price, a rating
        // outside (0, 5] and a count below 1 or without a rating are dropped.
        Product(qint64 index, QString title, QUrl url, QString domain, std::optional<QString> price,
                std::optional<QString> seller, std::optional<QUrl> imageURL, std::optional<QString> detail,
                std::optional<QString> listPrice, std::optional<double> rating, std::optional<qint64> reviewCount);

        // None without a title or an https address.
        static std::optional<Product> fromJSON(const JSON& value, qint64 index);

        // Five marks for a rating, none without one.
        QList<Star> stars() const;
        QString sellerName() const;
        QString soldByLine() const;
        // "4.5" in the application's language; none without a rating.
        std::optional<QString> ratingText() const;
        // "(128)"; none without a count.
        std::optional<QString> reviewCountText() const;

        bool operator==(const Product&) const = default;
    };

    QList<Product> products; // never empty
    std::optional<qint64> buying;
    QSet<qint64> bought;

    // None when no product can be read.
    static std::optional<ProductsCard> fromJSON(const JSON& message, const Entry& entry);

    std::optional<Status> status(const Product& product) const;
    // The card with the pressed product shown as being bought at once.
    ProductsCard startBuying(std::optional<qint64> pressed) const;
    QList<Product> others(const Product& product) const;

    // "Buy with Ann", or "Buy".
    static QString buyLabel(const QString& agentName);
    static const QString& label(Status status);
    static const QString& viewWebsite();
    static const QString& seeMore();
    static const QString& seeLess();
    static const QString& reviews();
    static const QString& moreLikeThis();

    bool operator==(const ProductsCard&) const = default;
};

size_t qHash(const ProductsCard::Product& product, size_t seed = 0);
size_t qHash(const ProductsCard& card, size_t seed = 0);

} // namespace pelmar
