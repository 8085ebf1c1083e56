#include "Journey.h"

#include "app/chat/TranscriptView.h"
#include "app/sidebar/AgentList.h"
#include "core/transcript/ChatRow.h"

#include <QRegularExpression>

namespace ClockJourneys {

using namespace pelmar;
using namespace pelmar::journey;

// Whether a time of day shows a day period ("10:13 PM") rather than a
// 24-hour clock ("22:13").
bool hasDayPeriod(const QString& text)
{
    static const QRegularExpression period(QStringLiteral(R"(\d:\d\d\s*\S*[AaPp]\.?[Mm])"));
    return period.match(text).hasMatch();
}

// The sidebar's time of a chat's last activity and the chat's day stamps
// tell the time on one clock, the locale's, whatever that is here.
TEST_F(Journey, TheSidebarAndTheDayStampsKeepOneClock)
{
    const QString chat = QStringLiteral("pelmar");
    openChat(chat);
    const std::optional<QString> sidebar = sidebarList().face(chat).stamp;
    ASSERT_TRUE(sidebar) << "no time in the sidebar's row";
    ASSERT_TRUE(sidebar->contains(u':')) << sidebar->toStdString() << ": the demo's chat is today's";

    TranscriptView* view = transcript();
    ASSERT_TRUE(view);
    QString stamp;
    for (const ChatRow& row : view->rows()) {
        if (row.is<ChatRow::Stamp>()) {
            if (const RowLayout* layout = view->rowLayout(row.id()))
                stamp = layout->accessibleText();
        }
    }
    ASSERT_TRUE(stamp.contains(u':')) << "no day stamp with a time: " << stamp.toStdString();
    EXPECT_EQ(hasDayPeriod(*sidebar), hasDayPeriod(stamp))
        << "sidebar " << sidebar->toStdString() << ", day stamp " << stamp.toStdString();
}

} // namespace ClockJourneys
