/*
 * Chooses the first-run screens, in order, and supplies their wording and the cleaning of a typed
 * name. Nothing here calls the service or keeps state, apart from label texts that are looked up
 * on first use and then kept for the rest of the run. A caller gets its list from `steps`, then
 * asks `title` and `subtitle` for each entry.
 */
#include "core/onboarding/OnboardingStep.h"

#include "core/base/Graphemes.h"
#include "core/common/L10n.h"

namespace pelmar {

namespace OnboardingSteps {

std::optional<OnboardingStep> fromRaw(int raw)
{
    // The check must come before the cast, which would accept any int. The limit 2 is the last
    // step's value, so a step added to the enum needs it raised; 3 and -1 give none.
    if (raw < 0 || raw > 2)
        return std::nullopt;
    return OnboardingStep(raw);
}

QString title(OnboardingStep step)
{
    switch (step) {
    case OnboardingStep::Name:
        return L10n::string("What should we call you?");
    case OnboardingStep::FaceID:
        return L10n::string("Unlock Pelmar with Face ID");
    case OnboardingStep::Notifications:
        return L10n::string("Allow notifications");
    }
    return {};
}

QString title(OnboardingStep step, const QString& biometricName)
{
    if (step == OnboardingStep::FaceID)
        return L10n::string("Unlock Pelmar with %1").arg(biometricName);
    return title(step);
}

std::optional<QString> subtitle(OnboardingStep step)
{
    switch (step) {
    case OnboardingStep::Name:
        return std::nullopt;
    case OnboardingStep::FaceID:
        return L10n::string("Keep your agents private on this iPhone.");
    case OnboardingStep::Notifications:
        return L10n::string("Get notified when an agent finishes a task or needs you.");
    }
    return std::nullopt;
}

} // namespace OnboardingSteps

namespace Onboarding {

const QString& nameLabel()
{
    // A lookup that hands back its own key found no text, and the plain word stands in. The static
    // is filled once, so a later change of language does not reach it.
    static const QString text = [] {
        const QString found = L10n::string("onboarding.name");
        return found == u"onboarding.name" ? QStringLiteral("Name") : found;
    }();
    return text;
}

const QString& notificationsLabel()
{
    static const QString text = L10n::string("Notifications");
    return text;
}

const QString& notificationsNote()
{
    static const QString text = L10n::string("You can turn them off anytime in Settings.");
    return text;
}

const QString& setupFailedTitle()
{
    static const QString text = L10n::string("Pelmar couldn’t finish setting up");
    return text;
}

const QString& gettingReady()
{
    static const QString text = L10n::string("Getting Pelmar ready…");
    return text;
}

QList<OnboardingStep> steps(bool offerFaceID, bool offerNotifications)
{
    // The order of the appends is the order of the screens: (false, true) gives Name,
    // Notifications.
    QList<OnboardingStep> result{OnboardingStep::Name};
    if (offerFaceID)
        result.append(OnboardingStep::FaceID);
    if (offerNotifications)
        result.append(OnboardingStep::Notifications);
    return result;
}

QString progressText(bool computerReady, std::optional<int> percent, bool waking)
{
    if (computerReady)
        return L10n::string("Getting your team ready…");
    // A percentage wins over `waking`, and 0 counts as one: it shows "… 0%".
    if (!percent)
        return waking ? L10n::string("Waking your computer…") : L10n::string("Setting up your Pelmar…");
    return L10n::string("Setting up your Pelmar… %1%").arg(*percent);
}

QString cleanName(const QString& text)
{
    // `piece` collects one word; a blank moves it out and leaves it empty, so further blanks add
    // nothing. "  a \t b " becomes "a b", and blanks alone give an empty name.
    QStringList pieces;
    QString piece;
    for (const QChar c : text) {
        if (c.isSpace()) {
            if (!piece.isEmpty())
                pieces.append(std::exchange(piece, {}));
            continue;
        }
        piece.append(c);
    }
    if (!piece.isEmpty())
        pieces.append(piece);
    const QString joined = pieces.join(u' ');
    // Cutting after the join makes the blanks between words count towards the 60.
    return Graphemes::prefix(joined, 60).toString();
}

} // namespace Onboarding

} // namespace pelmar
