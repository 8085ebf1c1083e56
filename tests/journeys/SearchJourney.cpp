#include "Journey.h"

#include "app/search/private/ResultList.h"
#include "app/search/SearchPanel.h"
#include "app/shell/MainScreen.h"
#include "app/state/SearchState.h"

#include <QLineEdit>

namespace SearchJourneys {

using namespace pelmar;
using namespace pelmar::journey;
using namespace std::chrono_literals;

// A word the demo's chats hold in bold finds those messages, and their
// rows read as plain words: no Markdown marks, whole or cut in half by
// the snippet's edges.
TEST_F(Journey, MessageRowsShowTheirWordsWithoutMarkdownMarks)
{
    SearchState& search = context().search();
    input.chord({"Control_L", "k"});
    ASSERT_TRUE(waitFor([&] { return search.isOpen(); }, "the palette open"));
    auto* layer = qobject_cast<SearchLayer*>(screen().layer(MainScreen::Layer::search));
    ASSERT_TRUE(layer);
    SearchPanel* panel = nullptr;
    ASSERT_TRUE(advanceUntil([&] { return (panel = layer->panel()) && panel->isVisible() && panel->field()->hasFocus(); },
                             "the palette's field focused", 2s, 20ms));

    input.type(QStringLiteral("thursday"));
    const auto messageRows = [&] {
        QList<int> rows;
        const QList<Jump::Row>& listed = panel->listing().rows;
        for (int i = 0; i < listed.size(); ++i) {
            if (listed.at(i).asMessage())
                rows.append(i);
        }
        return rows;
    };
    ASSERT_TRUE(advanceUntil([&] { return !messageRows().isEmpty(); }, "message rows", 5s, 50ms));

    ResultList* results = panel->results();
    for (const int row : messageRows()) {
        const QString shown = results->delegate().layoutFor(row, results->viewport()->width()).title();
        SCOPED_TRACE(shown.toStdString());
        EXPECT_TRUE(shown.contains(QStringLiteral("Thursday"), Qt::CaseInsensitive));
        for (const char* mark : {"**", "__", "`", "~~"})
            EXPECT_FALSE(shown.contains(QLatin1String(mark))) << mark;
    }
}

} // namespace SearchJourneys
