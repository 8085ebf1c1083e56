#include "app/kit/AgentMark.h"
#include "app/kit/AgentPictureCache.h"
#include "app/shell/ViewParts.h"
#include "app/sidebar/AgentList.h"
#include "app/sidebar/Sidebar.h"
#include "core/store/AppStore.h"

#include "app/AppHarness.h"
#include "support/EventLoop.h"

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

SidebarFacesSplit sidebarFacesSplit(AgentList& list, AppStore& store)
{
    SidebarFacesSplit split;
    const QRect view = list.viewport()->rect();
    for (const SidebarItem& item : list.listLayout().items) {
        if (item.kind != SidebarItem::Kind::row)
            continue;
        const Agent* agent = store.agent(item.id);
        const std::optional<QRect> rect = list.agentRect(item.id);
        if (!agent || !rect)
            continue;
        QSet<QString>& side = rect->intersects(view) ? split.inView : split.outOfView;
        QList<const Agent*> shown{agent};
        if (agent->isGroup && !AgentMark::hasOwnPicture(*agent)) {
            shown.clear();
            for (const QString& member : agent->memberIds)
                shown.append(store.agent(member));
        }
        for (const Agent* one : shown) {
            if (const std::optional<QString> key = one ? AgentPictureCache::avatarKey(*one) : std::nullopt)
                side.insert(*key);
        }
    }
    split.outOfView.subtract(split.inView);
    return split;
}

} // namespace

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
    const SidebarFacesSplit split = sidebarFacesSplit(list, h.store());
    ASSERT_FALSE(split.inView.isEmpty());
    ASSERT_FALSE(split.outOfView.isEmpty()) << "the demo's roster fits the view; the test needs a shorter window";
    for (const QString& key : split.inView)
        EXPECT_TRUE(AgentPictureCache::holds(key)) << key.toStdString();
    for (const QString& key : split.outOfView)
        EXPECT_FALSE(AgentPictureCache::holds(key)) << key.toStdString() << " decoded while out of view";

    // Scrolled into view, the rest come at once: the start is over.
    list.verticalScrollBar()->setValue(list.verticalScrollBar()->maximum());
    test::drainEvents();
    const SidebarFacesSplit scrolled = sidebarFacesSplit(list, h.store());
    ASSERT_FALSE(scrolled.inView.isEmpty());
    for (const QString& key : scrolled.inView)
        EXPECT_TRUE(AgentPictureCache::holds(key)) << key.toStdString();
    AgentPictureCache::clearAll();
}

} // namespace SidebarFacesTests
