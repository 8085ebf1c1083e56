#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

namespace pelmar {

// Cuts a stream's byte chunks into text without splitting a character: the
// bytes of a sequence cut at a chunk's end wait for the next chunk. Invalid
// bytes become U+FFFD.
class UTF8Pieces {
public:
    QString decode(QByteArrayView chunk);
    // What is left once the stream has ended: a cut sequence as U+FFFD.
    QString flush();

    qsizetype carried() const { return m_carry.size(); }

private:
    QByteArray m_carry;
};

} // namespace pelmar
