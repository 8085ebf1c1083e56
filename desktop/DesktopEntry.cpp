#include "desktop/DesktopEntry.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

namespace pelmar {

namespace {

QString desktopEntryHome(const QProcessEnvironment& environment, const char* variable, const char* fallback)
{
    const QString set = environment.value(QString::fromLatin1(variable));
    if (!set.isEmpty() && QDir::isAbsolutePath(set))
        return set;
    return QDir::homePath() + QString::fromLatin1(fallback);
}

QStringList desktopEntryDirs(const QProcessEnvironment& environment, const char* variable, const char* fallback)
{
    QStringList dirs;
    for (const QString& dir : environment.value(QString::fromLatin1(variable)).split(u':', Qt::SkipEmptyParts)) {
        if (QDir::isAbsolutePath(dir))
            dirs.append(dir);
    }
    if (dirs.isEmpty())
        dirs = QString::fromLatin1(fallback).split(u':');
    return dirs;
}

QString desktopEntryResolved(const QString& path)
{
    const QString canonical = QFileInfo(path).canonicalFilePath();
    return canonical.isEmpty() ? QFileInfo(path).absoluteFilePath() : canonical;
}

// The value of `key` in the "[Desktop Entry]" group, with the string
// escapes of the format read.
std::optional<QString> desktopEntryValue(const QString& entry, const QString& key)
{
    bool inGroup = false;
    for (const QString& raw : entry.split(u'\n')) {
        const QString line = raw.trimmed();
        if (line.startsWith(u'[')) {
            inGroup = line == u"[Desktop Entry]";
            continue;
        }
        if (!inGroup || line.startsWith(u'#'))
            continue;
        const qsizetype equals = line.indexOf(u'=');
        if (equals < 0 || line.left(equals).trimmed() != key)
            continue;
        const QString value = line.mid(equals + 1).trimmed();
        QString out;
        for (qsizetype i = 0; i < value.size(); ++i) {
            if (value.at(i) == u'\\' && i + 1 < value.size()) {
                const QChar next = value.at(++i);
                out += next == u's' ? QChar(u' ') : next == u'n' ? QChar(u'\n') : next == u't' ? QChar(u'\t') : next;
            } else {
                out += value.at(i);
            }
        }
        return out;
    }
    return std::nullopt;
}

} // namespace

QString DesktopEntry::execWord(const QString& binary)
{
    static const QString reserved = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`=%");
    bool quote = false;
    for (const QChar c : binary)
        quote = quote || reserved.contains(c);
    QString word;
    if (!quote) {
        word = binary;
    } else {
        word = u'"';
        for (const QChar c : binary) {
            if (c == u'"' || c == u'`' || c == u'$' || c == u'\\')
                word += u'\\';
            word += c;
        }
        word += u'"';
    }
    // A literal percent is doubled; then the format's own escapes.
    word.replace(u'%', QStringLiteral("%%"));
    word.replace(u'\\', QStringLiteral("\\\\"));
    return word;
}

QString DesktopEntry::text(const QString& binary)
{
    return QStringLiteral("[Desktop Entry]\n"
                          "Type=Application\n"
                          "Name=Pelmar\n"
                          "Comment=Work with your team of AI agents\n"
                          "Exec=%1 %u\n"
                          "Icon=pelmar\n"
                          "Terminal=false\n"
                          "Categories=Network;Chat;\n"
                          "MimeType=x-scheme-handler/pelmar;\n"
                          "StartupWMClass=pelmar\n")
        .arg(execWord(binary));
}

std::optional<QString> DesktopEntry::execProgram(const QString& entry)
{
    const std::optional<QString> exec = desktopEntryValue(entry, QStringLiteral("Exec"));
    if (!exec || exec->isEmpty())
        return std::nullopt;
    QString program;
    const QString& line = *exec;
    qsizetype i = 0;
    if (line.at(0) == u'"') {
        for (i = 1; i < line.size() && line.at(i) != u'"'; ++i) {
            if (line.at(i) == u'\\' && i + 1 < line.size())
                ++i;
            program += line.at(i);
        }
    } else {
        while (i < line.size() && !line.at(i).isSpace())
            program += line.at(i++);
    }
    program.replace(QStringLiteral("%%"), QStringLiteral("%"));
    if (program.isEmpty())
        return std::nullopt;
    return program;
}

QStringList DesktopEntry::applicationFolders(const QProcessEnvironment& environment)
{
    QStringList folders{desktopEntryHome(environment, "XDG_DATA_HOME", "/.local/share") + u"/applications"};
    for (const QString& dir : desktopEntryDirs(environment, "XDG_DATA_DIRS", "/usr/local/share:/usr/share"))
        folders.append(dir + u"/applications");
    return folders;
}

QStringList DesktopEntry::defaultsFiles(const QProcessEnvironment& environment)
{
    QStringList files{desktopEntryHome(environment, "XDG_CONFIG_HOME", "/.config") + u"/mimeapps.list"};
    for (const QString& dir : desktopEntryDirs(environment, "XDG_CONFIG_DIRS", "/etc/xdg"))
        files.append(dir + u"/mimeapps.list");
    for (const QString& folder : applicationFolders(environment))
        files.append(folder + u"/mimeapps.list");
    return files;
}

