#pragma once

#include <QString>

#include <functional>
#include <optional>

namespace pelmar {

// Facts about this computer and this build sent with every report. Never
// anything that names the person or the machine: no host or user name,
// serial number, machine id or network address.
struct DeviceFacts {
    QString platform;
    QString appVersion;
    QString device;
    QString osVersion;
    QString language;
    QString timeZone;

    bool operator==(const DeviceFacts&) const = default;

    // Where the facts come from; tests hand in their own files.
    struct Sources {
        // The text of a file, none when it can't be read.
        std::function<std::optional<QByteArray>(const QString& path)> readFile;
        // The kernel's release and machine words (uname).
        std::function<QString()> kernelRelease;
        std::function<QString()> machine;
        QString osReleasePath = QStringLiteral("/etc/os-release");
        QString productNamePath = QStringLiteral("/sys/class/dmi/id/product_name");

        static Sources system();
    };

    // "Linux" and this build's version, read from the running system.
    static DeviceFacts current();
    static DeviceFacts current(const QString& platform, const QString& appVersion, const Sources& sources);

    // The build's version: "0.1.0 (42)", "0" for a missing part.
    static QString versionText(const QString& version, const QString& build);
    // The operating system's pretty name, else "Linux" and the kernel's release.
    static QString osName(const Sources& sources);
    // The hardware's product name, else the machine word.
    static QString hardwareModel(const Sources& sources);
};

} // namespace pelmar
