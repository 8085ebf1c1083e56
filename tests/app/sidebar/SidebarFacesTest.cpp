#include "app/kit/AgentMark.h"
#include "app/kit/AgentPictureCache.h"
#include "app/shell/ViewParts.h"
#include "app/sidebar/AgentList.h"
#include "app/sidebar/Sidebar.h"
#include "app/state/WindowState.h"
#include "core/store/AgentRoster.h"
#include "core/store/ChatBook.h"
#include "core/store/DraftSaver.h"

#include "app/AppHarness.h"
#include "support/EventLoop.h"

#include <QPaintEvent>
#include <QScrollBar>

#include <gtest/gtest.h>

namespace SidebarFacesTests {

using namespace pelmar;

namespace {

// The picture keys of the agents whose rows lie in the list's view (with
// the members a group's mark in view shows), and of those that lie
// outside it.
struct SidebarFacesSplit {
    QSet<QString> inView;
    QSet<QString> outOfView;
};

SidebarFacesSplit sidebarFacesSplit(AgentList& list, const AgentRoster& roster)
{
    SidebarFacesSplit split;
    const QRect view = list.viewport()->rect();
    for (const SidebarItem& item : list.listLayout().items) {
        if (item.kind != SidebarItem::Kind::row)
            continue;
        const Agent* agent = roster.agent(item.id);
        const std::optional<QRect> rect = list.agentRect(item.id);
        if (!agent || !rect)
            continue;
        QSet<QString>& side = rect->intersects(view) ? split.inView : split.outOfView;
        QList<const Agent*> shown{agent};
        if (agent->isGroup && !AgentMark::hasOwnPicture(*agent)) {
            shown.clear();
            for (const QString& member : agent->memberIds)
                shown.append(roster.agent(member));
        }
        for (const Agent* one : shown) {
            if (const std::optional<QString> key = one ? AgentPictureCache::avatarKey(*one) : std::nullopt)
                side.insert(*key);
        }
    }
    split.outOfView.subtract(split.inView);
    return split;
}

// The rects of a widget's paints.
class SidebarPaints final : public QObject {
public:
    explicit SidebarPaints(QWidget& widget) { widget.installEventFilter(this); }
    QList<QRect> rects;
    // The paints that touched `rect`.
    QList<QRect> over(const QRect& rect) const
    {
        QList<QRect> touched;
        for (const QRect& painted : rects)
            if (painted.intersects(rect))
                touched.append(painted);
        return touched;
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            rects.append(static_cast<QPaintEvent*>(event)->rect());
        return false;
    }
};

} // namespace

// Typing a draft repaints nothing of the sidebar on the keys: the row of
// another chat shows its new preview once, on the draft write's beat, by
// repainting its second line alone, and the selected chat's row, which
// shows no draft, is not repainted at all.
TEST(SidebarFaces, ADraftPreviewRepaintsOnlyItsLineOnceTheKeysPause)
{
    test::AppHarness h;
    h.start();
    QWidget window;
    auto* sidebar = new Sidebar(sidebarModels(*h.context), &window);
    sidebar->setForm(false, 320);
    window.resize(320, 700);
    sidebar->setGeometry(0, 0, 320, 700);
    window.show();
    AgentList& list = *sidebar->list();
    QStringList rows;
    const QRect view = list.viewport()->rect();
    for (const SidebarItem& item : list.listLayout().items) {
        const std::optional<QRect> rect = list.agentRect(item.id);
        const Agent* agent = h.roster().agent(item.id);
        if (item.kind == SidebarItem::Kind::row && rect && view.contains(*rect) && agent && !agent->awaitingUserResponse)
            rows.append(item.id);
    }
    ASSERT_GE(rows.size(), 2);
    const QString typedIn = rows[0], other = rows[1];
    h.context->window().select(typedIn, h.store());
    ASSERT_TRUE(test::waitUntil([&] { return list.agentRect(typedIn).has_value(); }));
    test::drainEvents();
    const QRect typedRow = *list.agentRect(typedIn), otherRow = *list.agentRect(other);

    SidebarPaints paints(*list.viewport());
    QString text;
    for (int key = 0; key < 20; ++key) {
        text += u'w';
        h.chats().saveDraft(text, typedIn);
        h.chats().saveDraft(text, other);
        // Twenty keys over half the beat, in virtual time, however slowly
        // this machine runs them.
        h.advance(std::chrono::milliseconds(DraftSaver::writeSpacingMs / 40));
    }
    EXPECT_TRUE(paints.over(typedRow).isEmpty()) << "repainted on the keys";
    EXPECT_TRUE(paints.over(otherRow).isEmpty()) << "repainted on the keys";

    // The beat runs from the first key, not the last.
    h.advance(std::chrono::milliseconds(DraftSaver::writeSpacingMs / 2));
    test::drainEvents();
    const QList<QRect> repainted = paints.over(otherRow);
    ASSERT_EQ(repainted.size(), 1);
    EXPECT_LT(repainted[0].height(), otherRow.height() / 2) << "more than the preview line";
    EXPECT_TRUE(otherRow.contains(repainted[0]));
    EXPECT_TRUE(paints.over(typedRow).isEmpty()) << "the selected row shows no draft";
}

TEST(SidebarFaces, RowsInViewGetTheirFacesAfterTheFirstFrameAndTheRestWhenScrolledTo)
{
    test::AppHarness h;
    h.start();
    AgentPictureCache::clearAll();
    AgentPictureCache::deferFirstDecodes();
    QWidget window;
    auto* sidebar = new Sidebar(sidebarModels(*h.context), &window);
    sidebar->setForm(false, 320);
    window.resize(320, 260);
    sidebar->setGeometry(0, 0, 320, 260);
    const int before = AgentPictureCache::decodeCount();
    test::drainEvents();
    EXPECT_EQ(AgentPictureCache::decodeCount(), before) << "a face decoded before the window was shown";

    window.show();
    ASSERT_TRUE(test::waitUntil([] { return !AgentPictureCache::decodesDeferred(); }));
    AgentList& list = *sidebar->list();
    const SidebarFacesSplit split = sidebarFacesSplit(list, h.roster());
    ASSERT_FALSE(split.inView.isEmpty());
    ASSERT_FALSE(split.outOfView.isEmpty()) << "the demo's roster fits the view; the test needs a shorter window";
    for (const QString& key : split.inView)
        EXPECT_TRUE(AgentPictureCache::holds(key)) << key.toStdString();
    for (const QString& key : split.outOfView)
        EXPECT_FALSE(AgentPictureCache::holds(key)) << key.toStdString() << " decoded while out of view";

    // Scrolled into view, the rest come at once: the start is over.
    list.verticalScrollBar()->setValue(list.verticalScrollBar()->maximum());
    test::drainEvents();
    const SidebarFacesSplit scrolled = sidebarFacesSplit(list, h.roster());
    ASSERT_FALSE(scrolled.inView.isEmpty());
    for (const QString& key : scrolled.inView)
        EXPECT_TRUE(AgentPictureCache::holds(key)) << key.toStdString();
    AgentPictureCache::clearAll();
}

} // namespace SidebarFacesTests
