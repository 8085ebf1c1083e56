#pragma once

#include "app/connectors/PluginsState.h"

#include <QObject>
#include <QPointer>

namespace pelmar {

struct OverlayFlags;

// The settings overlay's state. Its open flag is mirrored into the window's
// overlay flags on every write.
class SettingsState final : public QObject {
    Q_OBJECT

public:
    enum class Page { general, account, usage, wallet, credentials, permissions, computer, updates, help, legal };

    explicit SettingsState(OverlayFlags& flags, QObject* parent = nullptr) : QObject(parent), m_flags(flags) {}

    bool isOpen() const { return m_open; }
    void setOpen(bool open);
    Page page() const { return m_page; }
    void setPage(Page page);
    void setPlugins(PluginsState* plugins) { m_plugins = plugins; }

    void open(Page page);
    void close();

Q_SIGNALS:
    void isOpenChanged();
    void pageChanged();

private:
    OverlayFlags& m_flags;
    bool m_open = false;
    Page m_page = Page::general;
    QPointer<PluginsState> m_plugins;
};

} // namespace pelmar
