#include "app/state/AttachmentLimits.h"

#include "core/common/L10n.h"

#include <algorithm>

namespace pelmar::AttachmentLimits {

bool isVideo(QStringView name)
{
    // The extension of the last path component only.
    const qsizetype slash = name.lastIndexOf(u'/');
    const QStringView last = slash < 0 ? name : name.mid(slash + 1);
    const qsizetype dot = last.lastIndexOf(u'.');
    if (dot <= 0 || dot == last.size() - 1)
        return false;
    const QString extension = last.mid(dot + 1).toString().toLower();
    return extension == u"m4v" || extension == u"mov" || extension == u"mp4" || extension == u"ogv"
        || extension == u"webm";
}

qint64 limit(QStringView name)
{
    return isVideo(name) ? maxVideoBytes : maxBytes;
}

std::optional<Refusal> check(QStringView name, qint64 size)
{
    if (size == 0)
        return Refusal::Empty;
    if (size > limit(name))
        return Refusal::TooLarge;
    return std::nullopt;
}

Admission admit(qint64 incoming, qint64 held)
{
    const qint64 room = std::max<qint64>(0, maxCount - held);
    const qint64 accepted = std::min(room, std::max<qint64>(0, incoming));
    const qint64 dropped = std::max<qint64>(0, incoming) - accepted;
    if (dropped == 0)
        return Admission{accepted, std::nullopt};
    const char* text = dropped == 1 ? "Only %1 attachments allowed — %2 wasn't added."
                                    : "Only %1 attachments allowed — %2 weren't added.";
    return Admission{accepted, L10n::string(text).arg(maxCount).arg(dropped)};
}

std::optional<QString> summary(const QList<std::pair<QString, Refusal>>& refusals)
{
    if (refusals.isEmpty())
        return std::nullopt;
    if (refusals.size() == 1) {
        const auto& [name, refusal] = refusals.first();
        switch (refusal) {
        case Refusal::TooLarge:
            return isVideo(name) ? L10n::string("\"%1\" is too large to attach (max 200 MB for video).").arg(name)
                                 : L10n::string("\"%1\" is too large to attach (max 25 MB).").arg(name);
        case Refusal::Empty:
            return L10n::string("\"%1\" is empty, so it wasn't attached.").arg(name);
        case Refusal::Failed:
            return L10n::string("Couldn't attach \"%1\".").arg(name);
        }
    }
    const bool allTooLarge = std::all_of(refusals.cbegin(), refusals.cend(),
                                         [](const auto& pair) { return pair.second == Refusal::TooLarge; });
    return L10n::string(allTooLarge ? "%1 files are too large to attach (max 25 MB, or 200 MB for video)."
                                    : "%1 files couldn't be attached.")
        .arg(refusals.size());
}

} // namespace pelmar::AttachmentLimits
