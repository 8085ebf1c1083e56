#pragma once

#include "app/render/TranscriptRow.h"
#include "app/ui/Look.h"
#include "core/voice/CallLine.h"

#include <QPainterPath>
#include <QWidget>

namespace pelmar {

class ChatBook;
class ChatControl;

// Five short vertical strokes of a voice, drawn on a 24-unit square
// scaled to the rectangle's width.
namespace VoiceGlyph {
QPainterPath path(const QRectF& rect);
}

// A voice call in the chat: a small centred capsule with the call's length
// ("Voice chat · 00:59", "Voice chat · now" while it goes on). A finished
// call with lines opens over the chat when pressed; a live call, or one
// without lines, only shows.
class CallLineRow final : public QWidget {
    Q_OBJECT

public:
    CallLineRow(const ChatBook& chats, ChatControl& control, QWidget* parent = nullptr);

    void setCall(const QString& id, qint64 seconds, const QList<CallLine>& lines, bool live, const QString& agentId,
                 const Look& look);
    const QString& title() const { return m_title; }
    const QString& callId() const { return m_id; }
    // Pressing it opens the call.
    bool opens() const { return !m_live && !m_lines.isEmpty(); }
    bool hovering() const { return m_hovering; }
    // The capsule, in the row's coordinates.
    QRectF capsule() const;
    // Opens the call as pressing it would; nothing when it can't be opened.
    void open();

    QSize sizeHint() const override;
    // The capsule's width for a title, in pixels at the look's zoom.
    static qreal capsuleWidth(const QString& title, const Look& look);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void setHovering(bool hovering);

    const ChatBook& m_chats;
    ChatControl& m_control;
    QString m_id;
    qint64 m_seconds = 0;
    QList<CallLine> m_lines;
    bool m_live = false;
    QString m_agentId;
    Look m_look;
    QString m_title;
    bool m_hovering = false;
    bool m_pressed = false;
};

// How the transcript draws voice-call rows: with a `CallLineRow`.
class CallLineKind final : public RowKind {
public:
    std::unique_ptr<RowLayout> layout(const RowInput& input) const override;
    qreal estimate(const RowInput& input) const override;
    bool hasWidget() const override { return true; }
    QWidget* makeWidget(RowHost& host, QWidget* parent) const override;
    void bind(QWidget* widget, const RowInput& input) const override;
    // Read as what it shows ("Voice chat · 01:11"); Return opens the call.
    QString spokenWidget(const QWidget* widget) const override;
    bool pressWidget(QWidget* widget) const override;
};

} // namespace pelmar
