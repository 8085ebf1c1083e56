#include "core/computer/ComputerHelper.h"

#include "core/common/L10n.h"
#include "core/wire/JSONRead.h"

namespace pelmar {

std::optional<ComputerHelper> ComputerHelper::decode(const JSON& element)
{
    if (!element.objectPtr())
        return std::nullopt;
    if (!JSONRead::hasText(element, u"status", u"running") || !JSONRead::hasText(element, u"subagentType", u"computerUse"))
        return std::nullopt;
    auto id = JSONRead::text(element, u"subagentId");
    if (!id)
        return std::nullopt;
    QString title = JSONRead::stringOr(element, u"title").trimmed();
    if (title.isEmpty()) {
        static const QString fallback = L10n::string("Subagent");
        title = fallback;
    }
    return ComputerHelper{*id, title};
}

QList<ComputerHelper> ComputerHelper::list(const QList<JSON>& elements)
{
    QList<ComputerHelper> helpers;
    for (const JSON& element : elements) {
        if (auto helper = decode(element))
            helpers.append(std::move(*helper));
    }
    return helpers;
}

std::optional<QString> ComputerHelper::activeId(const QList<ComputerHelper>& helpers,
                                                const std::optional<QString>& chosen)
{
    if (chosen) {
        for (const ComputerHelper& helper : helpers) {
            if (helper.subagentId == *chosen)
                return chosen;
        }
    }
    if (helpers.isEmpty())
        return std::nullopt;
    return helpers.first().subagentId;
}

std::optional<QString> ComputerHelper::cycle(const QList<ComputerHelper>& helpers,
                                             const std::optional<QString>& current, int step)
{
    const qsizetype count = helpers.size();
    if (count < 2)
        return std::nullopt;
    qsizetype index = 0;
    if (current) {
        for (qsizetype i = 0; i < count; ++i) {
            if (helpers.at(i).subagentId == *current) {
                index = i;
                break;
            }
        }
    }
    const qsizetype next = ((index + step) % count + count) % count;
    return helpers.at(next).subagentId;
}

ComputerHelper::Strip ComputerHelper::strip(int count)
{
    if (count < 5)
        return {count, 0, true};
    return {3, count - 3, false};
}

} // namespace pelmar
