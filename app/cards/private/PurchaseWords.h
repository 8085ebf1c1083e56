#pragma once

#include <QCoreApplication>
#include <QString>

namespace pelmar {

// The purchase card's own words, translated in its context.
inline QString purchaseWords(const char* text)
{
    return QCoreApplication::translate("PurchaseCardView", text);
}

} // namespace pelmar
