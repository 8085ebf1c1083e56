#pragma once

#include "core/feedback/FeedbackReport.h"

#include <QObject>

#include <optional>

namespace pelmar {

// Which feedback sheet the window shows: the feedback form or the issue
// report; none while neither is up.
class FeedbackSheets final : public QObject {
    Q_OBJECT

public:
    // The sheet's kind is the report's: "feedback" or "issue".
    using Kind = FeedbackReport::Kind;

    using QObject::QObject;

    const std::optional<Kind>& showing() const { return m_showing; }
    void setShowing(std::optional<Kind> kind)
    {
        if (m_showing == kind)
            return;
        m_showing = kind;
        Q_EMIT showingChanged();
    }

Q_SIGNALS:
    void showingChanged();

private:
    std::optional<Kind> m_showing;
};

} // namespace pelmar
