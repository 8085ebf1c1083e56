#pragma once

#include <QWidget>

namespace pelmar {

class AppContext;
class LineText;
class PluginPill;
class Theme;

// The banner over the installed list while installed plugins can't be
// fetched for lack of GitHub access, with "Fix with agent": the agent that
// helps is selected and the window closes.
class GitHubBanner : public QWidget {
    Q_OBJECT

public:
    explicit GitHubBanner(AppContext& context, QWidget* parent = nullptr);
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

    AppContext& m_context;
    LineText* m_title;
    LineText* m_sentence;
    PluginPill* m_pill;
};

// The passing notice at the panel's foot: green with a check, red with a
// cross for an error, and a dismiss button. Nothing without a notice.
class NoticeBar : public QWidget {
    Q_OBJECT

public:
    explicit NoticeBar(AppContext& context, QWidget* parent = nullptr);
    LineText* text() const { return m_text; }
    void dismiss();
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void refresh();

    AppContext& m_context;
    LineText* m_text;
    QWidget* m_close;
};

} // namespace pelmar
