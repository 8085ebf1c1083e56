/*
 * Turns a logo's address into a cropped picture, from memory, from a PNG on disk or from a
 * download. An ask goes from `image` to `fetch`, which answers from memory, from the remembered
 * failures or from a load already under way, and only then starts `load`. That one tries the disk
 * file, then the download, then `make`, and as a last resort the photographer. The maps and sets
 * are touched on the fetcher's own thread with no lock, while the pool jobs get copies of what
 * they need and never the fetcher. The fetcher can be destroyed during any wait, so a coroutine
 * looks at its QPointer before it touches a member again.
 */
#include "app/state/RemoteLogos.h"

#include "app/state/Pictures.h"
#include "app/state/SvgLogo.h"
#include "core/diagnostics/Trace.h"
#include "desktop/DesktopPaths.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFuture>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QPointer>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStringDecoder>
#include <QThread>
#include <QTimer>
#include <QXmlStreamReader>
#include <QtConcurrent/QtConcurrentRun>

#include <QCoroFuture>

#include <array>
#include <atomic>
#include <coroutine>
#include <cmath>

namespace pelmar {

namespace {

// Raised only on the GUI thread, but atomic because `guiThreadScans` may be read from any other.
std::atomic<int> remoteLogosGuiScans{0};

// Called by `trim` and `darkVariant` once the buffer is ready, so a picture refused by
// `remoteLogosScanBuffer` counts nothing. Without an application object there is no GUI thread to
// compare with, and nothing is counted either.
void remoteLogosCountScan()
{
    if (QCoreApplication::instance() && QThread::currentThread() == QCoreApplication::instance()->thread())
        ++remoteLogosGuiScans;
}

// The picture as bytes R, G, B, A with premultiplied alpha; none when it
// has no pixels or too many to scan.
std::optional<QImage> remoteLogosScanBuffer(const QImage& picture)
{
    // 64-bit sides keep the product below from overflowing: 100,000 by 100,000 is ten thousand
    // million, more than an int holds.
    const qint64 w = picture.width();
    const qint64 h = picture.height();
    if (w <= 0 || h <= 0 || w * h > RemoteLogos::scanPixelLimit)
        return std::nullopt;
    // The scans index bytes as `x * 4 + 3` for alpha, which holds only in this format, whatever
    // the source was stored in.
    QImage buffer = picture.convertToFormat(QImage::Format_RGBA8888_Premultiplied);
    if (buffer.isNull())
        return std::nullopt;
    return buffer;
}

// A length attribute as a page reads it: a positive leading number, not a
// percentage; 0 for anything else.
double remoteLogosLength(QString value)
{
    value = value.trimmed();
    if (value.endsWith(u'%'))
        return 0;
    // Only the leading number is read and the unit is dropped: "24px" gives 24 and "1.5em" gives
    // 1.5, since the "e" there has no digits after it. "-5" matches but comes out as 0 at the end.
    static const QRegularExpression number(QStringLiteral(R"(^[+-]?(\d+\.?\d*|\.\d+)([eE][+-]?\d+)?)"));
    const QRegularExpressionMatch match = number.match(value);
    if (!match.hasMatch())
        return 0;
    // An exponent too large for a double gives infinity, which would make the scale in `svgSize`
    // useless, so it counts as no length.
    const double length = match.captured(0).toDouble();
    return std::isfinite(length) && length > 0 ? length : 0;
}

// Half up, as the page rounds.
int remoteLogosRound(double value)
{
    return int(std::floor(value + 0.5));
}

// The load's disk and pixel work, on the thread pool: the cached file when
// it decodes, else nothing (the caller downloads).
std::optional<QImage> remoteLogosReadFile(const QString& path)
{
    // A missing, unreadable, oversized or undecodable file all look the same to `load`: it
    // downloads again, and a successful write then replaces the file.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    if (file.size() > RemoteLogos::byteCap)
        return std::nullopt;
    return RemoteLogos::decode(file.readAll());
}

// The disk cache's folder, made when it is not there; the folder an older
// version kept its logos in ("logos" beside it) goes at that moment.
void remoteLogosPrepareFolder(const QString& folder)
{
    // This early return is what keeps the removal below from running at every load: it happens
    // only while the new folder is missing.
    if (QFileInfo::exists(folder))
        return;
    QDir(QFileInfo(folder).dir().filePath(QStringLiteral("logos"))).removeRecursively();
    DesktopPaths::ensurePrivateFolder(folder);
}

// Writes the cropped picture's PNG (0600, whole or not at all); a failed
// write is let go: the picture is still shown.
void remoteLogosWrite(const QImage& picture, const QString& folder, const QString& path)
{
    if (!DesktopPaths::ensurePrivateFolder(folder))
        return;
    // The PNG is made in memory first, so an encoding failure never touches the disk and the
    // length is known for the check below.
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    if (!picture.save(&buffer, "PNG"))
        return;
    // QSaveFile writes to a temporary file and puts it in place at `commit`, so a reader never
    // meets half a PNG under the final name.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return;
    // Set before the first byte goes in, so the picture is never in a file with wider permissions.
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    // A short write, as on a full disk, is thrown away and a file already at `path` stays as it
    // was.
    if (file.write(png) != png.size()) {
        file.cancelWriting();
        return;
    }
    file.commit();
}

} // namespace

// A load under way, and the asks that wait for it.
struct RemoteLogos::Pending {
    // Set once, when the load has ended or the fetcher goes. It must be set before the waiters are
    // resumed.
    bool done = false;
    // Each handle is resumed once: whoever settles the load takes the whole list out with
    // `std::exchange`.
    QList<std::coroutine_handle<>> waiters;
};

namespace {

// What an ask awaits to join a load. It shares ownership of the Pending, so the entry outlives
// both its removal from `m_inFlight` and the fetcher itself. A load already done doesn't suspend
// the ask at all.
struct RemoteLogosSettled {
    std::shared_ptr<RemoteLogos::Pending> pending;
    bool await_ready() const noexcept { return pending->done; }
    void await_suspend(std::coroutine_handle<> waiter) { pending->waiters.append(waiter); }
    void await_resume() const noexcept {}
};

} // namespace

// --- Pixels ---------------------------------------------------------------------

int RemoteLogos::guiThreadScans()
{
    return remoteLogosGuiScans.load();
}

std::optional<QImage> RemoteLogos::decode(const QByteArray& bytes)
{
    // Vector pictures go through `drawSVG` and its size rule, never the
    // image plugins.
    return Pictures::decode(bytes);
}

// Finds the smallest box around the visible pixels in one pass, row by row. With visible pixels in
// columns 2 to 5 and rows 1 to 8, the result is 4 wide and 8 high.
std::optional<QImage> RemoteLogos::trim(const QImage& picture)
{
    // A picture the scan refuses is handed back unchanged, even a null one; an empty optional
    // means only that a scan found nothing visible.
    const std::optional<QImage> buffer = remoteLogosScanBuffer(picture);
    if (!buffer)
        return picture;
    remoteLogosCountScan();
    const int w = buffer->width();
    const int h = buffer->height();
    // The box starts inside out, so the first visible row sets all four sides; `bottom` still at
    // -1 after the loop means there was none.
    int top = h, bottom = -1, left = w, right = -1;
    for (int y = 0; y < h; ++y) {
        const uchar* line = buffer->constScanLine(y);
        int first = -1, last = -1;
        for (int x = 0; x < w; ++x) {
            if (line[x * 4 + 3] >= visibleAlpha) {
                if (first < 0)
                    first = x;
                last = x;
            }
        }
        if (first < 0)
            continue;
        top = std::min(top, y);
        bottom = y;
        left = std::min(left, first);
        right = std::max(right, last);
    }
    if (bottom < 0)
        return std::nullopt;
    if (left == 0 && top == 0 && right == w - 1 && bottom == h - 1)
        return picture;
    // The cut is made from the caller's picture, not from the scan buffer, so the result keeps the
    // caller's pixel format.
    QImage cropped = picture.copy(left, top, right - left + 1, bottom - top + 1);
    if (cropped.isNull())
        return picture;
    return cropped;
}

// Takes each pixel back to its plain colour, measures its contrast with the disc and repaints it
// when the ratio is under 2, which means a luminance under about 0.084. Opaque grey 82 stays as it
// is, grey 81 is lightened. Alpha never changes, so the edges stay as soft as they were.
QImage RemoteLogos::darkVariant(const QImage& picture)
{
    std::optional<QImage> buffer = remoteLogosScanBuffer(picture);
    if (!buffer)
        return picture;
    remoteLogosCountScan();
    // The relative luminance of the dark disc (35, 35, 37) plus 0.05.
    constexpr double discTerm = 0.06692959911679794;
    auto linear = [](double c) { return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
    // Opaque pixels (most of a logo) un-premultiply to exactly byte / 255:
    // their linear values come from a table made once.
    static const std::array<double, 256> opaqueLinear = [&linear] {
        std::array<double, 256> table{};
        for (int i = 0; i < 256; ++i)
            table[i] = linear(i / 255.0);
        return table;
    }();
    // One channel of an HSL colour turned back to RGB: `t` is the hue shifted by a third for red
    // and blue and wrapped into 0 to 1, `p` and `q` are the lowest and highest value a channel can
    // take.
    auto channel = [](double p, double q, double t) {
        if (t < 0)
            t += 1;
        if (t > 1)
            t -= 1;
        if (t < 1.0 / 6)
            return p + (q - p) * 6 * t;
        if (t < 1.0 / 2)
            return q;
        if (t < 2.0 / 3)
            return p + (q - p) * (2.0 / 3 - t) * 6;
        return p;
    };
    const int w = buffer->width();
    const int h = buffer->height();
    for (int y = 0; y < h; ++y) {
        // `scanLine` detaches the buffer when it still shares its data with the source, so the
        // caller's picture isn't painted over.
        uchar* line = buffer->scanLine(y);
        for (int x = 0; x < w; ++x) {
            uchar* pixel = line + x * 4;
            const int a = pixel[3];
            // Nearly clear pixels are left alone: their premultiplied bytes hold too little colour
            // to recover, and alpha 0 would divide by zero below.
            if (a < 8)
                continue;
            double c[3];
            // Undoes the premultiplication; the cap at 255 covers a colour byte larger than its
            // alpha.
            for (int i = 0; i < 3; ++i)
                c[i] = std::min(pixel[i] * 255.0 / a, 255.0) / 255.0;
            const double luminance = a == 255
                ? 0.2126 * opaqueLinear[pixel[0]] + 0.7152 * opaqueLinear[pixel[1]] + 0.0722 * opaqueLinear[pixel[2]]
                : 0.2126 * linear(c[0]) + 0.7152 * linear(c[1]) + 0.0722 * linear(c[2]);
            if ((luminance + 0.05) / discTerm >= 2)
                continue;
            const double mx = std::max({c[0], c[1], c[2]});
            const double mn = std::min({c[0], c[1], c[2]});
            // Greys and colours with a saturation under 0.15 have no hue worth keeping and become
            // this light grey, so opaque black comes out at about 230.
            double out[3] = {0.9, 0.9, 0.9};
            // Equal channels must not get in here, as the hue divides by `d`.
            if (mx != mn) {
                const double d = mx - mn;
                const double l = (mx + mn) / 2;
                const double s = d / (l > 0.5 ? 2 - mx - mn : mx + mn);
                if (s >= 0.15) {
                    double hue;
                    if (mx == c[0])
                        hue = ((c[1] - c[2]) / d + (c[1] < c[2] ? 6 : 0)) / 6;
                    else if (mx == c[1])
                        hue = ((c[2] - c[0]) / d + 2) / 6;
                    else
                        hue = ((c[0] - c[1]) / d + 4) / 6;
                    // Rebuilt at lightness 0.72 with the saturation held to 0.9. Opaque navy (0,
                    // 0, 128) has hue 2/3 and saturation 1, which gives q 0.972 and p 0.468, so it
                    // is painted (119, 119, 248).
                    const double s2 = std::min(s, 0.9);
                    const double q = s2 + 0.72 - s2 * 0.72;
                    const double p = 1.44 - q;
                    out[0] = channel(p, q, hue + 1.0 / 3);
                    out[1] = channel(p, q, hue);
                    out[2] = channel(p, q, hue - 1.0 / 3);
                }
            }
            // Multiplied by alpha again, because the buffer is premultiplied: a channel above its
            // alpha would not be a valid pixel.
            for (int i = 0; i < 3; ++i)
                pixel[i] = uchar(std::clamp(std::lround(out[i] * a), 0L, 255L));
        }
    }
    return *buffer;
}

// Reads the whole document, not just its root, so a break in the XML further down also gives no
// size. Scaling goes by the longer side: a view box of "0 0 100 50" has scale 2.4 and gives 240 by
// 120.
std::optional<QSize> RemoteLogos::svgSize(const QByteArray& svg)
{
    QXmlStreamReader xml(svg);
    QString viewBox;
    QString widthText;
    QString heightText;
    bool root = true;
    bool isSvg = false;
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement())
            continue;
        if (xml.name() == u"parsererror")
            return std::nullopt;
        // Only the first element counts as the root; a nested svg element can't replace its
        // attributes.
        if (root) {
            root = false;
            isSvg = xml.name() == u"svg";
            const QXmlStreamAttributes attributes = xml.attributes();
            viewBox = attributes.value(QLatin1String("viewBox")).toString();
            widthText = attributes.value(QLatin1String("width")).toString();
            heightText = attributes.value(QLatin1String("height")).toString();
        }
    }
    if (xml.hasError() || !isSvg)
        return std::nullopt;
    double w = remoteLogosLength(widthText);
    double h = remoteLogosLength(heightText);
    static const QRegularExpression separators(QStringLiteral(R"([\s,]+)"));
    const QStringList pieces = viewBox.trimmed().split(separators, Qt::SkipEmptyParts);
    bool boxed = pieces.size() == 4;
    double box[4] = {};
    for (int i = 0; boxed && i < 4; ++i) {
        bool ok = false;
        box[i] = pieces[i].toDouble(&ok);
        boxed = ok && std::isfinite(box[i]);
    }
    // A usable view box wins over width and height. One with a zero or negative side is passed
    // over for them, and then both must be positive.
    if (boxed && box[2] > 0 && box[3] > 0) {
        w = box[2];
        h = box[3];
    } else if (!(w > 0 && h > 0)) {
        return std::nullopt;
    }
    const double scale = drawnSide / std::max(w, h);
    // At least one pixel each way: a 1 by 1000 box scales to 0.24, which would round to no width
    // at all.
    return QSize(std::max(1, remoteLogosRound(w * scale)), std::max(1, remoteLogosRound(h * scale)));
}

