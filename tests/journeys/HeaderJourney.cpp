#include "Journey.h"

#include "XSession.h"

#include "app/cards/ApprovalCardView.h"
#include "app/chat/ChatPane.h"
#include "app/chat/TranscriptView.h"
#include "app/kit/CardButton.h"
#include "app/kit/ChatHeader.h"
#include "core/store/CardAnswers.h"

#include "TranscriptWheel.h"

#include "support/EventLoop.h"

#include <QScrollBar>

#include <csignal>

namespace HeaderJourneys {

using namespace pelmar;
using namespace pelmar::journey;
using namespace std::chrono_literals;

class ChatHeaderBand : public Journey {
protected:
    ChatHeader& header()
    {
        ChatHeader* shown = chatPane() ? chatPane()->chatHeader() : nullptr;
        EXPECT_TRUE(shown) << "the chat has its header";
        return *shown;
    }
    // A spot of the band's empty part: left of the mark and the name.
    QPoint emptySpot() { return QPoint(header().width() / 8, header().height() / 3); }
};

// A tap on the header's empty part, a press and release within a few
// milliseconds as a touchpad makes them,
// leaves the window where it is: the pointer moving on afterwards, with
// no button held, moves nothing.
TEST_F(ChatHeaderBand, ATapLeavesTheWindowInPlace)
{
    openChat(QStringLiteral("bookkeeper"));
    const QPoint before = window().frameGeometry().topLeft();
    // The window manager answers the tap only after it is over, as a busy
    // one does.
    const pid_t manager = world().session->windowManager();
    ASSERT_GT(manager, 0);
    ASSERT_EQ(::kill(manager, SIGSTOP), 0);
    input.tap(header(), emptySpot());
    ::kill(manager, SIGCONT);
    test::waitUntil([] { return false; }, 300);
    // The pointer moves on over the screen, then clicks: a move the window
    // manager still held would end there, with the window under it.
    const QPoint spot = header().mapToGlobal(emptySpot());
    for (const QPoint step : {QPoint(40, 30), QPoint(140, 90), QPoint(220, 160)})
        input.moveTo(window(), window().mapFromGlobal(spot + step));
    input.click();
    test::waitUntil([] { return false; }, 300);
    EXPECT_EQ(window().frameGeometry().topLeft(), before) << "the window followed the pointer after a tap";
}

// A drag on the header's empty part moves the window with the pointer.
TEST_F(ChatHeaderBand, ADragMovesTheWindow)
{
    openChat(QStringLiteral("bookkeeper"));
    const QPoint before = window().frameGeometry().topLeft();
    const QPoint from = header().mapToGlobal(emptySpot());
    // Now and then a busy window manager lets a drag go by: as a person
    // would, the drag is tried again when nothing moved.
    for (int attempt = 0; attempt < 3 && window().frameGeometry().topLeft() == before; ++attempt) {
        input.drag(from, from + QPoint(90, 50));
        test::waitUntil([&] { return window().frameGeometry().topLeft() != before; }, 1000);
    }
    // The move begins once the pointer is past the drag distance and the
    // window manager has taken it over: the window trails the pointer by
    // the way travelled until then.
    auto moved = [&] { return window().frameGeometry().topLeft() - before; };
    EXPECT_TRUE(waitFor(
        [&] { return moved().x() > 45 && moved().x() <= 90 && moved().y() > 25 && moved().y() <= 50; },
        "the window moved with the drag"))
        << "moved by (" << moved().x() << ", " << moved().y() << ")";
}

// The band floats over the transcript: a card's button scrolled under it
// takes a click there.
TEST_F(ChatHeaderBand, AClickReachesACardButtonUnderTheBand)
{
    const QString chat = QStringLiteral("cards");
    openChat(chat);
    TranscriptView* rows = transcript();
    ASSERT_TRUE(rows);
    const QString entry = QStringLiteral("x9");
    // Wheel the approval card's "Allow once" into the lower half of the
    // band, where it shows through the fade.
    auto allow = [&]() -> CardButton* {
        auto* card = rows->rowWidget(entry) ? rows->rowWidget(entry)->findChild<ApprovalCardView*>() : nullptr;
        return card && card->isVisible() && card->allowOnce()->isVisible() ? card->allowOnce() : nullptr;
    };
    const int band = header().height();
    auto buttonHeight = [&]() -> std::optional<int> {
        if (CardButton* button = allow())
            return header().mapFromGlobal(button->mapToGlobal(button->rect().center())).y();
        // Until the card is built, its row's top: the button is lower.
        const std::optional<int> top = rowTopIn(*rows, header(), entry);
        return top ? std::optional<int>(*top + band) : std::nullopt;
    };
    ASSERT_TRUE(wheelUntil(input, *rows, header(), buttonHeight, band / 2, band - 8))
        << "the card's button never came under the band";
    auto place = [&]() -> std::optional<QPoint> {
        CardButton* button = allow();
        return button ? std::optional<QPoint>(header().mapFromGlobal(button->mapToGlobal(button->rect().center())))
                      : std::nullopt;
    };
    const std::optional<QPoint> spot = place();
    ASSERT_TRUE(spot);
    const QWidget* own = header().childAt(*spot);
    ASSERT_TRUE(own != header().avatarButton() && own != header().nameButton() && own != header().callButton())
        << "the spot is one of the band's own controls";
    ASSERT_FALSE(cards().answeredApproval(entry));
    input.click(header(), *spot);
    EXPECT_TRUE(advanceUntil([&] { return cards().answeredApproval(entry).has_value(); }, "the approval answered",
                             5s));
    EXPECT_EQ(cards().answeredApproval(entry).value_or(QString()), u"approved");
}

} // namespace HeaderJourneys
