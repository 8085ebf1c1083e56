#pragma once

#include "app/ui/Controls.h"

#include <QWidget>

class QVariantAnimation;

namespace pelmar {

class ComputerStore;
class Theme;
class WindowState;

// One answer of the hand-off banner: white-ish when primary, glassy
// otherwise; never squeezed.
class HandoffBannerButton final : public HandButton {
    Q_OBJECT

public:
    HandoffBannerButton(Theme& theme, const QString& title, bool primary, QWidget* parent = nullptr);
    bool primary() const { return m_primary; }
    bool hovering() const { return m_hovering; }
    // The fill now (follows the hover fade).
    QColor fill() const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void fadeTo(double target);

    Theme& m_theme;
    bool m_primary;
    bool m_hovering = false;
    double m_hover = 0;
    QVariantAnimation* m_fade;
};

// The agent's request to do a step by hand, above the large screen: the
// instruction (or "<name> needs you") on at most two lines, and the two
// answers, which hand the computer back and close the view at once.
class HandoffBanner final : public QWidget {
    Q_OBJECT

public:
    HandoffBanner(ComputerStore& computers, Theme& theme, WindowState& window, QString agentId, QString name,
                  QString instruction, QWidget* parent = nullptr);

    // The instruction when it has words, else "<name> needs you".
    static QString textFor(const QString& name, const QString& instruction);
    const QString& text() const { return m_text; }
    HandoffBannerButton* skipButton() const { return m_skip; }
    HandoffBannerButton* doneButton() const { return m_done; }

    void skipStep();
    void finishStep();

    QSize sizeHint() const override;
    int heightForWidth(int width) const override;
    bool hasHeightForWidth() const override { return true; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void answer(bool dismissed);
    // The text's box at this width, and its lines (at most two, the second
    // cut at the end).
    QStringList lines(int textWidth) const;
    int textWidth(int width) const;

    ComputerStore& m_computers;
    Theme& m_theme;
    WindowState& m_window;
    QString m_agentId;
    QString m_text;
    HandoffBannerButton* m_skip;
    HandoffBannerButton* m_done;
};

} // namespace pelmar
