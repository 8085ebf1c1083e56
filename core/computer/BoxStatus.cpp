/*
 * Decodes a computer's status from JSON and reduces it to a single phase. A status is refused only
 * when it is not an object; a handoff that does not decode is left out without failing the rest.
 * The JSON is kept whole because the pull test reads it directly, not the decoded percentage.
 */
#include "core/computer/BoxStatus.h"

#include "core/wire/JSONRead.h"

#include <QHashFunctions>
#include <QRegularExpression>

#include <array>

namespace pelmar {

namespace {

// A screenshot as the agent's computer makes it: base64 of a picture type a
// view can draw. Anything else (a page, a script, a huge blob) is dropped.
bool isSnapshotURL(const QString& url)
{
    if (url.size() > maxSnapshotDataUrl)
        return false;
    // Tests the prefix only, and \A ties it to the start of the text, so a match further in does
    // not count.
    static const QRegularExpression prefix(QStringLiteral(R"(\Adata:image/(png|jpeg|webp|gif);base64,)"));
    return prefix.match(url).hasMatch();
}

// Indexed by the enum's value when a phase is written, read or hashed, so the names must stay in
// the order of ComputerPhase.
constexpr std::array<const char16_t*, 6> boxPhaseNames{u"pulling", u"running", u"local", u"starting", u"sleeping", u"off"};

} // namespace

std::optional<BoxStatus::Handoff> BoxStatus::Handoff::decode(const JSON& value)
{
    if (!value.objectPtr())
        return std::nullopt;
    auto requestId = JSONRead::text(value, u"requestId");
    if (!requestId)
        return std::nullopt;
    Handoff handoff;
    handoff.requestId = *requestId;
    handoff.instruction = JSONRead::stringOr(value, u"instruction");
    // A snapshot that fails the check is left out, and the handoff still stands without it.
    if (auto snapshot = JSONRead::text(value, u"snapshotDataUrl"); snapshot && isSnapshotURL(*snapshot))
        handoff.snapshotDataUrl = std::move(snapshot);
    return handoff;
}

std::optional<BoxStatus> BoxStatus::decode(const JSON& value)
{
    if (!value.objectPtr())
        return std::nullopt;
    BoxStatus status;
    if (const JSON* handoff = value.find(u"handoff"))
        status.handoff = Handoff::decode(*handoff);
    status.agentId = JSONRead::text(value, u"agentId");
    status.state = JSONRead::stringOr(value, u"state", QStringLiteral("absent"));
    status.vncUrl = JSONRead::optString(value, u"vncUrl");
    if (const JSON* pull = JSONRead::object(value, u"pull"))
        status.pullPercent = JSONRead::number(*pull, u"percent");
    status.raw = value;
    return status;
}

std::optional<QString> BoxStatus::screenURL() const
{
    // An address sent with any other state is held back here, though `vncUrl` still has it.
    if (state == u"running" && vncUrl && !vncUrl->isEmpty())
        return vncUrl;
    return std::nullopt;
}

bool BoxStatus::isPulling() const
{
    // `raw` need not be an object in a status that was not made by decode, so that is checked
    // before the lookup.
    const JSON* pull = raw.objectPtr() ? raw.find(u"pull") : nullptr;
    return pull && !pull->isNull();
}

QString rawValue(ComputerPhase phase)
{
    return QString::fromUtf16(boxPhaseNames[size_t(phase)]);
}

std::optional<ComputerPhase> computerPhaseFromRaw(QStringView raw)
{
    // The match is exact, including case; an unknown word gives none rather than a default phase.
    for (size_t i = 0; i < boxPhaseNames.size(); ++i) {
        if (raw == QStringView(boxPhaseNames[i]))
            return ComputerPhase(i);
    }
    return std::nullopt;
}

size_t qHash(ComputerPhase phase, size_t seed)
{
    return ::qHash(QStringView(boxPhaseNames[size_t(phase)]), seed);
}

ComputerPhase computerPhase(const BoxStatus* status, bool ensuring)
{
    // The order of these tests is the ranking. A "running" status with an empty address gives
    // local even while `ensuring` is true; "hibernated" gives starting while it is true and
    // sleeping otherwise.
    if (status && status->isPulling())
        return ComputerPhase::pulling;
    if (status && status->state == u"running")
        return status->screenURL() ? ComputerPhase::running : ComputerPhase::local;
    if (ensuring)
        return ComputerPhase::starting;
    // Must come before the last line, which dereferences `status`.
    if (!status)
        return ComputerPhase::off;
    return status->state == u"hibernated" ? ComputerPhase::sleeping : ComputerPhase::off;
}

} // namespace pelmar
