#include "core/transcript/CallLine.h"

#include "core/wire/JSON.h"

#include <QHashFunctions>

namespace pelmar {

QList<CallLine> CallLine::listFromJSON(const JSON& array)
{
    QList<CallLine> lines;
    if (const auto* elements = array.arrayPtr()) {
        for (const JSON& element : *elements) {
            const JSON* text = element.find(u"text");
            if (!text || !text->stringPtr() || text->stringPtr()->isEmpty())
                continue;
            const JSON* speaker = element.find(u"speaker");
            const bool fromPerson = speaker && speaker->stringPtr() && *speaker->stringPtr() == u"user";
            lines.append({fromPerson, *text->stringPtr()});
        }
    }
    return lines;
}

size_t qHash(const CallLine& line, size_t seed)
{
    return qHashMulti(seed, line.fromPerson, line.text);
}

} // namespace pelmar
