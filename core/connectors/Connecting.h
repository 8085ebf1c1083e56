#pragma once

#include <QString>
#include <QUrl>

#include <optional>
#include <utility>

namespace pelmar {

// The address a connect attempt opens in the browser, and the plugin the
// attempt installed on the way there, if any.
struct ConnectStart {
    QUrl url;
    std::optional<QString> addedPlugin;

    bool operator==(const ConnectStart&) const = default;
};

// What the store's connect operation yields.
struct ConnectOutcome {
    enum class Kind : quint8 {
        started,   // the service began a sign-in: the presenter opens `start->url`
        connected, // connected already: no browser needed
        refused,   // not started; the store has put the reason into its problem text
    };
    Kind kind = Kind::refused;
    std::optional<ConnectStart> start; // only with `started`

    static ConnectOutcome started(ConnectStart start) { return {Kind::started, std::move(start)}; }
    static ConnectOutcome connected() { return {Kind::connected, std::nullopt}; }
    static ConnectOutcome refused() { return {}; }

    bool operator==(const ConnectOutcome&) const = default;
};

// How one browser sign-in ended.
enum class SignInEnd : quint8 {
    connected,   // the app showed up connected while the attempt ran
    cancelled,   // the user or the service ended it without a connection
    unconfirmed, // it ended, timed out or went to the browser; it may still finish
    replaced,    // a newer attempt began; nothing is reported for this one
};

// A line the connectors window shows after an attempt; errors stay longer.
struct ConnectNotice {
    bool isError = false;
    QString text;

    bool operator==(const ConnectNotice&) const = default;
};

// The seams of a connect attempt: the start address with its way back into
// the application, failures read from a return link, and the words that
// report how the attempt ended. `name` is always the connector's name as
// the user knows it. Pure; any thread.
namespace Connecting {

// An address whose path ends "/desktop/apps/start" with every "back" item
// replaced by one last "back" item holding `back` (none: an item without a
// value); any other address unchanged.
QUrl startURL(const QUrl& url, const std::optional<QString>& back);
// What the presenter opens for a started attempt: `startURL` of its
// address, or none when the address is not one the browser may be handed
// (https, or http to this machine). The address comes from the service, so
// nothing else (a file, a script, a custom scheme) ever reaches the browser.
std::optional<QUrl> browserURL(const ConnectStart& start, const std::optional<QString>& back);
// Whether any "status" item of a return link says "failed" or "error", in
// any capitals.
bool didFail(const std::optional<QUrl>& url);

ConnectNotice connectedNotice(const QString& name, qint64 skillCount, const std::optional<QString>& syncError);
ConnectNotice notConnectedText(const QString& name);
ConnectNotice finishingText(const QString& name);
// "<name> didn't connect: <reason>", or "… didn't connect. Try again."
// without a reason. The reason is already in plain words.
QString failureText(const QString& name, const std::optional<QString>& reason);
// Whether the plugin installed on the way must go again: only after a
// cancelled sign-in (an unconfirmed one may still finish).
bool undoesAddedPlugin(SignInEnd end, const ConnectStart& start);

} // namespace Connecting

} // namespace pelmar