std::optional<QString> DesktopEntry::defaultHandler(const QStringList& files, const QString& type)
{
    for (const QString& path : files) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            continue;
        bool inDefaults = false;
        for (const QByteArray& raw : file.readAll().split('\n')) {
            const QString line = QString::fromUtf8(raw).trimmed();
            if (line.startsWith(u'[')) {
                inDefaults = line == u"[Default Applications]";
                continue;
            }
            const qsizetype equals = line.indexOf(u'=');
            if (!inDefaults || equals < 0 || line.left(equals).trimmed() != type)
                continue;
            const QString first = line.mid(equals + 1).split(u';', Qt::SkipEmptyParts).value(0).trimmed();
            if (!first.isEmpty())
                return first;
        }
    }
    return std::nullopt;
}

bool DesktopEntry::runsBinary(const QString& entryPath, const QString& binary, const QProcessEnvironment& environment)
{
    QFile file(entryPath);
    if (!file.open(QIODevice::ReadOnly) || file.size() > 1024 * 1024)
        return false;
    const std::optional<QString> program = execProgram(QString::fromUtf8(file.readAll()));
    if (!program)
        return false;
    QString path = *program;
    if (!QDir::isAbsolutePath(path)) {
        const QStringList searched = environment.value(QStringLiteral("PATH")).split(u':', Qt::SkipEmptyParts);
        path = QStandardPaths::findExecutable(path, searched);
        if (path.isEmpty())
            return false;
    }
    return desktopEntryResolved(path) == desktopEntryResolved(binary);
}

bool DesktopEntry::needsOffer(const QString& binary, const QProcessEnvironment& environment)
{
    bool ours = false;
    for (const QString& folder : applicationFolders(environment)) {
        QDirIterator files(folder, {QStringLiteral("*.desktop")}, QDir::Files);
        while (!ours && files.hasNext())
            ours = runsBinary(files.next(), binary, environment);
        if (ours)
            break;
    }
    if (!ours)
        return true;
    const std::optional<QString> handler = defaultHandler(defaultsFiles(environment), linkType);
    if (!handler)
        return false;
    for (const QString& folder : applicationFolders(environment)) {
        const QString path = folder + u'/' + *handler;
        if (QFileInfo::exists(path))
            return !runsBinary(path, binary, environment);
    }
    // The named handler is nowhere: the links would go nowhere either.
    return true;
}

std::optional<QString> DesktopEntry::write(const QString& binary, const QProcessEnvironment& environment)
{
    const QString folder = applicationFolders(environment).front();
    if (!QDir().mkpath(folder))
        return QStringLiteral("Can't make %1").arg(folder);
    QSaveFile file(folder + u'/' + fileName);
    if (!file.open(QIODevice::WriteOnly))
        return file.errorString();
    file.write(text(binary).toUtf8());
    if (!file.commit())
        return file.errorString();
    return std::nullopt;
}

QString DesktopEntry::withDefault(const QString& lines, const QString& type, const QString& desktopFile)
{
    const QString wanted = type + u'=' + desktopFile + u';';
    QStringList out = lines.split(u'\n');
    // The split leaves one empty piece after a final newline; put it back
    // at the end.
    const bool endsInNewline = lines.isEmpty() || lines.endsWith(u'\n');
    if (endsInNewline)
        out.removeLast();
    qsizetype group = -1;
    qsizetype groupEnd = -1;
    for (qsizetype i = 0; i < out.size(); ++i) {
        const QString line = out.at(i).trimmed();
        if (line.startsWith(u'[')) {
            if (group >= 0 && groupEnd < 0)
                groupEnd = i;
            if (line == u"[Default Applications]" && group < 0)
                group = i;
            continue;
        }
        const qsizetype equals = line.indexOf(u'=');
        if (group >= 0 && groupEnd < 0 && equals >= 0 && line.left(equals).trimmed() == type) {
            // Other handlers the person chose stay behind ours.
            QStringList handlers{desktopFile};
            for (const QString& handler : line.mid(equals + 1).split(u';', Qt::SkipEmptyParts)) {
                if (handler.trimmed() != desktopFile)
                    handlers.append(handler.trimmed());
            }
            out[i] = type + u'=' + handlers.join(u';') + u';';
            return out.join(u'\n') + u'\n';
        }
    }
    if (group < 0) {
        if (!out.isEmpty() && !out.back().trimmed().isEmpty())
            out.append(QString());
        out.append(QStringLiteral("[Default Applications]"));
        out.append(wanted);
    } else {
        // At the end of the group, before any blank lines that part it
        // from the next.
        qsizetype at = groupEnd < 0 ? out.size() : groupEnd;
        while (at > group + 1 && out.at(at - 1).trimmed().isEmpty())
            --at;
        out.insert(at, wanted);
    }
    return out.join(u'\n') + u'\n';
}

std::optional<QString> DesktopEntry::makeDefault(const QProcessEnvironment& environment)
{
    const QString path = defaultsFiles(environment).front();
    const QString folder = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(folder))
        return QStringLiteral("Can't make %1").arg(folder);
    QString lines;
    {
        QFile existing(path);
        if (existing.exists()) {
            if (!existing.open(QIODevice::ReadOnly))
                return existing.errorString();
            lines = QString::fromUtf8(existing.readAll());
        }
    }
    // QSaveFile writes through a symbolic link to its target, so a
    // mimeapps.list kept elsewhere stays where it is.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return file.errorString();
    file.write(withDefault(lines, linkType, fileName).toUtf8());
    if (!file.commit())
        return file.errorString();
    return std::nullopt;
}

} // namespace pelmar
