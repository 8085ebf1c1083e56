#pragma once

#include "app/chat/TranscriptParts.h"
#include "core/transcript/Bubble.h"

#include <QAbstractButton>
#include <QDateTime>
#include <QPointer>
#include <QRect>
#include <QSet>
#include <QWidget>

#include <functional>
#include <optional>

class QVariantAnimation;

namespace pelmar {

class ChatControl;
class Clock;
class Theme;
struct ViewHooks;

// One quick emoji of the reactions bar: a 36 pt disc, blue when the user
// already reacted with it, grey under the pointer.
class TapbackCell final : public QAbstractButton {
    Q_OBJECT

public:
    TapbackCell(Theme& theme, QString emoji, bool chosen, QWidget* parent);
    const QString& emoji() const { return m_emoji; }
    bool chosen() const { return m_chosen; }
    bool hovered() const { return m_hovered; }
    QSize sizeHint() const override;

protected:
    bool hitButton(const QPoint& pos) const override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void setHovered(bool hovered);

    Theme& m_theme;
    QString m_emoji;
    bool m_chosen = false;
    bool m_hovered = false;
    qreal m_scale = 1.0;
    QVariantAnimation* m_grow = nullptr;
};

// The last button of the bar: "More emoji", a smiling face.
class TapbackMore final : public QAbstractButton {
    Q_OBJECT

public:
    TapbackMore(Theme& theme, QWidget* parent);
    bool hovered() const { return m_hovered; }
    QSize sizeHint() const override;

protected:
    bool hitButton(const QPoint& pos) const override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    Theme& m_theme;
    bool m_hovered = false;
};

// The reactions bar: six quick emoji and "More emoji" in a glass capsule,
// over the window's content just above (or below) the message. One at a
// time in the process: opening one closes any other. It is a child of the
// window, not a popup, so the composer keeps the keyboard; it closes on a
// press outside it, Escape (consumed), a wheel outside it, the window
// losing activation, or a pick. While open, `ChatControl.menuFor` holds
// the message id.
class TapbackBar final : public QWidget {
    Q_OBJECT

public:
    // The panel and the capsule drawn 14 pt inside it.
    static constexpr double panelWidth = 302;
    static constexpr double panelHeight = 74;
    static constexpr double inset = 14;
    // A reopening for the message whose bar a press just closed.
    static constexpr int reopenGuardMs = 500;

    // The quick emoji, in order.
    static const QStringList& quickEmoji();

    // Where the panel's top left goes (window coordinates, y down, pixels)
    // for an anchor in a content rectangle: above the anchor, or below it
    // when that would reach within 8 pt of the top; the capsule's edge 8 pt
    // outside the anchor's leading edge (agent) or trailing edge (own).
    static QPointF place(const QRectF& anchor, const QRectF& content, bool fromPerson, qreal scale);

    // Opens the bar for a message. `window` is the window it goes over
    // (none: the active window); `anchor` is the bubble in window
    // coordinates (none or empty: the pointer).
    static void show(const TapbackParts& parts, ChatControl& control, const Bubble& bubble, const QString& agentId,
                     QWidget* window, std::optional<QRect> anchor);
    static void close();
    static TapbackBar* openBar();
    // The message whose bar a press outside last closed, and when.
    struct Closed {
        QString id;
        QDateTime at;
    };
    static const std::optional<Closed>& lastClosed();

    const Bubble& bubble() const { return m_bubble; }
    QList<TapbackCell*> cells() const { return m_cells; }
    TapbackMore* moreButton() const { return m_more; }
    // The entrance's progress, 0 to 1 (1 at once under Reduce Motion).
    qreal entrance() const { return m_entrance; }
    void finishEntrance();

    ~TapbackBar() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    TapbackBar(TapbackParts parts, ChatControl& control, Bubble bubble, QString agentId, QRect anchor,
               QWidget* window);
    void pick(const std::optional<QString>& emoji);
    void startEntrance();

    TapbackParts m_parts;
    QPointer<ChatControl> m_control;
    Bubble m_bubble;
    QString m_agentId;
    QRect m_anchor;
    QList<TapbackCell*> m_cells;
    TapbackMore* m_more = nullptr;
    // Where the keyboard was when the bar took it; it goes back there.
    QPointer<QWidget> m_before;

    // The bar's buttons in order, and the arrows, Tab, Return and Space on
    // them while the bar holds the keyboard.
    QList<QAbstractButton*> buttons() const;
    bool handleKey(QKeyEvent& event);
    qreal m_entrance = 1.0;
    QVariantAnimation* m_enter = nullptr;
};

} // namespace pelmar
