#include "core/feedback/DeviceFacts.h"

#include "core/common/AppLanguage.h"

#include <QFile>
#include <QSysInfo>
#include <QTimeZone>

namespace pelmar {

namespace {

// The bytes before the first NUL, as UTF-8 with bad sequences replaced.
QString deviceFactsText(const QByteArray& bytes)
{
    const qsizetype nul = bytes.indexOf('\0');
    return QString::fromUtf8(nul < 0 ? bytes : bytes.left(nul));
}

// A value of an os-release line: KEY=value, KEY="value" or KEY='value'.
QString deviceFactsReleaseValue(QByteArray value)
{
    value = value.trimmed();
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front()) {
        const char quote = value.front();
        value = value.mid(1, value.size() - 2);
        if (quote == '"') {
            QByteArray plain;
            for (qsizetype i = 0; i < value.size(); ++i) {
                if (value[i] == '\\' && i + 1 < value.size())
                    ++i;
                plain.append(value[i]);
            }
            value = plain;
        }
    }
    return QString::fromUtf8(value).trimmed();
}

} // namespace

DeviceFacts::Sources DeviceFacts::Sources::system()
{
    Sources sources;
    sources.readFile = [](const QString& path) -> std::optional<QByteArray> {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return std::nullopt;
        // Both files are a line or a few dozen: a cap keeps a strange one
        // from being read whole.
        return file.read(64 * 1024);
    };
    sources.kernelRelease = [] { return QSysInfo::kernelVersion(); };
    sources.machine = [] { return QSysInfo::currentCpuArchitecture(); };
    return sources;
}

DeviceFacts DeviceFacts::current()
{
    return current(QStringLiteral("Linux"), versionText(QStringLiteral(PELMAR_VERSION), QStringLiteral(PELMAR_BUILD_NUMBER)),
                   Sources::system());
}

DeviceFacts DeviceFacts::current(const QString& platform, const QString& appVersion, const Sources& sources)
{
    DeviceFacts facts;
    facts.platform = platform;
    facts.appVersion = appVersion;
    facts.device = hardwareModel(sources);
    facts.osVersion = osName(sources);
    facts.language = AppLanguage::currentCode();
    facts.timeZone = QString::fromUtf8(QTimeZone::systemTimeZoneId());
    return facts;
}

QString DeviceFacts::versionText(const QString& version, const QString& build)
{
    return (version.isEmpty() ? QStringLiteral("0") : version) + QStringLiteral(" (")
        + (build.isEmpty() ? QStringLiteral("0") : build) + QStringLiteral(")");
}

QString DeviceFacts::osName(const Sources& sources)
{
    if (const std::optional<QByteArray> release = sources.readFile ? sources.readFile(sources.osReleasePath) : std::nullopt) {
        for (const QByteArray& line : release->split('\n')) {
            if (line.startsWith("PRETTY_NAME=")) {
                const QString name = deviceFactsReleaseValue(line.mid(12));
                if (!name.isEmpty())
                    return name;
            }
        }
    }
    const QString kernel = sources.kernelRelease ? sources.kernelRelease() : QString();
    return kernel.isEmpty() ? QStringLiteral("Linux") : QStringLiteral("Linux ") + kernel;
}

QString DeviceFacts::hardwareModel(const Sources& sources)
{
    if (const std::optional<QByteArray> name = sources.readFile ? sources.readFile(sources.productNamePath) : std::nullopt) {
        const QString model = deviceFactsText(*name).trimmed();
        if (!model.isEmpty())
            return model;
    }
    return sources.machine ? deviceFactsText(sources.machine().toUtf8()) : QString();
}

} // namespace pelmar