bool RemoteLogos::drawsOnlyItself(const QByteArray& svg)
{
    return SvgLogo::rebuilt(svg).has_value();
}

std::optional<QImage> RemoteLogos::drawSVG(const QByteArray& svg)
{
    // QtSvg only ever sees the document rebuilt from the checked tokens.
    const std::optional<QByteArray> checked = SvgLogo::rebuilt(svg);
    if (!checked)
        return std::nullopt;
    // The size comes from the rebuilt document too, so it belongs to exactly what is drawn.
    const std::optional<QSize> size = svgSize(*checked);
    if (!size)
        return std::nullopt;
    return SvgLogo::draw(*checked, *size);
}

// Ordinary picture formats are tried first; SVG comes in only when they fail. A vector that draws
// but shows nothing visible ends as none from `trim` with `photograph` still false, so it isn't
// photographed.
std::optional<QImage> RemoteLogos::make(const QByteArray& bytes, bool* photograph)
{
    if (photograph)
        *photograph = false;
    std::optional<QImage> picture = decode(bytes);
    if (!picture && bytes.contains("<svg")) {
        // Only text that reads as UTF-8 is drawn.
        QStringDecoder utf8(QStringDecoder::Utf8);
        const QString text = utf8.decode(bytes);
        if (!utf8.hasError() && text.contains(u"<svg")) {
            picture = drawSVG(bytes);
            if (!picture && photograph)
                *photograph = true;
        }
    }
    if (!picture)
        return std::nullopt;
    return trim(*picture);
}

