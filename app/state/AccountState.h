#pragma once

#include <QObject>

class QSettings;
class QString;

namespace pelmar {

struct OverlayFlags;

// The account views' window state: whether the About card is shown, and
// which near-limit warnings the user closed (kept in the settings, so they
// stay closed across launches). Every write of `aboutOpen` is mirrored into
// the window's overlay flags.
class AccountState final : public QObject {
    Q_OBJECT

public:
    AccountState(OverlayFlags& flags, QSettings& settings, QObject* parent = nullptr)
        : QObject(parent), m_flags(flags), m_settings(settings)
    {
    }

    bool aboutOpen() const { return m_aboutOpen; }
    void setAboutOpen(bool open);
    // Opens the About card unless it is open: editing behind it ends first.
    void showAbout();

    // Whether the near-limit warning of `warningKey` was closed.
    bool nearLimitClosed(const QString& warningKey) const;
    // Remembers it closed (the latest dozen are kept).
    void closeNearLimit(const QString& warningKey);

Q_SIGNALS:
    void aboutOpenChanged();

private:
    OverlayFlags& m_flags;
    QSettings& m_settings;
    bool m_aboutOpen = false;
};

} // namespace pelmar
