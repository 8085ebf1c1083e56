#pragma once

#include "core/localexec/LocalAsk.h"
#include "core/localexec/LocalToolAsk.h"

#include <QColor>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

#include <qcorotask.h>

class QKeyEvent;
class QLabel;
class QPushButton;
class QToolButton;

namespace pelmar {

class DesktopLocalPermission;
class LocalPermissionStore;

// The panel above a chat's composer while one of its agent's requests to
// act on this computer waits for the person: "Always allow", "Allow once",
// "Never", and a close button (or Escape) that denies once. The answer
// goes to the service; "Always allow" and "Never" also change the person's
// choice, and "Allow once" leaves a one-time approval the local-exec
// provider takes. A failed answer says so and may be given again.
//
// One dock per ask: the composer makes a new one for a new ask.
class LocalAskDock : public QWidget {
    Q_OBJECT

public:
    LocalAskDock(LocalAsk ask, QString agentId, bool dark, QColor danger, LocalPermissionStore& store,
                 DesktopLocalPermission& permission, QWidget* parent = nullptr);
    ~LocalAskDock() override;

    // Where the dock counts itself while it is shown (the window's overlay
    // flags); while any is, the main window leaves Escape to it.
    void setShownCount(int* count);

    const LocalAsk& ask() const { return m_ask; }
    bool canAnswer() const;
    bool isSubmitting() const { return m_submitting; }
    bool hasFailed() const { return m_failed; }
    std::optional<QString> alwaysBlockedReason() const;

    // Answers once; ignored while an answer is on its way.
    void answer(LocalToolAsk::Resolution resolution);
    // Escape denies, unless a modifier is held, a text field has the focus,
    // a dialog is open, or something else in the window holds Escape now.
    bool handleKey(QKeyEvent* event);
    // What else in the window may take Escape first (a viewer, an overlay,
    // an open editor or consent).
    void setEscapeTaken(std::function<bool()> taken) { m_escapeTaken = std::move(taken); }

    QPushButton* alwaysButton() const { return m_always; }
    QPushButton* onceButton() const { return m_once; }
    QPushButton* neverButton() const { return m_never; }
    QToolButton* closeButton() const { return m_close; }
    QLabel* failureLabel() const { return m_failure; }
    QLabel* actionLabel() const { return m_action; }
    // "Contains hidden or reordering characters", shown when the target has
    // any.
    QLabel* hiddenWarningLabel() const { return m_hidden; }
    QLabel* sandboxLabel() const { return m_sandbox; }

Q_SIGNALS:
    // The answer went through: the composer takes the keyboard focus back.
    void composerFocusRequested();

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QCoro::Task<> resolve(LocalToolAsk::Resolution resolution);
    void recordApproval();
    void refresh();

    LocalAsk m_ask;
    QString m_agentId;
    bool m_dark;
    QColor m_danger;
    LocalPermissionStore& m_store;
    QPointer<DesktopLocalPermission> m_permission;
    std::function<bool()> m_escapeTaken;
    bool m_submitting = false;
    bool m_failed = false;
    bool m_counted = false;
    int* m_shownCount = nullptr;

    QLabel* m_question = nullptr;
    QLabel* m_scope = nullptr;
    QLabel* m_action = nullptr;
    QLabel* m_hidden = nullptr;
    QLabel* m_failure = nullptr;
    QLabel* m_sandbox = nullptr;
    QToolButton* m_close = nullptr;
    QPushButton* m_always = nullptr;
    QPushButton* m_once = nullptr;
    QPushButton* m_never = nullptr;
};

} // namespace pelmar
