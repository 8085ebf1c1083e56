#pragma once

#include "support/TempDir.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>

#include <map>

namespace pelmar::test {

// A temporary home folder for real zsh runs: HOME points at it while the
// object lives (the local-exec log and ~/.pelmar land there), and it holds
// a .zshrc, by default one that prints noise before any dump.
class ZshHome {
public:
    explicit ZshHome(const QByteArray& zshrc = "echo 'welcome to this shell'\nprint -u2 'and some noise'\n")
        : m_previous(qgetenv("HOME"))
    {
        const QString home = QDir(m_dir.path()).canonicalPath();
        m_path = home;
        writeFile(QStringLiteral(".zshrc"), zshrc);
        qputenv("HOME", QFile::encodeName(home));
    }
    ~ZshHome() { qputenv("HOME", m_previous); }
    ZshHome(const ZshHome&) = delete;
    ZshHome& operator=(const ZshHome&) = delete;

    QString path() const { return m_path; }
    QString filePath(const QString& name) const { return m_path + u'/' + name; }

    void writeFile(const QString& name, const QByteArray& bytes) const
    {
        QDir(m_path).mkpath(QFileInfo(filePath(name)).path());
        QFile file(filePath(name));
        if (file.open(QIODevice::WriteOnly))
            file.write(bytes);
    }

    QByteArray readFile(const QString& name) const
    {
        QFile file(filePath(name));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // The environment shells get: this process's, with HOME here and a
    // plain PATH.
    std::map<QString, QString> environment() const
    {
        std::map<QString, QString> env;
        env[QStringLiteral("HOME")] = m_path;
        env[QStringLiteral("PATH")] = QStringLiteral("/usr/local/bin:/usr/bin:/bin");
        env[QStringLiteral("LANG")] = QStringLiteral("C.UTF-8");
        env[QStringLiteral("SHELL")] = QStringLiteral("/bin/zsh");
        return env;
    }

private:
    TempDir m_dir;
    QString m_path;
    QByteArray m_previous;
};

} // namespace pelmar::test
