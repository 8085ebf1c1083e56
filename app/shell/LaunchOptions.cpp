#include "app/shell/LaunchOptions.h"

#include "core/account/PelmarConfig.h"

namespace pelmar {

namespace {

bool isTruthy(const QString& value)
{
    const QString v = value.trimmed().toLower();
    return v == u"1" || v == u"true" || v == u"yes" || v == u"on";
}

} // namespace

LaunchOptions LaunchOptions::parse(const QStringList& arguments, const QProcessEnvironment& environment)
{
    LaunchOptions options;
    // The first argument is the program itself.
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        if (arguments.at(i) == u"--demo")
            options.demo = true;
        else if (arguments.at(i) == u"--first-run")
            options.firstRun = true;
        else if (arguments.at(i).startsWith(u"--relaunch-after=")) {
            bool ok = false;
            const qint64 pid = arguments.at(i).mid(17).toLongLong(&ok);
            if (ok && pid > 0)
                options.relaunchAfter = pid;
        }
    }
    if (environment.value(QStringLiteral("PELMAR_FIRST_RUN")) == u"1")
        options.firstRun = true;
    const QString apiVariable = QStringLiteral("PELMAR_API");
    const PelmarConfig::BaseChoice base = PelmarConfig::chooseBase(
        arguments.mid(1),
        environment.contains(apiVariable) ? std::optional<QString>(environment.value(apiVariable)) : std::nullopt);
    options.api = base.base;
    options.apiNotice = base.notice();
    if (isTruthy(environment.value(QStringLiteral("PELMAR_DEMO"))))
        options.demo = true;
    return options;
}

} // namespace pelmar
