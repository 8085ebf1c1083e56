#include "desktop/UTF8Pieces.h"

namespace pelmar {

namespace {

bool isContinuation(quint8 b)
{
    return b >= 0x80 && b <= 0xBF;
}

} // namespace

QString UTF8Pieces::decode(QByteArrayView chunk)
{
    QByteArray bytes = m_carry + chunk;
    m_carry.clear();
    const qsizetype n = bytes.size();
    qsizetype start = -1;
    if (n >= 1 && !isContinuation(quint8(bytes[n - 1])))
        start = n - 1;
    else if (n >= 2 && !isContinuation(quint8(bytes[n - 2])))
        start = n - 2;
    else if (n >= 3 && quint8(bytes[n - 3]) >= 0xC0)
        start = n - 3;
    if (start >= 0) {
        const quint8 lead = quint8(bytes[start]);
        const int length = lead >= 0xC0 && lead <= 0xDF ? 2 : lead >= 0xE0 && lead <= 0xEF ? 3
                           : lead >= 0xF0 && lead <= 0xF7                                ? 4
                                                                                         : 0;
        if (length > 0 && n - start < length) {
            m_carry = bytes.mid(start);
            bytes.truncate(start);
        }
    }
    return QString::fromUtf8(bytes);
}

QString UTF8Pieces::flush()
{
    if (m_carry.isEmpty())
        return {};
    m_carry.clear();
    return QString(QChar::ReplacementCharacter);
}

} // namespace pelmar
