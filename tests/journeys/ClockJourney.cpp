#include "Journey.h"

#include "app/chat/TranscriptView.h"
#include "app/sidebar/AgentList.h"
#include "core/account/TimeZoneChoices.h"
#include "core/common/DateWording.h"
#include "core/routines/RoutineWords.h"
#include "core/transcript/ChatRow.h"

#include <QLocale>
#include <QRegularExpression>

namespace ClockJourneys {

using namespace pelmar;
using namespace pelmar::journey;

// The clock the machine's locale keeps: en_US's 12 hours with its locale
// data's narrow space ("3:05\u202FPM"), en_GB's and the C locale's 24
// hours ("15:05").
bool localeClock(const QString& text)
{
    const bool twelve = QLocale::system().name() == u"en_US";
    static const QRegularExpression twelveHour(QStringLiteral("(^|\\s)\\d{1,2}:\\d\\d\u202F[AP]M$"));
    static const QRegularExpression twentyFour(QStringLiteral(R"((^|\s)\d\d:\d\d$)"));
    return (twelve ? twelveHour : twentyFour).match(text).hasMatch();
}

// The window speaks English; CTest runs this journey under en_US, en_GB and
// C.UTF-8. The sidebar's row and the chat's day stamps keep the machine's
// clock; a routine's schedule and a zone's time in the settings keep the
// fixed English one.
TEST_F(Journey, StampsKeepTheLocalesClockInEveryLocale)
{
    SCOPED_TRACE(QLocale::system().name().toStdString());
    const QString chat = QStringLiteral("pelmar");
    openChat(chat);
    const std::optional<QString> sidebar = sidebarList().face(chat).stamp;
    ASSERT_TRUE(sidebar) << "no time in the sidebar's row";
    EXPECT_TRUE(localeClock(*sidebar)) << sidebar->toStdString() << ": the demo's chat is today's";

    TranscriptView* view = transcript();
    ASSERT_TRUE(view);
    QStringList stamps;
    for (const ChatRow& row : view->rows()) {
        if (row.is<ChatRow::Stamp>()) {
            if (const RowLayout* layout = view->rowLayout(row.id()))
                stamps.append(layout->accessibleText());
        }
    }
    ASSERT_FALSE(stamps.isEmpty()) << "no day stamp";
    for (const QString& stamp : stamps)
        EXPECT_TRUE(localeClock(stamp)) << stamp.toStdString();

    EXPECT_EQ(RoutineWords::summary(QStringLiteral("0 9-17 * * 1-5")),
              QStringLiteral("Every hour on weekdays, 9:00 AM – 5:00 PM"));
    const QDateTime at = QDateTime::fromString(QStringLiteral("2025-03-05T23:35:00Z"), Qt::ISODate);
    EXPECT_EQ(TimeZoneChoices::clockTime(QStringLiteral("UTC"), at, formattingLocale()), QStringLiteral("11:35 PM"));
}

} // namespace ClockJourneys
