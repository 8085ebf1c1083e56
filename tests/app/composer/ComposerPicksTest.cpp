#include "app/AppHarness.h"
#include "app/composer/ComposerPicks.h"
#include "app/composer/PickList.h"
#include "app/state/PluginsState.h"
#include "app/state/SearchState.h"
#include "app/state/SettingsState.h"
#include "app/ui/Theme.h"
#include "core/agents/Agent.h"
#include "core/agents/EmojiCatalog.h"
#include "core/store/AppStore.h"

#include <QAccessible>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace ComposerPicksTests {

using namespace pelmar;
using Kind = PickRequest::Kind;

namespace {

PickRequest request(Kind kind, qsizetype at, const QString& query)
{
    return PickRequest{kind, query, PickRange{at, query.size() + 1}, QRectF(10, 10, 8, 16)};
}

// What a choice asked of the field and the palette.
struct Recorder {
    QList<std::pair<ComposerChip::Node, PickRange>> chips;
    QList<std::pair<QString, PickRange>> texts;
    QStringList commands;
    PickTarget target()
    {
        return PickTarget{[this](const ComposerChip::Node& n, PickRange r) { chips.append({n, r}); },
                          [this](const QString& t, PickRange r) { texts.append({t, r}); },
                          [this](const QString& id) { commands.append(id); }};
    }
};

class ComposerPicksTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        h.start();
        for (const Agent& agent : h.store().agents()) {
            if (!agent.isGroup && chat.isEmpty())
                chat = agent.id;
        }
        ASSERT_FALSE(chat.isEmpty());
    }

    test::AppHarness h;
    QString chat;
};

} // namespace

TEST_F(ComposerPicksTest, ADismissedTriggerStaysClosedUntilItIsGone)
{
    ComposerPicks picks(h.store(), h.settings);
    picks.update(request(Kind::Mention, 0, "a"));
    ASSERT_TRUE(picks.request());
    Recorder recorder;
    EXPECT_TRUE(picks.handleListKey(ListKey::Close, chat, recorder.target()));
    EXPECT_FALSE(picks.request());
    EXPECT_EQ(picks.dismissedAt(), 0);
    picks.update(request(Kind::Mention, 0, "ab"));
    EXPECT_FALSE(picks.request());
    picks.update(std::nullopt);
    picks.update(request(Kind::Mention, 0, ""));
    EXPECT_TRUE(picks.request());
    // A trigger elsewhere opens at once and forgets the dismissal.
    picks.dismiss();
    picks.update(request(Kind::Mention, 4, "x"));
    EXPECT_TRUE(picks.request());
    EXPECT_FALSE(picks.dismissedAt());
}

TEST_F(ComposerPicksTest, SelectionMovesWrapsAndResets)
{
    ComposerPicks picks(h.store(), h.settings);
    Recorder recorder;
    picks.setSkills({{"s1", "zz one", {}, {}, {}, {}}, {"s2", "zz two", {}, {}, {}, {}}, {"s3", "zz three", {}, {}, "i3", "https://x.test/i.png"}});
    picks.update(request(Kind::Slash, 0, "zz"));
    ASSERT_EQ(picks.rows(chat).size(), 3);
    EXPECT_TRUE(picks.handleListKey(ListKey::Up, chat, recorder.target()));
    EXPECT_EQ(picks.selected(), 2);
    EXPECT_TRUE(picks.handleListKey(ListKey::Down, chat, recorder.target()));
    EXPECT_EQ(picks.selected(), 0);

    // Only the anchor moved: the selection stays; the query changed: back to 0.
    picks.setSelected(1);
    PickRequest moved = request(Kind::Slash, 0, "zz");
    moved.anchor = QRectF(40, 10, 8, 16);
    picks.update(moved);
    EXPECT_EQ(picks.selected(), 1);
    picks.update(request(Kind::Slash, 0, "z"));
    EXPECT_EQ(picks.selected(), 0);

    // Five of three: nothing highlighted, choose takes the third, the
    // arrows wrap from there.
    picks.update(request(Kind::Slash, 0, "zz"));
    picks.setSelected(5);
    EXPECT_TRUE(picks.handleListKey(ListKey::Choose, chat, recorder.target()));
    ASSERT_EQ(recorder.chips.size(), 1);
    EXPECT_EQ(recorder.chips.first().first,
              (ComposerChip::Node{ComposerChip::Workflow{"s3", "zz three", "i3", "https://x.test/i.png"}}));
    EXPECT_EQ(recorder.chips.first().second, (PickRange{0, 3}));
    picks.setSelected(5);
    picks.handleListKey(ListKey::Down, chat, recorder.target());
    EXPECT_EQ(picks.selected(), 0);
    picks.setSelected(5);
    picks.handleListKey(ListKey::Up, chat, recorder.target());
    EXPECT_EQ(picks.selected(), 1);

    // An action: the trigger and its query go, then the palette runs it.
    picks.update(request(Kind::Slash, 4, "dark"));
    EXPECT_TRUE(picks.handleListKey(ListKey::Choose, chat, recorder.target()));
    EXPECT_EQ(recorder.texts, (QList<std::pair<QString, PickRange>>{{"", PickRange{4, 5}}}));
    EXPECT_EQ(recorder.commands, QStringList{"theme:dark"});
}

