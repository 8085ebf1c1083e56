#pragma once

#include <QObject>

class QMenuBar;

namespace pelmar {

// The menu bar's keys as the desktop's other applications have them: F10
// opens the first menu and Alt with a menu's letter opens that menu, either
// way with its first item lit so a screen reader says where the keys are.
//
// With a screen reader listening, Qt's accessibility bridge holds every
// key press until the reader has heard of it and then delivers it again,
// while Alt with a letter has already opened its menu at once: the chord's
// own Alt press then reaches the open menu late, and a menu takes an Alt
// press for the key that closes it. So the first key to reach a menu after
// its letter opened it is let through only if it is not that Alt press.
//
// Escape in a menu of the bar closes the menu and leaves the bar at once,
// the keyboard back where it was before the menu opened.
class MenuBarKeys final : public QObject {
    Q_OBJECT

public:
    // Adds F10 to `window` for `bar`; a child of `bar`.
    MenuBarKeys(QMenuBar& bar, QWidget& window);

    // Opens the first menu with its first item lit.
    void openFirst();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void arm(bool armed);
    // A menu the bar opens itself (not a submenu of one).
    bool isBarMenu(const QObject* object) const;
    void leaveBar();

    QMenuBar& m_bar;
    // A menu was just opened by its letter and no key has come since.
    bool m_armed = false;
    // An Escape's leaving of the bar is on its way.
    bool m_leaving = false;
};

} // namespace pelmar
