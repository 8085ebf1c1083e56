/*
 * Supplies the plan sheet's wording, its price lines and the addresses of two website pages. The
 * fixed texts and addresses are function-local statics: each is made on the first call, and the
 * returned reference stays good until the program ends. Price lines are built anew on every call.
 */
#include "core/account/PlansCopy.h"

#include "core/common/L10n.h"

#ifndef PELMAR_WEBSITE
#define PELMAR_WEBSITE "https://pelmar.ai/"
#endif

namespace pelmar::PlansCopy {

// Expands to a whole function definition, so its uses take no semicolon. The English text is
// itself what `L10n::string` looks up, so editing the wording also changes the lookup.
#define PELMAR_FIXED_TEXT(function, english)                                                                           \
    const QString& function()                                                                                          \
    {                                                                                                                  \
        static const QString text = L10n::string(english);                                                            \
        return text;                                                                                                   \
    }

PELMAR_FIXED_TEXT(title, "Choose a plan")
PELMAR_FIXED_TEXT(subtitle, "Higher plans include more usage.")
PELMAR_FIXED_TEXT(subscribe, "Subscribe")
PELMAR_FIXED_TEXT(restore, "Restore Purchases")
PELMAR_FIXED_TEXT(subscribeOnWeb, "Subscribe on the web instead")
PELMAR_FIXED_TEXT(loadFailed, "Plans can't be loaded right now. Check your connection and try again.")
PELMAR_FIXED_TEXT(pending, "Your purchase is waiting for approval. Pelmar starts as soon as it's approved.")
PELMAR_FIXED_TEXT(nothingToRestore, "There's no Pelmar subscription on this Apple ID to restore.")
PELMAR_FIXED_TEXT(autoRenewal, "Auto-renews monthly. Your Apple ID is charged each month until you cancel in "
                               "Settings › Apple Account › Subscriptions.")
PELMAR_FIXED_TEXT(billedByApple,
                  "Your plan is billed through Apple. Change or cancel it in Settings › your name › Subscriptions.")

#undef PELMAR_FIXED_TEXT

namespace {

QUrl websitePage(const char* path)
{
    // `path` must come without a leading slash, because the root is made to end in one whether or
    // not the build setting does.
    QString root = QStringLiteral(PELMAR_WEBSITE);
    if (!root.endsWith(u'/'))
        root += u'/';
    return QUrl(root + QLatin1String(path));
}

} // namespace

const QUrl& termsURL()
{
    static const QUrl url = websitePage("terms");
    return url;
}

const QUrl& privacyURL()
{
    static const QUrl url = websitePage("privacy");
    return url;
}

QString price(const QString& priceText, bool yearly)
{
    // The period picks the sentence before the price goes in: "$20.00" with `yearly` false gives
    // "$20.00 per month" in English.
    return (yearly ? L10n::string("%1 per year") : L10n::string("%1 per month")).arg(priceText);
}

} // namespace pelmar::PlansCopy
