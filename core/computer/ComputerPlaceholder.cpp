#include "core/computer/ComputerPlaceholder.h"

#include "core/agents/PlainWords.h"
#include "core/common/L10n.h"

namespace pelmar {

const QString& ComputerPlaceholder::localText()
{
    static const QString text = L10n::string("This agent runs on your machine. There's no separate desktop to stream.");
    return text;
}

const QString& ComputerPlaceholder::bootingText()
{
    static const QString text = L10n::string("Booting up the computer");
    return text;
}

const QString& ComputerPlaceholder::settingUpText()
{
    static const QString text = L10n::string("Setting up the computer");
    return text;
}

const QString& ComputerPlaceholder::previewUnavailable()
{
    static const QString text = L10n::string("Screen preview unavailable");
    return text;
}

const QString& ComputerPlaceholder::screenNotConnecting()
{
    static const QString text = L10n::string("The computer's screen isn't connecting.");
    return text;
}

const QString& ComputerPlaceholder::statusNotRead()
{
    static const QString text = L10n::string("The computer's status could not be read.");
    return text;
}

QString ComputerPlaceholder::switchingText(const QString& name)
{
    return L10n::string("Switching to %1's screen\u2026").arg(name);
}

QString ComputerPlaceholder::unreachableText(const QString& name)
{
    return L10n::string("Can't reach %1's screen").arg(name);
}

ComputerPlaceholder ComputerPlaceholder::make(bool switching, bool unreachable, const QString& name,
                                              const std::optional<QString>& message, bool busy,
                                              std::optional<double> percent)
{
    if (switching)
        return {switchingText(name), std::nullopt, true, false};
    if (unreachable)
        return {unreachableText(name), std::nullopt, false, true};
    if (!percent)
        return {message.value_or(bootingText()), std::nullopt, busy, false};
    return {settingUpText(), percent, true, false};
}

std::optional<ComputerPlaceholder> ComputerPlaceholder::preview(const QString& name, ComputerReadState readState,
                                                                ComputerPhase phase, std::optional<double> percent)
{
    if (readState == ComputerReadState::error)
        return ComputerPlaceholder{unreachableText(name), std::nullopt, false, true};
    if (!percent) {
        if (readState == ComputerReadState::known && phase != ComputerPhase::pulling
            && phase != ComputerPhase::starting)
            return std::nullopt;
        return ComputerPlaceholder{bootingText(), std::nullopt, true, false};
    }
    return ComputerPlaceholder{settingUpText(), percent, true, false};
}

ComputerPlaceholder ComputerPlaceholder::full(const QString& name, ComputerReadState readState, ComputerPhase phase,
                                              std::optional<double> percent, bool hasHelpers)
{
    if (!hasHelpers && readState == ComputerReadState::unknown)
        return {switchingText(name), std::nullopt, true, false};
    if (!hasHelpers && readState == ComputerReadState::error)
        return {unreachableText(name), std::nullopt, false, true};
    if (hasHelpers || !percent) {
        if (phase == ComputerPhase::local)
            return {localText(), std::nullopt, false, false};
        return {bootingText(), std::nullopt, true, false};
    }
    return {settingUpText(), percent, true, false};
}

QString ComputerPlaceholder::failureText(const QString& headline, const std::optional<QString>& detail)
{
    const QString trimmed = detail ? detail->trimmed() : QString();
    // Long or technical details (codes, addresses, ports, jargon) stay in the
    // stream log; the person gets a plain sentence.
    const bool usable = !trimmed.isEmpty() && !PlainWords::looksTechnical(trimmed);
    static const QString fallback = L10n::string("Try again in a little while.");
    return headline + u' ' + (usable ? trimmed : fallback);
}

} // namespace pelmar
