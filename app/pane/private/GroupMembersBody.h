#pragma once

#include "app/ui/Controls.h"
#include "app/ui/WindowSpot.h"
#include "core/agents/Agent.h"

#include <QPointer>
#include <QWidget>

#include <functional>

#include <qcorotask.h>

class QLabel;
class QMessageBox;
class QMenu;
class QVBoxLayout;

namespace pelmar {

class AgentEditing;
class AgentRoster;
class AppStore;
class Theme;
class WindowState;

// One member: its mark and name (a click opens its chat) and, under the
// pointer, the "Remove" pill.
class MemberRow final : public QWidget {
    Q_OBJECT

public:
    MemberRow(const AgentRoster& roster, Theme& theme, const Agent& member, bool canRemove,
              std::function<void()> open, std::function<void()> remove, QWidget* parent = nullptr);

    const Agent& member() const { return m_member; }
    QAbstractButton* openButton() const { return m_open; }
    QAbstractButton* removeButton() const { return m_remove; }
    bool isHovering() const { return m_hovering; }

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void follow();

    const AgentRoster& m_roster;
    Theme& m_theme;
    Agent m_member;
    bool m_canRemove;
    bool m_hovering = false;
    QAbstractButton* m_open;
    QAbstractButton* m_remove;
};

// The last row: "Add Member", opening a menu of the agents that may join.
class AddMemberRow final : public HandButton {
    Q_OBJECT

public:
    AddMemberRow(Theme& theme, std::function<void(QRect)> open, QWidget* parent = nullptr);

    QSize sizeHint() const override;

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    Theme& m_theme;
    WindowSpot m_spot;
    bool m_hovering = false;
};

// The alert that asks before a member leaves a group. It is window-modal
// and owns its handler: "Remove" runs the change and keeps the alert open
// (both buttons disabled) until the store answers; a failure says so and
// enables them again; "Cancel" closes it.
namespace MemberRemoval {
QMessageBox* present(QWidget* over, const Agent& member, const QString& groupId, const AgentRoster& roster,
                     AgentEditing& edits, std::function<void(bool)> pending);
} // namespace MemberRemoval

// A group's members on its computer section: a row per member, then the
// add row while the group has room and candidates, else the note saying
// why not. One change runs at a time.
class GroupMembersBody final : public QWidget {
    Q_OBJECT

public:
    GroupMembersBody(AppStore& store, const AgentRoster& roster, AgentEditing& edits, Theme& theme,
                     WindowState& window, const QString& groupId, QWidget* parent = nullptr);

    QList<MemberRow*> rows() const { return m_rows; }
    AddMemberRow* addRow() const { return m_add; }
    QLabel* note() const { return m_note; }
    bool isPending() const { return m_pending; }
    // The menu the add row opens now.
    QMenu* makeAddMenu(QWidget* parent);
    void addMember(const QString& candidateId);
    QMessageBox* confirmRemoval(const Agent& member);

private:
    void rebuild();
    void setPending(bool pending);
    void showAddMenu(QRect anchor);
    static QCoro::Task<> change(QPointer<GroupMembersBody> body, AgentEditing& store, QString groupId,
                                QStringList memberIds);

    AppStore& m_store;
    const AgentRoster& m_roster;
    AgentEditing& m_edits;
    Theme& m_theme;
    WindowState& m_window;
    QString m_groupId;
    QVBoxLayout* m_list;
    QLabel* m_header;
    QList<MemberRow*> m_rows;
    AddMemberRow* m_add = nullptr;
    QLabel* m_note;
    bool m_pending = false;
};

} // namespace pelmar
