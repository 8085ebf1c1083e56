/*
 * Reads transcript lines from JSON in array order and hashes them; anything but an array gives an
 * empty list.
 */
#include "core/voice/CallLine.h"

#include "core/wire/JSONRead.h"

#include <QHashFunctions>

namespace pelmar {

QList<CallLine> CallLine::listFromJSON(const JSON& array)
{
    QList<CallLine> lines;
    if (const auto* elements = array.arrayPtr()) {
        for (const JSON& element : *elements)
            if (const QString* text = JSONRead::textPtr(element, u"text"))
                lines.append({JSONRead::hasText(element, u"speaker", u"user"), *text});
    }
    return lines;
}

size_t qHash(const CallLine& line, size_t seed)
{
    // Covers the same two fields as operator==, so equal lines hash alike.
    return qHashMulti(seed, line.fromPerson, line.text);
}

} // namespace pelmar
