#include "core/base/Error.h"

namespace pelmar {

Error::Error(QString message) : m_message(std::move(message)) {}

Error::~Error() = default;

const char* Error::what() const noexcept
{
    if (m_utf8.isEmpty())
        m_utf8 = description().toUtf8();
    return m_utf8.constData();
}

CancelledError::CancelledError() : Error(QStringLiteral("The operation was cancelled.")) {}

std::optional<QString> describeFailure(const std::exception_ptr& failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const Error& error) {
        return error.description();
    } catch (const std::exception& error) {
        return QString::fromUtf8(error.what());
    } catch (...) {
    }
    return std::nullopt;
}

QString describeFailure(const std::exception& failure)
{
    if (const auto* known = dynamic_cast<const Error*>(&failure))
        return known->description();
    return QString::fromUtf8(failure.what());
}

TimeoutError::TimeoutError() : Error(QStringLiteral("The operation timed out.")) {}

} // namespace pelmar
