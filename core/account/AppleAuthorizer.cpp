/*
 * Answers each request with Unsupported without waiting or reading the nonce, so callers meet a
 * missing system sign-in as an ordinary Result.
 */
#include "core/account/AppleAuthorizer.h"

namespace pelmar {

namespace {

class UnsupportedAuthorizer final : public AppleAuthorizer {
public:
    QCoro::Task<Result> authorize(QString) override { co_return Failure::Unsupported; }
};

} // namespace

AppleAuthorizer::~AppleAuthorizer() = default;

std::shared_ptr<AppleAuthorizer> AppleAuthorizer::unsupported()
{
    return std::make_shared<UnsupportedAuthorizer>();
}

} // namespace pelmar
