/*
 * Sends the account API's sign-in requests and turns their answers into outcomes. sendCode, verify
 * and signInWithPassword build a JSON body and give it to post, which reduces every exception to a
 * missing answer. The two sign-ins then go through readAnswer, while a code request is judged by
 * its status alone. Input is cleaned just before sending; isValidEmail stands apart, and none of
 * the exchanges here calls it.
 */
#include "core/account/EmailSignIn.h"

#include "core/account/PelmarConfig.h"
#include "core/common/AppLanguage.h"
#include "core/common/L10n.h"
#include "core/wire/HTTPClient.h"
#include "core/wire/JSONRead.h"

namespace pelmar::EmailSignIn {


const QString& didNotFinish()
{
    static const QString text = L10n::string("Sign-in didn't finish. Try again.");
    return text;
}

const QString& invalidEmail()
{
    static const QString text = L10n::string("Enter a valid email address.");
    return text;
}

const QString& unreachable()
{
    static const QString text = L10n::string("Pelmar can't be reached. Check your connection and try again.");
    return text;
}

QString cleanEmail(const QString& text)
{
    return text.trimmed();
}

// Lets a code be typed or pasted in groups: "ab1 2cd" becomes "AB12CD".
QString cleanCode(const QString& text)
{
    QString code;
    code.reserve(text.size());
    for (const QChar c : text) {
        if (!c.isSpace())
            code.append(c);
    }
    return code.toUpper();
}

bool isValidEmail(const QString& text)
{
    const QString address = text.trimmed();
    const QStringList pieces = address.split(u'@');
    // Exactly one "@" gives two pieces; "a@b@c" gives three and is turned down. An empty domain
    // passes here and fails the test for a "." below.
    if (pieces.size() != 2 || pieces.first().isEmpty())
        return false;
    for (const QChar c : address) {
        if (c.isSpace())
            return false;
    }
    const QString& domain = pieces.last();
    return domain.contains(u'.') && !domain.startsWith(u'.') && !domain.endsWith(u'.');
}

QCoro::Task<std::optional<HTTPAnswer>> post(QUrl base, QString path, JSON body, QString clientVersion,
                                            std::shared_ptr<HTTPClient> http)
{
    // Building the address, sending and waiting all sit inside the try, so a throw from any of
    // them ends as no answer. The co_await has to stay in here as well, since a failure in flight
    // surfaces there.
    try {
        HTTPRequest request = jsonPostRequest(PelmarConfig::address(base, path), body,
                                              PelmarConfig::signInHeaders(clientVersion, AppLanguage::currentCode()));
        // Set before sending, because the bodies posted here hold codes, passwords or identity
        // tokens.
        request.secretBody = true;
        auto send = http->send(request);
        co_return co_await std::move(send);
    } catch (...) {
        // No answer at all: nothing to read, and nothing of the request to
        // report (its body holds the person's secrets).
    }
    co_return std::nullopt;
}

QString serverMessage(const QByteArray& body, const QString& fallback)
{
    // A body that is not JSON, such as a proxy's HTML page, leads to the fallback and not to an
    // error.
    const std::optional<JSON> json = JSON::tryParse(body);
    if (json) {
        if (std::optional<QString> message = JSONRead::text(*json, u"message"))
            return *message;
    }
    return fallback;
}

Outcome readAnswer(const std::optional<HTTPAnswer>& answer, const QString& fallback)
{
    if (!answer)
        return Outcome::failed(unreachable());
    // A 2xx answer without a readable token pair falls through and ends as failed, with the body's
    // own message if it has one.
    if (answer->isSuccess()) {
        if (const std::optional<JSON> json = JSON::tryParse(answer->body)) {
            if (std::optional<TokenPair> pair = TokenPair::fromJSON(*json))
                return Outcome::signedIn(*pair);
        }
    }
    const QString message = serverMessage(answer->body, fallback);
    return answer->status == 403 ? Outcome::refused(message) : Outcome::failed(message);
}

QCoro::Task<Sent> sendCode(QString email, QUrl base, QString clientVersion, std::shared_ptr<HTTPClient> http)
{
    auto task = post(base, codePath, JSON::object({{QStringLiteral("email"), cleanEmail(email)}}), clientVersion,
                     http);
    const std::optional<HTTPAnswer> answer = co_await std::move(task);
    if (!answer)
        co_return Sent::refused(unreachable());
    if (answer->isSuccess())
        co_return Sent::accepted();
    // Sent has no separate kind for a 403, so every status outside 2xx ends here and differs only
    // in its sentence.
    co_return Sent::refused(serverMessage(answer->body, didNotFinish()));
}

QCoro::Task<Outcome> verify(QString email, QString code, QUrl base, QString clientVersion,
                            std::shared_ptr<HTTPClient> http)
{
    // The address gets the same cleaning as in sendCode, so both requests name the same one.
    const JSON body = JSON::object({{QStringLiteral("email"), cleanEmail(email)}, {QStringLiteral("code"), cleanCode(code)}});
    auto task = post(base, verifyPath, body, clientVersion, http);
    const std::optional<HTTPAnswer> answer = co_await std::move(task);
    co_return readAnswer(answer, didNotFinish());
}

QCoro::Task<Outcome> signInWithPassword(QString email, QString password, QUrl base, QString clientVersion,
                                        std::shared_ptr<HTTPClient> http)
{
    // Only the address is cleaned; spaces and letter case may be part of the password.
    const JSON body = JSON::object({{QStringLiteral("email"), cleanEmail(email)}, {QStringLiteral("password"), password}});
    auto task = post(base, passwordPath, body, clientVersion, http);
    const std::optional<HTTPAnswer> answer = co_await std::move(task);
    co_return readAnswer(answer, didNotFinish());
}

} // namespace pelmar::EmailSignIn
