#include "core/backend/AnswerReading.h"

#include "core/wire/JSONRead.h"

namespace pelmar::AnswerReading {

QList<Agent> roster(const JSON& answer)
{
    const JSON::Array* list = answer.arrayPtr();
    if (!list) {
        const JSON* member = answer.find(u"agents");
        list = member ? member->arrayPtr() : nullptr;
    }
    QList<Agent> agents;
    if (!list)
        return agents;
    for (const JSON& element : *list) {
        if (auto agent = Agent::fromJSON(element))
            agents.append(std::move(*agent));
    }
    return agents;
}

QList<Entry> entries(const JSON& answer)
{
    const JSON* member = answer.find(u"entries");
    const JSON::Array* list = member ? member->arrayPtr() : nullptr;
    if (!list)
        list = answer.arrayPtr();
    QList<Entry> kept;
    if (!list)
        return kept;
    for (const JSON& element : *list) {
        if (auto entry = Entry::fromJSON(element))
            kept.append(std::move(*entry));
    }
    return kept;
}

TranscriptPage page(const JSON& answer)
{
    return TranscriptPage{entries(answer), JSONRead::whole(answer, u"nextBeforeSeq")};
}

QList<JSON> automations(const JSON& answer)
{
    if (const JSON::Array* list = answer.arrayPtr())
        return *list;
    const JSON* member = answer.find(u"automations");
    if (member && member->arrayPtr())
        return *member->arrayPtr();
    return {};
}

} // namespace pelmar::AnswerReading
