#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace pelmar {

// The 32-byte SHA-256 digest of `data`.
QByteArray sha256Digest(const QByteArray& data);
// The lower-case hexadecimal SHA-256 digest of the text's UTF-8 bytes (64
// characters).
QString sha256Hex(const QString& text);
// base64url (RFC 4648 §5) without padding or line breaks.
QString base64URLString(const QByteArray& data);
// The reverse of `base64URLString`; padding is restored before decoding and
// any character outside the alphabet (white space included) gives none.
std::optional<QByteArray> base64URLBytes(const QString& text);

} // namespace pelmar
