#pragma once

#include <QByteArray>
#include <QString>

namespace pelmar {

// Secrets and identifiers of the sign-in flows, drawn from the system's
// secure random source.
namespace SecureRandom {

QByteArray bytes(int count);
// A random (version 4) UUID in lower case with hyphens: 36 characters.
QString uuid();

} // namespace SecureRandom

} // namespace pelmar
