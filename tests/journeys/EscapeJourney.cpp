#include "Journey.h"

#include "app/chat/TranscriptView.h"
#include "app/composer/MessageField.h"
#include "app/network/OrgChartView.h"
#include "app/shell/MainScreen.h"
#include "app/state/Viewers.h"
#include "app/state/WindowState.h"

#include <QApplication>

namespace EscapeJourneys {

using namespace pelmar;
using namespace pelmar::journey;
using namespace std::chrono_literals;

bool holdsTheKeyboard(const QWidget* widget)
{
    const QWidget* focus = QApplication::focusWidget();
    return widget && focus && (focus == widget || widget->isAncestorOf(focus));
}

// A file opened from its card in a chat takes the keyboard, and Escape
// closes it, giving the chat back.
struct FileCase {
    const char* chat;
    const char* entry;
};

class EscapeOverAFile : public Journey, public ::testing::WithParamInterface<FileCase> {};

TEST_P(EscapeOverAFile, ClosesTheViewer)
{
    // Pelmar's chat is open at the start; the others open from the sidebar.
    if (shownChat() != QString::fromLatin1(GetParam().chat))
        openChat(QString::fromLatin1(GetParam().chat));
    TranscriptView* view = transcript();
    ASSERT_TRUE(view);
    const std::optional<QRectF> row = view->rowRect(QString::fromLatin1(GetParam().entry));
    ASSERT_TRUE(row && QRectF(view->viewport()->rect()).contains(row->center())) << "the file's card in view";
    input.click(*view->viewport(), QPoint(int(row->left()) + 60, int(row->center().y())));

    const Viewers& viewers = context().viewers();
    QWidget* layer = screen().layer(MainScreen::Layer::viewer);
    ASSERT_TRUE(waitFor([&] { return viewers.shown() && layer->isVisible(); }, "the viewer open"));
    EXPECT_TRUE(advanceUntil([&] { return holdsTheKeyboard(layer); }, "the viewer holding the keyboard", 1s, 20ms));

    input.chord({"Escape"});
    EXPECT_TRUE(waitFor([&] { return !viewers.shown() && !layer->isVisible(); }, "the viewer closed"));
    EXPECT_EQ(shownChat(), QString::fromLatin1(GetParam().chat));
}

INSTANTIATE_TEST_SUITE_P(DocumentAndPDF, EscapeOverAFile,
                         ::testing::Values(FileCase{"pelmar", "m1f"}, FileCase{"cards", "x13"}),
                         [](const ::testing::TestParamInfo<FileCase>& info) { return std::string(info.param.chat); });

// "/org" in the composer opens the org chart, which takes the keyboard;
// Escape closes it and the chat comes back.
TEST_F(Journey, EscapeClosesTheOrgChartOpenedFromSlashOrg)
{
    // Pelmar's chat is open at the start, its composer holding the keys.
    ASSERT_EQ(shownChat(), u"pelmar");
    ASSERT_TRUE(waitFor([this] { return composerField()->hasFocus(); }, "the composer focused"));
    input.type(QStringLiteral("/org"));
    advance(100ms);
    input.chord({"Return"});
    WindowState& state = context().window();
    ASSERT_TRUE(waitFor([&] { return state.orgChart() && screen().findChild<OrgChartView*>(); }, "the org chart open"));
    OrgChartView* chart = screen().findChild<OrgChartView*>();
    EXPECT_TRUE(advanceUntil([&] { return holdsTheKeyboard(chart); }, "the chart holding the keyboard", 1s, 20ms));

    input.chord({"Escape"});
    EXPECT_TRUE(waitFor([&] { return !state.orgChart(); }, "the org chart closed"));
    EXPECT_TRUE(waitFor([&] { return shownChat() == u"pelmar"; }, "the chat back"));
}

} // namespace EscapeJourneys
