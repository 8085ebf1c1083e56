#pragma once

#include <QObject>

namespace pelmar {

struct OverlayFlags;

// The account views' window state: whether the About card is shown. Every
// write of `aboutOpen` is mirrored into the window's overlay flags.
class AccountState final : public QObject {
    Q_OBJECT

public:
    explicit AccountState(OverlayFlags& flags, QObject* parent = nullptr) : QObject(parent), m_flags(flags) {}

    bool aboutOpen() const { return m_aboutOpen; }
    void setAboutOpen(bool open);
    // Opens the About card unless it is open: editing behind it ends first.
    void showAbout();

Q_SIGNALS:
    void aboutOpenChanged();

private:
    OverlayFlags& m_flags;
    bool m_aboutOpen = false;
};

} // namespace pelmar
