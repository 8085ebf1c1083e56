#include "app/computer/private/ComputerStreamLog.h"

#include "core/computer/ComputerStreamReason.h"
#include "core/diagnostics/RecentActivity.h"
#include "desktop/DesktopPaths.h"

#include <QDateTime>
#include <QDir>

namespace pelmar {

ComputerStreamLog& ComputerStreamLog::shared()
{
    static ComputerStreamLog* log = new ComputerStreamLog(DesktopPaths::appData());
    return *log;
}

ComputerStreamLog::ComputerStreamLog(const QString& folder, QObject* parent) : QObject(parent)
{
    QDir().mkpath(folder);
    m_path = QDir(folder).filePath(fileName);
    m_file.setFileName(m_path);
    // A new run starts a new log; user-only, since it tells what the screens
    // did.
    // Read as well as write: past the cap the newest lines are read back.
    if (!m_file.open(QIODevice::ReadWrite | QIODevice::Truncate))
        return;
    m_file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    write(QStringLiteral("computer stream log at ") + fileName);
}

void ComputerStreamLog::write(const QString& message)
{
    const QString line = RecentActivity::redact(message);
    if (m_file.isOpen())
        append((QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs) + u' ' + line + u'\n').toUtf8());

    const ComputerStreamReason::Change change = ComputerStreamReason::change(line);
    switch (change.kind) {
    case ComputerStreamReason::Change::Kind::set:
        if (m_reason != change.text) {
            m_reason = change.text;
            Q_EMIT reasonChanged();
        }
        break;
    case ComputerStreamReason::Change::Kind::clear:
        if (m_reason) {
            m_reason.reset();
            Q_EMIT reasonChanged();
        }
        break;
    case ComputerStreamReason::Change::Kind::keep:
        break;
    }
}

void ComputerStreamLog::append(const QByteArray& line)
{
    if (!m_file.seek(m_file.size()) || m_file.write(line) != line.size())
        return;
    m_file.flush();
    if (m_file.size() <= maxBytes)
        return;
    // Past the cap, only the newest lines stay, from the first line start
    // inside the kept tail.
    if (!m_file.seek(m_file.size() - keptBytes))
        return;
    QByteArray tail = m_file.read(keptBytes);
    const qsizetype start = tail.indexOf('\n');
    tail = start < 0 ? QByteArray() : tail.mid(start + 1);
    if (!m_file.resize(0) || !m_file.seek(0))
        return;
    m_file.write(tail);
    m_file.flush();
}

} // namespace pelmar

#include "private/moc_ComputerStreamLog.cpp"
