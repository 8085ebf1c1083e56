#pragma once

#include "app/call/CallChatParts.h"
#include "app/state/ChatControl.h"
#include "app/ui/Look.h"
#include "core/agents/Agent.h"

#include <QWidget>

class QLabel;
class QScrollArea;
class QVBoxLayout;

namespace pelmar {

class AgentRoster;
class ChatHeader;

// One line the agent said on a call: its bubble on the left, its name over
// the first line of a run and its mark beside the last.
class AgentLine final : public QWidget {
    Q_OBJECT

public:
    AgentLine(const AgentRoster& roster, ChatControl& control, QString id, QString text, Agent agent, bool first,
              bool last, QWidget* parent = nullptr);
    void setLook(const Look& look, double width);
    bool first() const { return m_first; }
    bool last() const { return m_last; }
    const QString& text() const { return m_text; }
    // The bubble's widest, in points, for a column `width` points wide.
    static double bubbleLimit(double width);

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    const AgentRoster& m_roster;
    ChatControl& m_control;
    QString m_id;
    QString m_text;
    Agent m_agent;
    bool m_first;
    bool m_last;
    Look m_look;
    QLabel* m_name = nullptr;
    QLabel* m_body = nullptr;
    QWidget* m_bubble = nullptr;
};

// One line the person said on a call: white text on the accent bubble at
// the right.
class PersonLine final : public QWidget {
    Q_OBJECT

public:
    PersonLine(ChatControl& control, QString id, QString text, QWidget* parent = nullptr);
    void setLook(const Look& look, double width);
    const QString& text() const { return m_text; }
    static double bubbleLimit(double width);

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    ChatControl& m_control;
    QString m_id;
    QString m_text;
    QLabel* m_body = nullptr;
    QWidget* m_bubble = nullptr;
};

// A finished call shown over the chat as chat bubbles, read-only: the
// chat's header on top, the lines in between, and a notice at the bottom
// whose close control (or Escape, unless a viewer shows something) closes
// it.
class CallChatView final : public QWidget {
    Q_OBJECT

public:
    CallChatView(CallChatParts parts, ChatControl& control, const Agent& agent, const CallOpen& call,
                 QWidget* parent = nullptr);

    void close();
    // Escape as the window's key relay delivers it (not while a window-wide
    // layer holds the keys); whether it was taken.
    bool handleEscape();

    const CallOpen& call() const { return m_call; }
    QScrollArea* lines() const { return m_scroll; }
    QList<QWidget*> rows() const { return m_rows; }
    // The date stamp row; none when the call's entry carries no time.
    QWidget* stamp() const { return m_stamp; }
    ChatHeader* header() const { return m_header; }
    QWidget* notice() const { return m_notice; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void arrange();
    void applyLook();

    CallChatParts m_parts;
    ChatControl& m_control;
    Agent m_agent;
    CallOpen m_call;
    ChatHeader* m_header = nullptr;
    QScrollArea* m_scroll = nullptr;
    QWidget* m_column = nullptr;
    QVBoxLayout* m_columnLayout = nullptr;
    QWidget* m_stamp = nullptr;
    QList<QWidget*> m_rows;
    QWidget* m_notice = nullptr;
    bool m_scrolledToFoot = false;
};

} // namespace pelmar
