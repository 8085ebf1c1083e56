#pragma once

#include <QMessageBox>
#include <QPointer>
#include <QPushButton>

#include <functional>
#include <optional>

#include <qcorotask.h>

namespace pelmar {

// A confirm-then-run question: two buttons, the first runs `action` with
// both buttons disabled and its title turned to the pending one. Success
// closes the box (accepted); a failure brings the buttons back and shows
// the error under the message (alone when there is none) for another try
// or the second button, which dismisses the box as usual.
class PendingAlert : public QMessageBox {
    Q_OBJECT

public:
    // None on success, else the error to show.
    using Action = std::function<QCoro::Task<std::optional<QString>>()>;

    PendingAlert(QString title, QString message, QString confirmTitle, QString pendingTitle, QString cancelTitle,
                 Action action, QWidget* parent = nullptr);

    QAbstractButton* confirmButton() const { return m_confirm; }
    QAbstractButton* cancelButton() const { return m_cancel; }
    bool isRunning() const { return m_running; }
    // Runs the action as the first button does.
    void confirm();
    // Shows the box: a sheet-like window-modal box over the parent's window,
    // else application-modal.
    void present();

Q_SIGNALS:
    void confirmed();

private:
    static QCoro::Task<> runAction(QPointer<PendingAlert> self, Action action);
    void finish(const std::optional<QString>& error);

    QString m_message;
    QString m_confirmTitle;
    QString m_pendingTitle;
    Action m_action;
    QPushButton* m_confirm = nullptr;
    QPushButton* m_cancel = nullptr;
    bool m_running = false;
};

} // namespace pelmar
