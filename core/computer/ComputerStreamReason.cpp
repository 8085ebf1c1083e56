#include "core/computer/ComputerStreamReason.h"

#include "core/common/L10n.h"

#include <QRegularExpression>

namespace pelmar::ComputerStreamReason {

namespace {

QRegularExpression compile(const QString& pattern)
{
    // (*ANY): "." stops at every kind of line break, not only at "\n".
    QRegularExpression re(QStringLiteral("(*ANY)") + pattern, QRegularExpression::UseUnicodePropertiesOption);
    re.optimize();
    return re;
}

std::optional<QStringList> groups(const QRegularExpression& re, const QString& text)
{
    if (!re.isValid())
        return std::nullopt;
    const QRegularExpressionMatch match = re.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    QStringList found;
    for (int i = 0; i <= re.captureCount(); ++i)
        found.append(match.captured(i));
    return found;
}

bool matches(const QRegularExpression& re, const QString& text)
{
    return re.match(text).hasMatch();
}

struct Patterns {
    // The end of the line is the very end of the text (`\z`): "$" would also
    // match before a final line break.
    QRegularExpression connected = compile(QStringLiteral(R"(\bstate=connected\b)"));
    QRegularExpression guestConnected = compile(QStringLiteral(R"(\bguest connected\b)"));
    QRegularExpression reachability = compile(QStringLiteral(R"(box reachability outcome=(\S+) method=(\S+) cause=(\S+))"));
    QRegularExpression localFailed = compile(QStringLiteral(R"(local docker FAILED: (.+)\z)"));
    QRegularExpression loadFailed = compile(QStringLiteral(R"(guest load FAILED code=(-?\d+) \(([^)]*)\))"));
    QRegularExpression pageError = compile(QStringLiteral(R"(page error: (.+)\z)"));
    QRegularExpression consoleError = compile(QStringLiteral(R"(guest console\[error\] (.+)\z)"));
};

const Patterns& reasonPatterns()
{
    static const Patterns compiled;
    return compiled;
}

Change gateway(const QString& outcome, const QString& method, const QString& cause)
{
    const QString quoted = u'"' + method + u'"';
    if (outcome == u"timeout")
        return Change::set(QStringLiteral("The computer's gateway did not answer %1 within the deadline.").arg(quoted));
    if (outcome == u"network")
        return Change::set(QStringLiteral("The computer's gateway could not be reached for %1 (%2).").arg(quoted, cause));
    if (outcome == u"box_blocked")
        return Change::set(L10n::string("The computer is blocked or paused."));
    return Change::set(QStringLiteral("The computer's gateway failed %1: %2 (%3).").arg(quoted, outcome, cause));
}

std::optional<Change> pageLine(const QString& line)
{
    if (line.contains(u"noVNC did not start"))
        return Change::set(QStringLiteral("noVNC never started inside the screen page."));
    if (line.contains(u"dialog=noVNC_credentials_dlg"))
        return Change::set(L10n::string("The desktop is asking for a password."));
    if (line.contains(u"dialog=noVNC_connect_dlg"))
        return Change::set(QStringLiteral("noVNC is waiting for a Connect click: autoconnect did not fire."));
    if (line.contains(u"status=\"Failed to connect to server\""))
        return Change::set(QStringLiteral("noVNC cannot reach the desktop's socket."));
    if (line.contains(u"status=\"Something went wrong, connection is closed\""))
        return Change::set(L10n::string("The desktop closed the connection."));
    if (line.contains(u"status=\"Disconnected\""))
        return Change::set(QStringLiteral("noVNC disconnected."));
    if (auto found = groups(reasonPatterns().pageError, line))
        return Change::set(L10n::string("Error inside the screen page: %1").arg(found->at(1)));
    return std::nullopt;
}

} // namespace

std::optional<QStringList> captures(const QString& pattern, const QString& text)
{
    return groups(compile(pattern), text);
}

Change change(const QString& line)
{
    const Patterns& p = reasonPatterns();
    if (matches(p.connected, line) || matches(p.guestConnected, line))
        return Change::clear();
    if (line.contains(u"local docker: gateway ready"))
        return Change::keep();
    if (line.contains(u"attach rewrite partition"))
        return Change::set(L10n::string("The screen webview used the wrong session partition; it was corrected."));
    if (auto found = groups(p.reachability, line))
        return gateway(found->at(1), found->at(2), found->at(3));
    if (auto found = groups(p.localFailed, line))
        return Change::set(found->at(1));
    if (auto found = groups(p.loadFailed, line))
        return Change::set(L10n::string("The screen page did not load (%1, %2).").arg(found->at(2), found->at(1)));
    if (line.contains(u"guest preload FAILED"))
        return Change::set(L10n::string("The screen page's helper script failed to load."));
    if (line.contains(u"renderer gone"))
        return Change::set(L10n::string("The screen page crashed."));
    if (line.contains(u"[PelmarScreen]")) {
        if (auto page = pageLine(line))
            return *page;
    }
    if (auto found = groups(p.consoleError, line))
        return Change::set(L10n::string("Error inside the screen page: %1").arg(found->at(1)));
    return Change::keep();
}

} // namespace pelmar::ComputerStreamReason
