/*
 * Supplies the purchaser for systems without a store: unsupported() hands out a shared object
 * whose purchase and restore finish at once with Unsupported and whose storefront is none.
 */
#include "core/account/StorePurchaser.h"

namespace pelmar {

namespace {

class UnsupportedPurchaser final : public StorePurchaser {
public:
    QCoro::Task<std::optional<QString>> storefrontCountry() override { co_return std::nullopt; }
    QCoro::Task<Result> purchase(QString) override { co_return Result::Unsupported; }
    QCoro::Task<Result> restore() override { co_return Result::Unsupported; }
};

} // namespace

StorePurchaser::~StorePurchaser() = default;

std::shared_ptr<StorePurchaser> StorePurchaser::unsupported()
{
    return std::make_shared<UnsupportedPurchaser>();
}

} // namespace pelmar
