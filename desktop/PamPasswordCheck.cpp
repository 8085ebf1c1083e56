#include "desktop/PamPasswordCheck.h"

#include <QFuture>
#include <QPromise>
#include <QThreadPool>

#include <QCoroFuture>

#include <security/pam_appl.h>

#include <cstdlib>
#include <cstring>

#ifndef PELMAR_PAM_SERVICE
#define PELMAR_PAM_SERVICE "pelmar"
#endif

namespace pelmar::PamPasswordCheck {

namespace {

// Answers the stack's prompts: the password to a hidden prompt, nothing to
// anything else (a user name is never asked: the check names the user).
int converse(int count, const struct pam_message** messages, struct pam_response** responses, void* data)
{
    if (count <= 0 || count > PAM_MAX_NUM_MSG)
        return PAM_CONV_ERR;
    auto* answers = static_cast<pam_response*>(std::calloc(size_t(count), sizeof(pam_response)));
    if (!answers)
        return PAM_BUF_ERR;
    const auto* password = static_cast<const QByteArray*>(data);
    for (int i = 0; i < count; ++i) {
        switch (messages[i]->msg_style) {
        case PAM_PROMPT_ECHO_OFF:
            // PAM takes this copy and frees it.
            answers[i].resp = strndup(password->constData(), size_t(password->size()));
            if (!answers[i].resp) {
                for (int j = 0; j < i; ++j) {
                    if (answers[j].resp) {
                        explicit_bzero(answers[j].resp, std::strlen(answers[j].resp));
                        std::free(answers[j].resp);
                    }
                }
                std::free(answers);
                return PAM_BUF_ERR;
            }
            break;
        case PAM_PROMPT_ECHO_ON:
            // A visible prompt asks for something other than the password.
            for (int j = 0; j < i; ++j) {
                if (answers[j].resp) {
                    explicit_bzero(answers[j].resp, std::strlen(answers[j].resp));
                    std::free(answers[j].resp);
                }
            }
            std::free(answers);
            return PAM_CONV_ERR;
        default: // PAM_ERROR_MSG, PAM_TEXT_INFO: nothing to answer
            break;
        }
    }
    *responses = answers;
    return PAM_SUCCESS;
}

} // namespace

QString defaultService()
{
    return QStringLiteral(PELMAR_PAM_SERVICE);
}

void wipe(QByteArray& secret)
{
    if (!secret.isEmpty())
        explicit_bzero(secret.data(), size_t(secret.size()));
    secret.clear();
}

Result verify(const Setup& setup, const QString& user, QByteArray& password)
{
    struct Wipe {
        QByteArray& secret;
        ~Wipe() { wipe(secret); }
    } wiped{password};
    if (setup.service.isEmpty() || user.isEmpty() || password.contains('\0'))
        return password.contains('\0') ? Result::Refused : Result::Unavailable;

    const QByteArray service = setup.service.toUtf8();
    const QByteArray name = user.toLocal8Bit();
    const QByteArray folder = setup.configDir ? setup.configDir->toLocal8Bit() : QByteArray();
    const pam_conv conversation{&converse, &password};
    pam_handle_t* handle = nullptr;
    int status = pam_start_confdir(service.constData(), name.constData(), &conversation,
                                   setup.configDir ? folder.constData() : nullptr, &handle);
    if (status != PAM_SUCCESS || !handle) {
        if (handle)
            pam_end(handle, status);
        return Result::Unavailable;
    }
    status = pam_authenticate(handle, PAM_SILENT | PAM_DISALLOW_NULL_AUTHTOK);
    if (status == PAM_SUCCESS)
        status = pam_acct_mgmt(handle, PAM_SILENT | PAM_DISALLOW_NULL_AUTHTOK);
    pam_end(handle, status);
    switch (status) {
    case PAM_SUCCESS:
        return Result::Passed;
    case PAM_AUTH_ERR:
    case PAM_USER_UNKNOWN:
    case PAM_PERM_DENIED:
    case PAM_MAXTRIES:
    case PAM_ACCT_EXPIRED:
    case PAM_NEW_AUTHTOK_REQD:
    case PAM_CRED_INSUFFICIENT:
        return Result::Refused;
    default:
        return Result::Unavailable;
    }
}

QCoro::Task<Result> verifyOnWorker(Setup setup, QString user, QByteArray password)
{
    auto promise = std::make_shared<QPromise<Result>>();
    QFuture<Result> future = promise->future();
    promise->start();
    // One holder of the bytes, so the wipe reaches the only copy: the task
    // may be copied on its way to the pool, a shared pointer to the
    // password is copied with it, never the bytes.
    auto secret = std::make_shared<QByteArray>(std::move(password));
    QThreadPool::globalInstance()->start([promise, setup = std::move(setup), user = std::move(user), secret] {
        promise->addResult(verify(setup, user, *secret));
        promise->finish();
    });
    auto result = co_await future;
    co_return result;
}

} // namespace pelmar::PamPasswordCheck
