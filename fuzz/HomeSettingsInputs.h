#pragma once

// What the sandbox's home must make of any settings file: npm's, git's and
// Cargo's settings written anew read back as themselves (nothing the
// writer puts out means more to the tool's reader than was kept), and no
// kept name or value holds a credential. Shared by the fuzz target and
// the corpus test; an input is the file, read as each tool's.
#include "core/localexec/HomeSettings.h"

#include <QByteArray>
#include <QList>
#include <QString>

namespace pelmar::fuzz {

// A line of what was written anew with the writer's escapes undone, so
// that what is checked is what the tool reads.
inline QString unescaped(const QByteArray& line)
{
    const QString text = QString::fromUtf8(line);
    QString out;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i) != u'\\' || i + 1 >= text.size()) {
            out += text.at(i);
            continue;
        }
        const QChar next = text.at(++i);
        if (next == u't')
            out += u'\t';
        else if (next == u'n')
            out += u'\n';
        else if (next == u'r')
            out += u'\r';
        else if (next == u'u' && i + 4 < text.size()) {
            out += QChar(ushort(text.mid(i + 1, 4).toUInt(nullptr, 16)));
            i += 4;
        } else
            out += next;
    }
    return out;
}

// "" when what is written anew of `input` is sound, else what is wrong.
inline const char* homeSettingsFault(const QByteArray& input)
{
    const QByteArray npm = HomeSettings::npmrc(input);
    if (HomeSettings::npmrc(npm) != npm)
        return "npm's settings written anew read back otherwise";
    for (const QByteArray& line : npm.split('\n')) {
        if (line.isEmpty())
            continue;
        const qsizetype equals = line.indexOf('=');
        if (equals <= 0 || HomeSettings::holdsCredential(unescaped(line.mid(equals + 1))))
            return "npm's settings kept a line that signs in";
    }
    const auto everything = [](const QString&) { return true; };
    const QString file = QStringLiteral("/home/u/.gitconfig");
    const QByteArray git = HomeSettings::gitConfig(input, file, QStringLiteral("/home/u"), everything);
    if (HomeSettings::gitConfig(git, file, QStringLiteral("/home/u"), everything) != git)
        return "git's settings written anew read back otherwise";
    for (const QByteArray& line : git.split('\n'))
        if (HomeSettings::holdsCredential(unescaped(line)))
            return "git's settings kept a line that signs in";
    const QByteArray cargo = HomeSettings::cargoConfig(input);
    if (HomeSettings::cargoConfig(cargo) != cargo)
        return "Cargo's settings written anew read back otherwise";
    for (const QByteArray& line : cargo.split('\n'))
        if (HomeSettings::holdsCredential(unescaped(line)))
            return "Cargo's settings kept a line that signs in";
    return "";
}

} // namespace pelmar::fuzz
