#pragma once

#include "app/state/PluginsState.h"

#include <QObject>
#include <QPointer>

#include <array>

namespace pelmar {

struct OverlayFlags;

// The settings overlay's state: whether it shows, the page on screen, how
// many times it opened (each opening builds a fresh panel) and the page the
// last `open` asked for. Its open flag is mirrored into the window's overlay
// flags on every write.
class SettingsState final : public QObject {
    Q_OBJECT

public:
    // In the order of the navigation column; `account` is reached from the
    // general page and never listed.
    enum class Page { general, usage, wallet, credentials, permissions, computer, updates, help, legal, account };
    static constexpr std::array<Page, 10> allPages{Page::general,     Page::usage,    Page::wallet, Page::credentials,
                                                   Page::permissions, Page::computer, Page::updates, Page::help,
                                                   Page::legal,       Page::account};
    static QString title(Page page);
    static QString symbol(Page page);

    explicit SettingsState(OverlayFlags& flags, QObject* parent = nullptr) : QObject(parent), m_flags(flags) {}

    bool isOpen() const { return m_open; }
    void setOpen(bool open);
    Page page() const { return m_page; }
    void setPage(Page page);
    // Openings from closed: the panel's identity.
    qint64 opening() const { return m_opening; }
    // The page the last `open` asked for.
    Page asked() const { return m_asked; }
    void setPlugins(PluginsState* plugins) { m_plugins = plugins; }

    // Shows the overlay at `page`, closing the connectors window first.
    // Nothing when the overlay already shows that very page.
    void open(Page page);
    // Ends editing and hides the overlay; nothing when it is closed.
    void close();

Q_SIGNALS:
    void isOpenChanged();
    void pageChanged();
    void openingChanged();

private:
    OverlayFlags& m_flags;
    bool m_open = false;
    Page m_page = Page::general;
    Page m_asked = Page::general;
    qint64 m_opening = 0;
    QPointer<PluginsState> m_plugins;
};

} // namespace pelmar
