#pragma once

#include <QString>
#include <QUrl>

namespace pelmar {

// The wording of the sheet on which a person chooses a plan sold through
// Apple, and of its prices. Each text is looked up once, on first use.
namespace PlansCopy {

const QString& title();            // "Choose a plan"
const QString& subtitle();         // "Higher plans include more usage."
const QString& subscribe();        // "Subscribe"
const QString& restore();          // "Restore Purchases"
const QString& subscribeOnWeb();   // "Subscribe on the web instead"
const QString& loadFailed();       // "Plans can't be loaded right now. …"
const QString& pending();          // "Your purchase is waiting for approval. …"
const QString& nothingToRestore(); // "There's no Pelmar subscription on this Apple ID to restore."
const QString& autoRenewal();      // "Auto-renews monthly. … Settings › Apple Account › Subscriptions."
const QString& billedByApple();    // "Your plan is billed through Apple. … Settings › your name › Subscriptions."

// The maker's terms and privacy pages (under the maker's website).
const QUrl& termsURL();
const QUrl& privacyURL();

// The price text as the store formats it, then " per year" or " per month";
// one localised entry, so a translation may move the price.
QString price(const QString& priceText, bool yearly);

} // namespace PlansCopy

} // namespace pelmar