// --- Files ------------------------------------------------------------------------

QString RemoteLogos::fileName(const QString& address)
{
    // Worked on as whole code points, so a character outside the basic plane becomes one "_" and
    // the cut to the tail can't split it.
    QList<uint> mapped = address.toUcs4();
    for (uint& c : mapped) {
        if (!QChar::isLetterOrNumber(char32_t(c)) && !QChar::isMark(char32_t(c)))
            c = u'_';
    }
    if (mapped.size() > nameTail)
        mapped = mapped.mid(mapped.size() - nameTail);
    const QString tail = QString::fromUcs4(reinterpret_cast<const char32_t*>(mapped.constData()), mapped.size());
    // The digest is of the address before the mapping, so "a-b" and "a_b", which both map to
    // "a_b", or two long addresses with the same tail, still get different files.
    const QByteArray digest = QCryptographicHash::hash(address.toUtf8(), QCryptographicHash::Sha256).toHex().left(16);
    return tail + u'-' + QString::fromLatin1(digest) + QStringLiteral(".png");
}

QString RemoteLogos::filePath(const QString& address) const
{
    return QDir(m_options.folder).filePath(fileName(address));
}

// --- The fetcher -----------------------------------------------------------------

RemoteLogos::RemoteLogos(Pictures& pictures, QObject* parent)
    : RemoteLogos(pictures, Options{QDir(DesktopPaths::cache()).filePath(QStringLiteral("airline-logos"))}, parent)
{
}

