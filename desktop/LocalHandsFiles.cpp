#include "core/localexec/LocalExec.h"
#include "core/localexec/LocalExecWire.h"
#include "core/localexec/LocalHandsError.h"
#include "core/localexec/SensitiveFiles.h"
#include "core/localexec/SensitivePaths.h"
#include "core/wire/JSONRead.h"
#include "desktop/LocalHandsProvider.h"

#include <QFile>
#include <QRandomGenerator>
#include <QStringBuilder>

#include <array>
#include <utility>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pelmar {

namespace {

using namespace JSONRead;

QString fileErrorText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

QString describeFileFailure(const std::exception_ptr& error)
{
    try {
        std::rethrow_exception(error);
    } catch (const LocalHandsError& e) {
        return e.message();
    } catch (const Error& e) {
        return e.description();
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
    }
    return QStringLiteral("unknown error");
}

struct FileDescriptor {
    int fd = -1;
    FileDescriptor() = default;
    explicit FileDescriptor(int value) : fd(value) {}
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    ~FileDescriptor() { reset(-1); }
    void reset(int value)
    {
        if (fd >= 0)
            ::close(fd);
        fd = value;
    }
};

// The length of `text` in UTF-8 bytes, without converting it. It walks the
// UTF-16 units directly: uploads run to a hundred megabytes and more, and an
// unoptimised (test) build would make a call per QChar accessor.
qint64 utf8Length(const QString& text)
{
    qint64 n = 0;
    const ushort* units = text.utf16();
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t c = units[i];
        if (c < 0x80) {
            n += 1;
        } else if (c < 0x800) {
            n += 2;
        } else if (QChar::isHighSurrogate(c) && i + 1 < size && QChar::isLowSurrogate(units[i + 1])) {
            n += 4;
            ++i;
        } else {
            n += 3;
        }
    }
    return n;
}

// Standard Base64 with its padding, nothing else (no white space).
std::optional<QByteArray> decodeBase64Strictly(const QString& text)
{
    const qsizetype size = text.size();
    if (size % 4 != 0)
        return std::nullopt;
    qsizetype padding = 0;
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t c = text.at(i).unicode();
        const bool alphabet = (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') ||
                              c == u'+' || c == u'/';
        if (c == u'=') {
            if (i < size - 2)
                return std::nullopt;
            ++padding;
            continue;
        }
        if (!alphabet || padding > 0)
            return std::nullopt;
    }
    return QByteArray::fromBase64(text.toLatin1());
}

// The same on UTF-8 text, decoded in its own block when nothing else holds it.
std::optional<QByteArray> decodeBase64Strictly(QByteArray&& text)
{
    const qsizetype size = text.size();
    if (size % 4 != 0)
        return std::nullopt;
    static constexpr auto alphabet = [] {
        std::array<bool, 256> table{};
        for (int c = 'A'; c <= 'Z'; ++c)
            table[c] = table[c - 'A' + 'a'] = true;
        for (int c = '0'; c <= '9'; ++c)
            table[c] = true;
        table['+'] = table['/'] = true;
        return table;
    }();
    const auto* bytes = reinterpret_cast<const quint8*>(text.constData());
    qsizetype body = size;
    while (body > 0 && size - body < 2 && bytes[body - 1] == '=')
        --body;
    for (qsizetype i = 0; i < body; ++i)
        if (!alphabet[bytes[i]])
            return std::nullopt;
    auto decoded = QByteArray::fromBase64Encoding(std::move(text));
    if (!decoded)
        return std::nullopt;
    return std::move(decoded.decoded);
}

void writeAll(int fd, const QByteArray& data, qsizetype& written)
{
    written = 0;
    while (written < data.size()) {
        const ssize_t n = ::write(fd, data.constData() + written, size_t(data.size() - written));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        written += n;
    }
}

} // namespace

QCoro::Task<> LocalHandsProvider::download(QString requestId, JSON raw)
{
    auto self = shared_from_this();
    const QString path = stringOr(raw, u"path");
    const LocalToolRequest request{QStringLiteral("read-file"), path, std::nullopt, path, false};
    if (const auto refusal = permit(request, optString(raw, u"approvalId"), {})) {
        enqueue(LocalExecWire::fileError(requestId, *refusal));
        co_return;
    }
    try {
        const auto [absolute, resolved] = checkPath(path);
        FileDescriptor file(openChecked(absolute, resolved, O_RDONLY | O_NONBLOCK));
        if (file.fd < 0) {
            if (errno == ENOENT)
                throw LocalHandsError(u"ENOENT: no such file or directory, open '" % absolute % u'\'');
            throw LocalHandsError(fileErrorText(errno));
        }
        struct stat info {};
        if (::fstat(file.fd, &info) != 0)
            throw LocalHandsError(fileErrorText(errno));
        if (S_ISREG(info.st_mode) && info.st_size > LocalExec::maxFileBytes)
            throw LocalHandsError(LocalExec::fileTooLargeText(info.st_size));
        QByteArray data;
        data.resize(std::min<qint64>(std::max<qint64>(info.st_size, 0), LocalExec::maxFileBytes) + 1);
        qsizetype size = 0;
        for (;;) {
            const ssize_t n = ::read(file.fd, data.data() + size, size_t(data.size() - size));
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
                throw LocalHandsError(fileErrorText(errno));
            if (n == 0)
                break;
            size += n;
            if (size > LocalExec::maxFileBytes)
                throw LocalHandsError(LocalExec::fileTooLargeText(size));
            if (size == data.size())
                data.resize(std::min<qint64>(data.size() * 2, LocalExec::maxFileBytes + 1));
        }
        data.truncate(size);
        enqueue(LocalExecWire::file(requestId, QString::fromLatin1(data.toBase64())));
    } catch (...) {
        enqueue(LocalExecWire::fileError(requestId, describeFileFailure(std::current_exception())));
    }
}

