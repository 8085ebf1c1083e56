// Plugin logos: resolved once per source by the service into a "data:"
// address, decoded off the GUI thread within the size limits.

#include "app/state/PluginsModel.h"

#include "app/state/Pictures.h"
#include "app/state/SvgLogo.h"
#include "app/state/private/PluginsModelPrivate.h"
#include "core/plugins/PluginCalls.h"

#include <QBuffer>
#include <QFuture>
#include <QImageReader>
#include <QPromise>
#include <QStringDecoder>
#include <QThreadPool>

#include <qcorofuture.h>

#include <cctype>

namespace pelmar {

namespace {

// Whether a percent-encoded text decodes cleanly: every "%" starts a pair
// of hex digits and the bytes are UTF-8.
std::optional<QByteArray> pluginsModelPercentDecoded(const QString& payload)
{
    const QByteArray raw = payload.toUtf8();
    for (qsizetype i = 0; i < raw.size(); ++i) {
        if (raw.at(i) != '%')
            continue;
        if (i + 2 >= raw.size() || !std::isxdigit(uchar(raw.at(i + 1))) || !std::isxdigit(uchar(raw.at(i + 2))))
            return std::nullopt;
        i += 2;
    }
    QByteArray decoded = QByteArray::fromPercentEncoding(raw);
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    (void)QString(utf8(decoded));
    if (utf8.hasError())
        return std::nullopt;
    return decoded;
}

QFuture<QImage> pluginsModelDecodeOffThread(QByteArray bytes)
{
    auto promise = std::make_shared<QPromise<QImage>>();
    QFuture<QImage> future = promise->future();
    promise->start();
    QThreadPool::globalInstance()->start([promise, bytes = std::move(bytes)] {
        promise->addResult(PluginsModel::decodeLogo(bytes));
        promise->finish();
    });
    return future;
}

} // namespace

std::optional<QByteArray> PluginsModel::dataBytes(const QString& address)
{
    if (!address.startsWith(u"data:"))
        return std::nullopt;
    const qsizetype comma = address.indexOf(u',');
    if (comma < 0)
        return std::nullopt;
    const QString header = address.left(comma);
    const QString payload = address.mid(comma + 1);
    if (header.contains(u";base64")) {
        QByteArray::FromBase64Result decoded =
            QByteArray::fromBase64Encoding(payload.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
        if (!decoded || payload.size() % 4 != 0)
            return std::nullopt;
        return std::move(decoded.decoded);
    }
    return pluginsModelPercentDecoded(payload).value_or(payload.toUtf8());
}

QImage PluginsModel::decodeLogo(const QByteArray& bytes)
{
    if (bytes.isEmpty() || bytes.size() > maxLogoBytes)
        return {};
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    const QByteArray format = QImageReader::imageFormat(&buffer);
    // A raster picture goes through the pictures' one decoder; a logo drawn
    // as an SVG, through the SVG logos' one gate, which hands QtSvg only
    // what draws it (never a file or device the document names).
    if (!format.isEmpty() && format != "svg" && format != "svgz")
        return Pictures::decode(bytes).value_or(QImage());
    return SvgLogo::draw(bytes, {}, maxLogoPixels).value_or(QImage());
}

QCoro::Task<> PluginsModel::loadLogo(QString source)
{
    if (m_logos.contains(source) || m_logoReads.contains(source))
        co_return;
    // Asked for once for the model's life, whatever comes of it.
    m_logoReads.insert(source);
    QPointer<PluginsModel> self(this);
    const std::shared_ptr<AgentBackend> captured = currentBackend();
    if (!captured)
        co_return;
    // Logos are kept by source whatever the backend, so a late answer is
    // still taken (the model's `call` would drop it).
    std::optional<QString> text;
    try {
        text = co_await PluginCalls(captured).resolvePluginLogo(source);
    } catch (...) {
        co_return;
    }
    if (!text)
        co_return;
    std::optional<QByteArray> bytes = dataBytes(*text);
    if (!bytes || bytes->size() > maxLogoBytes)
        co_return;
    const QImage image = co_await pluginsModelDecodeOffThread(std::move(*bytes));
    if (!self || image.isNull())
        co_return;
    m_logos.insert(source, image);
    Q_EMIT logosChanged();
}

} // namespace pelmar
