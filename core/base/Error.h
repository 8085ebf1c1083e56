#pragma once

#include <QString>

#include <exception>
#include <optional>

namespace pelmar {

// The base of every failure the system throws. `description()` is the text a
// person may see; `what()` is the same text in UTF-8 for logs and debuggers.
class Error : public std::exception {
public:
    explicit Error(QString message = {});
    ~Error() override;

    virtual QString description() const { return m_message; }
    const char* what() const noexcept override;

protected:
    QString m_message;

private:
    mutable QByteArray m_utf8;
};

// Thrown into an awaiting coroutine whose CancelToken was cancelled.
class CancelledError : public Error {
public:
    CancelledError();
};

// Thrown by an await that ran out of time.
class TimeoutError : public Error {
public:
    TimeoutError();
};

// The words of a caught failure: an Error's description, a standard
// exception's what(); none for anything else.
std::optional<QString> describeFailure(const std::exception_ptr& failure);
// The words of a caught exception: an Error's description, else what().
QString describeFailure(const std::exception& failure);

} // namespace pelmar
