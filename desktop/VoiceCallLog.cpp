#include "desktop/VoiceCallLog.h"

#include "core/diagnostics/RecentActivity.h"
#include "core/localexec/PrivateFiles.h"
#include "desktop/DesktopPaths.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <cstdio>
#include <mutex>

namespace pelmar {

struct VoiceCallLog::Lock {
    std::mutex mutex;
};

VoiceCallLog::VoiceCallLog(QString file, Echo echo)
    : m_file(std::move(file)), m_echo(std::move(echo)), m_lock(std::make_unique<Lock>())
{
}

VoiceCallLog::~VoiceCallLog() = default;

VoiceCallLog& VoiceCallLog::shared()
{
    static VoiceCallLog log(defaultPath());
    return log;
}

QString VoiceCallLog::defaultPath()
{
    return QDir(DesktopPaths::appData()).filePath(QStringLiteral("voice-call.log"));
}

QString VoiceCallLog::flattened(const QString& text)
{
    static const QRegularExpression space(QStringLiteral("\\s+"), QRegularExpression::UseUnicodePropertiesOption);
    return RecentActivity::redact(text).split(space, Qt::SkipEmptyParts).join(u' ');
}

namespace {

// Keeps the newest `keep` bytes of the file, from the first whole line on.
void voiceCallLogTrim(const QString& path, qint64 keep)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return;
    if (!file.seek(std::max<qint64>(0, file.size() - keep)))
        return;
    QByteArray tail = file.readAll();
    file.close();
    const qsizetype start = tail.indexOf('\n');
    tail = start < 0 ? QByteArray() : tail.mid(start + 1);
    PrivateFiles::writeAtomically(path, tail);
}

} // namespace

void VoiceCallLog::write(const QString& text)
{
    const QString stamp = QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs);
    const QByteArray line = (stamp + u' ' + flattened(text) + u'\n').toUtf8();
    {
        std::lock_guard lock(m_lock->mutex);
        if (PrivateFiles::ensureFolder(QFileInfo(m_file).absolutePath())
            && PrivateFiles::append(m_file, line) && QFileInfo(m_file).size() > trimAbove)
            voiceCallLogTrim(m_file, keepAfterTrim);
    }
    const QString echoed = QStringLiteral("[pelmar] voice-call ") + RecentActivity::redact(text);
    if (m_echo) {
        m_echo(echoed);
        return;
    }
    const QByteArray bytes = (echoed + u'\n').toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stderr);
}

} // namespace pelmar
