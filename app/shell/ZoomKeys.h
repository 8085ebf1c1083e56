#pragma once

#include <QObject>
#include <QPointer>

class QWidget;

namespace pelmar {

class Theme;

// The window's content zoom: Ctrl with "+" or "=" zooms in a tenth, with
// "-" out, Ctrl+0 puts it back. On every screen of the window (signing in,
// setting up, the first run and the signed-in window alike), before the
// window's own shortcuts; keys of other windows (a dialog of their own)
// pass untouched.
class ZoomKeys final : public QObject {
    Q_OBJECT

public:
    // Takes the zoom keys of `scope`'s window while `scope` lives.
    ZoomKeys(Theme& theme, QWidget* scope, QObject* parent = nullptr);
    ~ZoomKeys() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    Theme& m_theme;
    QPointer<QWidget> m_scope;
};

} // namespace pelmar
