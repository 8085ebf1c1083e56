#pragma once

#include "core/common/AppLanguage.h"

#include <QString>

#include <optional>

namespace pelmar::test {

// Speaks a chosen language for the life of the guard, then restores the
// override that was set before.
class LanguageGuard {
public:
    explicit LanguageGuard(const QString& code = QStringLiteral("en")) : m_saved(AppLanguage::override())
    {
        AppLanguage::setOverride(code);
    }
    ~LanguageGuard() { AppLanguage::setOverride(m_saved); }
    LanguageGuard(const LanguageGuard&) = delete;
    LanguageGuard& operator=(const LanguageGuard&) = delete;

private:
    std::optional<QString> m_saved;
};

} // namespace pelmar::test
