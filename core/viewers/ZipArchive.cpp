#include "core/viewers/ZipArchive.h"

#include <zip.h>

namespace pelmar {

struct ZipArchive::Data {
    // libzip reads from this buffer; it stays alive as long as the archive.
    QByteArray bytes;
    zip_t* archive = nullptr;
    Limits limits;
    qint64 read = 0;

    ~Data()
    {
        if (archive)
            zip_discard(archive);
    }
};

ZipArchive::ZipArchive(std::unique_ptr<Data> data) : d(std::move(data)) {}
ZipArchive::ZipArchive(ZipArchive&&) noexcept = default;
ZipArchive& ZipArchive::operator=(ZipArchive&&) noexcept = default;
ZipArchive::~ZipArchive() = default;

std::optional<ZipArchive> ZipArchive::open(const QByteArray& bytes)
{
    return open(bytes, Limits());
}

std::optional<ZipArchive> ZipArchive::open(const QByteArray& bytes, Limits limits)
{
    if (bytes.isEmpty())
        return std::nullopt;
    auto data = std::make_unique<Data>();
    data->bytes = bytes;
    data->limits = limits;
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* source = zip_source_buffer_create(data->bytes.constData(), zip_uint64_t(data->bytes.size()), 0, &error);
    if (!source) {
        zip_error_fini(&error);
        return std::nullopt;
    }
    data->archive = zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &error);
    zip_error_fini(&error);
    if (!data->archive) {
        zip_source_free(source);
        return std::nullopt;
    }
    const zip_int64_t entries = zip_get_num_entries(data->archive, 0);
    if (entries < 0 || entries > limits.entries)
        return std::nullopt;
    return ZipArchive(std::move(data));
}

qint64 ZipArchive::entryCount() const
{
    return zip_get_num_entries(d->archive, 0);
}

bool ZipArchive::contains(const QString& name) const
{
    return !name.isEmpty() && zip_name_locate(d->archive, name.toUtf8().constData(), 0) >= 0;
}

std::optional<QByteArray> ZipArchive::read(const QString& name)
{
    if (name.isEmpty())
        return std::nullopt;
    const zip_int64_t index = zip_name_locate(d->archive, name.toUtf8().constData(), 0);
    if (index < 0)
        return std::nullopt;
    zip_stat_t stat;
    zip_stat_init(&stat);
    if (zip_stat_index(d->archive, zip_uint64_t(index), 0, &stat) != 0)
        return std::nullopt;
    const zip_uint64_t needed = ZIP_STAT_SIZE | ZIP_STAT_COMP_SIZE | ZIP_STAT_ENCRYPTION_METHOD;
    if ((stat.valid & needed) != needed || stat.encryption_method != ZIP_EM_NONE)
        return std::nullopt;
    const Limits& limits = d->limits;
    if (stat.size > zip_uint64_t(limits.partBytes) || qint64(stat.size) > limits.totalBytes - d->read)
        return std::nullopt;
    // A part that inflates far beyond its stored size is a bomb, not XML.
    if (qint64(stat.size) > limits.ratioFloor && qint64(stat.size) / std::max<qint64>(qint64(stat.comp_size), 1) > limits.ratio)
        return std::nullopt;
    zip_file_t* file = zip_fopen_index(d->archive, zip_uint64_t(index), 0);
    if (!file)
        return std::nullopt;
    // The declared size bounds the read: one byte more shows a part that
    // lied about it.
    QByteArray out(qsizetype(stat.size) + 1, Qt::Uninitialized);
    qint64 got = 0;
    bool failed = false;
    while (got < out.size()) {
        const zip_int64_t n = zip_fread(file, out.data() + got, zip_uint64_t(out.size() - got));
        if (n < 0) {
            failed = true;
            break;
        }
        if (n == 0)
            break;
        got += n;
    }
    zip_fclose(file);
    if (failed || got != qint64(stat.size))
        return std::nullopt;
    out.truncate(qsizetype(got));
    d->read += got;
    return out;
}

qint64 ZipArchive::bytesRead() const
{
    return d->read;
}

QString ZipArchive::resolve(const QString& fromPart, const QString& target)
{
    if (target.isEmpty())
        return {};
    QStringList parts;
    QString path = target;
    if (path.startsWith(u'/')) {
        path.remove(0, 1);
    } else {
        const qsizetype slash = fromPart.lastIndexOf(u'/');
        if (slash >= 0)
            parts = fromPart.left(slash).split(u'/', Qt::SkipEmptyParts);
    }
    for (const QString& piece : path.split(u'/', Qt::SkipEmptyParts)) {
        if (piece == u".")
            continue;
        if (piece == u"..") {
            if (parts.isEmpty())
                return {};
            parts.removeLast();
            continue;
        }
        parts.append(piece);
    }
    return parts.join(u'/');
}

} // namespace pelmar
