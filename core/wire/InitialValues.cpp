#include "core/wire/InitialValues.h"

#include <QSettings>
#include <QTimeZone>

namespace pelmar::InitialValues {

QHash<QString, QString> drafts(const QSettings& settings)
{
    const QVariant stored = settings.value(QLatin1StringView(draftsKey));
    if (stored.typeId() != QMetaType::QVariantMap && stored.typeId() != QMetaType::QVariantHash)
        return {};
    QHash<QString, QString> result;
    const QVariantMap map = stored.toMap();
    for (auto it = map.begin(); it != map.end(); ++it) {
        // A value that is not text loses only itself: the other chats keep
        // what the user typed.
        if (it.value().typeId() == QMetaType::QString)
            result.insert(it.key(), it.value().toString());
    }
    return result;
}

JSON hostSettings()
{
    return JSON::object({
        {"pinnedAgentIds", JSON::array({})},
        {"autoReviewInstructions", JSON::object({{"isEnabled", true},
                                                 {"allowInstructions", JSON::array({})},
                                                 {"blockInstructions", JSON::array({})}})},
        {"userTimeZone", QString::fromUtf8(QTimeZone::systemTimeZoneId())},
        {"userTimeZoneOverride", nullptr},
    });
}

} // namespace pelmar::InitialValues