// Keeps `pictures` by reference, so it must outlive the fetcher. The disk folder isn't touched
// here but at the first load.
RemoteLogos::RemoteLogos(Pictures& pictures, Options options, QObject* parent)
    : QObject(parent), m_pictures(pictures), m_options(std::move(options))
{
}

RemoteLogos::~RemoteLogos()
{
    // Asks waiting on a load that goes with the fetcher go on from the
    // event loop and find it gone.
    for (const std::shared_ptr<Pending>& pending : std::as_const(m_inFlight)) {
        // The application is the timer's context because a timer bound to this object would be
        // dropped with it, and the waiting coroutines would never go on.
        pending->done = true;
        for (std::coroutine_handle<> waiter : std::exchange(pending->waiters, {}))
            QTimer::singleShot(0, QCoreApplication::instance(), [waiter] { waiter.resume(); });
    }
}

// The arguments are taken by value, as a reference could dangle once the coroutine has suspended.
// A dark variant is made from the plain picture, so both end up in memory while only the plain one
// is on disk.
QCoro::Task<std::optional<QImage>> RemoteLogos::image(QUrl url, bool dark)
{
    if (!dark) {
        QCoro::Task<std::optional<QImage>> plain = fetch(url);
        co_return co_await std::move(plain);
    }
    const QString key = url.toString(QUrl::FullyEncoded) + QStringLiteral("#dark");
    if (const auto found = m_memory.constFind(key); found != m_memory.constEnd())
        co_return *found;
    // The fetcher goes with its window, maybe while this waits.
    QPointer<RemoteLogos> self(this);
    QCoro::Task<std::optional<QImage>> fetching = fetch(url);
    const std::optional<QImage> plain = co_await std::move(fetching);
    if (!plain || !self)
        co_return std::nullopt;
    // Looked up again: another ask for the same variant may have finished while this one waited.
    if (const auto found = m_memory.constFind(key); found != m_memory.constEnd())
        co_return *found;
    const QImage source = *plain;
    // Named, not temporaries in the await: GCC 12 destroys those twice.
    const auto lighten = [source] { return RemoteLogos::darkVariant(source); };
    QFuture<QImage> lightening = QtConcurrent::run(lighten);
    QImage variant = co_await lightening;
    if (!self)
        co_return variant;
    m_memory.insert(key, variant);
    co_return variant;
}

