#pragma once

#include "app/state/DesktopOnePassword.h"

#include "support/TempDir.h"

#include <QFile>
#include <QString>
#include <QStringList>

#include <chrono>

namespace pelmar::test {

// Fake `op` tools: shell scripts in a temporary folder, and a bridge whose
// path list points at them (three slots, the first two empty unless given).
struct OnePasswordFakeTool {
    TempDir dir;

    // Writes an executable script at `name` whose body follows "#!/bin/sh".
    QString write(const QString& name, const QString& body, bool executable = true)
    {
        const QString path = dir.filePath(name);
        QFile file(path);
        file.open(QIODevice::WriteOnly | QIODevice::Truncate);
        file.write(("#!/bin/sh\n" + body + "\n").toUtf8());
        file.close();
        QFile::Permissions permissions = QFile::ReadOwner | QFile::WriteOwner;
        if (executable)
            permissions |= QFile::ExeOwner;
        file.setPermissions(permissions);
        return path;
    }

    // A tool answering by its arguments: `case "$*" in` with the given arms.
    QString scripted(const QString& arms, const QString& name = QStringLiteral("op"))
    {
        return write(name, "case \"$*\" in\n" + arms + "\nesac");
    }

    QStringList paths(const QString& tool) const
    {
        return {dir.filePath("missing-1/op"), dir.filePath("missing-2/op"), tool};
    }

    DesktopOnePassword bridge(const QString& tool, std::chrono::milliseconds limit = std::chrono::seconds(20))
    {
        DesktopOnePassword::Setup setup;
        setup.paths = paths(tool);
        setup.limit = limit;
        setup.grace = std::chrono::milliseconds(300);
        return DesktopOnePassword(setup);
    }
};

} // namespace pelmar::test
