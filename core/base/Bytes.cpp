/*
 * Hashes bytes and text with SHA-256 and converts between bytes and unpadded base64url text,
 * leaving the work itself to Qt.
 */
#include "core/base/Bytes.h"

#include <QCryptographicHash>

namespace pelmar {

QByteArray sha256Digest(const QByteArray& data)
{
    return QCryptographicHash::hash(data, QCryptographicHash::Sha256);
}

QString sha256Hex(const QString& text)
{
    return QString::fromLatin1(sha256Digest(text.toUtf8()).toHex());
}

QString base64URLString(const QByteArray& data)
{
    return QString::fromLatin1(data.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

std::optional<QByteArray> base64URLBytes(const QString& text)
{
    QString standard = text;
    // The decoder below expects the standard alphabet, so the two URL characters are mapped back
    // first. Padding then fills the last group of four: "Zg" becomes "Zg==".
    standard.replace(u'-', u'+').replace(u'_', u'/');
    while (standard.size() % 4 != 0)
        standard.append(u'=');
    auto decoded = QByteArray::fromBase64Encoding(standard.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded) // a character outside Latin-1 became '?', which fails here too
        return std::nullopt;
    return *decoded;
}

} // namespace pelmar
