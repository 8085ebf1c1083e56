#pragma once

#include <QHashFunctions>
#include <QString>

namespace pelmar {

// A file uploaded for a message: where it now lies on the agent's computer
// and the name the agent is shown.
struct AttachmentRef {
    QString path;
    QString name;

    bool operator==(const AttachmentRef&) const = default;
};

inline size_t qHash(const AttachmentRef& attachment, size_t seed = 0)
{
    return qHashMulti(seed, attachment.path, attachment.name);
}

} // namespace pelmar
