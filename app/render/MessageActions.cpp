#include "app/render/MessageActions.h"

#include "app/ui/Look.h"

#include <QCoreApplication>

namespace pelmar::MessageActions {

namespace {

QString messageActionsTr(const char* text)
{
    return QCoreApplication::translate("MessageActions", text);
}

} // namespace

QList<BarItem> barItems(bool fromPerson)
{
    const BarItem react{QStringLiteral("face.smiling"), messageActionsTr("Add reaction"), BarAction::react};
    const BarItem more{QStringLiteral("ellipsis"), messageActionsTr("More message actions"), BarAction::more};
    if (fromPerson)
        return {more,
                {QStringLiteral("arrowshape.turn.up.right"), messageActionsTr("Reply to your message"),
                 BarAction::reply},
                react};
    return {react,
            {QStringLiteral("arrowshape.turn.up.left"), messageActionsTr("Reply to Agent message"), BarAction::reply},
            more};
}

QString barLabel(bool fromPerson)
{
    return fromPerson ? messageActionsTr("Message actions for your message")
                      : messageActionsTr("Message actions for Agent message");
}

MenuItem copyItem()
{
    return {messageActionsTr("Copy"), QStringLiteral("doc.on.doc"), Command::copy};
}

QList<MenuItem> moreItems(bool inThread)
{
    QList<MenuItem> items;
    if (!inThread)
        items.append({messageActionsTr("Start a thread"), QStringLiteral("bubble.left.and.bubble.right"),
                      Command::thread});
    items.append(copyItem());
    return items;
}

QList<MenuItem> rightClickItems(bool inThread)
{
    QList<MenuItem> items{
        {messageActionsTr("Add reaction"), QStringLiteral("face.smiling"), Command::react},
        {QString(), QString(), Command::separator},
        {messageActionsTr("Reply"), QStringLiteral("arrowshape.turn.up.left"), Command::reply},
    };
    items.append(moreItems(inThread));
    return items;
}

RightClick decide(const RightClickFacts& facts)
{
    if (facts.viewerShown || facts.coveringOverlay || facts.pictureHovered)
        return RightClick::passOn;
    if (facts.chatOverlayOpen)
        return facts.lineHovered ? RightClick::copyLine : RightClick::passOn;
    return facts.messageHovered ? RightClick::messageMenu : RightClick::passOn;
}

QPointF menuTopLeft(const QRectF& button, qreal menuWidth, bool alignRight, qreal gap)
{
    const qreal x = alignRight ? button.right() - menuWidth : button.left();
    return {x, button.bottom() + gap};
}

QColor hoverFill(const Look& look)
{
    return look.rowHighlight();
}

} // namespace pelmar::MessageActions
