#pragma once

#include <QString>

#include <memory>
#include <optional>

#include <qcorotask.h>

namespace pelmar {

// Purchases through the App Store. Linux has none: its form answers
// `Unsupported` and knows no storefront.
class StorePurchaser {
public:
    enum class Result { Purchased, Pending, Cancelled, NothingToRestore, Unsupported, Failed };

    virtual ~StorePurchaser();
    // The storefront's country code ("USA"), if any.
    virtual QCoro::Task<std::optional<QString>> storefrontCountry() = 0;
    virtual QCoro::Task<Result> purchase(QString productId) = 0;
    virtual QCoro::Task<Result> restore() = 0;

    // The form for systems without the App Store.
    static std::shared_ptr<StorePurchaser> unsupported();
};

} // namespace pelmar
