#pragma once

#include "app/state/ChatControl.h"

#include <QAbstractButton>
#include <QWidget>

#include <functional>

namespace pelmar {

class Theme;

// The bar over the composer's field while the user answers a message: the
// reply arrow, the answered message's one-line preview and a round button
// that abandons the reply. It never changes the reply target itself: the
// composer shows it while `ChatControl.reply` is set and hands it `cancel`
// (which sets the reply back to none). 36 pt high; the width is the
// composer's.
class ReplyPill final : public QWidget {
    Q_OBJECT

public:
    static constexpr double pillHeight = 36;
    static constexpr double cancelSide = 28;

    ReplyPill(Theme& theme, ChatControl::Reply reply, std::function<void()> cancel, QWidget* parent = nullptr);

    const ChatControl::Reply& reply() const { return m_reply; }
    // A new target; an equal one changes nothing.
    void setReply(const ChatControl::Reply& reply);
    QAbstractButton* cancelButton() const { return m_cancel; }
    // The preview as drawn now (elided to the room left), for tests.
    QString shownLine() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QRectF lineRect() const;
    void place();

    Theme& m_theme;
    ChatControl::Reply m_reply;
    std::function<void()> m_onCancel;
    QAbstractButton* m_cancel = nullptr;
};

} // namespace pelmar
