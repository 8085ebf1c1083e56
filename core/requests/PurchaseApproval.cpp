#include "core/requests/PurchaseApproval.h"

#include <cmath>

namespace pelmar {

JSON PurchaseApproval::json() const
{
    JSON::Object object{
        {QStringLiteral("approvedAt"), double(std::llround(double(approvedAt.toMSecsSinceEpoch()) / 1000.0))},
        {QStringLiteral("userId"), userId},
    };
    if (authenticationMethod)
        object.insert(QStringLiteral("authenticationMethod"), *authenticationMethod);
    if (deviceType)
        object.insert(QStringLiteral("deviceType"), *deviceType);
    if (userName && !userName->isEmpty())
        object.insert(QStringLiteral("userName"), *userName);
    return JSON(std::move(object));
}

} // namespace pelmar
