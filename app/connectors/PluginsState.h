#pragma once

#include <QObject>
#include <QPointer>
#include <QStringList>

namespace pelmar {

class SettingsState;
struct OverlayFlags;

// The connectors window's browsing model: where the user is and what was
// loaded for the signed-in account.
class PluginsModel final : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    // The pages opened above the top page; empty at the top.
    const QStringList& path() const { return m_path; }
    void setPath(const QStringList& path);
    const QString& query() const { return m_query; }
    void setQuery(const QString& query);

    // Back to the marketplace's top page with nothing typed.
    void resetBrowsing();
    // Browsing reset and everything loaded forgotten.
    void clearAll();

Q_SIGNALS:
    void pathChanged();
    void queryChanged();

private:
    QStringList m_path;
    QString m_query;
};

// The connectors window's open state. Its open flag is mirrored into the
// window's overlay flags on every write.
class PluginsState final : public QObject {
    Q_OBJECT

public:
    explicit PluginsState(OverlayFlags& flags, QObject* parent = nullptr);

    bool isOpen() const { return m_open; }
    void setOpen(bool open);
    PluginsModel& model() { return m_model; }
    // Moves the keyboard to the search field when this grows.
    int searchFocus() const { return m_searchFocus; }
    void setSettings(SettingsState* settings) { m_settings = settings; }

    // Opens on the marketplace's top page (the settings overlay closes).
    void openMarketplace();
    // Opens on one plugin's page, above the marketplace.
    void openPlugin(const QString& pluginId);
    // The path entry of a plugin's page.
    static QString pluginPage(const QString& pluginId) { return QStringLiteral("plugin:") + pluginId; }
    void close();
    void focusSearch();

Q_SIGNALS:
    void isOpenChanged();
    void searchFocusChanged();

private:
    OverlayFlags& m_flags;
    bool m_open = false;
    int m_searchFocus = 0;
    PluginsModel m_model;
    QPointer<SettingsState> m_settings;
};

} // namespace pelmar
