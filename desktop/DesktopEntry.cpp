#include "desktop/DesktopEntry.h"

#include "desktop/DesktopFiles.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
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

constexpr char desktopEntryBom[] = "\xEF\xBB\xBF";

// A line of a key file without the blanks around it (spaces and tabs) and
// the carriage return of a line that ended in one.
QByteArrayView desktopEntryTrimmed(QByteArrayView line)
{
    while (!line.isEmpty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t'))
        line.chop(1);
    while (!line.isEmpty() && (line.front() == ' ' || line.front() == '\t'))
        line = line.sliced(1);
    return line;
}

// The file's lines, the first without a byte order mark.
QList<QByteArrayView> desktopEntryLines(QByteArrayView bytes)
{
    if (bytes.startsWith(QByteArrayView(desktopEntryBom)))
        bytes = bytes.sliced(3);
    QList<QByteArrayView> lines;
    while (!bytes.isEmpty()) {
        const qsizetype end = bytes.indexOf('\n');
        lines.append(end < 0 ? bytes : bytes.first(end));
        bytes = end < 0 ? QByteArrayView() : bytes.sliced(end + 1);
    }
    return lines;
}

// The value of `key` in the "[Desktop Entry]" group, with the string
// escapes of the format read.
std::optional<QByteArray> desktopEntryValue(QByteArrayView entry, QByteArrayView key)
{
    bool inGroup = false;
    for (const QByteArrayView raw : desktopEntryLines(entry)) {
        const QByteArrayView line = desktopEntryTrimmed(raw);
        if (line.startsWith('[')) {
            inGroup = line == "[Desktop Entry]";
            continue;
        }
        if (!inGroup || line.startsWith('#'))
            continue;
        const qsizetype equals = line.indexOf('=');
        if (equals < 0 || desktopEntryTrimmed(line.first(equals)) != key)
            continue;
        const QByteArrayView value = desktopEntryTrimmed(line.sliced(equals + 1));
        QByteArray out;
        for (qsizetype i = 0; i < value.size(); ++i) {
            if (value.at(i) == '\\' && i + 1 < value.size()) {
                const char next = value.at(++i);
                out += next == 's' ? ' ' : next == 'n' ? '\n' : next == 't' ? '\t' : next == 'r' ? '\r' : next;
            } else {
                out += value.at(i);
            }
        }
        return out;
    }
    return std::nullopt;
}

} // namespace

bool DesktopEntry::carries(const QString& binary)
{
    if (!binary.startsWith(u'/') || binary.contains(QChar::ReplacementCharacter))
        return false;
    for (const QChar c : binary) {
        if (c.category() == QChar::Other_Control || c.isSurrogate())
            return false;
    }
    return QFile::decodeName(QFile::encodeName(binary)) == binary;
}

