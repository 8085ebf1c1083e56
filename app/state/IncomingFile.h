#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>

namespace pelmar {

// A file on its way into the composer: a local file by its URL, or bytes
// with a name (a pasted picture).
struct IncomingFile {
    QUrl url;
    QString name;
    QByteArray data;

    static IncomingFile fromUrl(QUrl url) { return IncomingFile{std::move(url), {}, {}}; }
    static IncomingFile fromData(QString name, QByteArray data) { return IncomingFile{{}, std::move(name), std::move(data)}; }

    bool isUrl() const { return !url.isEmpty(); }
    bool operator==(const IncomingFile&) const = default;
};

} // namespace pelmar
