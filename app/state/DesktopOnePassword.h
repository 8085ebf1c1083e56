#pragma once

#include "core/base/Error.h"

#include <QList>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <chrono>
#include <optional>

#include <qcorotask.h>

namespace pelmar {

class JSON;

// The bridge to 1Password's command-line tool `op`: lists the accounts
// signed in on this computer and, for one of them, finds or makes the vault
// "Shared with Pelmar" and a service account that may only read it.
//
// Every command is a fresh process started from a fixed path with an
// argument list (never a shell), its input the null device, both output
// streams read as they come (so neither pipe fills) and capped. Nothing is
// cached, logged or written: the token exists only in the returned value.
// The GUI thread never waits on the tool: the process is driven by its
// signals and the caller is suspended, not blocked.
class DesktopOnePassword {
public:
    struct Account {
        QString id; // never empty
        QString email;
        QString url;

        // One element of the tool's account listing; none without a
        // non-empty string "account_uuid".
        static std::optional<Account> parse(const JSON& object);
        // The e-mail, then " · " and the address when there is one.
        QString label() const;
        bool operator==(const Account&) const = default;
    };

    struct Connection {
        QString token;
        QString vaultId;
        QString vaultName;
        QString accountEmail;
    };

    class Failure : public Error {
    public:
        enum class Kind { refused, noTool };
        static Failure refused(QString text) { return Failure(Kind::refused, std::move(text)); }
        static Failure noTool() { return Failure(Kind::noTool, {}); }
        Kind kind() const { return m_kind; }
        // The refusal's text ("" for a missing tool).
        const QString& text() const { return m_message; }
        bool operator==(const Failure& other) const { return m_kind == other.m_kind && m_message == other.m_message; }

    private:
        Failure(Kind kind, QString text) : Error(std::move(text)), m_kind(kind) {}
        Kind m_kind;
    };

    struct Setup {
        // Tried in order; the first executable regular file is the tool.
        // The search path is never consulted.
        QStringList paths = defaultPaths();
        // A run still going after `limit` is asked to stop, and killed
        // `grace` later.
        std::chrono::milliseconds limit{180'000};
        std::chrono::milliseconds grace{5'000};
        // Bytes kept of each stream; a tool writing more is stopped.
        qint64 outputCap = 4 * 1024 * 1024;
        // The environment the tool's own is made from; the application's
        // when none.
        std::optional<QProcessEnvironment> environment;
        QUrl setupGuide = QUrl(QStringLiteral("https://developer.1password.com/docs/cli/get-started/"));
    };

    static QString sharedVaultName();
    static QString serviceAccountName();
    // Service-account tokens begin with this.
    static QString tokenPrefix();
    static QStringList defaultPaths();

    DesktopOnePassword();
    explicit DesktopOnePassword(Setup setup);

    const Setup& setup() const { return m_setup; }
    void setSetup(Setup setup) { m_setup = std::move(setup); }

    // The accounts in the tool's order; never empty. Fails with `Failure`.
    QCoro::Task<QList<Account>> accounts() const;
    // Finds or makes the shared vault and makes a read-only service account
    // for it. Fails with `Failure`.
    QCoro::Task<Connection> connect(QString accountId, QString accountEmail) const;
    // One run of the tool at `path`: its output on exit status 0, else a
    // refusal with the first cleaned error line.
    QCoro::Task<QString> run(QString path, QStringList arguments) const;

    std::optional<QString> toolPath() const;
    QProcessEnvironment toolEnvironment() const;
    const QUrl& setupGuide() const { return m_setup.setupGuide; }

    // The objects of a JSON array of objects; empty for anything else.
    static QList<JSON> jsonObjects(const QString& text);
    // The text a failed run reports from its error stream.
    static QString failureText(const QByteArray& errors);
    static bool isSetupProblem(const Failure& failure);

private:
    Setup m_setup;
};

} // namespace pelmar