QCoro::Task<> LocalHandsProvider::upload(QString requestId, JSON raw, std::optional<QByteArray> data)
{
    auto self = shared_from_this();
    const QString path = stringOr(raw, u"path");
    const LocalToolRequest request{QStringLiteral("write-file"), path, std::nullopt, std::nullopt, false};
    if (const auto refusal = permit(request, optString(raw, u"approvalId"), {})) {
        enqueue(LocalExecWire::fileError(requestId, *refusal));
        co_return;
    }
    const QString* text = string(raw, u"bytesBase64");
    const QString empty;
    const QString& base64 = text ? *text : empty;
    // Refused by its length alone, before anything is decoded.
    const qint64 n = data ? data->size() : utf8Length(base64);
    if (3 * n >= 4 * LocalExec::maxFileBytes + 4) {
        enqueue(LocalExecWire::fileError(requestId, LocalExec::fileTooLargeText(3 * n / 4)));
        co_return;
    }
    try {
        const auto [absolute, resolved] = checkPath(path);
        // Startup files, autostart entries and the person's own programs run
        // unconfined later: a write there would outlive every sandbox.
        for (const QString& each : {absolute, resolved})
            if (const auto entry = SensitiveFiles::startupEntry(each, m_home))
                throw LocalHandsError(SensitiveFiles::startupRefusalText(*entry));
        const std::optional<QByteArray> bytes =
            data ? decodeBase64Strictly(*std::exchange(data, std::nullopt)) : decodeBase64Strictly(base64);
        if (!bytes)
            throw LocalHandsError(QStringLiteral("The upload was not valid base64."));
        writeFileAtomically(*bytes, resolved);
        enqueue(LocalExecWire::file(requestId, std::nullopt));
    } catch (...) {
        enqueue(LocalExecWire::fileError(requestId, describeFileFailure(std::current_exception())));
    }
}

void LocalHandsProvider::writeFileAtomically(const QByteArray& data, const QString& path) const
{
    // The folders are walked from the root one by one, each opened without
    // following a link, so nothing swapped in since the path check can lead
    // the write outside.
    const QString resolvedRoot = resolvePath(m_root);
    if (LocalExec::isOutside(resolvedRoot, path))
        throw LocalHandsError(LocalExec::symlinkEscapeText(path));
    const QStringList below = LocalExec::components(path).mid(LocalExec::components(resolvedRoot).size());
    if (below.isEmpty())
        throw LocalHandsError(fileErrorText(EISDIR));
    FileDescriptor folder(::open(QFile::encodeName(resolvedRoot).constData(), O_DIRECTORY | O_RDONLY | O_CLOEXEC));
    if (folder.fd < 0)
        throw LocalHandsError(fileErrorText(errno));
    for (const QString& part : below.first(below.size() - 1)) {
        const QByteArray name = QFile::encodeName(part);
        if (::mkdirat(folder.fd, name.constData(), 0777) != 0 && errno != EEXIST)
            throw LocalHandsError(fileErrorText(errno));
        const int next = ::openat(folder.fd, name.constData(), O_DIRECTORY | O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        if (next < 0)
            throw LocalHandsError(errno == ELOOP ? LocalExec::symlinkEscapeText(path) : fileErrorText(errno));
        folder.reset(next);
    }
    checkDescriptor(folder.fd, path);
    const QString name = below.last();
    const QByteArray target = QFile::encodeName(name);

    const quint64 random = QRandomGenerator::system()->generate64();
    const QString hex = QStringLiteral("%1").arg(random, 16, 16, QLatin1Char('0'));
    const QByteArray temporary = QFile::encodeName(u'.' % name % u'.' % hex % u".part");
    FileDescriptor file(::openat(folder.fd, temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                             0666));
    if (file.fd < 0)
        throw LocalHandsError(fileErrorText(errno));
    qsizetype written = 0;
    writeAll(file.fd, data, written);
    int error = written < data.size() ? (errno ? errno : EIO) : 0;
    if (::fsync(file.fd) != 0 && error == 0)
        error = errno;
    file.reset(-1);
    if (error != 0) {
        ::unlinkat(folder.fd, temporary.constData(), 0);
        throw LocalHandsError(fileErrorText(error));
    }
    if (::renameat(folder.fd, temporary.constData(), folder.fd, target.constData()) != 0) {
        error = errno;
        ::unlinkat(folder.fd, temporary.constData(), 0);
        throw LocalHandsError(fileErrorText(error));
    }
}

} // namespace pelmar
