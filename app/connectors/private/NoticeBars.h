#pragma once

#include <QWidget>

namespace pelmar {

class AppStore;
class LineText;
class PluginPill;
class PluginsState;
class Theme;
class WindowState;

// The banner over the installed list while installed plugins can't be
// fetched for lack of GitHub access, with "Fix with agent": the agent that
// helps is selected and the window closes.
class GitHubBanner : public QWidget {
    Q_OBJECT

public:
    GitHubBanner(Theme& theme, AppStore& store, PluginsState& plugins, WindowState& window, QWidget* parent = nullptr);
    PluginPill* pill() const { return m_pill; }
    LineText* sentence() const { return m_sentence; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

    // The pill's action; also what tests drive.
    void fixWithAgent();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void refresh();

    Theme& m_theme;
    AppStore& m_store;
    PluginsState& m_plugins;
    WindowState& m_window;
    LineText* m_title;
    LineText* m_sentence;
    PluginPill* m_pill;
};

// The passing notice at the panel's foot: green with a check, red with a
// cross for an error, and a dismiss button. Nothing without a notice.
class NoticeBar : public QWidget {
    Q_OBJECT

public:
    NoticeBar(Theme& theme, PluginsState& plugins, QWidget* parent = nullptr);
    LineText* text() const { return m_text; }
    void dismiss();
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void refresh();

    Theme& m_theme;
    PluginsState& m_plugins;
    LineText* m_text;
    QWidget* m_close;
};

} // namespace pelmar
