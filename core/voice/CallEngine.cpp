/*
 * Keeps the newest published call state by its number, and decides from an environment variable
 * whether calls are available.
 */
#include "core/voice/CallEngine.h"

#include <QProcessEnvironment>

namespace pelmar {

CallEngine::~CallEngine() = default;

bool LatestCallState::offer(const std::optional<CallState>& state, quint64 sequence)
{
    // An equal number is taken again: after 7, another 7 replaces the state and 6 is refused.
    if (m_any && sequence < m_sequence)
        return false;
    m_any = true;
    m_sequence = sequence;
    m_state = state;
    return true;
}

void LatestCallState::reset()
{
    // A new engine may count from the start again, and its low numbers would lose against the old
    // engine's last one.
    m_any = false;
    m_sequence = 0;
    m_state.reset();
}

bool voiceCallsEnabled(const QHash<QString, QString>& environment)
{
    const auto found = environment.constFind(QStringLiteral("PELMAR_VOICE_CALLS"));
    if (found == environment.constEnd())
        return true;
    // Only spaces and tabs are trimmed: "off\n" is not an off-word.
    QStringView value(*found);
    while (!value.isEmpty() && (value.front() == u' ' || value.front() == u'\t'))
        value = value.mid(1);
    while (!value.isEmpty() && (value.back() == u' ' || value.back() == u'\t'))
        value.chop(1);
    // "  OFF" becomes "off" and switches calls off; an empty value matches no off-word and leaves
    // them on, as an unset variable does.
    const QString word = value.toString().toLower();
    return word != u"0" && word != u"off" && word != u"false" && word != u"no";
}

bool voiceCallsEnabled()
{
    const QProcessEnvironment system = QProcessEnvironment::systemEnvironment();
    QHash<QString, QString> environment;
    if (system.contains(QStringLiteral("PELMAR_VOICE_CALLS")))
        environment.insert(QStringLiteral("PELMAR_VOICE_CALLS"), system.value(QStringLiteral("PELMAR_VOICE_CALLS")));
    return voiceCallsEnabled(environment);
}

} // namespace pelmar
