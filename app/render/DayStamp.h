#pragma once

#include "app/render/TranscriptRow.h"

namespace pelmar {

// The centred date and time where a new stretch of the chat begins:
// "Today 9:41 AM", "Yesterday …", the weekday and date this year, with the
// year before.
class DayStamp final : public RowKind {
public:
    std::unique_ptr<RowLayout> layout(const RowInput& input) const override;
    qreal estimate(const RowInput& input) const override;
    double guessPt(const ChatRow& row, double widthPt) const override;
    // The stamp's words for `date` seen from `now`, in the user's calendar
    // and locale.
    static QString words(const QDateTime& date, const QDateTime& now);
};

// The thin blue line with "New" where the unread messages begin.
class UnreadDivider final : public RowKind {
public:
    std::unique_ptr<RowLayout> layout(const RowInput& input) const override;
    qreal estimate(const RowInput& input) const override;
    double guessPt(const ChatRow& row, double widthPt) const override;
};

} // namespace pelmar
