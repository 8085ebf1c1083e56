#pragma once

#include "core/base/Error.h"

namespace pelmar {

// A failure of local execution. Its message is the exact text the gateway
// receives in a throw message or a file error, so it is never reworded on
// the way out.
class LocalHandsError : public Error {
public:
    explicit LocalHandsError(QString message) : Error(std::move(message)) {}

    QString message() const { return m_message; }
};

} // namespace pelmar
