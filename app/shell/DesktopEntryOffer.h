#pragma once

#include <QMessageBox>
#include <QObject>
#include <QPointer>
#include <QProcessEnvironment>
#include <QString>


namespace pelmar {

// Offers, once per process and only where the build switches it on, to add
// Pelmar to the user's applications and make it the handler of its links:
// when no desktop entry starts this binary or another program holds the
// links. "Add" writes the entry and names it the links' default handler
// in the user's mimeapps.list (through the system's own `xdg-mime` only
// where that file can't be written); "Not Now" leaves no trace, so the next
// launch asks again. Whether to ask, and the writing, are worked out off
// the window's thread: the desktop's files may be anything.
class DesktopEntryOffer final : public QObject {
    Q_OBJECT

public:
    struct Setup {
        // The binary the entry starts; this process's when empty.
        QString binary;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // The build switch.
        bool enabled = switchedOn();
        // The xdg-mime run where the defaults file can't be written; empty:
        // the system's own (from /usr/bin or /bin, never the PATH).
        QString xdgMime;
    };

    explicit DesktopEntryOffer(Setup setup, QObject* parent = nullptr);

    // The build's "PelmarAskToMoveToApplications" switch.
    static bool switchedOn();

    // Asks over `window` when it should, once the files are read; at most
    // once per object.
    void offer(QWidget* window);
    // Writes the entry and registers it; `finished` tells how it went.
    void add();
    bool asked() const { return m_asked; }
    QMessageBox* question() const { return m_question; }
    QMessageBox* failure() const { return m_failure; }

Q_SIGNALS:
    void finished(bool added);

private:
    enum class Failure { entry, links };
    void ask();
    void registerThroughTool();
    void fail(Failure what);

    Setup m_setup;
    bool m_asked = false;
    QPointer<QWidget> m_window;
    QPointer<QMessageBox> m_question;
    QPointer<QMessageBox> m_failure;
};

} // namespace pelmar