TEST_F(ComposerPicksTest, KeysOnEmptyLists)
{
    ComposerPicks picks(h.store(), h.settings);
    Recorder recorder;
    EXPECT_FALSE(picks.handleListKey(ListKey::Close, chat, recorder.target()));

    // Only the empty text: Escape closes it, Return goes on to send.
    picks.update(request(Kind::Slash, 0, "zzzz"));
    EXPECT_TRUE(picks.rows(chat).isEmpty());
    EXPECT_EQ(picks.emptyText(chat), "No matches for \"zzzz\"");
    EXPECT_FALSE(picks.handleListKey(ListKey::Choose, chat, recorder.target()));
    EXPECT_FALSE(picks.handleListKey(ListKey::Down, chat, recorder.target()));
    EXPECT_TRUE(picks.handleListKey(ListKey::Close, chat, recorder.target()));

    // A "#" list that matches nothing shows nothing and takes no key.
    picks.update(request(Kind::Pull, 8, "999"));
    EXPECT_FALSE(picks.emptyText(chat));
    EXPECT_FALSE(picks.handleListKey(ListKey::Close, chat, recorder.target()));
    EXPECT_TRUE(recorder.texts.isEmpty());
}

TEST_F(ComposerPicksTest, ChoosingFillsTheFieldAndTheRecents)
{
    ComposerPicks picks(h.store(), h.settings);
    Recorder recorder;
    picks.update(request(Kind::Emoji, 3, "smi"));
    const QList<PickRow> rows = picks.rows(chat);
    ASSERT_FALSE(rows.isEmpty());
    const Emoji& emoji = std::get<Emoji>(rows.first().value);
    EXPECT_TRUE(picks.handleListKey(ListKey::Choose, chat, recorder.target()));
    EXPECT_EQ(recorder.texts.last(), (std::pair<QString, PickRange>{emoji.character + " ", PickRange{3, 4}}));
    EXPECT_EQ(h.settings.value(ComposerPicks::emojiRecentsKey).toStringList().value(0), emoji.id);

    picks.update(request(Kind::Mention, 0, ""));
    const QList<PickRow> mentions = picks.rows(chat);
    ASSERT_FALSE(mentions.isEmpty());
    const auto& row = std::get<ComposerLists::MentionRow>(mentions.first().value);
    picks.choose(mentions.first(), recorder.target());
    ASSERT_EQ(recorder.chips.size(), 1);
    EXPECT_EQ(recorder.chips.last().second, (PickRange{0, 1}));
    EXPECT_EQ(recorder.chips.last().first.token(), "@" + row.label);
    EXPECT_EQ(picks.mentionRecents().first(), row.key);
    EXPECT_EQ(mentions.first().id(), "m:" + row.key);

    // Limits: the 21st mention and the 51st emoji push the oldest out; a
    // new composer reads what the last one wrote.
    for (int i = 0; i < 21; ++i)
        picks.rememberMention("k" + QString::number(i));
    for (int i = 0; i < 51; ++i)
        picks.rememberEmoji("e" + QString::number(i));
    ComposerPicks next(h.store(), h.settings);
    EXPECT_EQ(next.mentionRecents().size(), 20);
    EXPECT_EQ(next.mentionRecents().first(), "k20");
    EXPECT_EQ(next.mentionRecents().last(), "k1");
    EXPECT_EQ(next.emojiRecents().size(), 50);
    EXPECT_EQ(next.emojiRecents().last(), "e1");

    // A recents key holding something else reads as none.
    h.settings.setValue(ComposerPicks::mentionRecentsKey, 7);
    h.settings.setValue(ComposerPicks::emojiRecentsKey, QVariantList{"a", 3});
    ComposerPicks odd(h.store(), h.settings);
    EXPECT_TRUE(odd.mentionRecents().isEmpty());
    EXPECT_TRUE(odd.emojiRecents().isEmpty());
}

TEST_F(ComposerPicksTest, SlashActionsRunThroughThePalette)
{
    ComposerPicks picks(h.store(), h.settings);
    // The new-chat composer offers no skills and none of the chat's actions.
    QStringList ids;
    for (const auto& action : picks.slashActions(ComposerPicks::newChatKey))
        ids.append(action.id);
    EXPECT_FALSE(ids.contains("info:members"));
    EXPECT_FALSE(ids.contains("org-chart"));

    SettingsState& settings = h.context->settingsState();
    h.context->search().runCommand("settings:usage", h.context->sidebar());
    EXPECT_TRUE(settings.isOpen());
    EXPECT_EQ(settings.page(), SettingsState::Page::usage);
    h.context->search().runCommand("theme:dark", h.context->sidebar());
    EXPECT_EQ(h.settings.value(Theme::themeKey).toString(), "dark");
}

