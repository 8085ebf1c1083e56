#include "app/state/DesktopOnePassword.h"

#include "app/state/private/OnePasswordRun.h"
#include "core/wire/JSON.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QRegularExpression>

#include <memory>

#include <qcorosignal.h>

namespace pelmar {

namespace {

QString onePasswordWords(const char* text)
{
    return QCoreApplication::translate("DesktopOnePassword", text);
}

constexpr qsizetype onePasswordLongestFailure = 300;

// The tag, date and time the tool puts before its error lines.
const QRegularExpression& onePasswordErrorTag()
{
    static const QRegularExpression tag(QStringLiteral("^\\[ERROR\\]\\s*\\S+\\s+\\S+\\s*"),
                                        QRegularExpression::UseUnicodePropertiesOption);
    return tag;
}

std::optional<QString> onePasswordString(const JSON& object, QStringView key)
{
    const JSON* value = object.find(key);
    if (!value || !value->stringPtr())
        return std::nullopt;
    return *value->stringPtr();
}

} // namespace

QString DesktopOnePassword::sharedVaultName()
{
    return QStringLiteral("Shared with Pelmar");
}

QString DesktopOnePassword::serviceAccountName()
{
    return QStringLiteral("Pelmar");
}

QString DesktopOnePassword::tokenPrefix()
{
    return QStringLiteral("ops_");
}

QStringList DesktopOnePassword::defaultPaths()
{
    return {QStringLiteral("/home/linuxbrew/.linuxbrew/bin/op"), QStringLiteral("/usr/local/bin/op"),
            QStringLiteral("/usr/bin/op")};
}

DesktopOnePassword::DesktopOnePassword() : DesktopOnePassword(Setup()) {}

DesktopOnePassword::DesktopOnePassword(Setup setup) : m_setup(std::move(setup)) {}

std::optional<DesktopOnePassword::Account> DesktopOnePassword::Account::parse(const JSON& object)
{
    const std::optional<QString> id = onePasswordString(object, u"account_uuid");
    if (!id || id->isEmpty())
        return std::nullopt;
    return Account{*id, onePasswordString(object, u"email").value_or(QString()),
                   onePasswordString(object, u"url").value_or(QString())};
}

QString DesktopOnePassword::Account::label() const
{
    if (url.isEmpty())
        return email;
    return email + QStringLiteral(" \u00b7 ") + url;
}

std::optional<QString> DesktopOnePassword::toolPath() const
{
    for (const QString& path : m_setup.paths) {
        const QFileInfo info(path);
        if (info.isFile() && info.isExecutable())
            return path;
    }
    return std::nullopt;
}

QProcessEnvironment DesktopOnePassword::toolEnvironment() const
{
    const QProcessEnvironment base = m_setup.environment.value_or(QProcessEnvironment::systemEnvironment());
    QProcessEnvironment environment;
    for (const QString& name : base.keys()) {
        if (!name.startsWith(QLatin1String("OP_")))
            environment.insert(name, base.value(name));
    }
    environment.insert(QStringLiteral("OP_CACHE"), QStringLiteral("false"));
    environment.insert(QStringLiteral("OP_BIOMETRIC_UNLOCK_ENABLED"), QStringLiteral("true"));
    environment.insert(QStringLiteral("OP_LOAD_DESKTOP_APP_SETTINGS"), QStringLiteral("false"));
    return environment;
}

QList<JSON> DesktopOnePassword::jsonObjects(const QString& text)
{
    const std::optional<JSON> parsed = JSON::tryParse(text.toUtf8());
    const JSON::Array* array = parsed ? parsed->arrayPtr() : nullptr;
    if (!array)
        return {};
    QList<JSON> objects;
    objects.reserve(array->size());
    for (const JSON& element : *array) {
        if (!element.objectPtr())
            return {};
        objects.append(element);
    }
    return objects;
}

QString DesktopOnePassword::failureText(const QByteArray& errors)
{
    const QString text = QString::fromUtf8(errors);
    for (const QStringView piece : QStringView(text).split(u'\n', Qt::SkipEmptyParts)) {
        QString line = piece.toString();
        line.remove(onePasswordErrorTag());
        line = line.trimmed();
        if (line.isEmpty())
            continue;
        qsizetype keep = std::min(line.size(), onePasswordLongestFailure);
        // Never half of a character outside the basic plane.
        if (keep < line.size() && keep > 0 && line.at(keep - 1).isHighSurrogate())
            --keep;
        return line.left(keep);
    }
    return onePasswordWords("1Password didn't answer.");
}

bool DesktopOnePassword::isSetupProblem(const Failure& failure)
{
    if (failure.kind() == Failure::Kind::noTool)
        return true;
    const QString text = failure.text().toLower();
    static const QLatin1String marks[] = {QLatin1String("app integration"), QLatin1String("desktop app"),
                                          QLatin1String("not signed in"), QLatin1String("no accounts")};
    for (const QLatin1String& mark : marks) {
        if (text.contains(mark))
            return true;
    }
    return false;
}

QCoro::Task<QString> DesktopOnePassword::run(QString path, QStringList arguments) const
{
    const OnePasswordRun::Limits limits{m_setup.limit, m_setup.grace, m_setup.outputCap};
    const QProcessEnvironment environment = toolEnvironment();
    auto run = std::make_unique<OnePasswordRun>(limits);
    run->start(path, arguments, environment);
    if (!run->isEnded()) {
        auto ended = qCoro(run.get(), &OnePasswordRun::ended);
        co_await ended;
    }
    if (run->failedToStart())
        throw Failure::refused(run->startError());
    if (!run->succeeded())
        throw Failure::refused(failureText(run->errors()));
    co_return QString::fromUtf8(run->output());
}

QCoro::Task<QList<DesktopOnePassword::Account>> DesktopOnePassword::accounts() const
{
    const std::optional<QString> tool = toolPath();
    if (!tool)
        throw Failure::noTool();
    const QStringList arguments{QStringLiteral("account"), QStringLiteral("list"), QStringLiteral("--format=json")};
    auto listing = run(*tool, arguments);
    const QString output = co_await listing;
    QList<Account> found;
    for (const JSON& object : jsonObjects(output)) {
        if (std::optional<Account> account = Account::parse(object))
            found.append(std::move(*account));
    }
    if (found.isEmpty())
        throw Failure::refused(
            onePasswordWords("1Password lists no accounts. Sign in to the 1Password app, then try again."));
    co_return found;
}

QCoro::Task<DesktopOnePassword::Connection> DesktopOnePassword::connect(QString accountId, QString accountEmail) const
{
    const std::optional<QString> tool = toolPath();
    if (!tool)
        throw Failure::noTool();
    // The id follows "--account": one that reads as an option would change
    // what the tool does.
    if (accountId.isEmpty() || accountId.startsWith(u'-'))
        throw Failure::refused(onePasswordWords("That 1Password account can't be used."));

    const QStringList listArguments{QStringLiteral("vault"), QStringLiteral("list"), QStringLiteral("--account"),
                                    accountId, QStringLiteral("--format=json")};
    auto listRun = run(*tool, listArguments);
    const QString listing = co_await listRun;
    std::optional<QString> vaultId;
    for (const JSON& vault : jsonObjects(listing)) {
        if (onePasswordString(vault, u"name") == sharedVaultName()) {
            vaultId = onePasswordString(vault, u"id");
            break;
        }
    }
    if (!vaultId) {
        try {
            const QStringList createArguments{QStringLiteral("vault"), QStringLiteral("create"), sharedVaultName(),
                                              QStringLiteral("--account"), accountId, QStringLiteral("--format=json")};
            auto createRun = run(*tool, createArguments);
            const QString made = co_await createRun;
            if (const std::optional<JSON> answer = JSON::tryParse(made.toUtf8()); answer && answer->objectPtr())
                vaultId = onePasswordString(*answer, u"id");
        } catch (const Failure&) {
            // Reported below as a vault that wasn't made.
        }
    }
    if (!vaultId || vaultId->isEmpty())
        throw Failure::refused(onePasswordWords("1Password didn't make the vault."));

    const QStringList keyArguments{QStringLiteral("service-account"), QStringLiteral("create"), serviceAccountName(),
                                   QStringLiteral("--vault"), *vaultId + QStringLiteral(":read_items"),
                                   QStringLiteral("--expires-in"), QStringLiteral("52w"), QStringLiteral("--account"),
                                   accountId, QStringLiteral("--raw")};
    auto keyRun = run(*tool, keyArguments);
    const QString output = co_await keyRun;
    const QString token = output.trimmed();
    if (!token.startsWith(tokenPrefix()) || token.size() <= 20)
        throw Failure::refused(onePasswordWords("1Password didn't give a key."));
    Connection made{token, *vaultId, sharedVaultName(), accountEmail};
    co_return made;
}

} // namespace pelmar
