#pragma once

#include <QList>
#include <QString>

namespace pelmar {

class JSON;

// One spoken line of a voice call.
struct CallLine {
    bool fromPerson = false;
    QString text;

    // One line per object element with a non-empty "text"; "speaker" "user"
    // marks the person's lines.
    static QList<CallLine> listFromJSON(const JSON& array);

    bool operator==(const CallLine&) const = default;
};

size_t qHash(const CallLine& line, size_t seed = 0);

} // namespace pelmar
