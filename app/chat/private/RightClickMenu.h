#pragma once

#include "app/chat/ChatPaneParts.h"
#include "app/chat/private/Tapback.h"

#include <QObject>
#include <QPointer>
#include <QString>

class QWidget;

namespace pelmar {

class ChatControl;
class Viewers;
struct OverlayFlags;

// The catcher behind a chat pane: it watches right presses anywhere over
// the pane (in its window) and shows the hovered message's menu, or over
// the exchange or call view the hovered line's copy menu. Presses it does
// not use go on untouched (see `MessageActions::decide`).
class RightClickMenu final : public QObject {
    Q_OBJECT

public:
    RightClickMenu(RightClickParts parts, ChatControl& control, QString agentId, QWidget* pane);
    ~RightClickMenu() override;

    // Decides a right press at a screen point; whether it was used.
    bool openMenu(QPoint global);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    RightClickParts m_parts;
    QPointer<ChatControl> m_control;
    QString m_agentId;
    QPointer<QWidget> m_pane;
};

} // namespace pelmar
