#include "app/shell/LaunchOptions.h"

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
    }
    if (isTruthy(environment.value(QStringLiteral("PELMAR_DEMO"))))
        options.demo = true;
    return options;
}

} // namespace pelmar
