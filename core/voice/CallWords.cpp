/*
 * Looks up each status text on first use and keeps it in a function-local static, so later calls
 * hand out a reference to the same string. A language change after that does not reach a text
 * already looked up. The banner's status line and DemoCall share these words.
 */
#include "core/voice/CallWords.h"

#include "core/common/AppLanguage.h"

namespace pelmar::CallWords {

const QString& calling()
{
    static const QString text = localizedCoreString(QStringLiteral("Calling\u2026"));
    return text;
}

const QString& callEnded()
{
    static const QString text = localizedCoreString(QStringLiteral("Call ended"));
    return text;
}

const QString& couldntConnect()
{
    static const QString text = localizedCoreString(QStringLiteral("Couldn't connect"));
    return text;
}

const QString& outOfCredit()
{
    static const QString text = localizedCoreString(QStringLiteral("Out of credit for calls"));
    return text;
}

const QString& notSwitchedOn()
{
    static const QString text = localizedCoreString(QStringLiteral("Calls aren't switched on yet"));
    return text;
}

const QString& microphoneRefused()
{
    static const QString text = localizedCoreString(QStringLiteral("Pelmar can't use the microphone"));
    return text;
}

} // namespace pelmar::CallWords
