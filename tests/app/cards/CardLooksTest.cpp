#include "app/chat/ChatPane.h"
#include "app/chat/TranscriptView.h"
#include "app/kit/Card.h"
#include "app/shell/AppContext.h"
#include "app/shell/ChatParts.h"
#include "app/shell/RowKinds.h"
#include "app/state/WindowState.h"
#include "app/ui/Theme.h"

#include "app/AppHarness.h"

#include <QHash>
#include <QImage>
#include <QSet>
#include <QStringList>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace CardLooksTests {

using namespace pelmar;

// The demo's card gallery in a chat pane, walked from its top.
struct GalleryFixture : ::testing::Test {
    test::AppHarness app;

    void SetUp() override
    {
        app.start();
        // Still, so that a pulsing mark shows the same in both panes.
        app.context->theme().setReduceMotion(true);
        app.context->window().select(QStringLiteral("cards"), app.store());
        test::drainEvents();
    }

    void setDark(bool dark)
    {
        app.settings.setValue(Theme::themeKey, dark ? QStringLiteral("dark") : QStringLiteral("light"));
        app.context->theme().applyTheme();
        test::drainEvents();
    }

    std::unique_ptr<ChatPane> openGallery()
    {
        auto pane = std::make_unique<ChatPane>(chatPaneParts(*app.context), standardRows(), QStringLiteral("cards"),
                                               false);
        pane->resize(800, 700);
        pane->show();
        test::drainEvents();
        return pane;
    }
    static void scrollTo(ChatPane& pane, double top)
    {
        TranscriptView& rows = *pane.transcript();
        rows.scrollByUser(top - rows.scrollTop());
        rows.settle();
        test::drainEvents();
    }
    // The scroll tops that show every row once, top to bottom.
    static QList<double> stops(ChatPane& pane)
    {
        TranscriptView& rows = *pane.transcript();
        const double step = rows.viewport()->height() * 0.6;
        QList<double> tops;
        scrollTo(pane, 0);
        for (double top = rows.scrollTop();; top += step) {
            scrollTo(pane, top);
            if (!tops.isEmpty() && rows.scrollTop() <= tops.last())
                break;
            tops.append(rows.scrollTop());
        }
        return tops;
    }
    // Scrolls `pane` until the row stands where it stands in `model`.
    static void alignRow(ChatPane& pane, const ChatPane& model, const QString& rowId)
    {
        scrollTo(pane, model.transcript()->scrollTop());
        for (int i = 0; i < 4; ++i) {
            const std::optional<QRectF> want = model.transcript()->rowRect(rowId);
            const std::optional<QRectF> have = pane.transcript()->rowRect(rowId);
            if (!want || !have || std::abs(have->top() - want->top()) < 0.5)
                return;
            scrollTo(pane, pane.transcript()->scrollTop() + have->top() - want->top());
        }
    }
    // The cards the chat shows now, by row.
    static QHash<QString, Card*> cardsShown(const ChatPane& pane)
    {
        QHash<QString, Card*> cards;
        for (const ChatRow& row : pane.transcript()->rows()) {
            QWidget* widget = pane.transcript()->rowWidget(row.id());
            auto* card = qobject_cast<Card*>(widget);
            if (!card && widget)
                card = widget->findChild<Card*>();
            if (card && card->isVisible())
                cards.insert(row.id(), card);
        }
        return cards;
    }
};

// Every card of the gallery, made in one look and shown across a change to
// the other, paints as the same card made in the new look, both ways.
TEST_F(GalleryFixture, EveryCardPaintsInTheLookItIsShownIn)
{
    for (const bool dark : {true, false}) {
        setDark(!dark);
        auto before = openGallery();
        const QList<double> tops = stops(*before);
        ASSERT_GT(tops.size(), 2);
        QSet<QString> seen;
        QSet<QString> compared;
        for (const double top : tops) {
            setDark(!dark);
            scrollTo(*before, top);
            setDark(dark);
            auto after = openGallery();
            scrollTo(*after, top);
            const QHash<QString, Card*> old = cardsShown(*before);
            for (auto it = old.cbegin(); it != old.cend(); ++it) {
                seen.insert(it.key());
                alignRow(*after, *before, it.key());
                Card* fresh = cardsShown(*after).value(it.key());
                if (!fresh || fresh->size() != it.value()->size())
                    continue;
                compared.insert(it.key());
                EXPECT_EQ(it.value()->grab().toImage(), fresh->grab().toImage())
                    << "row " << it.key().toStdString()
                    << (dark ? ", made light, shown dark" : ", made dark, shown light");
            }
        }
        // Every card of the gallery: the plan, the questions, the drafts,
        // the connectors, the approval, the secret, the hand-off, the cloud
        // agent, the products, the purchases and the travellers' form.
        EXPECT_EQ(compared, seen);
        EXPECT_GE(compared.size(), 15) << QStringList(compared.cbegin(), compared.cend()).join(u',').toStdString();
    }
}

} // namespace CardLooksTests