TEST_F(ComposerPicksTest, PullRequestsAreReadOncePerTranscriptChange)
{
    ComposerPicks picks(h.store(), h.settings);
    picks.update(request(Kind::Pull, 0, ""));
    const QList<PickRow> before = picks.rows(chat);
    // Nothing changed: the same list without walking the transcript again.
    EXPECT_EQ(picks.rows(chat), before);
    // The store's announcement alone, nothing changed: its signals are its
    // own, so the test raises it through the meta-object.
    QMetaObject::invokeMethod(&h.store(), "transcriptChanged", Q_ARG(QString, chat));
    EXPECT_EQ(picks.rows(chat), before);
}

TEST_F(ComposerPicksTest, PickListShowsRowsScrollsAndReports)
{
    const Look look = h.context->theme().look();
    PickList list(look, &h.store());
    ComposerPicks picks(h.store(), h.settings);
    picks.update(request(Kind::Emoji, 0, ""));
    const QList<PickRow> emoji = picks.rows(chat);
    ASSERT_EQ(emoji.size(), 12);
    list.setContent(Kind::Emoji, emoji, std::nullopt, 0);
    EXPECT_EQ(list.width(), look.px(320));
    EXPECT_EQ(list.height(), look.px(260));
    EXPECT_EQ(list.accessibleName(), "Emoji");

    // Down to the last row scrolls it into view; back to the first, to the top.
    list.setSelected(11);
    EXPECT_GT(list.scrollOffset(), 0);
    EXPECT_LE(list.rowRect(11).bottom(), list.height());
    list.setSelected(0);
    EXPECT_EQ(list.scrollOffset(), 0);
    list.setSelected(40);
    EXPECT_EQ(list.scrollOffset(), 0);

    picks.update(request(Kind::Slash, 0, ""));
    list.setContent(Kind::Slash, picks.rows(chat), std::nullopt, 0);
    EXPECT_EQ(list.width(), look.px(360));
    EXPECT_LT(list.height(), look.px(320));
    list.show();
    QSignalSpy hovered(&list, &PickList::hovered);
    QSignalSpy chosen(&list, &PickList::chosen);
    const QPoint second = list.rowRect(1).center().toPoint();
    QTest::mouseMove(&list, second);
    EXPECT_EQ(hovered.size(), 1);
    EXPECT_EQ(hovered.first().first().toInt(), 1);
    EXPECT_EQ(list.selected(), 0);
    QTest::mouseClick(&list, Qt::LeftButton, {}, second);
    ASSERT_EQ(chosen.size(), 1);
    EXPECT_EQ(chosen.first().first().value<PickRow>(), list.rows()[1]);

    // No rows: the empty text and the Esc hint, a single line tall.
    list.setContent(Kind::Mention, {}, QStringLiteral("Nothing to mention yet"), 0);
    EXPECT_EQ(list.height(), look.px(8 + 17 + 2 + 14 + 8));
    const QImage image = list.grab().toImage();
    EXPECT_FALSE(image.isNull());
}

// To assistive technology the panel is a list of its rows by what they
// say, the chosen one selected; a row keeps its element while the list
// narrows around it.
TEST_F(ComposerPicksTest, PickListReadsItsRowsByWhatTheySayTheChosenOneSelected)
{
    PickList list(h.context->theme().look(), &h.store());
    ComposerPicks picks(h.store(), h.settings);
    picks.update(request(Kind::Emoji, 0, ""));
    const QList<PickRow> emoji = picks.rows(chat);
    ASSERT_GE(emoji.size(), 3);
    list.setContent(Kind::Emoji, emoji, std::nullopt, 1);
    list.show();
    QAccessibleInterface* own = QAccessible::queryAccessibleInterface(&list);
    ASSERT_EQ(own->role(), QAccessible::List);
    EXPECT_EQ(own->text(QAccessible::Name), "Emoji");
    ASSERT_EQ(own->childCount(), emoji.size());
    for (int i = 0; i < own->childCount(); ++i) {
        QAccessibleInterface* row = own->child(i);
        EXPECT_EQ(row->role(), QAccessible::ListItem) << i;
        EXPECT_EQ(row->text(QAccessible::Name), PickList::spokenRow(emoji[i])) << i;
        EXPECT_EQ(row->state().selected, i == 1) << i;
        EXPECT_TRUE(row->rect().contains(list.mapToGlobal(list.rowRect(i).center().toPoint()))) << i;
    }
    QAccessibleInterface* third = own->child(2);
    // The first two rows gone: the third is now the first, and chosen.
    list.setContent(Kind::Emoji, emoji.mid(2), std::nullopt, 0);
    ASSERT_EQ(own->childCount(), emoji.size() - 2);
    EXPECT_EQ(own->child(0), third);
    EXPECT_TRUE(third->state().selected);
}

} // namespace ComposerPicksTests
