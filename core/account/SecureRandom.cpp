/*
 * Draws bytes from Qt's system generator and shapes sixteen of them into a UUID.
 */
#include "core/account/SecureRandom.h"

#include <QRandomGenerator>
#include <QUuid>

namespace pelmar::SecureRandom {

QByteArray bytes(int count)
{
    QByteArray result(count, '\0');
    QRandomGenerator* source = QRandomGenerator::system();
    // `bounded(256)` excludes its limit, so values run from 0 to 255.
    for (char& byte : result)
        byte = char(source->bounded(256));
    return result;
}

QString uuid()
{
    QByteArray raw = bytes(16);
    raw[6] = char((raw[6] & 0x0f) | 0x40); // version 4
    raw[8] = char((raw[8] & 0x3f) | 0x80); // RFC 4122 variant
    return QUuid::fromRfc4122(raw).toString(QUuid::WithoutBraces).toLower();
}

} // namespace pelmar::SecureRandom
