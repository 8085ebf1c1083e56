#pragma once

#include <QList>
#include <QRectF>
#include <QString>

#include <optional>

class QColor;

namespace pelmar {

struct Look;

// The rules of what a message offers and where its menus and bars go,
// as plain functions the views follow and the tests read.
namespace MessageActions {

// A hover bar button and what it does.
enum class BarAction { react, reply, more };
struct BarItem {
    QString symbol;
    QString label;
    BarAction action;
    bool operator==(const BarItem&) const = default;
};

// An agent's message: "Add reaction", reply, "More message actions"; the
// user's own: the same reversed, its reply arrow turning right.
QList<BarItem> barItems(bool fromPerson);
// The bar's accessibility label.
QString barLabel(bool fromPerson);

// A message menu item: a command, or a separator.
enum class Command { react, reply, thread, copy, separator };
struct MenuItem {
    QString title;
    QString symbol;
    Command command;
    bool operator==(const MenuItem&) const = default;
};

// The hover bar's "More message actions" menu: "Start a thread" (not in a
// thread), "Copy".
QList<MenuItem> moreItems(bool inThread);
// The right-click menu of a message: "Add reaction", a separator, "Reply",
// "Start a thread" (not in a thread), "Copy".
QList<MenuItem> rightClickItems(bool inThread);
// The one item of the copy menu of an exchange or call line.
MenuItem copyItem();

// What a right click over the chat does, decided in this order: a viewer
// over the window, an overlay that covers it (palette, settings,
// connectors, About, computer view or dialog), a picture under the
// pointer pass it on; over the exchange or call view only a hovered line
// gets its copy menu; else a hovered message gets its menu.
enum class RightClick { passOn, copyLine, messageMenu };
struct RightClickFacts {
    bool viewerShown = false;
    bool coveringOverlay = false;
    bool pictureHovered = false;
    bool chatOverlayOpen = false;
    bool lineHovered = false;
    bool messageHovered = false;
};
RightClick decide(const RightClickFacts& facts);

// Where a menu opened from a button goes (window coordinates, y down): its
// top left 4 pt under the button, by the button's left edge, or for the
// user's own message with its right edge at the button's right edge.
QPointF menuTopLeft(const QRectF& button, qreal menuWidth, bool alignRight, qreal gap);

// The grey behind a hovered button, cell or crumb.
QColor hoverFill(const Look& look);

} // namespace MessageActions

} // namespace pelmar