std::optional<QString> DesktopEntry::execWord(const QString& binary)
{
    if (!carries(binary))
        return std::nullopt;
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

std::optional<QString> DesktopEntry::text(const QString& binary)
{
    const std::optional<QString> word = execWord(binary);
    if (!word)
        return std::nullopt;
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
        .arg(*word);
}

std::optional<QString> DesktopEntry::execProgram(const QString& entry)
{
    const std::optional<QByteArray> exec = desktopEntryValue(entry.toUtf8(), "Exec");
    if (!exec || exec->isEmpty())
        return std::nullopt;
    QByteArray program;
    const QByteArray& line = *exec;
    qsizetype i = 0;
    if (line.at(0) == '"') {
        for (i = 1; i < line.size() && line.at(i) != '"'; ++i) {
            if (line.at(i) == '\\' && i + 1 < line.size())
                ++i;
            program += line.at(i);
        }
    } else {
        while (i < line.size() && line.at(i) != ' ' && line.at(i) != '\t' && line.at(i) != '\n')
            program += line.at(i++);
    }
    program.replace("%%", "%");
    if (program.isEmpty())
        return std::nullopt;
    return QString::fromUtf8(program);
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
    const QByteArray key = type.toUtf8();
    for (const QString& path : files) {
        const DesktopFiles::Read file = DesktopFiles::read(path, largestFile);
        if (file.state != DesktopFiles::Read::State::read)
            continue;
        bool inDefaults = false;
        for (const QByteArrayView raw : desktopEntryLines(file.bytes)) {
            const QByteArrayView line = desktopEntryTrimmed(raw);
            if (line.startsWith('[')) {
                inDefaults = line == "[Default Applications]";
                continue;
            }
            const qsizetype equals = line.indexOf('=');
            if (!inDefaults || equals < 0 || desktopEntryTrimmed(line.first(equals)) != key)
                continue;
            for (const QByteArray& handler : line.sliced(equals + 1).toByteArray().split(';')) {
                const QByteArrayView name = desktopEntryTrimmed(handler);
                if (!name.isEmpty())
                    return QString::fromUtf8(name);
            }
        }
    }
    return std::nullopt;
}

bool DesktopEntry::runsBinary(const QString& entryPath, const QString& binary, const QProcessEnvironment& environment)
{
    const DesktopFiles::Read file = DesktopFiles::read(entryPath, largestFile);
    if (file.state != DesktopFiles::Read::State::read)
        return false;
    const std::optional<QString> program = execProgram(QString::fromUtf8(file.bytes));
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
    // No entry could start it: there is nothing to offer.
    if (!carries(binary))
        return false;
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
    // A desktop file's name, never a path to some other file.
    if (!handler->contains(u'/') && *handler != u"." && *handler != u"..") {
        for (const QString& folder : applicationFolders(environment)) {
            const QString path = folder + u'/' + *handler;
            if (QFileInfo::exists(path))
                return !runsBinary(path, binary, environment);
        }
    }
    // The named handler is nowhere: the links would go nowhere either.
    return true;
}

std::optional<QString> DesktopEntry::write(const QString& binary, const QProcessEnvironment& environment)
{
    const std::optional<QString> entry = text(binary);
    if (!entry)
        return QStringLiteral("%1 can't be written in a desktop entry").arg(binary);
    const QString folder = applicationFolders(environment).front();
    if (!QDir().mkpath(folder))
        return QStringLiteral("Can't make %1").arg(folder);
    return DesktopFiles::replace(folder + u'/' + fileName, entry->toUtf8(), 0644);
}

QByteArray DesktopEntry::withDefault(const QByteArray& lines, const QByteArray& type, const QByteArray& desktopFile)
{
    QList<QByteArray> out = lines.split('\n');
    // The split leaves one empty piece after a final newline; it is put
    // back at the end.
    const bool endsInNewline = lines.isEmpty() || lines.endsWith('\n');
    if (endsInNewline)
        out.removeLast();
    const auto trimmed = [&out](qsizetype i) {
        QByteArrayView line = out.at(i);
        if (i == 0 && line.startsWith(QByteArrayView(desktopEntryBom)))
            line = line.sliced(3);
        return desktopEntryTrimmed(line);
    };
    // A new line ends as the one before it does (a carriage return in a
    // file written with them).
    const auto ending = [&out](qsizetype before) {
        return before >= 0 && before < out.size() && out.at(before).endsWith('\r') ? QByteArray("\r") : QByteArray();
    };
    const auto joined = [&out](bool finalNewline) {
        QByteArray text = out.join('\n');
        if (finalNewline)
            text += '\n';
        return text;
    };
    qsizetype group = -1;
    qsizetype groupEnd = -1;
    for (qsizetype i = 0; i < out.size(); ++i) {
        const QByteArrayView line = trimmed(i);
        if (line.startsWith('[')) {
            if (group >= 0 && groupEnd < 0)
                groupEnd = i;
            if (line == "[Default Applications]" && group < 0)
                group = i;
            continue;
        }
        const qsizetype equals = line.indexOf('=');
        if (group < 0 || groupEnd >= 0 || equals < 0 || desktopEntryTrimmed(line.first(equals)) != type)
            continue;
        // Other handlers the person chose stay behind ours.
        QList<QByteArray> handlers{desktopFile};
        bool first = true;
        for (const QByteArray& handler : line.sliced(equals + 1).toByteArray().split(';')) {
            const QByteArray name = desktopEntryTrimmed(handler).toByteArray();
            if (name.isEmpty())
                continue;
            if (first && name == desktopFile)
                return lines;
            first = false;
            if (name != desktopFile)
                handlers.append(name);
        }
        out[i] = type + '=' + handlers.join(';') + ';' + ending(i);
        return joined(endsInNewline);
    }
    if (group < 0) {
        const QByteArray eol = ending(out.size() - 1);
        if (!out.isEmpty() && !desktopEntryTrimmed(out.back()).isEmpty())
            out.append(eol);
        out.append("[Default Applications]" + eol);
        out.append(type + '=' + desktopFile + ';' + eol);
        return joined(true);
    }
    // At the end of the group, before any blank lines that part it from
    // the next.
    qsizetype at = groupEnd < 0 ? out.size() : groupEnd;
    while (at > group + 1 && desktopEntryTrimmed(out.at(at - 1)).isEmpty())
        --at;
    const bool last = at == out.size();
    out.insert(at, type + '=' + desktopFile + ';' + ending(at - 1));
    return joined(endsInNewline || last);
}

std::optional<QString> DesktopEntry::makeDefault(const QProcessEnvironment& environment)
{
    const QString path = defaultsFiles(environment).front();
    const QString folder = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(folder))
        return QStringLiteral("Can't make %1").arg(folder);
    const DesktopFiles::Read file = DesktopFiles::read(path, largestFile);
    if (file.state == DesktopFiles::Read::State::refused)
        return QStringLiteral("%1 is no file of at most %2 bytes that can be read and replaced").arg(path).arg(largestFile);
    const QByteArray after = withDefault(file.bytes, linkType.toUtf8(), fileName.toUtf8());
    if (file.state == DesktopFiles::Read::State::read && after == file.bytes)
        return std::nullopt;
    return DesktopFiles::replace(path, after, file.state == DesktopFiles::Read::State::read ? file.mode : 0644);
}

} // namespace pelmar
