#pragma once

#include <QList>
#include <QString>

#include <optional>

namespace pelmar {

// The steps of the first-run screens. The desktop shows only the name step;
// the others serve a phone client that shares this core.
enum class OnboardingStep { Name = 0, FaceID = 1, Notifications = 2 };

namespace OnboardingSteps {

inline constexpr OnboardingStep all[] = {OnboardingStep::Name, OnboardingStep::FaceID, OnboardingStep::Notifications};

// The step of a raw value 0 to 2.
std::optional<OnboardingStep> fromRaw(int raw);
QString title(OnboardingStep step);
// The Face ID step names the device's own method: "Unlock Pelmar with Touch ID".
QString title(OnboardingStep step, const QString& biometricName);
std::optional<QString> subtitle(OnboardingStep step);

} // namespace OnboardingSteps

namespace Onboarding {

// The name field's label (filed under "onboarding.name"): "Name".
const QString& nameLabel();
const QString& notificationsLabel();
const QString& notificationsNote();
// "Pelmar couldn’t finish setting up": over a failed setup's message.
const QString& setupFailedTitle();
const QString& gettingReady();

// Always the name step, then the others offered.
QList<OnboardingStep> steps(bool offerFaceID, bool offerNotifications);
// The setup's progress line: "Getting your team ready…" once the computer
// answers; else "Setting up your Pelmar… 42%" with a percentage, and
// "Waking your computer…" or "Setting up your Pelmar…" without one.
QString progressText(bool computerReady, std::optional<int> percent, bool waking);
// The typed name with its white space runs made single blanks, trimmed, and
// cut to 60 characters.
QString cleanName(const QString& text);

} // namespace Onboarding

} // namespace pelmar