// The steps run from cheapest to dearest, and each address ends in `m_memory` or `m_failed`, never
// both.
QCoro::Task<std::optional<QImage>> RemoteLogos::fetch(QUrl url)
{
    const QString address = url.toString(QUrl::FullyEncoded);
    if (const auto found = m_memory.constFind(address); found != m_memory.constEnd())
        co_return *found;
    if (m_failed.contains(address))
        co_return std::nullopt;
    if (const auto waiting = m_inFlight.constFind(address); waiting != m_inFlight.constEnd()) {
        // Another ask loads it: wait for that load to settle, then read
        // what it left.
        const std::shared_ptr<Pending> pending = *waiting;
        QPointer<RemoteLogos> self(this);
        RemoteLogosSettled settled{pending};
        co_await settled;
        if (!self)
            co_return std::nullopt;
        if (const auto found = m_memory.constFind(address); found != m_memory.constEnd())
            co_return *found;
        co_return std::nullopt;
    }
    const auto pending = std::make_shared<Pending>();
    // Entered before the first wait, so an ask that comes during the load finds it and doesn't
    // start a second one.
    m_inFlight.insert(address, pending);
    QPointer<RemoteLogos> self(this);
    QCoro::Task<std::optional<QImage>> loading = load(url, address);
    std::optional<QImage> picture = co_await std::move(loading);
    // The members are gone and the destructor has already settled `pending`; only the local
    // picture can still be given.
    if (!self)
        co_return picture;
    // The result is stored before the load is marked done, since the waiters read `m_memory` when
    // they go on and take a missing entry as no logo.
    m_inFlight.remove(address);
    if (picture)
        m_memory.insert(address, *picture);
    else
        m_failed.insert(address);
    // The waiters go on from the event loop, never inside this step.
    pending->done = true;
    for (std::coroutine_handle<> waiter : std::exchange(pending->waiters, {}))
        QTimer::singleShot(0, this, [waiter] { waiter.resume(); });
    co_return picture;
}

