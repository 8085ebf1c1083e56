#pragma once

#include <QList>
#include <QString>
#include <QUrl>

#include <optional>

namespace pelmar {

// Bare web addresses in plain text. A run starts at "http://", "https://"
// (any case) or "www." and stops at white space, "<", ">" or a double
// quote; trailing ".,;:!?'\"" and an unbalanced ")" or "]" are left out;
// "www." gains "http://". Bare domains, e-mail addresses and other schemes
// stay text. The detector runs only when the text holds "http" or "www."
// as written, so most runs never reach it.
struct LinkPiece {
    QString text;
    std::optional<QUrl> url;

    bool operator==(const LinkPiece&) const = default;
};

QList<LinkPiece> linkPieces(const QString& text);

} // namespace pelmar
