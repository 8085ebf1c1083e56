#pragma once

#include <QAbstractButton>
#include <QList>
#include <QWidget>

#include <array>

class QHBoxLayout;
class QLabel;

namespace pelmar {

class AppCatalog;
class AppLogoTile;
class PluginsState;
class SettingsGroup;
class SettingsState;
class Theme;

// One wallet: its logo and fixed name, then "Connected" with a chevron, or
// "Add". The catalogue's title for the wallet's id (else the fixed name)
// draws the logo and decides whether it is connected; the text on screen
// and the accessible name keep the fixed name.
class WalletLine final : public QAbstractButton {
    Q_OBJECT

public:
    struct Wallet {
        const char16_t* id;
        const char16_t* name;
        bool divided;
    };
    // The two wallets, in their order.
    static constexpr std::array<Wallet, 2> wallets{{{u"link", u"Link by Stripe", false}, {u"shop", u"Shop Pay", true}}};

    // The wallet at `index` of `wallets` (0 or 1).
    WalletLine(Theme& theme, AppCatalog& store, int index, QWidget* parent = nullptr);

    const QString& id() const { return m_id; }
    const QString& name() const { return m_name; }
    bool divided() const { return m_divided; }
    // The catalogue's title for the id, else the fixed name.
    QString displayName() const;
    bool isConnected() const { return m_connected; }
    bool isHovering() const { return m_hovering; }
    AppLogoTile* tile() const { return m_tile; }
    // "Connected" or "Add", as shown.
    QString stateText() const;

    // Reads the store again.
    void follow();
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void restyle();

    Theme& m_theme;
    AppCatalog& m_store;
    QString m_id;
    QString m_name;
    bool m_divided = false;
    bool m_connected = false;
    bool m_hovering = false;
    QHBoxLayout* m_row = nullptr;
    AppLogoTile* m_tile = nullptr;
    QLabel* m_nameText = nullptr;
    QWidget* m_connectedMark = nullptr;
    QWidget* m_check = nullptr;
    QLabel* m_connectedText = nullptr;
    QWidget* m_chevron = nullptr;
    QLabel* m_add = nullptr;
};

// The "Wallet" page: the ways to pay that agents may use, each leading to
// its entry in the connectors window. The connected apps are read again
// each time the page shows.
class SettingsWalletPage final : public QWidget {
    Q_OBJECT

public:
    SettingsWalletPage(Theme& theme, AppCatalog& store, SettingsState& settings, PluginsState& plugins,
                       QWidget* parent = nullptr);

    QLabel* description() const { return m_description; }
    SettingsGroup* group() const { return m_group; }
    const QList<WalletLine*>& lines() const { return m_lines; }
    // Closes the overlay, then opens the connectors window on the wallet.
    void open(const QString& id);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void restyle();

    Theme& m_theme;
    AppCatalog& m_store;
    SettingsState& m_settings;
    PluginsState& m_plugins;
    QLabel* m_description = nullptr;
    SettingsGroup* m_group = nullptr;
    QList<WalletLine*> m_lines;
};

} // namespace pelmar
