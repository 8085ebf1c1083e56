#include "core/requests/ProductsCard.h"

#include "core/agents/Entry.h"
#include "core/common/L10n.h"
#include "core/requests/CardText.h"
#include "core/wire/JSONRead.h"

#include <QHashFunctions>

#include <cmath>

namespace pelmar {

using Product = ProductsCard::Product;

Product::Product(qint64 index, QString title, QUrl url, QString domain, std::optional<QString> price,
                 std::optional<QString> seller, std::optional<QUrl> imageURL, std::optional<QString> detail,
                 std::optional<QString> listPrice, std::optional<double> rating, std::optional<qint64> reviewCount)
    : index(index), title(std::move(title)), url(std::move(url)), domain(std::move(domain)), price(std::move(price)),
      seller(std::move(seller)), imageURL(std::move(imageURL)), detail(std::move(detail)),
      listPrice(std::move(listPrice)), rating(rating), reviewCount(reviewCount)
{
    if (this->listPrice && this->price && *this->listPrice == *this->price)
        this->listPrice.reset();
    if (this->rating && !(*this->rating > 0 && *this->rating <= 5))
        this->rating.reset();
    if (!this->rating || (this->reviewCount && *this->reviewCount < 1))
        this->reviewCount.reset();
}

std::optional<Product> Product::fromJSON(const JSON& value, qint64 index)
{
    const JSON::Object* object = value.objectPtr();
    if (!object || object->isEmpty())
        return std::nullopt;
    auto title = CardText::trimmedText(value, u"title");
    if (!title)
        return std::nullopt;
    auto url = CardText::httpsURL(CardText::trimmedOr(value, u"url"));
    if (!url)
        return std::nullopt;
    QString domain = CardText::trimmedOr(value, u"domain");
    if (domain.isEmpty())
        domain = url->host();
    std::optional<QUrl> image = CardText::httpsURL(CardText::trimmedOr(value, u"imageUrl"));
    return Product(index, std::move(*title), std::move(*url), std::move(domain), CardText::trimmedText(value, u"price"),
                   CardText::trimmedText(value, u"seller"), std::move(image),
                   CardText::trimmedText(value, u"description"), CardText::trimmedText(value, u"listPrice"),
                   JSONRead::number(value, u"rating"), JSONRead::whole(value, u"reviewCount"));
}

QList<Product::Star> Product::stars() const
{
    if (!rating)
        return {};
    const auto halves = qint64(std::round(*rating * 2));
    QList<Star> marks;
    for (qint64 k = 1; k <= 5; ++k)
        marks.append(halves >= 2 * k ? Star::Full : halves == 2 * k - 1 ? Star::Half : Star::Empty);
    return marks;
}

QString Product::sellerName() const
{
    return seller.value_or(domain);
}

QString Product::soldByLine() const
{
    return L10n::string("Sold by: %1").arg(sellerName());
}

std::optional<QString> Product::ratingText() const
{
    if (!rating)
        return std::nullopt;
    return L10n::locale(QLocale(QStringLiteral("en_US"))).toString(*rating, 'f', 1);
}

std::optional<QString> Product::reviewCountText() const
{
    if (!reviewCount)
        return std::nullopt;
    return u'(' + QString::number(*reviewCount) + u')';
}

std::optional<ProductsCard> ProductsCard::fromJSON(const JSON& message, const Entry& entry)
{
    ProductsCard card;
    if (const JSON::Array* elements = JSONRead::array(message, u"products"))
        for (qsizetype i = 0; i < elements->size(); ++i)
            if (auto product = Product::fromJSON(elements->at(i), i))
                card.products.append(std::move(*product));
    if (card.products.isEmpty())
        return std::nullopt;
    if (const JSON::Array* bought = JSONRead::array(entry.raw, u"productsBought"))
        for (const JSON& number : *bought)
            if (auto index = number.intValue())
                card.bought.insert(*index);
    if (auto buying = JSONRead::whole(entry.raw, u"productsBuying"); buying && !card.bought.contains(*buying))
        card.buying = buying;
    return card;
}

std::optional<ProductsCard::Status> ProductsCard::status(const Product& product) const
{
    if (bought.contains(product.index))
        return Status::Bought;
    if (buying == product.index)
        return Status::Buying;
    return std::nullopt;
}

ProductsCard ProductsCard::startBuying(std::optional<qint64> pressed) const
{
    if (!pressed || buying == pressed || bought.contains(*pressed))
        return *this;
    for (const Product& product : products)
        if (product.index == *pressed) {
            ProductsCard card = *this;
            card.buying = pressed;
            return card;
        }
    return *this;
}

QList<Product> ProductsCard::others(const Product& product) const
{
    QList<Product> rest;
    for (const Product& other : products)
        if (other.index != product.index)
            rest.append(other);
    return rest;
}

QString ProductsCard::buyLabel(const QString& agentName)
{
    const QString name = agentName.trimmed();
    return name.isEmpty() ? L10n::string("Buy") : L10n::string("Buy with %1").arg(name);
}

const QString& ProductsCard::label(Status status)
{
    static const QString buyingWord = L10n::string("Buying");
    static const QString boughtWord = L10n::string("Bought");
    return status == Status::Buying ? buyingWord : boughtWord;
}

const QString& ProductsCard::viewWebsite()
{
    static const QString text = L10n::string("View website");
    return text;
}

const QString& ProductsCard::seeMore()
{
    static const QString text = L10n::string("See more");
    return text;
}

const QString& ProductsCard::seeLess()
{
    static const QString text = L10n::string("See less");
    return text;
}

const QString& ProductsCard::reviews()
{
    static const QString text = L10n::string("Reviews");
    return text;
}

const QString& ProductsCard::moreLikeThis()
{
    static const QString text = L10n::string("More like this");
    return text;
}

size_t qHash(const ProductsCard::Product& product, size_t seed)
{
    return qHashMulti(seed, product.index, product.title, product.url, product.price.value_or(QString()));
}

size_t qHash(const ProductsCard& card, size_t seed)
{
    return qHashMulti(seed, card.products, card.buying.value_or(-1), card.bought);
}

} // namespace pelmar
