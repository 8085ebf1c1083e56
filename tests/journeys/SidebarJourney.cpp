#include "Journey.h"

#include "app/sidebar/AgentList.h"
#include "core/base/Detach.h"
#include "core/sidebar/SidebarSection.h"
#include "core/store/SidebarStore.h"
#include "support/EventLoop.h"

#include <QApplication>
#include <QDrag>
#include <QImage>
#include <QLineEdit>
#include <QMenu>
#include <QTimer>

namespace SidebarJourneys {

using namespace pelmar;
using namespace pelmar::journey;
using namespace std::chrono_literals;

// How much two pictures of one size differ: the share of their pixels that
// are not nearly the same colour.
// Pictures a pixel or so apart in size compare over what they share.
double differing(const QImage& a, const QImage& b)
{
    const int width = std::min(a.width(), b.width()), height = std::min(a.height(), b.height());
    if (a.isNull() || b.isNull() || std::abs(a.width() - b.width()) > 2 || std::abs(a.height() - b.height()) > 2)
        return 1;
    qint64 off = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const QColor p = a.pixelColor(x, y), q = b.pixelColor(x, y);
            off += std::abs(p.red() - q.red()) + std::abs(p.green() - q.green()) + std::abs(p.blue() - q.blue()) > 48;
        }
    return double(off) / (width * height);
}

// With nothing pinned, dragging a row makes room for the pins at the top of
// the list; the drag's picture is still the row that was picked up.
TEST_F(Journey, ADraggedRowIsItsOwnDragPicture)
{
    for (const QString& id : pins().pinnedIds())
        runDetached(pins().setPinned(id, false));
    ASSERT_TRUE(advanceUntil([&] { return pins().pinnedIds().isEmpty(); }, "nothing pinned", 5s, 50ms));
    AgentList& list = sidebarList();
    const QStringList ids = chats();
    ASSERT_GE(ids.size(), 4);
    const QString dragged = ids.at(2);
    // The list settles once the pins are gone (its bar may come or go).
    advance(1s);
    ASSERT_TRUE(waitFor([&] { return list.agentRect(dragged).has_value(); }, "the row laid out"));
    ASSERT_TRUE(waitAtRest([&] { return list.agentRect(dragged); }, "the row at rest"));
    const std::optional<QRect> row = list.agentRect(dragged);
    ASSERT_TRUE(row);
    const QImage before = list.viewport()->grab(*row).toImage();

    QImage picture;
    QTimer watch;
    // The drag runs a loop of its own: its picture is read there, and
    // Escape ends it, as a person may.
    QObject::connect(&watch, &QTimer::timeout, &watch, [&] {
        if (auto* drag = list.findChild<QDrag*>(); drag && picture.isNull()) {
            picture = drag->pixmap().toImage();
            watch.stop();
            input.chord({"Escape"});
        }
    });
    watch.start(10);
    const QPoint from = list.viewport()->mapToGlobal(row->center());
    input.drag(from, from + QPoint(0, row->height() / 3 + 2));
    watch.stop();
    ASSERT_FALSE(picture.isNull()) << "no drag began";
    picture.setDevicePixelRatio(1);
    const QImage shown = picture.convertToFormat(before.format());
    EXPECT_LT(differing(shown, before), 0.1)
        << "the drag shows another picture than its row: " << shown.width() << " × " << shown.height() << " for "
        << before.width() << " × " << before.height();
}

// A menu item that opens a field of its own keeps the keyboard there: the
// new section's name is the one typed, not the one it was made with.
TEST_F(Journey, ANewSectionFromARowsMenuTakesTheNameTyped)
{
    AgentList& list = sidebarList();
    const QStringList ids = chats();
    ASSERT_GE(ids.size(), 3);
    const QString agent = ids.at(2);
    ASSERT_TRUE(waitFor([&] { return list.agentRect(agent).has_value(); }, "the row laid out"));
    ASSERT_TRUE(waitAtRest([&] { return list.agentRect(agent); }, "the row at rest"));
    input.click(*list.viewport(), list.agentRect(agent)->center(), 3);
    QMenu* menu = nullptr;
    ASSERT_TRUE(waitFor([&] { return (menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) != nullptr; },
                        "the row's menu"));
    QAction* newSection = nullptr;
    for (QAction* action : menu->actions()) {
        if (action->text() == u"Move to new section")
            newSection = action;
    }
    ASSERT_TRUE(newSection) << "no \"Move to new section\" in the row's menu";
    ASSERT_TRUE(waitAtRest([&] { return menu->actionGeometry(newSection); }, "the menu at rest"));
    input.click(*menu, menu->actionGeometry(newSection).center());
    const auto field = [&] { return qobject_cast<QLineEdit*>(QApplication::focusWidget()); };
    ASSERT_TRUE(waitFor([&] { return field() && field()->objectName() == u"sectionNameField"; },
                        "the new section's name field with the keyboard"));
    // A turn or two of the loop later the field still has it.
    test::waitUntil([] { return false; }, 300);
    ASSERT_TRUE(field() && field()->objectName() == u"sectionNameField") << "the name field lost the keyboard";
    input.type(QStringLiteral("Money"));
    input.chord({"Return"});
    const auto named = [&] {
        const auto& sections = pins().sidebarSections();
        if (!sections)
            return false;
        for (const SidebarSection& section : *sections) {
            if (section.name == u"Money" && section.agentIds.contains(agent))
                return true;
        }
        return false;
    };
    EXPECT_TRUE(waitFor(named, "a section named as typed, holding the agent"));
}

} // namespace SidebarJourneys
