#pragma once

#include "core/computer/BoxStatus.h"
#include "core/computer/ComputerBook.h"

#include <QString>

#include <optional>

namespace pelmar {

// What the computer view shows in place of a live screen: a sentence,
// perhaps a progress figure, a busy indicator and a retry action.
struct ComputerPlaceholder {
    QString message;
    std::optional<double> percent;
    bool isBusy = false;
    bool hasRetry = false;

    static const QString& localText();
    static const QString& bootingText();
    static const QString& settingUpText();
    static const QString& previewUnavailable();
    static const QString& screenNotConnecting();
    static const QString& statusNotRead();
    // "Switching to <name>'s screen…" and "Can't reach <name>'s screen".
    static QString switchingText(const QString& name);
    static QString unreachableText(const QString& name);

    static ComputerPlaceholder make(bool switching, bool unreachable, const QString& name,
                                    const std::optional<QString>& message, bool busy,
                                    std::optional<double> percent);
    // None when the small preview should show the live screen.
    static std::optional<ComputerPlaceholder> preview(const QString& name, ComputerReadState readState,
                                                      ComputerPhase phase, std::optional<double> percent);
    static ComputerPlaceholder full(const QString& name, ComputerReadState readState, ComputerPhase phase,
                                    std::optional<double> percent, bool hasHelpers);
    // The headline, then the detail when it is short and plain, else a
    // generic "try again" sentence.
    static QString failureText(const QString& headline, const std::optional<QString>& detail);

    bool operator==(const ComputerPlaceholder&) const = default;
};

} // namespace pelmar
