#pragma once

#include "app/chat/ChatPaneParts.h"
#include "app/render/TranscriptRow.h"
#include "core/agents/Agent.h"

#include <QAbstractButton>
#include <QWidget>

#include <functional>

class QPainter;
class QPainterPath;

namespace pelmar {

class AppStore;
class PaneState;
class SidebarLayout;
class Theme;
struct Look;

namespace MessageActions {

// The replies chin of a message that roots a thread: "1 reply" or
// "N replies" with a chevron, "View thread" under the pointer (in the
// same width). Attached it hangs under the bubble, square on top with
// 18 pt bottom corners and a hairline, as wide as the bubble; detached it
// is a capsule 4 pt below the reactions, as wide as its words.
class ThreadChin final : public QAbstractButton {
    Q_OBJECT

public:
    ThreadChin(Theme& theme, QString rootId, qint64 count, bool attached, QWidget* parent = nullptr);

    const QString& rootId() const { return m_rootId; }
    qint64 count() const { return m_count; }
    bool attached() const { return m_attached; }
    bool hovered() const { return m_hovered; }
    void setCount(qint64 count);

    // The words.
    static QString countText(qint64 count);
    static QString hoverText();
    static QString accessibleText(qint64 count);
    // The chin's own size (pixels): its fill and, detached, the 4 pt
    // above it; attached the width is the row's to give.
    static QSizeF naturalSize(const Look& look, qint64 count, bool attached);
    // The fill's shape in a box.
    static QPainterPath shape(const Look& look, const QRectF& fill, bool attached);
    // The fill (the click target) of a chin painted into `box`: all of it
    // attached, below the 4 pt above it detached.
    static QRectF fill(const Look& look, const QRectF& box, bool attached);
    // Paints the chin into `box` (its whole size, the space above a
    // detached chin included); painted rows use it without a widget.
    static void paint(QPainter& painter, const QRectF& box, const Look& look, qint64 count, bool attached,
                      bool hovered);

    QSize sizeHint() const override;

protected:
    bool hitButton(const QPoint& pos) const override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    Theme& m_theme;
    QString m_rootId;
    qint64 m_count = 0;
    bool m_attached = false;
    bool m_hovered = false;
};

} // namespace MessageActions

// The header of an open thread: "Back to <agent>" with the agent's mark,
// a chevron, and the thread's title, which opens or closes the side pane
// on its last section. 44 pt high, over a strip that drags the window.
class ThreadHeader final : public QWidget {
    Q_OBJECT

public:
    static constexpr double bandHeight = 44;

    // A crumb: its content on a grey rounded rectangle while hovered,
    // 30 pt high, its label as tooltip.
    class Crumb final : public QAbstractButton {
    public:
        Crumb(Theme& theme, QString label, QWidget* parent);
        bool hovered() const { return m_hovered; }
        // The content: a mark (may be none) and words.
        void setContent(std::function<void(QPainter&, const QRectF&)> mark, QString words);
        const QString& words() const { return m_words; }
        QSize sizeHint() const override;
        QSize minimumSizeHint() const override;
        // The words as drawn now (elided to the room there is).
        QString shownWords() const;

    protected:
        bool hitButton(const QPoint& pos) const override;
        void enterEvent(QEnterEvent* event) override;
        void leaveEvent(QEvent* event) override;
        void paintEvent(QPaintEvent* event) override;

    private:
        qreal markSide() const;
        Theme& m_theme;
        std::function<void(QPainter&, const QRectF&)> m_mark;
        QString m_words;
        bool m_hovered = false;
    };

    ThreadHeader(ThreadHeaderParts parts, Agent agent, QString title, std::function<void()> back,
                 QWidget* parent = nullptr);

    void setAgent(const Agent& agent);
    void setTitle(const QString& title);
    Crumb* backCrumb() const { return m_back; }
    Crumb* detailsCrumb() const { return m_details; }
    QWidget* dragArea() const { return m_drag; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    ThreadHeaderParts m_parts;
    Agent m_agent;
    QWidget* m_drag = nullptr;
    Crumb* m_back = nullptr;
    Crumb* m_details = nullptr;
    QWidget* m_separator = nullptr;
};

} // namespace pelmar
