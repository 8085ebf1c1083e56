#include "core/localexec/LocalExec.h"

#include <QStringBuilder>

#include <algorithm>
#include <cstdio>

namespace pelmar::LocalExec {

QString neverText()
{
    return QStringLiteral(
        "Local tools are turned off. The user has set local tool access to \"Never\", so ExternalShell, "
        "ExternalRead, AwaitExternalShell, CopyToBox, and CopyFromBox cannot run on their computer. Do not retry "
        "them while this setting remains \"Never\". Use your own computer instead (Shell, Read, AwaitShell), or ask "
        "the user to change the setting in the local tool access setting in Settings. If they change it away from "
        "\"Never\", you may try again.");
}

QString notApprovedText()
{
    return QStringLiteral(
        "That action was not approved on the user's computer, so nothing ran. Ask the user to approve it (or to "
        "set local tool access to \"Always allow\" in Settings), and use your own computer (Shell, Read, "
        "AwaitShell) in the meantime.");
}

QString formatMiB(qint64 bytes)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.1f MiB", double(bytes) / 1048576.0);
    return QString::fromLatin1(text);
}

QString fileTooLargeText(qint64 size)
{
    return u"File is " % formatMiB(size) % u", which exceeds Pelmar's " % formatMiB(maxFileBytes) %
           u" limit for reading or transferring a single file over local-exec. Read a slice with offset/limit, or "
           u"use a shell command (grep, head, tail) to extract just what you need.";
}

QString uploadTooLargeText()
{
    static const QString text = u"The upload exceeds Pelmar's " % formatMiB(maxFileBytes) %
                                u" limit for transferring a single file over local-exec and was refused before "
                                u"being read into memory. Transfer a smaller file, or split it into parts.";
    return text;
}

QString noHandlerText(const QString& kind)
{
    return u"No handler found for server message of type " % kind;
}

QString outsideRootText(const QString& path)
{
    return u"Path is outside the allowed local-exec root and was refused: " % path;
}

QString symlinkEscapeText(const QString& path)
{
    return u"Path resolves through a symlink to outside the allowed local-exec root and was refused: " % path;
}

QString workingDirectoryFallbackText(const QString& requested, const QString& root)
{
    return u"working directory " % requested % u" does not exist on this machine; running in " % root %
           u" instead\n";
}

QStringList components(const QString& path)
{
    QStringList kept;
    for (const QStringView part : QStringView(path).split(u'/', Qt::SkipEmptyParts)) {
        if (part == u".")
            continue;
        if (part == u"..") {
            if (!kept.isEmpty())
                kept.removeLast();
            continue;
        }
        kept.append(part.toString());
    }
    return kept;
}

QString absolutePath(const QString& path, const QString& base)
{
    const QString p = path.startsWith(u'/') ? path : base % u'/' % path;
    return u'/' % components(p).join(u'/');
}

bool isOutside(const QString& root, const QString& path)
{
    const QStringList r = components(root);
    const QStringList p = components(path);
    if (p.size() < r.size() || !std::equal(r.cbegin(), r.cend(), p.cbegin()))
        return true;
    if (p.size() == r.size())
        return false;
    return p.at(r.size()).startsWith(u"..");
}

WorkingDirectory workingDirectory(const QString& requested, const QString& root,
                                  const std::function<bool(const QString&)>& isDirectory)
{
    const QString t = requested.trimmed();
    if (t.isEmpty())
        return {};
    const QString a = absolutePath(t, root);
    if (isDirectory && isDirectory(a))
        return {a, std::nullopt};
    return {root, workingDirectoryFallbackText(t, root)};
}

QStringList workingDirectoryCandidates(const QString& kind, const QString& requested, const QString& root,
                                       const QString& current,
                                       const std::function<QString(const QString&)>& resolve)
{
    if (kind != u"shellStreamArgs" && kind != u"backgroundShellSpawnArgs")
        return {};
    const QString t = requested.trimmed();
    QStringList list;
    QString first;
    if (!t.isEmpty()) {
        const QString a = absolutePath(t, root);
        list.append(a);
        if (a != t)
            list.append(t);
        first = a;
    } else {
        list.append(current);
        first = current;
    }
    if (resolve) {
        const QString real = resolve(first);
        if (real != first)
            list.append(real);
    }
    return list;
}

namespace {

QString withoutTrailingSlashes(QString path)
{
    path.replace(u'\\', u'/');
    while (path.endsWith(u'/'))
        path.chop(1);
    return path;
}

} // namespace

bool isTerminalFile(const QString& path, const QString& folder)
{
    const QString f = withoutTrailingSlashes(folder);
    if (f.isEmpty())
        return false;
    const QString p = withoutTrailingSlashes(path);
    if (!p.startsWith(f % u'/'))
        return false;
    const QStringView rest = QStringView(p).mid(f.size() + 1);
    return !rest.isEmpty() && !rest.contains(u'/') && rest.endsWith(u".txt");
}

qint64 effectiveTimeoutMs(qint64 timeout, bool backgroundOnTimeout, bool isBackground,
                          std::optional<qint64> hardTimeout)
{
    if (timeout != 0 || backgroundOnTimeout)
        return timeout;
    if (!hardTimeout && !isBackground)
        return defaultTimeoutMs;
    return 0;
}

bool isRetryableStatus(int status)
{
    return status >= 500 || status == 401 || status == 408 || status == 429 || status == 0;
}

std::chrono::milliseconds reconnectDelay(qint64 attempt)
{
    const qint64 n = std::max<qint64>(attempt, 1) - 1;
    return std::chrono::seconds(n >= 4 ? 10 : std::min<qint64>(qint64(1) << n, 10));
}

} // namespace pelmar::LocalExec
