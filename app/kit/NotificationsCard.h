#pragma once

#include <QAbstractButton>
#include <QWidget>

#include <qcorotask.h>

class QLabel;

namespace pelmar {

class AgentEditing;
class AgentRoster;
class Theme;

// A small switch tinted with the look's toggle tint. It keeps no state of
// its own: a click (or Space) asks for the other position through `flip`,
// and the owner shows what the model holds with `setOn`. It is checkable,
// so assistive technology reads it as a toggle and hears it on or off.
class PaneSwitch final : public QAbstractButton {
    Q_OBJECT

public:
    explicit PaneSwitch(Theme& theme, QWidget* parent = nullptr);

    bool isOn() const { return m_on; }
    void setOn(bool on);
    // Held: drawn faded and asking nothing, like a disabled switch, but
    // keeping the keyboard, so a flip by Space never throws it onward.
    void setHeld(bool held);
    bool isHeld() const { return m_held; }
    QSize sizeHint() const override;

Q_SIGNALS:
    void flip(bool wanted);

protected:
    void paintEvent(QPaintEvent* event) override;
    // The position is the owner's to set, never the press's.
    void nextCheckState() override {}

private:
    Theme& m_theme;
    bool m_on = false;
    bool m_held = false;
};

// The bell tile, "Notifications" with its explanation, and the switch of
// the agent's notify-on-updates flag. A flip disables the switch until the
// store's change has returned; the switch always shows the roster's flag.
class NotificationsCard final : public QWidget {
    Q_OBJECT

public:
    NotificationsCard(const AgentRoster& roster, AgentEditing& edits, Theme& theme, const QString& agentId,
                      QWidget* parent = nullptr);

    PaneSwitch* toggle() const { return m_switch; }
    bool isSaving() const { return m_saving; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void follow();
    void setSaving(bool saving);
    static QCoro::Task<> change(QPointer<NotificationsCard> card, AgentEditing& edits, QString agentId, bool wanted);

    const AgentRoster& m_roster;
    AgentEditing& m_edits;
    Theme& m_theme;
    QString m_agentId;
    QLabel* m_title;
    QLabel* m_explanation;
    PaneSwitch* m_switch;
    bool m_saving = false;
};

} // namespace pelmar