QCoro::Task<std::optional<QByteArray>> RemoteLogos::download(QString address)
{
    // Counted before the outcome is known, so failed downloads count too; logos served from memory
    // or disk don't.
    ++m_downloads;
    auto fetching = m_pictures.fetch(Pictures::Ask{address, {}, Pictures::logoBudget, Pictures::From::webOrInline});
    co_return co_await std::move(fetching);
}

// Gives a cropped picture or none and leaves memory and failures to `fetch`. The order matters:
// the disk is read before anything is downloaded.
QCoro::Task<std::optional<QImage>> RemoteLogos::load(QUrl url, QString address)
{
    // Only web and inline pictures, whatever the caller checked.
    if (!address.startsWith(u"https://") && !address.startsWith(u"data:image/"))
        co_return std::nullopt;
    const QString path = filePath(address);
    const QString folder = m_options.folder;
    QPointer<RemoteLogos> self(this);
    // Captures copies, not the fetcher, because a pool thread may still run this after the fetcher
    // is gone.
    const auto read = [folder, path] {
        remoteLogosPrepareFolder(folder);
        return remoteLogosReadFile(path);
    };
    QFuture<std::optional<QImage>> reading = QtConcurrent::run(read);
    std::optional<QImage> cached = co_await reading;
    // A cached file was cropped before it was written, so it goes out without another `trim`.
    if (cached || !self)
        co_return cached;

    QCoro::Task<std::optional<QByteArray>> downloading = download(address);
    const std::optional<QByteArray> bytes = co_await std::move(downloading);
    if (!bytes || !self)
        co_return std::nullopt;
    if (bytes->contains("<svg")) {
        QBuffer probe;
        probe.setData(*bytes);
        probe.open(QIODevice::ReadOnly);
        // Marked before the work, so a slow drawing shows in the trace.
        const QByteArray format = QImageReader::imageFormat(&probe).toLower();
        // An empty format means no image plugin knows the bytes, so they will be tried as SVG.
        if (format.isEmpty() || format.startsWith("svg"))
            Trace::mark(QStringLiteral("drawing an airline's logo"));
    }
    const QByteArray data = *bytes;
    struct Made {
        std::optional<QImage> picture;
        bool photograph = false;
    };
    // The file is written in the same pool job, so the logo is kept for the next launch even when
    // the fetcher goes before this ends.
    const auto makeAndKeep = [data, folder, path]() -> Made {
        Made made;
        made.picture = RemoteLogos::make(data, &made.photograph);
        if (made.picture)
            remoteLogosWrite(*made.picture, folder, path);
        return made;
    };
    QFuture<Made> making = QtConcurrent::run(makeAndKeep);
    Made made = co_await making;
    if (!self)
        co_return made.picture;
    // An SVG QtSvg couldn't draw: as a browser shows it, then cropped and
    // kept like any other.
    if (made.photograph && m_photographer) {
        Trace::mark(QStringLiteral("an airline's logo didn't paint; photographing it"));
        // A copy: the fetcher may go while the photograph is taken.
        const Photographer photographer = m_photographer;
        QCoro::Task<std::optional<QImage>> photographing = photographer(data);
        const std::optional<QImage> photo = co_await std::move(photographing);
        if (!self)
            co_return std::nullopt;
        if (photo) {
            const QImage shot = *photo;
            const auto cropAndKeep = [shot, folder, path]() -> std::optional<QImage> {
                std::optional<QImage> cropped = RemoteLogos::trim(shot);
                if (cropped)
                    remoteLogosWrite(*cropped, folder, path);
                return cropped;
            };
            QFuture<std::optional<QImage>> cropping = QtConcurrent::run(cropAndKeep);
            made.picture = co_await cropping;
            if (!self)
                co_return made.picture;
        }
    }
    if (!made.picture)
        Trace::mark(QStringLiteral("an airline's logo drew nothing: ") + url.fileName());
    co_return made.picture;
}

} // namespace pelmar

#include "moc_RemoteLogos.cpp"
