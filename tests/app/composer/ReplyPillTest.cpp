/*
 * Checks the reply pill as a widget: its fixed height, how it shortens the quoted line, where its
 * cancel button sits, which clicks cancel and what it tells a screen reader. Tests get their pill
 * from make(), whose callback raises the fixture's cancel count, so a click is judged by how far
 * that count moved. googletest builds a new fixture for each test, so the count starts at zero.
 */
#include "app/composer/private/ReplyPill.h"
#include "app/shell/AppContext.h"
#include "app/ui/Theme.h"

#include "app/AppHarness.h"

#include <QTest>

#include <gtest/gtest.h>

namespace ReplyPillTests {

using namespace pelmar;

struct ReplyPillFixture : ::testing::Test {
    test::AppHarness app{false};
    int cancels = 0;

    // The callback keeps a pointer to this fixture, so a pill must not outlive it. The pill has no
    // layout around it, so its height is taken from its own size hint.
    std::unique_ptr<ReplyPill> make(const QString& line, int width = 400)
    {
        auto pill = std::make_unique<ReplyPill>(app.context->theme(), ChatControl::Reply{"m1", line, "Reply…"},
                                                [this] { ++cancels; });
        pill->resize(width, pill->sizeHint().height());
        pill->show();
        return pill;
    }
    const Look& look() const { return app.context->theme().look(); }
};

TEST_F(ReplyPillFixture, ALongLineStaysOnOneLineAndEndsInAnEllipsis)
{
    // Sixty times five characters less the trailing space makes 299 characters, far more than 400
    // pixels can hold.
    const QString line = QString("word ").repeated(60).trimmed();
    auto pill = make(line);
    EXPECT_EQ(pill->height(), look().px(36));
    EXPECT_TRUE(pill->shownLine().endsWith(u'…'));
    EXPECT_LT(pill->shownLine().size(), line.size());
    EXPECT_EQ(pill->cancelButton()->width(), look().px(28));
    // The accessible name carries the whole line although the drawn one is cut.
    EXPECT_EQ(pill->accessibleName(), "Replying to " + line);
    EXPECT_EQ(pill->cancelButton()->accessibleName(), "Cancel reply");
    EXPECT_EQ(pill->cancelButton()->toolTip(), "Cancel reply");
}

TEST_F(ReplyPillFixture, AnEmptyLineStillMakesTheWholePill)
{
    auto pill = make(QString());
    EXPECT_EQ(pill->height(), look().px(36));
    EXPECT_EQ(pill->shownLine(), QString());
    // The cancel button sits at the trailing end, 4 pt in.
    EXPECT_EQ(pill->cancelButton()->geometry().right() + 1, pill->width() - look().px(4));
    EXPECT_EQ(pill->minimumSizeHint().height(), look().px(36));
}

TEST_F(ReplyPillFixture, OnlyTheCircleCancels)
{
    auto pill = make("Hello there");
    QAbstractButton* cancel = pill->cancelButton();
    // The corner of the 28 pt frame lies outside the circle.
    QTest::mouseClick(cancel, Qt::LeftButton, {}, QPoint(1, 1));
    EXPECT_EQ(cancels, 0);
    // The text of the pill takes no click.
    QTest::mouseClick(pill.get(), Qt::LeftButton, {}, QPoint(pill->width() / 2, pill->height() / 2));
    EXPECT_EQ(cancels, 0);
    QTest::mouseClick(cancel, Qt::LeftButton, {}, cancel->rect().center());
    EXPECT_EQ(cancels, 1);
    // Anywhere inside the circle, near its edge too.
    QTest::mouseClick(cancel, Qt::LeftButton, {}, QPoint(cancel->width() / 2, 2));
    EXPECT_EQ(cancels, 2);
}

TEST_F(ReplyPillFixture, ANewTargetRenamesThePill)
{
    auto pill = make("first");
    // The pill is changed in place, so the name built for "first" has to be replaced as well.
    pill->setReply({"m2", "second", "Reply…"});
    EXPECT_EQ(pill->reply().id, "m2");
    EXPECT_EQ(pill->accessibleName(), "Replying to second");
}

} // namespace ReplyPillTests
